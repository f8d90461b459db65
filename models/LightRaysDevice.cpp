// The device side of the light rays: one four-vertex buffer per ray.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "gfx/DevicePools.h"
#include "models/LightRays.h"

void LightRays::CreateBuffers(DevicePools* pools) {
  pools_ = pools;
  if (pools_ == nullptr) return;
  for (int i = 0; i < count_; ++i)
    rays_[i].vertexBuffer = pools_->geometry.CreateDynamicVertexBuffer(kMeshVertexFormat, 4);
}

void LightRays::Draw(IDirect3DDevice8* device) {
  if (device == nullptr || pools_ == nullptr) return;
  GeometryPool& pool = pools_->geometry;
  pools_->textures.Bind(0, texture_);
  // A shaft of light is seen from either side.
  DWORD cull = D3DCULL_CCW;
  device->GetRenderState(D3DRS_CULLMODE, &cull);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  for (int i = 0; i < count_; ++i) {
    LightRay& ray = rays_[i];
    if (!ray.active) continue;
    const uint32_t c = static_cast<uint32_t>(Brightness(ray.lifetime, ray.remaining));
    for (MeshVertex& v : ray.quad) v.colour = 0xFF000000u + c * 0x10101u;
    // The whole quad goes in again: the lock discards what the buffer held.
    void* data = pool.LockVertices(ray.vertexBuffer, D3DLOCK_DISCARD);
    if (data == nullptr) continue;
    std::memcpy(data, ray.quad, sizeof ray.quad);
    pool.UnlockVertices(ray.vertexBuffer);
    pool.BindVertices(0, ray.vertexBuffer);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  device->SetRenderState(D3DRS_CULLMODE, cull);
}
