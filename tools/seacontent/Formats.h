#pragma once
// Writers of the scene's file formats: EMD models, ESA animations, the EMP scene map, the ELD
// sea bottom and the EVD camera tracks (all little-endian).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/seacontent/Math.h"

namespace content {

class ByteWriter {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void F32(float f);
  void Str(const std::string& s) {  // with its terminating NUL
    b_.insert(b_.end(), s.begin(), s.end());
    U8(0);
  }
  void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
  const std::vector<unsigned char>& Bytes() const { return b_; }

 private:
  std::vector<unsigned char> b_;
};

// 4 x 4 floats, row by row, row-vector convention (translation in the fourth row).
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static Mat4 Translation(const Vec3& t);
  static Mat4 Scale(float s);
  static Mat4 RotationY(float radians);  // as the scene's placement rotations: +x turns to +z
  static Mat4 FromQuat(const Quat& q);   // the rotation a rotation key stands for
  Mat4 operator*(const Mat4& o) const;
  Vec3 Point(const Vec3& p) const;   // p x M, no division
  Vec3 Vector(const Vec3& v) const;  // rotation part only
};

// ---------------------------------------------------------------- EMD

struct EmdMesh {
  std::string name;
  int32_t material = -1;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;                          // T pairs
  std::vector<std::array<uint32_t, 3>> faces;     // position indices
  std::vector<std::array<uint32_t, 3>> uvFaces;   // texture-coordinate indices (when T > 0)
  std::vector<std::vector<std::pair<uint32_t, float>>> boneLinks;  // list j: joint j
};

struct EmdModel {
  std::vector<std::string> textures;  // file names under Texture\ (one material each)
  std::vector<EmdMesh> meshes;
};

std::vector<unsigned char> WriteEmd(const EmdModel& model);

// ---------------------------------------------------------------- ESA

struct PositionKey {
  uint32_t time;
  Vec3 p;
};
struct RotationKey {
  uint32_t time;
  Quat q;
};
struct EsaJoint {
  int32_t parent = -1;
  std::vector<int32_t> children;
  Mat4 bind;                                   // model space -> joint space at rest
  std::vector<std::vector<PositionKey>> pos;   // per clip
  std::vector<std::vector<RotationKey>> rot;   // per clip
};
struct EsaClip {
  uint32_t flags = 0;  // bit 0: accumulate
  uint32_t length = 0;
};
struct EsaAnimation {
  std::vector<EsaClip> clips;
  std::vector<EsaJoint> joints;
};

std::vector<unsigned char> WriteEsa(const EsaAnimation& anim);

// The current matrix of a joint at time t of a clip as the player computes it in absolute
// mode (keys found from the last one back; fraction (t - k) / (next - k); shorter-arc slerp).
Mat4 SampleJoint(const EsaJoint& joint, size_t clip, uint32_t clipLength, float t);

// ---------------------------------------------------------------- EMP

struct EmpModel {
  std::string mesh;       // e.g. "Meshes\Fish1.EMD"
  std::string animation;  // e.g. "Meshes\Fish1.ESA"; a name not in the archive means none
};
struct EmpInstance {
  Vec3 position;
  float height = 1;
  Mat4 placement;
  float fogStart = -1, fogEnd = 150;
  float cullDepth = -1;
  int32_t group = 0;
  bool oneShot = false;
  Vec3 trackOffset;
  int32_t track = -1;
  int32_t startSegment = 0;
  int32_t model = 0;
};
struct EmpMap {
  std::vector<EmpModel> models;
  std::vector<EmpInstance> instances;
};

std::vector<unsigned char> WriteEmp(const EmpMap& map);

// ---------------------------------------------------------------- ELD

struct EldGrid {
  int32_t width = 0, height = 0;   // points per row, rows
  int32_t extentX = 0, extentZ = 0;
  std::vector<Vec3> points;        // row by row
};

std::vector<unsigned char> WriteEld(const EldGrid& grid);

// ---------------------------------------------------------------- EVD

struct EvdNode {
  Vec3 p;
  bool hasTarget = false;
  Vec3 target;
  float speed = 0.5f;
  float wait = 0;
};
struct EvdTrack {
  bool extra = false;
  bool shot = false;
  std::vector<EvdNode> nodes;
};

std::vector<unsigned char> WriteEvd(const std::vector<EvdTrack>& tracks);

// B(t) = P0 t^3 + 3 P1 t^2 (1 - t) + 3 P2 t (1 - t)^2 + P3 (1 - t)^3 (t = 1 is P0).
Vec3 Bezier(float t, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3);

}  // namespace content
