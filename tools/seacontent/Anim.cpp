/*
 * Samples a caller's pose function into looping key-frame clips for a chain of joints, and builds
 * the quaternions such a function can return.
 */
#include "tools/seacontent/Anim.h"

#include <cmath>

namespace content {

EsaAnimation ChainAnimation(const std::vector<Vec3>& rest, uint32_t length, int steps, const PoseFn& pose) {
  EsaAnimation a;
  a.clips.push_back({0, length});
  for (size_t j = 0; j < rest.size(); ++j) {
    EsaJoint joint;
    joint.parent = j == 0 ? -1 : int32_t(j - 1);
    if (j + 1 < rest.size()) joint.children.push_back(int32_t(j + 1));
    joint.bind = Mat4::Translation(-rest[j]);
    joint.pos.resize(1);
    joint.rot.resize(1);
    for (int s = 0; s <= steps; ++s) {
      // Multiplying in 64 bits keeps long clips from overflowing; length 960 with 40 steps puts
      // key 1 at 24.
      const uint32_t t = uint32_t(uint64_t(length) * uint64_t(s) / uint64_t(steps));
      if (s == steps) {
        // Copying key 0 means pose is never asked for phase 1, where rounding could break the
        // loop.
        joint.pos[0].push_back({t, joint.pos[0][0].p});
        joint.rot[0].push_back({t, joint.rot[0][0].q});
        break;
      }
      Vec3 p;
      Quat q;
      pose(int(j), float(s) / float(steps), p, q);
      joint.pos[0].push_back({t, p});
      joint.rot[0].push_back({t, q});
    }
    a.joints.push_back(joint);
  }
  return a;
}

Quat Rotation(const Vec3& axis, float radians) { return AxisAngle(axis, radians); }

Quat YawTowards(float dx, float dz) {
  // FromQuat of a rotation by a about +y maps +x to (cos a, 0, -sin a).
  const float a = -std::atan2(dz, dx);
  // For (1, 1), a is -pi/4, turning +x towards equal positive x and z.
  return AxisAngle({0, 1, 0}, a);
}

}  // namespace content
