#pragma once
// A model of the scene: materials (one texture each) and meshes read from an EMD model file,
// its bounds and normalising transform, its placement, its skeleton (models/Skeleton.h) and
// the skinning that animates its meshes, and its drawing.
//
// EMD layout (little-endian; a string is bytes up to and including a NUL): "emd\0", version
// 0x0100 (uint16), material count M (uint32), M records of 40 bytes not read followed by the
// texture file name (string), mesh count K (uint32), K mesh records: name (string), material
// index (int32, -1 none), V (uint32), V x (position, normal) as 6 floats, T (uint32), T x (u, v),
// F (uint32), F position-index triples (uint32), only when T > 0 F texture-index triples, bone
// link list count N (uint32), N lists of a count C and C x (vertex index uint32, weight float).
//
// Parsing checks every count, index and size against the bytes and the 16-bit limits: counts
// above 65535, a texture path (with its "Texture\" prefix) over 127 characters, a material
// index outside -1..M-1, a position index >= V, a texture index >= T, a bone-link vertex index
// >= V, or any read past the end make the file unfit. An unfit file or a missing file gives
// kModelFail and leaves the model empty (drawn as nothing); a wrong magic or version gives
// kModelFail and leaves the model as it was. Bytes after the last mesh are ignored.
//
// Meshes: T >= V is unwelded (one GPU vertex per texture coordinate, indexed by the texture
// triples), otherwise welded (one GPU vertex per position, indexed by the position triples,
// later corners' (u, v) winning; T = 0 gives (0, 0)). A mesh's alpha flag is set when its
// material's path ends in 'a', 'A', 's' or 'S'. A mesh with F = 0 has no buffers and is never
// drawn or skinned. The bounds skip meshes with V = 0; a model without vertices keeps a zero
// box. A zero-size box gives the radius scale the largest axis scale.
//
// Skinning (clip 0 at the animation time, wrapped into (0, length]; a length of 0 evaluates
// at 0): each vertex sums weight x (rest x bind x current) over its links, and its normal the
// same through the matrices' rotation part, renormalised. A vertex whose sum is exactly
// (0, 0, 0) - one no link names - keeps its rest position and normal. Links of joints the
// skeleton does not have are ignored. Nothing is allocated per call after the first.
//
// Device side (Windows only): Load creates one vertex and one 16-bit index buffer per mesh
// with faces in its device's geometry pool (dynamic for meshes with bone links, rewritten whole
// with D3DLOCK_DISCARD when skinned); LoadTextures fetches each material's texture from media
// archive 453 into the device's texture store (-1 when missing: drawn untextured); Draw culls each mesh
// against the view cone it was given (SetViewCone), skins the model once when a visible mesh is within the animation
// distance, binds textures only when the material changes, and draws opaque meshes, then
// alpha-textured ones with alpha test and blending; the alpha states are set and reset also
// when the model has no alpha mesh, and the device's world transform is restored. The world
// matrix carries the model's scale, which would scale the lit normals with it (a model sized
// up would look unlit): a scaled model is drawn with D3DRS_NORMALIZENORMALS on, and turns it
// off again afterwards.
//
// Near and far forms: a mesh whose name ends in "@nearD" is drawn only while the view depth of
// the model's box centre is below D x the model's scale (D in the file's units), one ending in
// "@farD" only from that depth on; a far form never starts the skinning. One ending in
// "@farA@nearB" is drawn from A up to B: a middle form, skinned as a near one. A model can so
// carry a detailed form and coarser ones for the distance, chosen per instance and frame;
// meshes without such an ending are drawn at every depth, as the format has them. The lower detail
// levels, which skin within a shorter animation distance, change to the far form nearer too:
// D is scaled by the animation distance over the highest level's 120 (unscaled without one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Matrix.h"
#include "gfx/ScreenQuad.h"  // MeshVertex (format 0x152, colour always 0xFFFFFFFF)
#include "models/Skeleton.h"
#include "models/ViewCone.h"

struct IDirect3DDevice8;
struct DevicePools;

constexpr int32_t kModelOk = 0;
constexpr int32_t kModelFail = static_cast<int32_t>(0x80004005u);


struct ModelMaterial {
  char texturePath[128];  // "Texture\" + the file's name, NUL-terminated
  int textureHandle;      // TextureStore index, -1 without a texture
};

struct BoneLink {
  uint32_t vertex;
  float weight;
};

struct ModelMesh {
  uint16_t vertexCount = 0;  // V
  uint16_t faceCount = 0;    // F
  int vertexBuffer = -1;     // GeometryPool handles, -1 without buffers
  int indexBuffer = -1;
  std::vector<uint32_t> positionIndices;  // 3F
  std::vector<uint32_t> textureIndices;   // 3F when T > 0
  uint16_t gpuVertexCount = 0;            // T (unwelded) or V (welded); 0 when F = 0
  std::vector<MeshVertex> restVertices;   // V: the file's positions and normals
  std::vector<MeshVertex> skinnedVertices;  // V: skinning accumulator
  bool unwelded = false;                  // T >= V
  uint16_t texCoordCount = 0;             // T
  std::vector<float> texCoords;           // 2T: u, v
  std::vector<std::vector<BoneLink>> boneLinks;  // list j belongs to joint j
  bool alpha = false;
  float radius = 0.0f;
  float maxCorner[3] = {0, 0, 0};
  float minCorner[3] = {0, 0, 0};
  float centre[3] = {0, 0, 0};
  int32_t materialIndex = -1;
  // From the name's "@nearD" / "@farD" ending (0: none): the depth range the mesh is drawn in.
  float nearDepth = 0.0f;
  float farDepth = 0.0f;

  // What the buffers hold, kept on the CPU: gpuVertexCount vertices and 3F indices.
  std::vector<MeshVertex> gpuVertices;
  std::vector<uint16_t> gpuIndices;
  // Skinning tables built at load: for each GPU vertex the rest vertex it shows (-1 none), and
  // every rest vertex's links (joint, weight) in list order, as offsets into two arrays.
  std::vector<int32_t> gpuSource;
  std::vector<uint32_t> influenceStart;  // V + 1
  std::vector<uint16_t> influenceJoint;
  std::vector<float> influenceWeight;
  bool animated = false;  // has bone links and faces
};

// The view-cone test of one mesh's bounding sphere in view space (Draw's culling, portable for
// tests). On each axis the cone's slope k is the view's widened 2.28 times (the square 66-degree
// view: 1 / tan 34 degrees); the sphere is kept while it reaches into the cone:
// |x| < r sqrt(1 + kx^2) + wx, the same for y, and -r < z < r + 140, with w = |trunc(z k)| + 1
// (whole units, as integer arithmetic gives it).
struct MeshCull {
  bool visible;
  float z;       // view-space depth of the centre
  float r;       // mesh radius x the model's radius scale
  bool farForm = false;  // a far form ("@farD" alone): drawn in place of the near meshes, not skinned
};

class Model {
 public:
  Model();
  ~Model() { Release(); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  Model(Model&&) = default;
  Model& operator=(Model&&) = default;

  // Windows only. Builds the model from an EMD file's bytes, or when bytes is null from the
  // file `name` on disk (a missing file writes "Couldn't open the model file." to stderr), and
  // creates the meshes' buffers. kModelOk, or kModelFail with the model left empty. A model
  // loaded before is released first. The buffers come from the pools of the model's device,
  // which it keeps for drawing (null pools: the meshes get no buffers and are not drawn).
  // When given, *reason says why a model was refused.
  int32_t Load(const char* name, const void* bytes, size_t size, DevicePools* pools,
               std::string* reason = nullptr);
  // Windows only. After a Reset of the device: the animated meshes' buffers, made again empty
  // by the pool, are written again from their CPU copies.
  void RestoreDeviceObjects();
  // Windows only. Each material's texture from archive 453 into the texture store; -1 when the
  // entry is missing. Harmless on an empty model.
  void LoadTextures();
  // The same with the texture bytes found by `source` (true and the bytes in `out` when the
  // entry named exists) instead of archive 453.
  using TextureSource = bool (*)(void* context, const char* entryName, std::vector<uint8_t>& out);
  void LoadTextures(TextureSource source, void* context);
  // Windows only. Skins into the vertex buffers (SkinVertices, then uploads every animated mesh).
  void Skin();
  // Windows only. Takes over the pose another copy of the same model (loaded from the same
  // file into another device's pools) was skinned to: its animated vertices into this model's
  // buffers, with its animation time, nothing pending. A pose skinned once so serves every
  // device. False, and nothing changed, when the other model is pending or not the same shape.
  bool CopyPose(const Model& from);
  // Windows only. Draws the model as placed (see above).
  void Draw(IDirect3DDevice8* device);

  // Portable: the CPU half of Load. Parses and builds meshes, bounds and matrices; on failure
  // kModelFail, the model empty and, when given, *reason says why.
  int32_t Parse(const void* bytes, size_t size, std::string* reason = nullptr);
  // Portable: the CPU half of Skin, into each animated mesh's gpuVertices. False when nothing
  // was skinned (skeleton not loaded).
  bool SkinVertices();
  // Portable: the CPU half of CopyPose, into each animated mesh's gpuVertices.
  bool TakePose(const Model& from);
  // Frees skeleton, materials and meshes' CPU copies; buffers stay in the pool. Placement stays.
  void Release();

  // Placement. Each rebuilds the world matrix at once.
  void FitToHeight(float height);  // uniform scale = height / box height (kept when 0 height)
  void SetPosition(float x, float y, float z);
  void SetAngles(float ax, float ay, float az);  // degrees; rotation = Z(az) x Y(ay) x X(ax)
  void SetRotationMatrix(const gfx::Matrix4& rotation);
  void SetAnimTime(float time);  // ticks; raises the skin-pending flag
  void SetAnimationDistance(float distance) { animationDistance_ = distance; }
  // The view Draw culls against (default: the scene's 66 degrees on both axes).
  void SetViewCone(const ViewCone& cone) { cone_ = cone; }
  const ViewCone& Cone() const { return cone_; }
  // Draw's cone test for mesh i against world x view, with the mesh's near or far range.
  MeshCull CullMesh(int mesh, const gfx::Matrix4& worldView) const;
  // Whether Draw would draw any mesh with this view (the cone, the depth ranges, faces):
  // the scene map leaves a model that it would not out without a call to the device.
  bool AnyMeshVisible(const gfx::Matrix4& view) const;
  // The test Draw makes before skinning for a visible mesh: pending and r + distance > z, and
  // the mesh not a far form.
  bool WantsSkin(const MeshCull& cull) const {
    return !cull.farForm && skinPending_ != 0.0f && cull.r + animationDistance_ > cull.z;
  }
  // Skinning uses the processor's vector unit (SSE) when it has one; false selects the scalar
  // form of the same arithmetic (for comparison). Returns whether the vector form is in use.
  static bool SetVectorSkinning(bool on);
  // The time Skin evaluates for animation time `time` and clip length L = `length`: a time in
  // [0, L] as it is, any other finite time brought into (0, L] by whole lengths (so 2L gives L
  // and -5 gives L - 5), truncated to ticks. NaN, infinities and L = 0 give 0.
  static uint32_t WrapAnimTime(float time, uint32_t length);

  Skeleton& GetSkeleton() { return skeleton_; }
  const Skeleton& GetSkeleton() const { return skeleton_; }
  int MeshCount() const { return static_cast<int>(meshes_.size()); }
  const ModelMesh& Mesh(int i) const { return meshes_[static_cast<size_t>(i)]; }
  int MaterialCount() const { return static_cast<int>(materials_.size()); }
  const ModelMaterial& Material(int i) const { return materials_[static_cast<size_t>(i)]; }
  const float* BoundsMax() const { return boundsMax_; }
  const float* BoundsMin() const { return boundsMin_; }
  const float* Scale() const { return scale_; }
  float RadiusScale() const { return radiusScale_; }
  const float* Position() const { return position_; }
  const float* Angles() const { return angles_; }
  const gfx::Matrix4& RotationMatrix() const { return rotation_; }
  const gfx::Matrix4& NormalisingMatrix() const { return normalising_; }
  const gfx::Matrix4& WorldMatrix() const { return world_; }
  float AnimationDistance() const { return animationDistance_; }
  // The far-form switch's scale for the detail level: animation distance / 120, or 1.
  float DetailFactor() const { return animationDistance_ > 0.0f ? animationDistance_ / 120.0f : 1.0f; }
  float AnimTime() const { return animTime_; }
  bool SkinPending() const { return skinPending_ != 0.0f; }

 private:
  void ReleaseGeometry();  // meshes, materials and bounds; not the skeleton
  void ComputeBounds();
  void RebuildNormalising();
  void RebuildWorld();
  void CreateBuffers();  // Windows only
  void UploadAnimated();  // Windows only: every animated mesh's gpuVertices into its buffer
  static void SkinRestVertices(const MeshVertex* rest, MeshVertex* skinned, size_t count,
                               const uint32_t* start, const uint16_t* joint, const float* weight,
                               const gfx::Matrix4* matrices, size_t joints, bool allJoints);
  static bool vectorSkinning_;

  DevicePools* pools_ = nullptr;  // of the device the buffers are on
  float animationDistance_ = 0.0f;
  ViewCone cone_;
  float skinPending_ = 0.0f;
  float position_[3] = {0, 0, 0};
  float angles_[3] = {0, 0, 0};
  gfx::Matrix4 rotation_;
  gfx::Matrix4 normalising_;
  gfx::Matrix4 world_;
  Skeleton skeleton_;
  std::vector<ModelMesh> meshes_;
  std::vector<ModelMaterial> materials_;
  float boundsMax_[3] = {0, 0, 0};
  float boundsMin_[3] = {0, 0, 0};
  float scale_[3] = {1, 1, 1};
  float radiusScale_ = 1.0f;
  float animTime_ = 0.0f;
  // Joint matrices bind x current of the last skinning (reused, not reallocated per call).
  std::vector<gfx::Matrix4> skinMatrices_;
};
