#pragma once
// What the viewer sees: a shuffled list of shots. A track shot flies the camera along one
// track; a follow shot lets a one-shot map instance swim its track while the camera, standing
// at the points its nodes name, turns to watch it. When a shot ends the next one starts (the
// caller captures the old picture for the fade first).
#include <cstdint>
#include <functional>

#include "gfx/Vector.h"
#include "base/RandomSource.h"

class CameraTrackSet;
struct MapInstance;

enum ShotKind : uint8_t { TrackShot = 0, FollowShot = 1 };

struct Shot {
  int32_t index = 0;  // track index (TrackShot) or map instance index (FollowShot)
  uint8_t kind = TrackShot;
};

struct ShotList {
  static constexpr int kCapacity = 100;
  Shot shots[kCapacity];
  int32_t count = 0;
  int32_t cursor = 0;
  bool hasLast = false;  // a previous list existed
  Shot last;             // its last entry

  // Track shots of every flyable track with its shot flag, then follow shots of every one-shot
  // instance on a flyable track, at most 100; shuffled by 25 ... 125 random swaps; the first
  // entry is never the previous list's last one (when the list has another). Cursor = 0.
  void Build(const CameraTrackSet& tracks, const MapInstance* instances, int instanceCount,
             const RandomSource& random);
};

// Where the camera stands until a shot places it (and for good when there is no shot to play):
// above the middle of the world, looking down onto the bottom.
struct CameraState {
  float yaw = 0.0f, pitch = -25.0f;  // degrees
  gfx::Vec3 position{0, 50, 0};
  int32_t segment = 0;
  float distance = 0.0f;
};

// The shot list, the camera and the shot changes.
class ShotDirector {
 public:
  ShotList list;
  CameraState camera;
  RandomSource random;
  // Called at a shot change before the next shot starts (capture the old view, restart the
  // fade), and after it started with the cursor's new position (place the light rays).
  std::function<void()> onCapture;
  std::function<void(gfx::Vec3)> onStarted;

  // Builds the first list and starts its first shot; the camera goes to its start. A first
  // shot among `avoid` (the shots other screens play) changes places with the list's first
  // entry that is not, when there is one, so that the screens start with different shots.
  void Begin(CameraTrackSet& tracks, MapInstance* instances, int instanceCount,
             const Shot* avoid = nullptr, int avoidCount = 0);
  // The camera update of one frame (dt in scene units), with the shot change when the playing
  // shot ends. An empty list leaves the camera where it is. A follow shot of an animal that
  // already swims (another screen follows it) watches it from where it is, without starting
  // its track again.
  void Update(float dt, CameraTrackSet& tracks, MapInstance* instances, int instanceCount);
  const Shot* Playing() const {
    return list.cursor >= 0 && list.cursor < list.count ? &list.shots[list.cursor] : nullptr;
  }
  int32_t shotChanges = 0;

 private:
  void StartShot(const Shot& shot, CameraTrackSet& tracks, MapInstance* instances,
                 int instanceCount);
  void ChangeShot(CameraTrackSet& tracks, MapInstance* instances, int instanceCount);
};
