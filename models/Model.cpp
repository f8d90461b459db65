/*
 * Turns the bytes of an EMD file into meshes ready for drawing, places the model in the world,
 * decides which meshes a view can see and deforms the animated ones on the CPU. Parse reads into
 * local lists and builds index, vertex and influence tables from them before the model takes them
 * over. Bounds feed the normalising matrix, which feeds the world matrix, so a change at one stage
 * must rebuild those after it. Skinning reads the rest vertices and the joint matrices and writes
 * first to skinnedVertices, then to gpuVertices, the CPU copy of the vertex buffers. SetAnimTime
 * marks a pose as pending, and TakePose accepts only a source with nothing pending.
 */
#include "models/Model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "base/ByteReader.h"
#include "base/Angles.h"

namespace {

// Counts up to this value fit the uint16_t members. A valid index is below its count, so at most
// 65534, and narrows to 16 bits without loss.
constexpr uint32_t kMax16 = 65535;
// The cull's widening of the view's slope: (1 / tan 34) / tan 33 degrees, so that the square
// 66-degree view culls at 1 / tan 34 per unit of depth (56 degrees off the axis).
const float kConeMargin = 1.0f / (std::tan(0.593411945f) * std::tan(0.57595865f));
// One less than the size of ModelMaterial::texturePath, which leaves room for the NUL. The prefix
// takes 8 characters, so a file name may have at most 119.
constexpr size_t kMaxPath = 127;
constexpr char kTexturePrefix[] = "Texture\\";

// Returns false in every case, so that a parser can store the reason and leave in one statement. A
// null reason is allowed.
bool Fail(std::string* reason, const char* why) {
  if (reason != nullptr) *reason = why;
  return false;
}

void Identity(gfx::Matrix4* m) { gfx::MatrixIdentity(m); }

}  // namespace

// Identity matrices agree with the initial unit scale, zero position and zero angles, so the world
// matrix is usable before any setter or Parse has run.
Model::Model() {
  Identity(&rotation_);
  Identity(&normalising_);
  Identity(&world_);
}

// ---- loading --------------------------------------------------------------------------------

namespace {

// Fills out with one entry per record. On failure out may be partly filled, and Parse then drops
// it.
bool ParseMaterials(ByteReader& r, std::vector<ModelMaterial>& out, std::string* reason) {
  const uint32_t count = r.U32();
  if (!r.ok()) return Fail(reason, "truncated before the material count");
  if (count > kMax16) return Fail(reason, "more than 65535 materials");
  // A record is at least 41 bytes: the 40 skipped ones and the NUL of an empty name. Testing this
  // before the resize keeps a false count from causing a huge allocation.
  if (!r.Has(count, 41)) return Fail(reason, "material count exceeds the file");
  out.resize(count);
  for (ModelMaterial& m : out) {
    r.Skip(40);
    size_t length = 0;
    const char* name = r.CString(&length);
    if (name == nullptr) return Fail(reason, "truncated material record");
    if (sizeof kTexturePrefix - 1 + length > kMaxPath) return Fail(reason, "texture path too long");
    // The copies below bring no NUL of their own. The zero fill supplies it, as prefix and name
    // together cover at most 127 of the 128 bytes.
    std::memset(m.texturePath, 0, sizeof m.texturePath);
    std::memcpy(m.texturePath, kTexturePrefix, sizeof kTexturePrefix - 1);
    std::memcpy(m.texturePath + sizeof kTexturePrefix - 1, name, length);
    m.textureHandle = -1;
  }
  return true;
}

// Reads three 4-byte indices per face and refuses any that is not below limit. A limit of 0
// therefore fails as soon as there is one face, so a mesh with faces always has vertices.
bool ReadIndices(ByteReader& r, uint32_t faces, uint32_t limit, std::vector<uint32_t>& out) {
  if (!r.Has(faces, 12)) return false;
  out.resize(3 * static_cast<size_t>(faces));
  for (uint32_t& i : out) {
    i = r.U32();
    if (i >= limit) return false;
  }
  return r.ok();
}

// The depth range of a mesh named "...@nearD" or "...@farD" (D a positive decimal number), or
// "...@farA@nearB" / "...@nearB@farA" for a form between two others: the last two tags.
void ReadDepthRange(const char* name, size_t length, ModelMesh& mesh) {
  // Reads tags from the end of the name backwards. For "body@far40@near90" the first pass finds
  // '@' at 10 and takes "90" as nearDepth; end then becomes 10, and the second pass finds '@' at 4
  // and takes "40" as farDepth.
  const std::string s(name, length);
  size_t end = s.size();
  bool seenNear = false, seenFar = false;
  for (int tag = 0; tag < 2 && end > 0; ++tag) {
    const size_t at = s.rfind('@', end - 1);
    if (at == std::string::npos) return;
    // Each kind counts once. In "a@near10@near20" the 20 is kept and the second pass stops at the
    // repeated tag.
    const bool isNear = s.compare(at + 1, 4, "near") == 0 && !seenNear;
    const bool isFar = s.compare(at + 1, 3, "far") == 0 && !seenFar && !isNear;
    // Text that is no depth tag ends the scan without an error; a range already taken from a later
    // tag stays.
    if (!isNear && !isFar) return;
    const std::string number = s.substr(at + (isNear ? 5 : 4), end - at - (isNear ? 5 : 4));
    // strtof alone would also accept signs, exponents, "inf" and "nan", so other characters are
    // refused first.
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) return;
    const float d = std::strtof(number.c_str(), nullptr);
    // Refuses zero, which the mesh uses for "no limit", and a run of digits so long that it
    // overflows to infinity.
    if (!(d > 0.0f) || !std::isfinite(d)) return;
    (isNear ? mesh.nearDepth : mesh.farDepth) = d;
    (isNear ? seenNear : seenFar) = true;
    end = at;
  }
}

// Reads one mesh record in file order. Each count is tested against the 16-bit limit or the
// remaining bytes before anything is sized by it, and the index checks here are what lets
// BuildMesh and the skinning loops index without tests.
bool ParseMesh(ByteReader& r, int materialCount, ModelMesh& mesh, std::string* reason) {
  size_t nameLength = 0;
  const char* name = r.CString(&nameLength);
  if (name == nullptr) return Fail(reason, "truncated mesh name");
  ReadDepthRange(name, nameLength, mesh);
  mesh.materialIndex = r.I32();
  if (mesh.materialIndex < -1 || mesh.materialIndex >= materialCount) {
    return Fail(reason, "material index out of range");
  }
  const uint32_t v = r.U32();
  if (!r.ok()) return Fail(reason, "truncated mesh header");
  if (v > kMax16) return Fail(reason, "more than 65535 vertices in a mesh");
  if (!r.Has(v, 24)) return Fail(reason, "vertex count exceeds the file");
  mesh.vertexCount = static_cast<uint16_t>(v);
  mesh.restVertices.resize(v);
  for (MeshVertex& mv : mesh.restVertices) {
    mv.x = r.F32();
    mv.y = r.F32();
    mv.z = r.F32();
    mv.nx = r.F32();
    mv.ny = r.F32();
    mv.nz = r.F32();
    // The file has neither colour nor texture coordinates per position. A welded mesh copies these
    // vertices straight to its GPU copy, so both need a value here.
    mv.colour = 0xFFFFFFFFu;
    mv.u = mv.v = 0.0f;
  }
  const uint32_t t = r.U32();
  if (!r.ok()) return Fail(reason, "truncated before the texture-coordinate count");
  if (t > kMax16) return Fail(reason, "more than 65535 texture coordinates in a mesh");
  if (!r.Has(t, 8)) return Fail(reason, "texture-coordinate count exceeds the file");
  mesh.texCoordCount = static_cast<uint16_t>(t);
  mesh.texCoords.resize(2 * static_cast<size_t>(t));
  for (float& f : mesh.texCoords) f = r.F32();
  const uint32_t f = r.U32();
  if (!r.ok()) return Fail(reason, "truncated before the face count");
  if (f > kMax16) return Fail(reason, "more than 65535 faces in a mesh");
  mesh.faceCount = static_cast<uint16_t>(f);
  if (!ReadIndices(r, f, v, mesh.positionIndices)) return Fail(reason, "bad position indices");
  // With no texture coordinates the file holds no second set of triples. Reading one would consume
  // the bone-link lists that follow.
  if (t > 0 && !ReadIndices(r, f, t, mesh.textureIndices)) {
    return Fail(reason, "bad texture-coordinate indices");
  }
  const uint32_t lists = r.U32();
  if (!r.ok()) return Fail(reason, "truncated before the bone-link lists");
  if (lists > kMax16) return Fail(reason, "more than 65535 bone-link lists");
  // Even an empty list takes the 4 bytes of its own count.
  if (!r.Has(lists, 4)) return Fail(reason, "bone-link list count exceeds the file");
  mesh.boneLinks.resize(lists);
  for (std::vector<BoneLink>& list : mesh.boneLinks) {
    const uint32_t c = r.U32();
    // A list's length has no 16-bit limit, since one vertex may be named repeatedly; only the
    // bytes left, 8 per link, bound it.
    if (!r.Has(c, 8)) return Fail(reason, "bone-link count exceeds the file");
    list.resize(c);
    for (BoneLink& link : list) {
      link.vertex = r.U32();
      link.weight = r.F32();
      if (link.vertex >= v) return Fail(reason, "bone link names a vertex out of range");
    }
  }
  return true;
}

// The buffer contents and the skinning tables of one parsed mesh.
void BuildMesh(ModelMesh& mesh, const std::vector<ModelMaterial>& materials) {
  // Depends on ParseMesh having checked every index, and on the material list being the one the
  // mesh was checked against.
  const size_t v = mesh.vertexCount, t = mesh.texCoordCount, f = mesh.faceCount;
  // In a mesh with faces V is at least 1, so unwelded implies T > 0 and the texture triples exist.
  // T = V = 0 also counts as unwelded, but has no faces and leaves early below.
  mesh.unwelded = t >= v;
  mesh.skinnedVertices.assign(v, MeshVertex{0, 0, 0, 0, 0, 0, 0, 0, 0});
  mesh.alpha = false;
  if (mesh.materialIndex >= 0) {
    const char* path = materials[static_cast<size_t>(mesh.materialIndex)].texturePath;
    const size_t n = std::strlen(path);
    const char last = n > 0 ? path[n - 1] : '\0';
    mesh.alpha = last == 'a' || last == 'A' || last == 's' || last == 'S';
  }
  // Without faces the GPU copies and influence tables stay empty. A zero gpuVertexCount and a
  // false animated flag keep the later loops away from them, even if the file gave bone links.
  if (f == 0) {
    mesh.gpuVertexCount = 0;
    mesh.animated = false;
    return;
  }
  if (mesh.unwelded) {
    mesh.gpuVertexCount = static_cast<uint16_t>(t);
    mesh.gpuVertices.resize(t);
    // A texture coordinate that no face uses keeps -1, and its vertex stays at the origin without
    // being drawn.
    mesh.gpuSource.assign(t, -1);
    for (size_t i = 0; i < t; ++i) {
      mesh.gpuVertices[i] =
          MeshVertex{0, 0, 0, 0, 0, 0, 0xFFFFFFFFu, mesh.texCoords[2 * i], mesh.texCoords[2 * i + 1]};
    }
    // Gives every texture coordinate the position it is paired with. If corners pair one
    // coordinate with several positions, the last corner wins for both the vertex and gpuSource,
    // so the two always agree.
    for (size_t c = 0; c < 3 * f; ++c) {
      const uint32_t p = mesh.positionIndices[c], ti = mesh.textureIndices[c];
      const MeshVertex& rest = mesh.restVertices[p];
      MeshVertex& out = mesh.gpuVertices[ti];
      out.x = rest.x;
      out.y = rest.y;
      out.z = rest.z;
      out.nx = rest.nx;
      out.ny = rest.ny;
      out.nz = rest.nz;
      mesh.gpuSource[ti] = static_cast<int32_t>(p);
    }
    mesh.gpuIndices.assign(mesh.textureIndices.begin(), mesh.textureIndices.end());
  } else {
    mesh.gpuVertexCount = static_cast<uint16_t>(v);
    mesh.gpuVertices = mesh.restVertices;
    mesh.gpuSource.resize(v);
    for (size_t i = 0; i < v; ++i) mesh.gpuSource[i] = static_cast<int32_t>(i);
    if (t > 0) {
      for (size_t c = 0; c < 3 * f; ++c) {
        MeshVertex& out = mesh.gpuVertices[mesh.positionIndices[c]];
        const uint32_t ti = mesh.textureIndices[c];
        out.u = mesh.texCoords[2 * ti];
        out.v = mesh.texCoords[2 * ti + 1];
      }
    }
    mesh.gpuIndices.assign(mesh.positionIndices.begin(), mesh.positionIndices.end());
  }
  // Every rest vertex's links in list order, for one pass over the vertices when skinning.
  mesh.animated = !mesh.boneLinks.empty();
  if (!mesh.animated) return;
  // Counts go one slot late so that the running sum turns them into start offsets. With three
  // vertices and links to 0, 2 and 2 the counts are {0, 1, 0, 2} and the sums {0, 1, 1, 3}: vertex
  // 1 has the empty range 1 to 1, vertex 2 the range 1 to 3.
  mesh.influenceStart.assign(v + 1, 0);
  for (const std::vector<BoneLink>& list : mesh.boneLinks) {
    for (const BoneLink& link : list) ++mesh.influenceStart[link.vertex + 1];
  }
  for (size_t i = 0; i < v; ++i) mesh.influenceStart[i + 1] += mesh.influenceStart[i];
  const size_t total = mesh.influenceStart[v];
  mesh.influenceJoint.resize(total);
  mesh.influenceWeight.resize(total);
  // A moving write position per vertex, kept apart so that influenceStart itself stays unchanged.
  // Walking the lists in joint order fills each vertex's range in that order too.
  std::vector<uint32_t> fill(mesh.influenceStart.begin(), mesh.influenceStart.end() - 1);
  for (size_t j = 0; j < mesh.boneLinks.size(); ++j) {
    for (const BoneLink& link : mesh.boneLinks[j]) {
      const uint32_t slot = fill[link.vertex]++;
      mesh.influenceJoint[slot] = static_cast<uint16_t>(j);
      mesh.influenceWeight[slot] = link.weight;
    }
  }
}

}  // namespace

// Up to the header check the present model is untouched; from ReleaseGeometry on, a failure leaves
// it without geometry. Skeleton, scale and placement are not reset by either path.
int32_t Model::Parse(const void* bytes, size_t size, std::string* reason) {
  ByteReader r(bytes, size);
  char magic[4];
  r.Read(magic, 4);
  const uint16_t version = r.U16();
  // The fourth byte compared is the literal's own NUL. ok() comes first, so magic is compared only
  // after a complete read.
  if (!r.ok() || std::memcmp(magic, "emd", 4) != 0 || version != 0x0100) {
    Fail(reason, "not an EMD file of version 0x0100");
    return kModelFail;
  }
  ReleaseGeometry();
  std::vector<ModelMaterial> materials;
  std::vector<ModelMesh> meshes;
  if (!ParseMaterials(r, materials, reason)) return kModelFail;
  const uint32_t count = r.U32();
  if (!r.ok()) {
    Fail(reason, "truncated before the mesh count");
    return kModelFail;
  }
  // A mesh record holds at least a name's NUL and five 32-bit values.
  if (count > kMax16 || !r.Has(count, 21)) {
    Fail(reason, "mesh count exceeds the file or 65535");
    return kModelFail;
  }
  meshes.resize(count);
  for (ModelMesh& mesh : meshes) {
    if (!ParseMesh(r, static_cast<int>(materials.size()), mesh, reason)) return kModelFail;
  }
  for (ModelMesh& mesh : meshes) BuildMesh(mesh, materials);
  // The members are replaced only once every mesh has parsed and been built, so a half-read file
  // never shows in the model.
  materials_ = std::move(materials);
  meshes_ = std::move(meshes);
  // The bounds must come first, because the normalising matrix is derived from them.
  ComputeBounds();
  RebuildNormalising();
  return kModelOk;
}

// Gives each mesh its box, centre and bounding radius, and the model the union of the boxes, all
// in the file's units and from rest positions. Skinned poses do not change them.
void Model::ComputeBounds() {
  bool seeded = false;
  for (int a = 0; a < 3; ++a) boundsMax_[a] = boundsMin_[a] = 0.0f;
  for (ModelMesh& mesh : meshes_) {
    if (mesh.restVertices.empty()) continue;
    const MeshVertex& first = mesh.restVertices[0];
    const float p0[3] = {first.x, first.y, first.z};
    // Starting from a real vertex, not from zero, keeps the origin out of the box of a mesh that
    // lies away from it.
    for (int a = 0; a < 3; ++a) mesh.maxCorner[a] = mesh.minCorner[a] = p0[a];
    for (const MeshVertex& mv : mesh.restVertices) {
      const float p[3] = {mv.x, mv.y, mv.z};
      for (int a = 0; a < 3; ++a) {
        if (p[a] > mesh.maxCorner[a]) mesh.maxCorner[a] = p[a];
        if (p[a] < mesh.minCorner[a]) mesh.minCorner[a] = p[a];
      }
    }
    float d2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
      mesh.centre[a] = mesh.minCorner[a] + (mesh.maxCorner[a] - mesh.minCorner[a]) / 2.0f;
      // The radius is half the box diagonal, so the sphere encloses the whole box. A box of 2 x 4
      // x 4 has halves 1, 2 and 2 and radius 3.
      const float d = mesh.maxCorner[a] - mesh.centre[a];
      d2 += d * d;
    }
    mesh.radius = std::sqrt(d2);
    if (!seeded) {
      for (int a = 0; a < 3; ++a) boundsMax_[a] = boundsMin_[a] = p0[a];
      seeded = true;
    }
    for (int a = 0; a < 3; ++a) {
      if (mesh.maxCorner[a] > boundsMax_[a]) boundsMax_[a] = mesh.maxCorner[a];
      if (mesh.minCorner[a] < boundsMin_[a]) boundsMin_[a] = mesh.minCorner[a];
    }
  }
}

// Builds the matrix that moves the box centre to the origin and applies the scale. On an axis from
// 2 to 6 with scale 0.5 the offset is -2, so the ends land at -1 and 1.
void Model::RebuildNormalising() {
  Identity(&normalising_);
  float scaled2 = 0.0f, half2 = 0.0f, largest = 0.0f;
  for (int a = 0; a < 3; ++a) {
    const float h = (boundsMax_[a] - boundsMin_[a]) / 2.0f;
    normalising_.m[a][a] = scale_[a];
    normalising_.m[3][a] = -(boundsMin_[a] + h) * scale_[a];
    scaled2 += (h * scale_[a]) * (h * scale_[a]);
    half2 += h * h;
    largest = std::fabs(scale_[a]) > largest ? std::fabs(scale_[a]) : largest;
  }
  // The factor by which the box diagonal grows, used by CullMesh to scale mesh radii. For a
  // uniform scale s it is |s|.
  radiusScale_ = half2 > 0.0f ? std::sqrt(scaled2) / std::sqrt(half2) : largest;
  RebuildWorld();
}

// The position is added after the rotation, so the model turns about its box centre and that
// centre lands exactly on position_.
void Model::RebuildWorld() {
  gfx::MatrixMultiply(&world_, &normalising_, &rotation_);
  world_.m[3][0] += position_[0];
  world_.m[3][1] += position_[1];
  world_.m[3][2] += position_[2];
}

void Model::ReleaseGeometry() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<ModelMesh>().swap(meshes_);
  std::vector<ModelMaterial>().swap(materials_);
  for (int a = 0; a < 3; ++a) boundsMax_[a] = boundsMin_[a] = 0.0f;
  RebuildNormalising();
}

void Model::Release() {
  skeleton_.Release();
  ReleaseGeometry();
  std::vector<gfx::Matrix4>().swap(skinMatrices_);
}

// ---- placement --------------------------------------------------------------------------------

void Model::FitToHeight(float height) {
  const float boxHeight = boundsMax_[1] - boundsMin_[1];
  // A flat box or a quotient that is not finite leaves the scale as it was. A box from -1 to 3
  // fitted to height 2 gets scale 0.5.
  if (!(boxHeight != 0.0f) || !std::isfinite(height / boxHeight)) return;
  const float s = height / boxHeight;
  scale_[0] = scale_[1] = scale_[2] = s;
  RebuildNormalising();
}

void Model::SetPosition(float x, float y, float z) {
  position_[0] = x;
  position_[1] = y;
  position_[2] = z;
  RebuildWorld();
}

void Model::SetAngles(float ax, float ay, float az) {
  angles_[0] = ax;
  angles_[1] = ay;
  angles_[2] = az;
  const float cx = std::cos(ax * kRadiansPerDegree), sx = std::sin(ax * kRadiansPerDegree);
  const float cy = std::cos(ay * kRadiansPerDegree), sy = std::sin(ay * kRadiansPerDegree);
  const float cz = std::cos(az * kRadiansPerDegree), sz = std::sin(az * kRadiansPerDegree);
  // Points are row vectors multiplied from the left, so az = 90 takes (1, 0, 0) to (0, -1, 0), and
  // in the product below the z rotation acts first and the x rotation last.
  const gfx::Matrix4 x = {{{1, 0, 0, 0}, {0, cx, -sx, 0}, {0, sx, cx, 0}, {0, 0, 0, 1}}};
  const gfx::Matrix4 y = {{{cy, 0, sy, 0}, {0, 1, 0, 0}, {-sy, 0, cy, 0}, {0, 0, 0, 1}}};
  const gfx::Matrix4 z = {{{cz, -sz, 0, 0}, {sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  gfx::Matrix4 zy;
  gfx::MatrixMultiply(&zy, &z, &y);
  gfx::MatrixMultiply(&rotation_, &zy, &x);
  RebuildWorld();
}

// angles_ is not derived from the matrix; Angles() goes on returning the values last given to
// SetAngles.
void Model::SetRotationMatrix(const gfx::Matrix4& rotation) {
  rotation_ = rotation;
  RebuildWorld();
}

// Raises the flag even when the time is unchanged. Any non-zero value counts as pending.
void Model::SetAnimTime(float time) {
  animTime_ = time;
  skinPending_ = 1.0f;
}

// Works on the rest-pose sphere, carried into view space. The depth range can only hide a mesh
// that passed the cone test, never bring one back.
MeshCull Model::CullMesh(int index, const gfx::Matrix4& wv) const {
  const ModelMesh& mesh = meshes_[static_cast<size_t>(index)];
  const float* c = mesh.centre;
  const float x = c[0] * wv.m[0][0] + c[1] * wv.m[1][0] + c[2] * wv.m[2][0] + wv.m[3][0];
  const float y = c[0] * wv.m[0][1] + c[1] * wv.m[1][1] + c[2] * wv.m[2][1] + wv.m[3][1];
  const float z = c[0] * wv.m[0][2] + c[1] * wv.m[1][2] + c[2] * wv.m[2][2] + wv.m[3][2];
  MeshCull cull;
  cull.z = z;
  cull.r = mesh.radius * radiusScale_;
  // On each axis: the cone's half width at depth z, in whole units as the integer arithmetic
  // gives it (done in double so that no depth overflows an integer), and how far off that
  // edge the centre of a sphere still reaching into the cone can lie (its radius over the
  // cosine of the cone's side).
  const auto reach = [&](float slope) {
    // For the 66-degree view k is about 1.483. At z = 10 and r = 2 the half width is 14 + 1 = 15
    // and the sphere adds about 3.58, so a centre is kept while its truncated offset is at most
    // 18.
    const double k = static_cast<double>(slope) * kConeMargin;
    const double w = std::fabs(std::trunc(static_cast<double>(z) * k)) + 1.0;
    return static_cast<double>(cull.r) * std::sqrt(1.0 + k * k) + w;
  };
  cull.visible = std::fabs(std::trunc(static_cast<double>(x))) < reach(cone_.x) &&
                 std::fabs(std::trunc(static_cast<double>(y))) < reach(cone_.y) && z > -cull.r &&
                 z < cull.r + 140.0f;
  if (mesh.nearDepth > 0.0f || mesh.farDepth > 0.0f) {
    // The depth of the model's box centre decides for all its meshes alike, so that the near
    // and the far form hand over in the same frame.
    float b[3];
    for (int a = 0; a < 3; ++a) b[a] = (boundsMin_[a] + boundsMax_[a]) / 2.0f;
    const float depth = b[0] * wv.m[0][2] + b[1] * wv.m[1][2] + b[2] * wv.m[2][2] + wv.m[3][2];
    // D is in file units, so it follows the model's scale and the detail level: D = 40 at scale
    // 0.5 and animation distance 60 switches at 40 x 0.5 x 0.5 = 10.
    const float switchScale = radiusScale_ * DetailFactor();
    // Near uses "below" and far "from", so at exactly the switch depth a pair with the same D
    // shows the far form alone, with no gap or double drawing.
    if (mesh.nearDepth > 0.0f && !(depth < mesh.nearDepth * switchScale)) cull.visible = false;
    if (mesh.farDepth > 0.0f && !(depth >= mesh.farDepth * switchScale)) cull.visible = false;
    // A middle form has both limits set and is therefore not a far form, which leaves WantsSkin
    // free to start the skinning for it.
    cull.farForm = mesh.farDepth > 0.0f && mesh.nearDepth == 0.0f;
  }
  return cull;
}

// Stops at the first mesh that passes CullMesh. It reads the rest bounds and placement only, so no
// skinning is needed beforehand.
bool Model::AnyMeshVisible(const gfx::Matrix4& view) const {
  gfx::Matrix4 worldView;
  gfx::MatrixMultiply(&worldView, &world_, &view);
  for (size_t i = 0; i < meshes_.size(); ++i) {
    const ModelMesh& mesh = meshes_[i];
    if (mesh.faceCount == 0 || mesh.gpuVertexCount == 0) continue;
    if (CullMesh(static_cast<int>(i), worldView).visible) return true;
  }
  return false;
}

// ---- skinning --------------------------------------------------------------------------------

namespace {

// The skinned position and unit normal of rest vertices [0, count): the sum over each vertex's
// links of weight x (point x matrix), and of weight x (normal x the matrix's rotation part). Two
// forms of one computation, with the same operations in the same order: four lanes (one matrix
// row per register) where the processor has SSE, scalar otherwise.
struct SkinInput {
  const MeshVertex* rest;
  MeshVertex* skinned;
  size_t count;
  // Holds count + 1 offsets: the links of vertex i are entries start[i] up to, but not including,
  // start[i + 1] of both joint and weight.
  const uint32_t* start;
  const uint16_t* joint;
  const float* weight;
  const gfx::Matrix4* matrices;
  size_t joints;
  bool allJoints;  // every link names a joint the skeleton has
};

// Both kernels end here. A zero normal sum stays zero instead of dividing by zero. The position is
// not divided by the weight sum, so weights that do not add up to 1 scale it. Colour and texture
// coordinates are left alone.
inline void StoreSkinned(MeshVertex& s, float sx, float sy, float sz, float nx, float ny,
                         float nz) {
  const float len2 = nx * nx + ny * ny + nz * nz;
  const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
  s.x = sx;
  s.y = sy;
  s.z = sz;
  s.nx = nx * inv;
  s.ny = ny * inv;
  s.nz = nz * inv;
}

// A vertex without usable links runs no inner step and is stored as exact zeros, which
// SkinVertices relies on to recognise it.
void SkinScalar(const SkinInput& in) {
  for (size_t i = 0; i < in.count; ++i) {
    const MeshVertex& r = in.rest[i];
    float sx = 0, sy = 0, sz = 0, nx = 0, ny = 0, nz = 0;
    for (uint32_t k = in.start[i], end = in.start[i + 1]; k < end; ++k) {
      if (!in.allJoints && in.joint[k] >= in.joints) continue;
      const float(*m)[4] = in.matrices[in.joint[k]].m;
      const float w = in.weight[k];
      sx += w * (r.x * m[0][0] + r.y * m[1][0] + r.z * m[2][0] + m[3][0]);
      sy += w * (r.x * m[0][1] + r.y * m[1][1] + r.z * m[2][1] + m[3][1]);
      sz += w * (r.x * m[0][2] + r.y * m[1][2] + r.z * m[2][2] + m[3][2]);
      nx += w * (r.nx * m[0][0] + r.ny * m[1][0] + r.nz * m[2][0]);
      ny += w * (r.nx * m[0][1] + r.ny * m[1][1] + r.nz * m[2][1]);
      nz += w * (r.nx * m[0][2] + r.ny * m[1][2] + r.nz * m[2][2]);
    }
    StoreSkinned(in.skinned[i], sx, sy, sz, nx, ny, nz);
  }
}

#if defined(__SSE__) || defined(__i386__)
#if !defined(__SSE__)
// 32-bit x86 builds for processors without SSE get this kernel too, used only when the
// processor has it.
__attribute__((target("sse")))
#endif
void SkinVector(const SkinInput& in) {
  for (size_t i = 0; i < in.count; ++i) {
    const MeshVertex& r = in.rest[i];
    const __m128 px = _mm_set1_ps(r.x), py = _mm_set1_ps(r.y), pz = _mm_set1_ps(r.z);
    const __m128 qx = _mm_set1_ps(r.nx), qy = _mm_set1_ps(r.ny), qz = _mm_set1_ps(r.nz);
    __m128 sp = _mm_setzero_ps(), sn = _mm_setzero_ps();
    for (uint32_t k = in.start[i], end = in.start[i + 1]; k < end; ++k) {
      if (!in.allJoints && in.joint[k] >= in.joints) continue;
      // The sixteen floats are read as four rows through unaligned loads, so the matrices need no
      // special alignment. Each lane then gathers one column of the result, x in lane 0 to z in
      // lane 2.
      const float* m = &in.matrices[in.joint[k]].m[0][0];
      const __m128 r0 = _mm_loadu_ps(m), r1 = _mm_loadu_ps(m + 4), r2 = _mm_loadu_ps(m + 8),
                   r3 = _mm_loadu_ps(m + 12);
      const __m128 w = _mm_set1_ps(in.weight[k]);
      const __m128 p = _mm_add_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, r0), _mm_mul_ps(py, r1)), _mm_mul_ps(pz, r2)), r3);
      // Leaving out r3 keeps the translation row away from normals.
      const __m128 q =
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(qx, r0), _mm_mul_ps(qy, r1)), _mm_mul_ps(qz, r2));
      sp = _mm_add_ps(sp, _mm_mul_ps(w, p));
      sn = _mm_add_ps(sn, _mm_mul_ps(w, q));
    }
    // _mm_store_ps requires a 16-byte boundary. Lanes 3 and 7 hold the fourth column and are not
    // used.
    alignas(16) float lanes[8];
    _mm_store_ps(lanes, sp);
    _mm_store_ps(lanes + 4, sn);
    StoreSkinned(in.skinned[i], lanes[0], lanes[1], lanes[2], lanes[4], lanes[5], lanes[6]);
  }
}
#define VELLMAR_SKIN_VECTOR 1
#endif

bool VectorSkinningAvailable() {
#if defined(__SSE__)
  return true;
#elif defined(VELLMAR_SKIN_VECTOR)
  // The processor is asked once and the answer kept. The explicit init is needed because this also
  // runs while static objects are being initialised, possibly before the runtime has filled in its
  // processor data.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace

// One setting for all models, starting with the vector form wherever it is available.
bool Model::vectorSkinning_ = VectorSkinningAvailable();

bool Model::SetVectorSkinning(bool on) {
  vectorSkinning_ = on && VectorSkinningAvailable();
  return vectorSkinning_;
}

void Model::SkinRestVertices(const MeshVertex* rest, MeshVertex* skinned, size_t count,
                             const uint32_t* start, const uint16_t* joint, const float* weight,
                             const gfx::Matrix4* matrices, size_t joints, bool allJoints) {
  // The values are matched to SkinInput's fields by position, so the two orders must change
  // together.
  const SkinInput in = {rest, skinned, count, start, joint, weight, matrices, joints, allJoints};
#if defined(VELLMAR_SKIN_VECTOR)
  if (vectorSkinning_) {
    SkinVector(in);
    return;
  }
#endif
  SkinScalar(in);
}

// Double holds every uint32_t length exactly, which float does not beyond 2^24.
uint32_t Model::WrapAnimTime(float time, uint32_t length) {
  if (length == 0 || !std::isfinite(time)) return 0;
  const double t = time, l = length;
  if (t >= 0.0 && t <= l) return static_cast<uint32_t>(t);
  // fmod is exact and takes the same few steps for every finite time, where subtracting
  // lengths stops changing a time beyond 2^24 lengths. Its remainder lies in (-l, l) with the
  // sign of the time; whole lengths and negative times move up by one length into (0, l].
  double r = std::fmod(t, l);
  // With length 100, 250 leaves 50 and stays; 200 leaves 0 and becomes 100; -5 leaves -5 and
  // becomes 95. The result never exceeds the length, so the cast cannot overflow.
  if (r <= 0.0) r += l;
  return static_cast<uint32_t>(r);
}

// Runs in three steps: pose the skeleton, combine each joint's matrices, then skin every animated
// mesh and copy the result to its GPU vertices. skinPending_ is not changed here.
bool Model::SkinVertices() {
  if (!skeleton_.IsLoaded()) return false;
  skeleton_.Evaluate(0, WrapAnimTime(animTime_, skeleton_.ClipLength(0)));
  const size_t joints = static_cast<size_t>(skeleton_.JointCount());
  if (skinMatrices_.size() != joints) skinMatrices_.resize(joints);
  for (size_t j = 0; j < joints; ++j) {
    const Joint& joint = skeleton_.JointAt(static_cast<int>(j));
    // A rest point passes through the bind matrix first and the joint's current matrix second; the
    // order cannot be swapped.
    gfx::MatrixMultiply(&skinMatrices_[j], &joint.BindMatrix(), &joint.CurrentMatrix());
  }
  const gfx::Matrix4* matrices = skinMatrices_.data();
  for (ModelMesh& mesh : meshes_) {
    if (!mesh.animated) continue;
    const size_t v = mesh.vertexCount;
    const MeshVertex* rest = mesh.restVertices.data();
    MeshVertex* skinned = mesh.skinnedVertices.data();
    const uint32_t* start = mesh.influenceStart.data();
    const uint16_t* joint = mesh.influenceJoint.data();
    const float* weight = mesh.influenceWeight.data();
    // Lists beyond the skeleton's joints are skipped; when there are none, without a test.
    const bool allJoints = mesh.boneLinks.size() <= joints;
    SkinRestVertices(rest, skinned, v, start, joint, weight, matrices, joints, allJoints);
    // Into the buffer copy: a vertex the links leave at exactly (0, 0, 0) is an unbound one and
    // shows its rest position (unwelded) or keeps what the buffer holds (welded).
    MeshVertex* gpu = mesh.gpuVertices.data();
    const int32_t* source = mesh.gpuSource.data();
    const size_t n = mesh.gpuVertexCount;
    const bool unwelded = mesh.unwelded;
    for (size_t g = 0; g < n; ++g) {
      const int32_t a = source[g];
      // No face uses this vertex, so there is no rest vertex to take it from.
      if (a < 0) continue;
      const MeshVertex& s = skinned[a];
      MeshVertex& out = gpu[g];
      if (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f) {
        if (unwelded) {
          out.x = rest[a].x;
          out.y = rest[a].y;
          out.z = rest[a].z;
        }
        // The normal is left alone too. BuildMesh filled the copy from the rest vertices, so a
        // vertex that no link ever moves keeps its rest normal.
        continue;
      }
      out.x = s.x;
      out.y = s.y;
      out.z = s.z;
      out.nx = s.nx;
      out.ny = s.ny;
      out.nz = s.nz;
    }
  }
  return true;
}

// All checks come before the first write, so a refusal changes nothing. They compare only mesh
// count, animated flags and vertex counts; that both models come from the same file is up to the
// caller.
bool Model::TakePose(const Model& from) {
  if (&from == this || from.skinPending_ != 0.0f || from.meshes_.size() != meshes_.size()) return false;
  for (size_t i = 0; i < meshes_.size(); ++i) {
    const ModelMesh& a = from.meshes_[i];
    const ModelMesh& b = meshes_[i];
    if (a.animated != b.animated || a.gpuVertices.size() != b.gpuVertices.size()) return false;
  }
  for (size_t i = 0; i < meshes_.size(); ++i) {
    // Copies whole vertices, texture coordinates included, into a vector of equal size, so no new
    // memory is needed. Meshes without links hold no pose and are passed over.
    if (meshes_[i].animated) meshes_[i].gpuVertices = from.meshes_[i].gpuVertices;
  }
  animTime_ = from.animTime_;
  skinPending_ = 0.0f;
  return true;
}
