// Fuzz target: the camera-track reader over arbitrary bytes, then every loaded track flown by
// the cursor for a few steps of several sizes (waits, wraps, big steps), and a shot list built
// and played from it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "models/CameraTrackSet.h"
#include "scene/ShotList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto set = std::make_unique<CameraTrackSet>();
  std::string reason;
  if (set->LoadTracks("", data, size, &reason) != 0) {
    if (set->trackCount != 0 || reason.empty()) __builtin_trap();
    return 0;
  }
  if (set->trackCount < 0 || set->trackCount > CameraTrackSet::kMaxTracks) __builtin_trap();
  // A flown track has a finite length of at least kMinLap; the others are named as skipped.
  for (int k = 0; k < set->trackCount; ++k) {
    float lap = 0.0f;
    for (int s = 0; s < set->tracks[k].segmentCount; ++s) lap += set->tracks[k].segmentLengths[s];
    if (set->Flyable(k) && !(std::isfinite(lap) && lap >= CameraTrackSet::kMinLap)) __builtin_trap();
    const bool named = reason.find("track " + std::to_string(k) + " skipped") != std::string::npos;
    if (named == set->Flyable(k)) __builtin_trap();
  }
  const float steps[] = {0.5f, 3.0f, 0.0f, 9.0f, 1e4f};
  for (int k = 0; k < set->trackCount; ++k) {
    if (set->tracks[k].nodeCount > CameraTrack::kMaxNodes) __builtin_trap();
    set->StartTrack(k, 0);
    for (float dt : steps) {
      set->AdvanceTrack(dt);
      const TrackCursor& c = set->cursor;
      if (set->Flyable(k) && (c.segment < 0 || c.segment >= set->tracks[k].segmentCount)) __builtin_trap();
      if (set->Flyable(k) && !(std::isfinite(c.position.x) && std::isfinite(c.position.y) &&
                               std::isfinite(c.position.z)))
        __builtin_trap();
      if (!(c.yaw >= 0.0f && c.yaw < 360.0f) && set->Flyable(k) && std::isfinite(c.yaw)) __builtin_trap();
    }
  }
  ShotDirector director;
  int r = 1;
  director.random = [&r] { return r = (r * 1103 + 12345) & 0x7FFF; };
  director.Begin(*set, nullptr, 0);
  for (int i = 0; i < 20; ++i) director.Update(2.5f, *set, nullptr, 0);
  return 0;
}
