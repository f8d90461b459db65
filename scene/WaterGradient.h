#pragma once
// The colour of open water as the camera sees it in each direction: darker and deeper blue
// looking down, brighter towards the surface, and brighter still towards the sun. It is what
// the scene draws behind everything (a dome of vertex colours around the camera), and what
// everything fogs into: the fog colour of each draw is the water's colour where the drawn
// thing stands, so that far models fade into the water behind them instead of standing as flat
// silhouettes against it.
//
// The colour of a direction d (world, need not be unit length) seen from the eye is the ramp
// of kWaterRamp by d's rise (the y of d made unit: -1 straight down, 0 level, 1 straight up),
// piecewise linear between its stops, plus the sun's glow: kSunGlow x max(0, cos a)^kSunGlowPower
// per channel, a the angle between d and the direction from the eye to the sun point, each
// channel then clamped to 255. Alpha is always 255.
//
// Everything here is computed from a view matrix and needs nothing kept between frames, so
// every camera (every monitor's) gets its own colours.
#include <cstdint>

#include "gfx/Matrix.h"
#include "gfx/ScreenQuad.h"
#include "gfx/Vector.h"
#include "models/BottomGrid.h"

struct IDirect3DDevice8;
struct DevicePools;

namespace water {

struct RampStop {
  float rise;  // sine of the elevation, ascending through the table
  float r, g, b;
};
constexpr int kRampStops = 7;
extern const RampStop kWaterRamp[kRampStops];
constexpr float kSunGlow[3] = {34.0f, 40.0f, 26.0f};
constexpr float kSunGlowPower = 6.0f;
// The sun point, as the glare stands there.
constexpr gfx::Vec3 kSun{0.0f, 180.0f, 0.0f};

// The water's colour (ARGB) in direction d seen from eye; a zero direction counts as level
// ahead along +x.
uint32_t ColourOf(gfx::Vec3 d, gfx::Vec3 eye);
// The colour in the direction from eye to point (point at the eye: level along +x).
inline uint32_t ColourToward(gfx::Vec3 eye, gfx::Vec3 point) { return ColourOf(point - eye, eye); }

// The camera of a view matrix (a rigid look-at view in the row-vector convention): its eye
// and its look direction.
struct ViewPose {
  gfx::Vec3 eye{0, 0, 0};
  gfx::Vec3 forward{0, 0, 1};
};
ViewPose PoseOfView(const gfx::Matrix4& view);

// Where the fog of the sea surface and of the sea bottom is judged, level ahead of the eye
// along the look direction (along +x when the camera looks straight up or down): the bottom
// kFogDistance ahead, where its drawn cells end fully fogged, at the height of the bottom's
// grid point nearest to there (kBottomLevel without a grid); the surface (y = 100) where its
// square of halfSize around the world's centre ends, and at least kFogDistance ahead. Each of
// the two is drawn in one fog colour, the water's in the direction of its point, so that its
// far edge goes over into the water behind it without a seam.
constexpr float kSurfaceLevel = 100.0f;
constexpr float kBottomLevel = 15.0f;
constexpr float kFogDistance = 150.0f;
gfx::Vec3 SurfaceFogPoint(const ViewPose& pose, float halfSize);
gfx::Vec3 BottomFogPoint(const ViewPose& pose, const BottomGrid& grid);
// The height of the grid point nearest to (x, z), the grid's points taken as a regular lattice
// from its first to its last point (outside it, the nearest point of its edge); fallback for
// an empty grid.
float BottomHeightNear(const BottomGrid& grid, float x, float z, float fallback);

// The dome drawn behind the scene: a closed polyhedron of kDomeSectors meridians and the rings
// of kDomeElevations (degrees, the first and last the poles) around the eye at
// kDomeRadius, one meridian turned to the sun, each vertex in the water's colour of its
// direction. A triangle list of kDomeTriangles, world positions (drawn with the identity as
// world), normals up, texture coordinates 0.
constexpr int kDomeSectors = 8;
constexpr int kDomeRings = 7;
extern const float kDomeElevations[kDomeRings];
constexpr int kDomeTriangles = kDomeSectors * 2 * (kDomeRings - 2);
constexpr int kDomeVertices = kDomeTriangles * 3;
constexpr float kDomeRadius = 10.0f;
void BuildDome(gfx::Vec3 eye, MeshVertex out[kDomeVertices]);

// The water of one camera's frame: the dome behind the scene and the fog colours of that view.
class Backdrop {
 public:
  // Its buffer, room for the dome (rewritten each frame), in the device's pool.
  void Create(DevicePools* pools);
  // Takes the camera from the device's view transform, then draws the dome around it: unlit,
  // unfogged, without depth, untextured (stage 0 takes the vertex colours alone and is given
  // back to the picture times the vertex colour). The world transform must be the identity.
  // Without a buffer only the camera is taken.
  void Draw(IDirect3DDevice8* device);

  // The camera of the last Draw, and the fog colours for what is drawn in its view.
  const ViewPose& Pose() const { return pose_; }
  uint32_t SurfaceFog(float halfSize) const { return ColourToward(pose_.eye, SurfaceFogPoint(pose_, halfSize)); }
  uint32_t BottomFog(const BottomGrid& grid) const { return ColourToward(pose_.eye, BottomFogPoint(pose_, grid)); }
  uint32_t Toward(gfx::Vec3 point) const { return ColourToward(pose_.eye, point); }
  int32_t Buffer() const { return buffer_; }

 private:
  DevicePools* pools_ = nullptr;
  int32_t buffer_ = -1;
  ViewPose pose_;
};

}  // namespace water
