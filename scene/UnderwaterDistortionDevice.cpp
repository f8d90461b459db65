// The device side of the underwater distortion: its render target and its draw.
#include <windows.h>
#include <d3d8.h>

#include "gfx/DevicePools.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/ViewMatrices.h"


void UnderwaterDistortion::Create(DevicePools* pools, uint32_t screenWidth, uint32_t screenHeight,
                                  uint32_t colourFormat, uint32_t depthFormat) {
  enabled_ = false;
  pools_ = pools;
  colourFormat_ = colourFormat;
  depthFormat_ = depthFormat;
  RestoreDeviceObjects(screenWidth, screenHeight);
}

void UnderwaterDistortion::InvalidateDeviceObjects() { Release(); }

void UnderwaterDistortion::RestoreDeviceObjects(uint32_t screenWidth, uint32_t screenHeight) {
  if (pools_ == nullptr || enabled_) return;
  const GridShape shape = ShapeFor(PictureAspect(screenWidth, screenHeight));
  InitGrid(shape.columns, shape.rows, shape.width, shape.height);
  if (!MakeTarget(screenWidth, screenHeight)) return;
  SetTextureWindow(plan_.u0, plan_.v0, plan_.u1, plan_.v1);
  // The points are rewritten every frame; the cells that join them never change.
  GeometryPool& pool = pools_->geometry;
  const int vertices = columns_ * rows_;
  if (vertexBuffer_ < 0 || vertices > vertexCapacity_) {
    vertexBuffer_ = pool.CreateDynamicVertexBuffer(kMeshVertexFormat, static_cast<UINT>(vertices));
    vertexCapacity_ = vertexBuffer_ >= 0 ? vertices : 0;
  }
  const int indices = 6 * (columns_ - 1) * (rows_ - 1);
  if (indexBuffer_ < 0 || indices > indexCapacity_) {
    indexBuffer_ = pool.CreateIndexBuffer(static_cast<UINT>(indices));
    indexCapacity_ = indexBuffer_ >= 0 ? indices : 0;
  }
  uint16_t* cells = indexBuffer_ >= 0 ? pool.LockIndices(indexBuffer_) : nullptr;
  if (vertexBuffer_ < 0 || cells == nullptr) {
    Release();
    return;
  }
  triangleCount_ = WriteIndices(cells);
  pool.UnlockIndices(indexBuffer_);
  enabled_ = true;
}

bool UnderwaterDistortion::MakeTarget(uint32_t screenWidth, uint32_t screenHeight) {
  IDirect3DDevice8* device = pools_ != nullptr ? pools_->device() : nullptr;
  return SUCCEEDED(gfx::MakeScreenTarget(device, screenWidth, screenHeight, colourFormat_, depthFormat_, &plan_,
                                         &texture_, &depth_));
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
  int vertexCount = 0;
  if (void* data = pool.LockVertices(vertexBuffer_, D3DLOCK_DISCARD)) {
    vertexCount = WriteVertices(static_cast<MeshVertex*>(data));
    pool.UnlockVertices(vertexBuffer_);
  }
  if (vertexCount > 0 && triangleCount_ > 0) {
    // The frame's edge texels are the screen's edges: nothing wraps round from the other side.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTexture(0, texture_);
    pool.BindIndices(indexBuffer_);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexCount), 0,
                                 static_cast<UINT>(triangleCount_));
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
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
