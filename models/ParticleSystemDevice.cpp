// The device side of the plankton: its vertex buffer and its draw.
#include <windows.h>
#include <d3d8.h>

#include "gfx/DevicePools.h"
#include "models/ParticleSystem.h"

// Init runs first because the buffer is sized from the limited capacity_, not from the argument:
// at most 1202 * 6 = 7212 vertices. The buffer is created only while there is none.
void ParticleSystem::Create(DevicePools* pools, int capacity) {
  Init(capacity);
  pools_ = pools;
  if (pools_ != nullptr && vertexBuffer_ < 0 && capacity_ > 0)
    vertexBuffer_ = pools_->geometry.CreateDynamicVertexBuffer(kMeshVertexFormat, static_cast<UINT>(capacity_) * 6);
}

// Call it after Init, which sets capacity_. The caller keeps the handle and passes it to the
// longer Draw.
int ParticleSystem::CreateBuffer(DevicePools* pools) const {
  if (pools == nullptr || capacity_ <= 0) return -1;
  return pools->geometry.CreateDynamicVertexBuffer(kMeshVertexFormat, static_cast<UINT>(capacity_) * 6);
}

void ParticleSystem::Draw(float yawDegrees, float pitchDegrees, IDirect3DDevice8* device) {
  Draw(yawDegrees, pitchDegrees, device, pools_, vertexBuffer_, texture_);
}

void ParticleSystem::Draw(float yawDegrees, float pitchDegrees, IDirect3DDevice8* device,
                          DevicePools* pools, int buffer, int texture) const {
  if (device == nullptr || pools == nullptr || activeCount_ == 0) return;
  GeometryPool& pool = pools->geometry;
  D3DMATRIX view;
  if (FAILED(device->GetTransform(D3DTS_VIEW, &view))) return;
  void* data = pool.LockVertices(buffer, D3DLOCK_DISCARD);
  if (data == nullptr) return;
  // The quads are written straight into the locked buffer, which must be unlocked before the draw.
  // Particles outside the drawing depth are left out, so n can be below activeCount_, even 0. Ten
  // quads make 60 vertices and 20 triangles.
  const int n = WriteQuads(view.m, yawDegrees, pitchDegrees, static_cast<MeshVertex*>(data));
  pool.UnlockVertices(buffer);
  if (n == 0) return;
  pool.BindVertices(0, buffer);
  pools->textures.Bind(0, texture);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(2 * n));
}
