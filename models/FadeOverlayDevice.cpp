// The device side of the shot dissolve: the capture target and the two blended passes.
#include <windows.h>
#include <d3d8.h>

#include "models/FadeOverlay.h"
#include "gfx/DevicePools.h"

void FadeOverlay::Create(DevicePools* pools, uint32_t colourFormat, uint32_t depthFormat, uint32_t screenWidth,
                         uint32_t screenHeight) {
  pools_ = pools;
  colourFormat_ = colourFormat;
  depthFormat_ = depthFormat;
  MakeTarget(screenWidth, screenHeight);
}

void FadeOverlay::InvalidateDeviceObjects() {
  Release();
  alpha_ = 0.0f;
}

void FadeOverlay::RestoreDeviceObjects(uint32_t screenWidth, uint32_t screenHeight) {
  if (pools_ != nullptr && !valid_) MakeTarget(screenWidth, screenHeight);
}

void FadeOverlay::MakeTarget(uint32_t screenWidth, uint32_t screenHeight) {
  valid_ = 0;
  IDirect3DDevice8* device = pools_ != nullptr ? pools_->device() : nullptr;
  if (device == nullptr) return;
  if (FAILED(gfx::MakeScreenTarget(device, screenWidth, screenHeight, colourFormat_, depthFormat_, &plan_, &texture_,
                                   &depth_))) {
    return;
  }
  valid_ = 1;
  GeometryPool& pool = pools_->geometry;
  // Rewritten twice a frame while the fade runs: a dynamic quad.
  if (vertexBuffer_ < 0) vertexBuffer_ = pool.CreateDynamicScreenQuad(0.99f, 0.5f);
}

void FadeOverlay::Draw(IDirect3DDevice8* device) {
  if (!valid_ || device == nullptr) return;
  GeometryPool& pool = pools_->geometry;
  const uint32_t a = static_cast<uint32_t>(static_cast<int>(alpha_)) & 0xFFu;
  const D3DCOLOR colour = a * 0x1000000u + 0xFFFFFFu;
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Darken the new view to (255 - a) / 255 of itself ...
  pool.WriteScreenQuad(vertexBuffer_, 0, 0, 1, 1, colour, plan_.u0, plan_.v0, plan_.u1, plan_.v1);
  device->SetVertexShader(kScreenVertexFormat);
  pool.BindVertices(0, vertexBuffer_);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // ... and add the captured picture with weight a / 255, through the same quad.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // The capture's edge texels are the screen's edges: nothing wraps round from the other side.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetTexture(0, texture_);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void FadeOverlay::Release() {
  if (!valid_) return;
  if (texture_ != nullptr) texture_->Release();
  if (depth_ != nullptr) depth_->Release();
  texture_ = nullptr;
  depth_ = nullptr;
  valid_ = 0;
}
