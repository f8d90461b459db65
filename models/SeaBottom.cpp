#include <windows.h>
#include <d3d8.h>

#include "models/SeaBottom.h"

#include <cstring>
#include <string>

#include "gfx/DevicePools.h"
#include "base/FileBytes.h"

HRESULT SeaBottom::Load(DevicePools* pools, const char* name, const uint8_t* bytes, size_t size,
                        std::string* reason) {
  pools_ = pools;
  if (reason) reason->clear();
  std::vector<uint8_t> file;
  if (!bytes) {
    if (!ReadFileBytes(name, file)) {
      if (reason) *reason = std::string("cannot open \"") + (name ? name : "") + "\"";
      return E_FAIL;
    }
    bytes = file.data();
    size = file.size();
  }
  vertexBuffer = indexBuffer = -1;
  if (!grid_.Parse(bytes, size, reason)) return 0;
  if (pools_ == nullptr) return 0;
  const std::vector<MeshVertex> vertices = grid_.BuildVertices();
  GeometryPool& pool = pools_->geometry;
  vertexBuffer = pool.CreateVertexBuffer(kMeshVertexFormat, static_cast<UINT>(vertices.size()));
  if (vertexBuffer < 0) {
    grid_.Clear();
    return 0;
  }
  pool.FillVertices(vertexBuffer, vertices.data(),
                    static_cast<UINT>(vertices.size() * sizeof(MeshVertex)));
  indexBuffer = vertices.size() <= 0x10000u ? pool.CreateDynamicIndexBuffer(static_cast<UINT>(vertices.size())) : -1;
  return 0;
}

void SeaBottom::Draw(IDirect3DDevice8* device) {
  drawnCells = drawCalls = 0;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  if (pools_ == nullptr) return;
  pools_->textures.Bind(0, texture);
  device->SetVertexShader(kMeshVertexFormat);
  if (vertexBuffer < 0) return;
  pools_->geometry.BindVertices(0, vertexBuffer);

  D3DMATRIX world, view;
  device->GetTransform(D3DTS_WORLD, &world);
  device->GetTransform(D3DTS_VIEW, &view);
  gfx::Matrix4 worldView;
  gfx::MatrixMultiply(&worldView, reinterpret_cast<const gfx::Matrix4*>(&world),
                      reinterpret_cast<const gfx::Matrix4*>(&view));
  grid_.Cull(worldView, viewCone, cells_);
  drawnCells = static_cast<int32_t>(cells_.size());
  if (cells_.empty()) return;
  SetStages(device);
  // Every visible cell in one call, by the cells' vertex numbers written for the frame, in
  // place of one call per run of neighbouring cells.
  GeometryPool& pool = pools_->geometry;
  if (uint16_t* numbers = pool.LockIndices(indexBuffer, D3DLOCK_DISCARD)) {
    for (int32_t cell : cells_) {
      const uint16_t first = static_cast<uint16_t>(6 * cell);
      for (uint16_t k = 0; k < 6; ++k) *numbers++ = static_cast<uint16_t>(first + k);
    }
    pool.UnlockIndices(indexBuffer);
    pool.BindIndices(indexBuffer);
    const UINT lowest = static_cast<UINT>(6 * cells_.front());
    const UINT range = static_cast<UINT>(6 * (cells_.back() + 1)) - lowest;
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, lowest, range, 0, static_cast<UINT>(2 * cells_.size()));
    drawCalls = 1;
    ResetStages(device);
    return;
  }
  // Without the numbers: cells that follow each other in the buffer go out in one call.
  for (size_t i = 0; i < cells_.size();) {
    size_t end = i + 1;
    while (end < cells_.size() && cells_[end] == cells_[end - 1] + 1) ++end;
    device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(6 * cells_[i]),
                          static_cast<UINT>(2 * (end - i)));
    drawCalls += 1;
    i = end;
  }
  ResetStages(device);
}

namespace {

D3DMATRIX StageMatrix(const float (&row)[2]) {
  D3DMATRIX m{};
  m._11 = row[0], m._12 = row[1];
  m._21 = -row[1], m._22 = row[0];
  m._33 = 1.0f, m._44 = 1.0f;
  return m;
}

DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

void SeaBottom::SetStages(IDirect3DDevice8* device) {
  if (capsOf_ != device) {
    D3DCAPS8 caps{};
    threeStages_ = SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.MaxSimultaneousTextures >= 3 &&
                   caps.MaxTextureBlendStages >= 3 && (caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE2X) != 0;
    capsOf_ = device;
  }
  detailOn_ = threeStages_ && detailTexture >= 0;
  // Every state changed here is read first and given back by ResetStages.
  saved_.clear();
  auto set = [&](DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value, DWORD fallback) {
    DWORD old = fallback;
    if (FAILED(device->GetTextureStageState(stage, type, &old))) old = fallback;
    saved_.push_back({stage, type, old});
    device->SetTextureStageState(stage, type, value);
  };
  auto transform = [&](D3DTRANSFORMSTATETYPE which, const float (&row)[2], D3DMATRIX& keep) {
    keep = Identity();
    if (FAILED(device->GetTransform(which, &keep))) keep = Identity();
    const D3DMATRIX m = StageMatrix(row);
    device->SetTransform(which, &m);
  };
  // Stage 1: the caustic picture, repeated; far away it is many times smaller than its
  // picture, so it is read from the mip level of its size instead of sparkling (the nearest
  // level: blending two levels here and on stage 2 made a frame some 15 % dearer on a
  // software device).
  transform(D3DTS_TEXTURE1, BottomGrid::kCausticRepeat, savedMatrix_[0]);
  set(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2, D3DTTFF_DISABLE);
  set(1, D3DTSS_MIPFILTER, D3DTEXF_POINT, D3DTEXF_NONE);
  set(1, D3DTSS_MIPMAPLODBIAS, FloatBits(-0.5f), 0);  // a little sharper than the plain choice
  if (!detailOn_) return;
  // Stage 2: the detail picture, brightening and darkening around its mean grey.
  pools_->textures.Bind(2, detailTexture);
  transform(D3DTS_TEXTURE2, BottomGrid::kDetailRepeat, savedMatrix_[1]);
  set(2, D3DTSS_TEXCOORDINDEX, 0, 2);
  set(2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2, D3DTTFF_DISABLE);
  set(2, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE);
  set(2, D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_CURRENT);
  set(2, D3DTSS_COLOROP, D3DTOP_MODULATE2X, D3DTOP_DISABLE);
  set(2, D3DTSS_ALPHAARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
  set(2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_DISABLE);
  set(2, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  set(2, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  set(2, D3DTSS_MINFILTER, D3DTEXF_LINEAR, D3DTEXF_POINT);
  set(2, D3DTSS_MAGFILTER, D3DTEXF_LINEAR, D3DTEXF_POINT);
  set(2, D3DTSS_MIPFILTER, D3DTEXF_POINT, D3DTEXF_NONE);
}

void SeaBottom::ResetStages(IDirect3DDevice8* device) {
  // In reverse, so that stage 2's colour operation goes back before its arguments.
  for (size_t i = saved_.size(); i-- > 0;) device->SetTextureStageState(saved_[i].stage, saved_[i].type, saved_[i].value);
  saved_.clear();
  device->SetTransform(D3DTS_TEXTURE1, &savedMatrix_[0]);
  if (!detailOn_) return;
  device->SetTransform(D3DTS_TEXTURE2, &savedMatrix_[1]);
  pools_->textures.Bind(2, -1);
  detailOn_ = false;
}
