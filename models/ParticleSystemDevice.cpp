// The device side of the plankton: its vertex buffer and its draw.
#include <windows.h>
#include <d3d8.h>

#include "gfx/GeometryPool.h"
#include "models/ParticleSystem.h"
#include "gfx/TextureStore.h"

void ParticleSystem::Create(IDirect3DDevice8* /*device*/, int capacity) {
  Init(capacity);
  if (vertexBuffer_ < 0 && capacity_ > 0)
    vertexBuffer_ = GeometryPool::Instance().CreateDynamicVertexBuffer(kMeshVertexFormat, static_cast<UINT>(capacity_) * 6);
}

void ParticleSystem::Draw(float yawDegrees, float pitchDegrees, IDirect3DDevice8* device) {
  GeometryPool& pool = GeometryPool::Instance();
  if (device == nullptr || activeCount_ == 0) return;
  D3DMATRIX view;
  if (FAILED(device->GetTransform(D3DTS_VIEW, &view))) return;
  void* data = pool.LockVertices(vertexBuffer_, D3DLOCK_DISCARD);
  if (data == nullptr) return;
  const int n = WriteQuads(view.m, yawDegrees, pitchDegrees, static_cast<MeshVertex*>(data));
  pool.UnlockVertices(vertexBuffer_);
  if (n == 0) return;
  pool.BindVertices(0, vertexBuffer_);
  TextureStore::Instance().Bind(0, texture_);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(2 * n));
}
