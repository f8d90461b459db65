// The device side of the water behind the scene: the dome's buffer and its draw.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "gfx/DevicePools.h"
#include "scene/WaterGradient.h"

namespace water {

// Without pools the handle is -1, the value Draw tests to skip the dome.
void Backdrop::Create(DevicePools* pools) {
  pools_ = pools;
  buffer_ = pools_ != nullptr ? pools_->geometry.CreateDynamicVertexBuffer(kMeshVertexFormat, kDomeVertices) : -1;
}

void Backdrop::Draw(IDirect3DDevice8* device) {
  if (device == nullptr) return;
  D3DMATRIX view;
  if (FAILED(device->GetTransform(D3DTS_VIEW, &view))) return;
  gfx::Matrix4 m;
  std::memcpy(&m, &view, sizeof m);
  // The pose is stored before the buffer check, so it follows the view even when nothing can be
  // drawn.
  pose_ = PoseOfView(m);
  if (pools_ == nullptr || buffer_ < 0) return;
  GeometryPool& pool = pools_->geometry;
  // Discarding leaves the old contents undefined, so BuildDome has to write the whole dome each
  // frame.
  auto* out = static_cast<MeshVertex*>(pool.LockVertices(buffer_, D3DLOCK_DISCARD));
  if (!out) return;
  BuildDome(pose_.eye, out);
  pool.UnlockVertices(buffer_);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  // With depth off the dome writes no depth either, so whatever is drawn later covers it.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  pools_->textures.Bind(0, -1);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  pool.BindVertices(0, buffer_);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kDomeTriangles);
  // Only the color operation is put back; the render states above stay off for later draws.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

}  // namespace water
