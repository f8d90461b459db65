/*
 * Turns the in-memory content structures into the bytes of their files and holds the matrix, key
 * and curve arithmetic that goes with them. Each Write function fills its own ByteWriter strictly
 * from front to back and returns the bytes; list counts go out before the entries, and nothing is
 * patched or padded afterwards, so the order of the calls is the file layout. SampleJoint works
 * apart from the writers: it finds a key, blends it with the next one and builds a matrix from the
 * result.
 */
#include "tools/seacontent/Formats.h"

#include <cmath>
#include <cstring>

namespace content {

// Copies the bits unchanged and lets U32 order the bytes, so 1.0f (0x3F800000) goes out as 00 00
// 80 3F whatever the byte order of the host.
void ByteWriter::F32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  U32(u);
}

Mat4 Mat4::Translation(const Vec3& t) {
  Mat4 r;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::Scale(float s) {
  Mat4 r;
  r.m[0][0] = r.m[1][1] = r.m[2][2] = s;
  return r;
}

Mat4 Mat4::RotationY(float a) {
  // The scene's Y(a): rows (c, 0, s), (0, 1, 0), (-s, 0, c).
  Mat4 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][2] = s;
  r.m[2][0] = -s;
  r.m[2][2] = c;
  return r;
}

// Expects a unit quaternion, since nothing here normalises it. A quarter turn about y, (0, 0.707,
// 0, 0.707), gives m[0][2] = -1: +x turns to -z, the opposite sense to RotationY.
Mat4 Mat4::FromQuat(const Quat& q) {
  Mat4 r;
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  r.m[0][0] = 1 - 2 * (y * y + z * z);
  r.m[0][1] = 2 * (x * y + z * w);
  r.m[0][2] = 2 * (x * z - y * w);
  r.m[1][0] = 2 * (x * y - z * w);
  r.m[1][1] = 1 - 2 * (x * x + z * z);
  r.m[1][2] = 2 * (y * z + x * w);
  r.m[2][0] = 2 * (x * z + y * w);
  r.m[2][1] = 2 * (y * z - x * w);
  r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

// With row vectors the left matrix acts first: Scale(2) * Translation((1, 0, 0)) takes x = 1 to 3,
// the reverse order takes it to 4.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[i][k] * o.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

Vec3 Mat4::Point(const Vec3& p) const {
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Vec3 Mat4::Vector(const Vec3& p) const {
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
}

std::vector<unsigned char> WriteEmd(const EmdModel& model) {
  ByteWriter w;
  w.Str("emd");
  w.U16(0x0100);
  w.U32(uint32_t(model.textures.size()));
  for (const std::string& t : model.textures) {
    w.Zeros(40);
    w.Str(t);
  }
  w.U32(uint32_t(model.meshes.size()));
  for (const EmdMesh& m : model.meshes) {
    w.Str(m.name);
    w.I32(m.material);
    w.U32(uint32_t(m.positions.size()));
    for (size_t i = 0; i < m.positions.size(); ++i) {
      // Every vertex record holds six floats, so a mesh with fewer normals than positions is
      // filled up with the up vector.
      const Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
      w.F32(m.positions[i].x);
      w.F32(m.positions[i].y);
      w.F32(m.positions[i].z);
      w.F32(n.x);
      w.F32(n.y);
      w.F32(n.z);
    }
    w.U32(uint32_t(m.uvs.size()));
    for (const Vec2& t : m.uvs) {
      w.F32(t.x);
      w.F32(t.y);
    }
    w.U32(uint32_t(m.faces.size()));
    for (const auto& f : m.faces)
      for (uint32_t i : f) w.U32(i);
    // The texture triangles have no count of their own in the file, so uvFaces must hold as many
    // entries as faces whenever there are uvs.
    if (!m.uvs.empty())
      for (const auto& f : m.uvFaces)
        for (uint32_t i : f) w.U32(i);
    w.U32(uint32_t(m.boneLinks.size()));
    for (const auto& list : m.boneLinks) {
      w.U32(uint32_t(list.size()));
      for (const auto& link : list) {
        w.U32(link.first);
        w.F32(link.second);
      }
    }
  }
  return w.Bytes();
}

// Every joint needs one pos and one rot list per clip, even if empty, because both are indexed by
// clip number without a check.
std::vector<unsigned char> WriteEsa(const EsaAnimation& anim) {
  ByteWriter w;
  w.U32(0);
  w.I32(int32_t(anim.joints.size()));
  w.I32(int32_t(anim.clips.size()));
  for (const EsaClip& c : anim.clips) {
    w.U32(c.flags);
    w.Zeros(32);
    w.U32(c.length);
    w.Zeros(28);
  }
  for (const EsaJoint& j : anim.joints) {
    w.I32(j.parent);
    w.U32(uint32_t(j.children.size()));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) w.F32(j.bind.m[r][c]);
    for (int32_t c : j.children) w.I32(c);
    for (size_t clip = 0; clip < anim.clips.size(); ++clip) {
      const auto& pk = j.pos[clip];
      const auto& rk = j.rot[clip];
      w.U32(0);
      w.U32(uint32_t(pk.size()));
      w.U32(uint32_t(rk.size()));
      for (const PositionKey& k : pk) {
        w.U32(k.time);
        w.F32(k.p.x);
        w.F32(k.p.y);
        w.F32(k.p.z);
        // Brings a position key to 40 bytes (4 + 12 + 24), the same size as a rotation key (4 + 16
        // + 20).
        w.Zeros(24);
      }
      for (const RotationKey& k : rk) {
        w.U32(k.time);
        w.F32(k.q.x);
        w.F32(k.q.y);
        w.F32(k.q.z);
        w.F32(k.q.w);
        w.Zeros(20);
      }
    }
  }
  return w.Bytes();
}

namespace {
// Returns the last key at or before t: times 0, 10, 20 and t = 12 give 1. Of keys with equal times
// the later wins. A t before the first key gives 0, and so does an empty list, which callers must
// therefore rule out first.
template <typename K>
size_t FindKey(const std::vector<K>& keys, float t) {
  for (size_t i = keys.size(); i-- > 0;)
    if (float(keys[i].time) <= t) return i;
  return 0;
}
// Negative means "hold key k": -1 when no key follows, and a negative quotient when t lies before
// the first key. Keys must ascend in time, as the difference is taken unsigned.
template <typename K>
float Fraction(const std::vector<K>& keys, size_t k, float t) {
  if (k + 1 >= keys.size()) return -1;
  return (t - float(keys[k].time)) / float(keys[k + 1].time - keys[k].time);
}
Quat Slerp(Quat a, Quat b, float f) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so negating one end when the dot product is negative takes the
  // shorter arc.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float s0 = 1 - f, s1 = f;
  // For nearly equal rotations sin(o) approaches zero, so the linear weights stay. The test also
  // keeps a d rounded above 1 away from acos.
  if (1 - d > 1e-6f) {
    const float o = std::acos(d), so = std::sin(o);
    s0 = std::sin((1 - f) * o) / so;
    s1 = std::sin(f * o) / so;
  }
  return {s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w};
}
}  // namespace

// A clip without position keys leaves the joint at the origin, one without rotation keys leaves it
// unrotated.
Mat4 SampleJoint(const EsaJoint& joint, size_t clip, uint32_t clipLength, float t) {
  Vec3 p;
  Quat q;
  const auto& pk = joint.pos[clip];
  const auto& rk = joint.rot[clip];
  if (!pk.empty()) {
    const size_t k = FindKey(pk, t);
    // From the clip's end on there is no blending, even if a later key exists; the key found is
    // held.
    const float f = float(t) < float(clipLength) ? Fraction(pk, k, t) : -1;
    p = f >= 0 ? Lerp(pk[k].p, pk[k + 1].p, f) : pk[k].p;
  }
  if (!rk.empty()) {
    const size_t k = FindKey(rk, t);
    const float f = float(t) < float(clipLength) ? Fraction(rk, k, t) : -1;
    q = f >= 0 ? Slerp(rk[k].q, rk[k + 1].q, f) : rk[k].q;
  }
  Mat4 m = Mat4::FromQuat(q);
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
  return m;
}

// An instance takes 121 bytes. The single oneShot byte leaves the fields after it unaligned, so
// they cannot be treated as an aligned struct.
std::vector<unsigned char> WriteEmp(const EmpMap& map) {
  ByteWriter w;
  w.U32(uint32_t(map.models.size()));
  for (const EmpModel& m : map.models) {
    w.Str(m.mesh);
    w.Str(m.animation);
    w.U8(0);
  }
  w.U32(uint32_t(map.instances.size()));
  for (const EmpInstance& i : map.instances) {
    w.F32(i.position.x);
    w.F32(i.position.y);
    w.F32(i.position.z);
    w.F32(i.height);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) w.F32(i.placement.m[r][c]);
    w.F32(i.fogStart);
    w.F32(i.fogEnd);
    w.F32(i.cullDepth);
    w.I32(i.group);
    w.U8(i.oneShot ? 1 : 0);
    w.F32(i.trackOffset.x);
    w.F32(i.trackOffset.y);
    w.F32(i.trackOffset.z);
    w.I32(i.track);
    w.I32(i.startSegment);
    w.I32(i.model);
  }
  return w.Bytes();
}

// No point count is written, so points must hold exactly width x height entries for the length to
// follow from the header.
std::vector<unsigned char> WriteEld(const EldGrid& g) {
  ByteWriter w;
  w.I32(g.width);
  w.I32(g.height);
  w.I32(g.extentX);
  w.I32(g.extentZ);
  for (const Vec3& p : g.points) {
    w.F32(p.x);
    w.F32(p.y);
    w.F32(p.z);
  }
  return w.Bytes();
}

// Nodes vary in length: 21 bytes without a target, 33 with one. The hasTarget byte has to come
// first, as it tells which form follows.
std::vector<unsigned char> WriteEvd(const std::vector<EvdTrack>& tracks) {
  ByteWriter w;
  w.I32(int32_t(tracks.size()));
  for (const EvdTrack& t : tracks) {
    w.U32(uint32_t(t.nodes.size()));
    w.U8(t.extra ? 1 : 0);
    w.U8(t.shot ? 1 : 0);
    for (const EvdNode& n : t.nodes) {
      w.F32(n.p.x);
      w.F32(n.p.y);
      w.F32(n.p.z);
      w.U8(n.hasTarget ? 1 : 0);
      if (n.hasTarget) {
        w.F32(n.target.x);
        w.F32(n.target.y);
        w.F32(n.target.z);
      }
      w.F32(n.speed);
      w.F32(n.wait);
    }
  }
  return w.Bytes();
}

Vec3 Bezier(float t, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
  const float u = 1 - t;
  return p0 * (t * t * t) + p1 * (3 * t * t * u) + p2 * (3 * t * u * u) + p3 * (u * u * u);
}

}  // namespace content
