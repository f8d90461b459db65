#include <windows.h>
#include <d3d8.h>

#include "models/SeaBottom.h"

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
  vertexBuffer = -1;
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
  // Cells that follow each other in the buffer go out in one call.
  for (size_t i = 0; i < cells_.size();) {
    size_t end = i + 1;
    while (end < cells_.size() && cells_[end] == cells_[end - 1] + 1) ++end;
    device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(6 * cells_[i]),
                          static_cast<UINT>(2 * (end - i)));
    drawCalls += 1;
    i = end;
  }
}
