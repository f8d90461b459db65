// Fuzz target: the scene-map reader over arbitrary bytes, then the instances placed on a small
// set of tracks and moved for a few frames, with the fog band of each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/MapInstances.h"
#include "models/CameraTrackSet.h"

namespace {

// Two tracks: one of 7 nodes, one of 3 (which cannot be flown).
std::vector<uint8_t> Tracks() {
  std::vector<uint8_t> b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto f32 = [&u32](float f) {
    uint32_t u;
    __builtin_memcpy(&u, &f, 4);
    u32(u);
  };
  u32(2);
  for (int nodes : {7, 3}) {
    u32(uint32_t(nodes));
    b.push_back(0);
    b.push_back(1);
    for (int i = 0; i < nodes; ++i) {
      f32(float(i)), f32(20), f32(float(i % 2));
      b.push_back(0);
      f32(1.0f), f32(0.0f);
    }
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto map = std::make_unique<SceneMapFile>();
  std::string reason;
  if (!ParseSceneMap(data, size, *map, &reason)) {
    if (map->instanceCount != 0 || map->modelCount != 0 || reason.empty()) __builtin_trap();
    return 0;
  }
  if (!reason.empty()) __builtin_trap();
  if (map->instanceCount > SceneMapFile::kMaxInstances || map->modelCount > SceneMapFile::kMaxModels)
    __builtin_trap();
  static const std::vector<uint8_t> trackBytes = Tracks();
  auto tracks = std::make_unique<CameraTrackSet>();
  if (tracks->LoadTracks("", trackBytes.data(), trackBytes.size()) != 0) __builtin_trap();
  PlaceInstances(map->instances, map->instanceCount, *tracks);
  for (int i = 0; i < map->instanceCount; ++i) {
    const MapInstance& m = map->instances[i];
    if (m.modelIndex < 0 || m.modelIndex >= SceneMapFile::kMaxModels) __builtin_trap();
    if (m.trackIndex != -1 && !tracks->Flyable(m.trackIndex)) __builtin_trap();
    map->instances[i].active = m.oneShot;
  }
  for (int frame = 0; frame < 4; ++frame) {
    UpdateInstances(map->instances, map->instanceCount, tracks.get(), 1.5f * frame,
                    [](int model) { return model % 3 == 0 ? -1.0f : float(model * 10); });
  }
  for (int i = 0; i < map->instanceCount; ++i) {
    const MapInstance& m = map->instances[i];
    FogForInstance(m.position.z, m.fogStart, m.fogEnd);
  }
  return 0;
}
