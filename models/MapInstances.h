#pragma once
// The portable half of the scene map: the map file's records, the placed instances and how
// they move along their tracks and animate per frame, and the per-instance fog band.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gfx/Matrix.h"
#include "gfx/Vector.h"
#include "models/SceneFog.h"

class CameraTrackSet;

struct MapInstance {
  gfx::Vec3 position{0, 0, 0};
  float height = 0.0f;
  float fogStart = -1.0f;  // -1: the scene's fog stays
  float fogEnd = 0.0f;
  float cullDepth = -1.0f;  // -1: no limit
  int32_t group = 0;        // 0 first drawing group, 1 second (caustics on stage 1)
  gfx::Matrix4 placement{};
  int32_t modelIndex = 0;
  float animTime = 0.0f;  // ticks (ms)
  int32_t startSegment = 0;
  int32_t segment = 0;
  float distance = 0.0f;
  gfx::Vec3 trackOffset{0, 0, 0};
  int32_t trackIndex = -1;  // -1: no track
  gfx::Vec3 trackPosition{0, 0, 0};
  float yaw = 0.0f, pitch = 0.0f;
  bool oneShot = false;
  bool active = false;
};

struct MapModelRecord {
  static constexpr int kNameSize = 100;
  char model[kNameSize] = {};
  char animation[kNameSize] = {};
};

struct SceneMapFile {
  static constexpr int kMaxModels = 50;
  static constexpr int kMaxInstances = 200;
  static constexpr int kMaxTracks = 50;
  static constexpr size_t kInstanceRecordSize = 121;
  int32_t modelCount = 0;
  MapModelRecord models[kMaxModels];
  int32_t instanceCount = 0;
  MapInstance instances[kMaxInstances];
};

// Parses the map file. False, with out left as it was, when the bytes do not hold a complete
// map within the capacities: more than 50 models or 200 instances, a name without its end or
// of 100 characters or more, a record cut short, a model index outside 0..49 or a track index
// other than -1 and 0..49. When given, *reason then says which record and what was wrong
// (empty after a map that was read).
bool ParseSceneMap(const uint8_t* data, size_t size, SceneMapFile& out,
                   std::string* reason = nullptr);

// The view-space depth of a point: x V13 + y V23 + z V33 + V43.
float ViewDepth(const gfx::Matrix4& view, gfx::Vec3 p);

// The fog band of an instance at view depth z. Within the band's end it fogs into the dark
// 0xFF094A6F of the wreck's insides; from there to 150 its colour goes over to `water`, the
// water's colour behind the instance (the scene's fog colour unless given).
struct InstanceFog {
  bool set = false;  // false: leave the fog states as they are
  float start = 0.0f, end = 0.0f;
  uint32_t colour = 0;
};
InstanceFog FogForInstance(float z, float fogStart, float fogEnd, uint32_t water = kSceneFogColour);

// How much faster than normal an animation runs at a swimming speed: b of (100 + b) ticks per
// scene unit, the speed clamped to 0.5 ... 2.2.
float AnimationBoost(float speed);

// One frame of the instances: those with a track (and, when one-shot, active) advance along it
// with the shared cursor; animations advance and wrap. clipLength(model index) gives the
// length of the model's first clip, or a negative number when it has no loaded skeleton.
void UpdateInstances(MapInstance* instances, int count, CameraTrackSet* tracks, float dt,
                     const std::function<float(int)>& clipLength);

// Puts every instance with a track at the start of it (once, after the tracks are loaded);
// instances whose track cannot be flown (missing, or fewer than 4 nodes) lose their track.
void PlaceInstances(MapInstance* instances, int count, CameraTrackSet& tracks);
