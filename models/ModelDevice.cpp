// The device half of Model: buffers, textures, skinning upload and drawing.
#include <windows.h>
#include <d3d8.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ArchivePassword.h"
#include "archive/MediaArchive.h"
#include "archive/MediaResource.h"
#include "gfx/DevicePools.h"
#include "models/Model.h"
#include "resources/ResourceIds.h"
#include "base/FileBytes.h"

namespace {

constexpr int kSceneArchive = IDR_SCENE_ARCHIVE;

}  // namespace

// Null bytes mean the model is read from the disk file called name; otherwise the given bytes are
// parsed. pools_ is stored even when parsing fails, and it has to be set before CreateBuffers,
// which returns at once without it. Textures are a separate step, since LoadTextures also needs
// pools_.
int32_t Model::Load(const char* name, const void* bytes, size_t size, DevicePools* pools,
                    std::string* reason) {
  int32_t result;
  if (bytes == nullptr) {
    std::vector<uint8_t> file;
    if (!ReadFileBytes(name, file)) {
      std::fputs("Couldn't open the model file.\n", stderr);
      if (reason) *reason = "cannot open the model file";
      Release();
      return kModelFail;
    }
    result = Parse(file.data(), file.size(), reason);
  } else {
    result = Parse(bytes, size, reason);
  }
  pools_ = pools;
  if (result == kModelOk) CreateBuffers();
  return result;
}

// Meshes without faces or vertices get no buffers. Animated ones get a dynamic vertex buffer
// because UploadAnimated rewrites it for new poses. gpuVertices must not hold more than
// gpuVertexCount entries: the copy length comes from the vector, the buffer size from the count.
void Model::CreateBuffers() {
  if (pools_ == nullptr) return;
  GeometryPool& pool = pools_->geometry;
  for (ModelMesh& mesh : meshes_) {
    if (mesh.faceCount == 0 || mesh.gpuVertexCount == 0) continue;
    mesh.vertexBuffer = mesh.animated
                            ? pool.CreateDynamicVertexBuffer(kMeshVertexFormat, mesh.gpuVertexCount)
                            : pool.CreateVertexBuffer(kMeshVertexFormat, mesh.gpuVertexCount);
    // Three indices for each triangle: 200 faces need 600 indices, or 1200 bytes at 16 bits each.
    mesh.indexBuffer = pool.CreateIndexBuffer(3u * mesh.faceCount);
    // Direct3D accepts D3DLOCK_DISCARD only on dynamic buffers, so still meshes lock with 0.
    if (void* v = pool.LockVertices(mesh.vertexBuffer, mesh.animated ? D3DLOCK_DISCARD : 0)) {
      std::memcpy(v, mesh.gpuVertices.data(), mesh.gpuVertices.size() * sizeof(MeshVertex));
      pool.UnlockVertices(mesh.vertexBuffer);
    }
    if (uint16_t* i = pool.LockIndices(mesh.indexBuffer)) {
      std::memcpy(i, mesh.gpuIndices.data(), mesh.gpuIndices.size() * sizeof(uint16_t));
      pool.UnlockIndices(mesh.indexBuffer);
    }
    // Still meshes are never rewritten: their CPU copy of the buffer is not needed any more.
    if (!mesh.animated) {
      // The swap with an empty vector gives the memory back, where clear() would keep the
      // capacity. From here on a still mesh has nothing to upload again, which is why the later
      // upload loops pass over it.
      std::vector<MeshVertex>().swap(mesh.gpuVertices);
      std::vector<uint16_t>().swap(mesh.gpuIndices);
    }
  }
}

namespace {

bool FromSceneArchive(void* context, const char* name, std::vector<uint8_t>& out) {
  return extractEntry(*static_cast<const ArchiveView*>(context), name, kArchivePassword, out);
}

}  // namespace

// The view is a local handed over by address, which works because the source is called only during
// LoadTextures and the pointer is not kept.
void Model::LoadTextures() {
  if (materials_.empty()) return;
  ArchiveView view = openMediaResource(kSceneArchive);
  LoadTextures(&FromSceneArchive, &view);
}

// The context is passed through to the source untouched, so the two must match: FromSceneArchive
// expects an ArchiveView. A texture the source cannot deliver leaves that material's handle as it
// was, and the loop goes on with the next.
void Model::LoadTextures(TextureSource source, void* context) {
  if (source == nullptr || pools_ == nullptr) return;
  TextureStore& store = pools_->textures;
  std::vector<uint8_t> bytes;
  for (ModelMaterial& m : materials_) {
    if (!source(context, m.texturePath, bytes)) continue;
    m.textureHandle = store.Load(bytes.data(), static_cast<UINT>(bytes.size()), m.texturePath);
    std::vector<uint8_t>().swap(bytes);
  }
}

// Refills the animated vertex buffers from the CPU copies, which still hold the last pose, so no
// skinning is needed. A negative handle marks a mesh without a buffer.
void Model::RestoreDeviceObjects() {
  if (pools_ == nullptr) return;
  GeometryPool& pool = pools_->geometry;
  for (const ModelMesh& mesh : meshes_) {
    if (!mesh.animated || mesh.vertexBuffer < 0) continue;
    if (void* v = pool.LockVertices(mesh.vertexBuffer, D3DLOCK_DISCARD)) {
      std::memcpy(v, mesh.gpuVertices.data(), mesh.gpuVertices.size() * sizeof(MeshVertex));
      pool.UnlockVertices(mesh.vertexBuffer);
    }
  }
}

void Model::Skin() {
  if (SkinVertices()) UploadAnimated();
}

// Takes a pose already skinned in another Model instead of computing it. On false nothing is
// uploaded, and the caller has to pose this model itself, as SceneMap does with SetAnimTime.
bool Model::CopyPose(const Model& from) {
  if (!TakePose(from)) return false;
  UploadAnimated();
  return true;
}

// The discard lock gives up the old contents, so the whole mesh is written each time and not just
// the vertices that moved. A failed lock skips that mesh only.
void Model::UploadAnimated() {
  if (pools_ == nullptr) return;
  GeometryPool& pool = pools_->geometry;
  for (const ModelMesh& mesh : meshes_) {
    if (!mesh.animated || mesh.vertexBuffer < 0) continue;
    void* v = pool.LockVertices(mesh.vertexBuffer, D3DLOCK_DISCARD);
    if (v == nullptr) continue;
    std::memcpy(v, mesh.gpuVertices.data(), mesh.gpuVertices.size() * sizeof(MeshVertex));
    pool.UnlockVertices(mesh.vertexBuffer);
  }
}

// Draws the opaque meshes in pass 0 and the alpha meshes in pass 1, so that the blended ones mix
// with what is already in the picture. The world transform is saved and put back; the other states
// end at fixed values, not at those found on entry.
void Model::Draw(IDirect3DDevice8* device) {
  if (device == nullptr) return;
  D3DMATRIX saved, view;
  device->GetTransform(D3DTS_WORLD, &saved);
  device->GetTransform(D3DTS_VIEW, &view);
  gfx::Matrix4 viewMatrix;
  std::memcpy(&viewMatrix, &view, sizeof viewMatrix);
  gfx::Matrix4 worldView;
  gfx::MatrixMultiply(&worldView, &world_, &viewMatrix);
  D3DMATRIX world;
  std::memcpy(&world, &world_, sizeof world);
  device->SetTransform(D3DTS_WORLD, &world);
  // The world matrix scales normals with the model; lighting needs them unit length again.
  const bool scaled = scale_[0] != 1.0f || scale_[1] != 1.0f || scale_[2] != 1.0f;
  if (scaled) device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);

  // A model never loaded has no pools and no meshes: it only sets and resets the states.
  const size_t meshCount = pools_ != nullptr ? meshes_.size() : 0;
  // No mesh uses -2, as -1 already stands for "no texture", so the first visible mesh sets its
  // texture whatever was bound before.
  int lastMaterial = -2;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // Alpha comes from the texture alone, without the diffuse alpha. The source blend factor and
      // the alpha comparison are not set here, so those in force on the device apply.
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetRenderState(D3DRS_ALPHAREF, 50);
    }
    for (size_t i = 0; i < meshCount; ++i) {
      const ModelMesh& mesh = meshes_[i];
      if (mesh.alpha != (pass == 1)) continue;
      GeometryPool& pool = pools_->geometry;
      TextureStore& store = pools_->textures;
      const MeshCull cull = CullMesh(static_cast<int>(i), worldView);
      if (!cull.visible) continue;
      // Skinning waits until a visible mesh asks for it, so a model out of sight costs none. It
      // must come before the draw call below, which reads the buffers that Skin rewrites.
      if (WantsSkin(cull)) {
        skinPending_ = 0.0f;
        Skin();
      }
      if (mesh.materialIndex != lastMaterial) {
        if (mesh.materialIndex == -1) {
          device->SetTexture(0, nullptr);
        } else {
          store.Bind(0, materials_[static_cast<size_t>(mesh.materialIndex)].textureHandle);
        }
        lastMaterial = mesh.materialIndex;
      }
      if (mesh.faceCount > 0 && mesh.gpuVertexCount > 0 && mesh.vertexBuffer >= 0 &&
          mesh.indexBuffer >= 0) {
        pool.BindIndices(mesh.indexBuffer);
        pool.BindVertices(0, mesh.vertexBuffer);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh.gpuVertexCount, 0,
                                     mesh.faceCount);
      }
    }
  }
  // These resets also run when no alpha mesh was drawn, since pass 1 sets its states regardless.
  // The destination blend is left at ONE, the additive setting.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  if (scaled) device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  device->SetTransform(D3DTS_WORLD, &saved);
}
