/*
 * Writes the binary scene files in memory, field by field, through one byte buffer whose calls can
 * be chained. The plain structs describe tracks and map instances with usable defaults, and the
 * file functions turn them into bytes. Nothing is checked here, so tests can also build files that
 * a reader must refuse. The order of the writes is the file format: change it only together with
 * the readers.
 */
#pragma once
// Builders of the scene's data files (track, map and sea-bottom files) for tests and seeds.
#include <cstdint>
#include <cstring>
#include <vector>

namespace scenefiles {

class Bytes {
 public:
  std::vector<uint8_t> data;
  Bytes& u8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    // The lowest byte goes first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float f) {
    uint32_t u;
    // Copies the bits of the float; a cast would convert the value to an integer.
    std::memcpy(&u, &f, 4);
    return u32(u);
  }
  Bytes& str(const char* s) {
    // The + 1 takes in the closing zero, which is the only mark of where a name ends.
    data.insert(data.end(), s, s + std::strlen(s) + 1);
    return *this;
  }
};

struct Node {
  float x, y, z;
  bool hasTarget = false;
  float tx = 0, ty = 0, tz = 0;
  float speed = 1.0f;
  float wait = 0.0f;
};

struct Track {
  std::vector<Node> nodes;
  bool shot = true;
  bool extra = false;
};

inline std::vector<uint8_t> TrackFile(const std::vector<Track>& tracks) {
  Bytes b;
  b.i32(static_cast<int32_t>(tracks.size()));
  for (const Track& t : tracks) {
    b.u32(static_cast<uint32_t>(t.nodes.size())).u8(t.extra ? 1 : 0).u8(t.shot ? 1 : 0);
    for (const Node& n : t.nodes) {
      b.f32(n.x).f32(n.y).f32(n.z).u8(n.hasTarget ? 1 : 0);
      // The target is present only when its flag is 1, so a node takes 21 bytes without it and 33
      // with it.
      if (n.hasTarget) b.f32(n.tx).f32(n.ty).f32(n.tz);
      b.f32(n.speed).f32(n.wait);
    }
  }
  return b.data;
}

// A straight track along x: nodes at x = 0, 1, 2, ... (y = 20, z = 0).
inline Track StraightTrack(int nodes, float speed = 1.0f, bool shot = true) {
  Track t;
  t.shot = shot;
  for (int i = 0; i < nodes; ++i) {
    Node n{float(i), 20.0f, 0.0f};
    n.speed = speed;
    t.nodes.push_back(n);
  }
  return t;
}

struct Instance {
  float x = 0, y = 0, z = 0, height = 1;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A negative fogStart means no fog band.
  float fogStart = -1, fogEnd = 0, cullDepth = -1;
  int32_t group = 0;
  bool oneShot = false;
  float ox = 0, oy = 0, oz = 0;
  int32_t track = -1, startSegment = 0, model = 0;
};

struct MapModel {
  const char* model;
  const char* animation;
};

inline std::vector<uint8_t> MapFile(const std::vector<MapModel>& models,
                                    const std::vector<Instance>& instances) {
  Bytes b;
  b.i32(static_cast<int32_t>(models.size()));
  for (const MapModel& m : models) b.str(m.model).str(m.animation).u8(0);
  b.i32(static_cast<int32_t>(instances.size()));
  // One instance takes 121 bytes: 23 floats, the group and the one-byte flag make 97, then three
  // floats and three integers add 24.
  for (const Instance& i : instances) {
    b.f32(i.x).f32(i.y).f32(i.z).f32(i.height);
    for (float v : i.matrix) b.f32(v);
    b.f32(i.fogStart).f32(i.fogEnd).f32(i.cullDepth).i32(i.group).u8(i.oneShot ? 1 : 0);
    b.f32(i.ox).f32(i.oy).f32(i.oz).i32(i.track).i32(i.startSegment).i32(i.model);
  }
  return b.data;
}

// A W x H grid with x = column * step, z = (H - 1 - row) * step (rows run towards -z, so the
// cells face up) and y = height(i, j).
template <class Height>
std::vector<uint8_t> BottomFile(int w, int h, float step, Height height) {
  Bytes b;
  // The extents are cut to whole numbers: 3 columns with a step of 2.5 store 7.
  b.i32(w).i32(h).i32(int32_t(w * step)).i32(int32_t(h * step));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) b.f32(i * step).f32(height(i, j)).f32((h - 1 - j) * step);
  return b.data;
}

}  // namespace scenefiles
