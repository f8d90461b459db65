// The device side of the underwater distortion: its render target and its draw.
#include <windows.h>
#include <d3d8.h>

#include "gfx/TextureFactory.h"
#include "gfx/DevicePools.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/ViewMatrices.h"


void UnderwaterDistortion::Create(DevicePools* pools, int columns, int rows, float width, float height,
                                  uint32_t colourFormat, uint32_t depthFormat) {
  enabled_ = false;
  InitGrid(columns, rows, width, height);
  pools_ = pools;
  colourFormat_ = colourFormat;
  depthFormat_ = depthFormat;
  if (!MakeTarget()) return;
  vertexBuffer_ = pools_->geometry.CreateDynamicVertexBuffer(
      kMeshVertexFormat, static_cast<UINT>(6 * (columns_ - 1) * (rows_ - 1)));
  enabled_ = true;
}

void UnderwaterDistortion::InvalidateDeviceObjects() { Release(); }

void UnderwaterDistortion::RestoreDeviceObjects() {
  if (pools_ == nullptr || vertexBuffer_ < 0 || enabled_) return;
  enabled_ = MakeTarget();
}

bool UnderwaterDistortion::MakeTarget() {
  IDirect3DDevice8* device = pools_ != nullptr ? pools_->device() : nullptr;
  if (device == nullptr) return false;
  D3DCAPS8 caps = {};
  if (FAILED(device->GetDeviceCaps(&caps))) return false;
  const UINT size = caps.MaxTextureWidth < 1024 ? caps.MaxTextureWidth : 1024;
  if (FAILED(gfx::CreateTexture(device, size, size, 1, D3DUSAGE_RENDERTARGET, static_cast<D3DFORMAT>(colourFormat_),
                                D3DPOOL_DEFAULT, &texture_)) ||
      texture_ == nullptr) {
    texture_ = nullptr;
    return false;
  }
  if (FAILED(device->CreateDepthStencilSurface(size, size, static_cast<D3DFORMAT>(depthFormat_), D3DMULTISAMPLE_NONE,
                                               &depth_)) ||
      depth_ == nullptr) {
    depth_ = nullptr;
    texture_->Release();
    texture_ = nullptr;
    return false;
  }
  return true;
}

void UnderwaterDistortion::Draw(IDirect3DDevice8* device) {
  if (!enabled_ || device == nullptr) return;
  GeometryPool& pool = pools_->geometry;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(kMeshVertexFormat);
  pool.BindVertices(0, vertexBuffer_);
  // Straight down onto the grid from above, screen-up along +x.
  D3DMATRIX saved;
  device->GetTransform(D3DTS_VIEW, &saved);
  const gfx::Vec3 eye{0.0f, kEyeHeight, 0.0f};
  const gfx::Vec3 look = LookDirection(0.0f, -89.999f);
  gfx::Matrix4 view;
  LookAtViewMatrix(&view, eye, {eye.x + look.x, eye.y + look.y, eye.z + look.z}, {0.0f, 1.0f, 0.0f});
  device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
  triangleCount_ = 0;
  if (void* data = pool.LockVertices(vertexBuffer_, D3DLOCK_DISCARD)) {
    triangleCount_ = WriteTriangles(static_cast<MeshVertex*>(data));
    pool.UnlockVertices(vertexBuffer_);
  }
  if (triangleCount_ > 0) {
    device->SetTexture(0, texture_);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(triangleCount_));
  }
  device->SetTransform(D3DTS_VIEW, &saved);
}

void UnderwaterDistortion::Release() {
  if (texture_ != nullptr) texture_->Release();
  if (depth_ != nullptr) depth_->Release();
  texture_ = nullptr;
  depth_ = nullptr;
  enabled_ = false;
}
