/*
 * Bytes appends little-endian values to one growing buffer and returns itself, so a record is
 * written as a chain of calls in file order. WriteEmd and WriteEsa walk plain structs that the
 * caller fills in, and take the counts they write from the vectors' sizes. Neither checks its
 * input: an index out of range goes into the file as given.
 */
#pragma once
// Small EMD and ESA files built in memory for the model and skeleton tests, the fuzz seeds and
// the skinning benchmark.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class Bytes {
 public:
  // Shifting puts the low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& u16(uint16_t v) {
    b_.push_back(static_cast<uint8_t>(v));
    b_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Bytes& f32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u32(u);
  }
  // The closing zero is the only mark of the length, so an empty string still takes one byte.
  Bytes& str(const std::string& s) {
    b_.insert(b_.end(), s.begin(), s.end());
    b_.push_back(0);
    return *this;
  }
  Bytes& zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  const std::vector<uint8_t>& data() const { return b_; }
  size_t size() const { return b_.size(); }

 private:
  std::vector<uint8_t> b_;
};

struct EmdMesh {
  std::string name = "mesh";
  int32_t material = -1;
  std::vector<float> vertices;   // 6 floats each: position, normal
  std::vector<float> texCoords;  // 2 each
  std::vector<uint32_t> positionIndices;
  // The file holds no count of its own for these, so give as many as positionIndices or everything
  // after them shifts.
  std::vector<uint32_t> textureIndices;  // written only when texCoords is not empty
  // The outer index is the joint; each pair is a vertex index and its weight.
  std::vector<std::vector<std::pair<uint32_t, float>>> boneLinks;
};

inline std::vector<uint8_t> WriteEmd(const std::vector<std::string>& textures,
                                     const std::vector<EmdMesh>& meshes) {
  Bytes b;
  b.str("emd").u16(0x0100).u32(static_cast<uint32_t>(textures.size()));
  for (const std::string& t : textures) b.zeros(40).str(t);
  b.u32(static_cast<uint32_t>(meshes.size()));
  for (const EmdMesh& m : meshes) {
    // The division drops a remainder but the loop below writes every float, so the size must be a
    // multiple of 6.
    b.str(m.name).i32(m.material).u32(static_cast<uint32_t>(m.vertices.size() / 6));
    for (float f : m.vertices) b.f32(f);
    b.u32(static_cast<uint32_t>(m.texCoords.size() / 2));
    for (float f : m.texCoords) b.f32(f);
    b.u32(static_cast<uint32_t>(m.positionIndices.size() / 3));
    for (uint32_t i : m.positionIndices) b.u32(i);
    if (!m.texCoords.empty()) {
      for (uint32_t i : m.textureIndices) b.u32(i);
    }
    b.u32(static_cast<uint32_t>(m.boneLinks.size()));
    for (const auto& list : m.boneLinks) {
      b.u32(static_cast<uint32_t>(list.size()));
      for (const auto& l : list) b.u32(l.first).f32(l.second);
    }
  }
  return b.data();
}

struct EsaKey {
  uint32_t time;
  float v[4];
};

struct EsaJoint {
  int32_t parent = -1;
  std::vector<uint32_t> children;
  float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Per clip: position keys (x, y, z) and rotation keys (x, y, z, w).
  std::vector<std::vector<EsaKey>> positions;
  std::vector<std::vector<EsaKey>> rotations;
};

struct EsaClip {
  uint32_t flags = 0;
  uint32_t length = 0;
};

inline std::vector<uint8_t> WriteEsa(const std::vector<EsaClip>& clips,
                                     const std::vector<EsaJoint>& joints) {
  Bytes b;
  b.u32(0).i32(static_cast<int32_t>(joints.size())).i32(static_cast<int32_t>(clips.size()));
  // A clip record takes 4 + 32 + 4 + 28 = 68 bytes.
  for (const EsaClip& c : clips) b.u32(c.flags).zeros(32).u32(c.length).zeros(28);
  for (const EsaJoint& j : joints) {
    b.i32(j.parent).u32(static_cast<uint32_t>(j.children.size()));
    for (float f : j.bind) b.f32(f);
    for (uint32_t c : j.children) b.u32(c);
    // Every joint gets a block for every clip; one without keys writes zero counts, which keeps
    // later blocks in place.
    for (size_t c = 0; c < clips.size(); ++c) {
      const std::vector<EsaKey> none;
      const auto& p = c < j.positions.size() ? j.positions[c] : none;
      const auto& r = c < j.rotations.size() ? j.rotations[c] : none;
      b.u32(0).u32(static_cast<uint32_t>(p.size())).u32(static_cast<uint32_t>(r.size()));
      for (const EsaKey& k : p) b.u32(k.time).f32(k.v[0]).f32(k.v[1]).f32(k.v[2]).zeros(24);
      // Both kinds of key fill 40 bytes: 4 + 12 + 24 for a position, 4 + 16 + 20 for a rotation.
      for (const EsaKey& k : r) b.u32(k.time).f32(k.v[0]).f32(k.v[1]).f32(k.v[2]).f32(k.v[3]).zeros(20);
    }
  }
  return b.data();
}
