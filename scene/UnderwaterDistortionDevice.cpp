// The device side of the underwater distortion: its render target and its draw.
#include <windows.h>
#include <d3d8.h>

#include <cmath>

#include "gfx/TextureFactory.h"
#include "models/GeometryPool.h"
#include "scene/UnderwaterDistortion.h"

namespace {

// Left-handed look-at, the view of the grid straight from above with screen-up along +x.
void GridView(D3DMATRIX& out) {
  const float p = -89.999f * 0.017453292f;
  float f[3] = {std::cos(p), std::sin(p), 0.0f};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  const float d = up[0] * f[0] + up[1] * f[1] + up[2] * f[2];
  float u[3] = {up[0] - d * f[0], up[1] - d * f[1], up[2] - d * f[2]};
  const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (float& x : u) x /= ul;
  const float r[3] = {u[1] * f[2] - u[2] * f[1], u[2] * f[0] - u[0] * f[2], u[0] * f[1] - u[1] * f[0]};
  const float eye[3] = {0.0f, UnderwaterDistortion::kEyeHeight, 0.0f};
  auto dot = [&](const float* a) { return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]; };
  const float m[4][4] = {{r[0], u[0], f[0], 0.0f},
                         {r[1], u[1], f[1], 0.0f},
                         {r[2], u[2], f[2], 0.0f},
                         {-dot(r), -dot(u), -dot(f), 1.0f}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = m[i][j];
}

}  // namespace

void UnderwaterDistortion::Create(IDirect3DDevice8* device, int columns, int rows, float width, float height,
                                  uint32_t colourFormat, uint32_t depthFormat) {
  enabled_ = false;
  InitGrid(columns, rows, width, height);
  if (device == nullptr) return;
  D3DCAPS8 caps = {};
  if (FAILED(device->GetDeviceCaps(&caps))) return;
  const UINT size = caps.MaxTextureWidth < 1024 ? caps.MaxTextureWidth : 1024;
  if (FAILED(gfx::CreateTexture(device, size, size, 1, D3DUSAGE_RENDERTARGET, static_cast<D3DFORMAT>(colourFormat),
                                D3DPOOL_DEFAULT, &texture_)) ||
      texture_ == nullptr) {
    texture_ = nullptr;
    return;
  }
  if (FAILED(device->CreateDepthStencilSurface(size, size, static_cast<D3DFORMAT>(depthFormat), D3DMULTISAMPLE_NONE,
                                               &depth_)) ||
      depth_ == nullptr) {
    depth_ = nullptr;
    texture_->Release();
    texture_ = nullptr;
    return;
  }
  vertexBuffer_ = GeometryPool::Instance().CreateDynamicVertexBuffer(
      kMeshVertexFormat, static_cast<UINT>(6 * (columns_ - 1) * (rows_ - 1)));
  enabled_ = true;
}

void UnderwaterDistortion::Draw(IDirect3DDevice8* device) {
  if (!enabled_ || device == nullptr) return;
  GeometryPool& pool = GeometryPool::Instance();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(kMeshVertexFormat);
  pool.BindVertices(0, vertexBuffer_);
  D3DMATRIX saved, view;
  device->GetTransform(D3DTS_VIEW, &saved);
  GridView(view);
  device->SetTransform(D3DTS_VIEW, &view);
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
