// The device side of the sun glare: its buffer and its draw.
#include <windows.h>
#include <d3d8.h>

#include "gfx/DevicePools.h"
#include "gfx/Matrix.h"
#include "scene/SunGlare.h"
#include "scene/ViewMatrices.h"

void SunGlare::Create(DevicePools* pools) {
  pools_ = pools;
  buffer_ = pools_ != nullptr ? pools_->geometry.CreateDynamicVertexBuffer(kMeshVertexFormat, 8) : -1;
}

void SunGlare::Draw(IDirect3DDevice8* device, float cameraYaw, float cameraPitch) {
  // Without its picture the glare would be two white squares: left out.
  if (device == nullptr || pools_ == nullptr || buffer_ < 0 || texture_ < 0) return;
  D3DMATRIX world, view;
  device->GetTransform(D3DTS_WORLD, &world);
  device->GetTransform(D3DTS_VIEW, &view);
  gfx::Matrix4 worldView;
  gfx::MatrixMultiply(&worldView, reinterpret_cast<const gfx::Matrix4*>(&world),
                      reinterpret_cast<const gfx::Matrix4*>(&view));
  const float size = GlareSize(TransformPoint(kSunPoint, worldView), aspect_);
  const gfx::Matrix4 m = gfx::BillboardMatrix(cameraYaw, cameraPitch, size, size);
  // Both quads go into the buffer in one lock that discards the last frame's (a lock that
  // keeps the contents would wait for the device to finish drawing them).
  GeometryPool& pool = pools_->geometry;
  auto* out = static_cast<MeshVertex*>(pool.LockVertices(buffer_, D3DLOCK_DISCARD));
  if (!out) return;
  float corners[4][2];
  for (int i = 0; i < 4; ++i) corners[i][0] = quad_[i].x, corners[i][1] = quad_[i].y;
  const float angles[2] = {angle_ + cameraYaw, cameraYaw - angle_};
  for (int q = 0; q < 2; ++q) {
    gfx::Vec3 placed[4];
    PlaceGlareQuad(corners, m, angles[q], kSunPoint, placed);
    for (int i = 0; i < 4; ++i) {
      MeshVertex& v = out[4 * q + i];
      v = quad_[i];
      v.x = placed[i].x, v.y = placed[i].y, v.z = placed[i].z;
    }
  }
  pool.UnlockVertices(buffer_);
  pools_->textures.Bind(0, texture_);
  pool.BindVertices(0, buffer_);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
}
