// The device side of the underwater distortion: its render target and its draw.
#include <windows.h>
#include <d3d8.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/DevicePools.h"
#include "gfx/ShaderAssembler.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/ViewMatrices.h"


// Keeps the pool and both formats so that RestoreDeviceObjects can later rebuild everything from a
// screen size alone. enabled_ is cleared first because RestoreDeviceObjects returns at once while
// it is set.
void UnderwaterDistortion::Create(DevicePools* pools, uint32_t screenWidth, uint32_t screenHeight,
                                  uint32_t colourFormat, uint32_t depthFormat) {
  enabled_ = false;
  pools_ = pools;
  colourFormat_ = colourFormat;
  depthFormat_ = depthFormat;
  RestoreDeviceObjects(screenWidth, screenHeight);
}

// Release clears enabled_, which lets RestoreDeviceObjects run again; pools_, the formats and the
// pool's buffer handles are kept for it.
void UnderwaterDistortion::InvalidateDeviceObjects() { Release(); }

// Builds in a fixed order: grid shape and view, then the target, then either the wave quad or the
// grid's buffers. enabled_ is set only at the two successful ends, so after a failure Draw does
// nothing.
void UnderwaterDistortion::RestoreDeviceObjects(uint32_t screenWidth, uint32_t screenHeight) {
  if (pools_ == nullptr || enabled_) return;
  const float aspect = PictureAspect(screenWidth, screenHeight);
  const GridShape shape = ShapeFor(aspect);
  InitGrid(shape.columns, shape.rows, shape.width, shape.height);
  const gfx::Matrix4 projection = SceneProjection(aspect);
  // SceneProjection leaves both m[2][3] and m[3][3] at 1, so a point at view depth z gets w = z +
  // 1, not z; both terms are therefore passed on with the two scales.
  SetView(projection.m[0][0], projection.m[1][1], projection.m[2][3], projection.m[3][3]);
  if (!MakeTarget(screenWidth, screenHeight)) return;
  // Has to follow MakeTarget, which fills plan_ for this screen size.
  SetTextureWindow(plan_.u0, plan_.v0, plan_.u1, plan_.v1);
  // Zero in wantedWaveMaps_ leaves the choice to the screen size. The count must be settled before
  // MakeQuad, which picks its program and the number of maps by it.
  waveMapCount_ = wantedWaveMaps_ != 0 ? wantedWaveMaps_ : WaveMapsFor(screenWidth, screenHeight);
  if (quadAllowed_ && MakeQuad(pools_->device())) {
    enabled_ = true;
    return;
  }
  // The points are rewritten every frame; the cells that join them never change.
  GeometryPool& pool = pools_->geometry;
  const int vertices = columns_ * rows_;
  // A pool buffer is kept across restores and replaced only when there is none yet or the grid has
  // outgrown it; a failed creation records capacity 0.
  if (vertexBuffer_ < 0 || vertices > vertexCapacity_) {
    vertexBuffer_ = pool.CreateDynamicVertexBuffer(kMeshVertexFormat, static_cast<UINT>(vertices));
    vertexCapacity_ = vertexBuffer_ >= 0 ? vertices : 0;
  }
  // Two triangles, six indices, for each cell between neighbouring points: 5 columns by 4 rows
  // give 20 points, 12 cells and 72 indices.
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

// All or nothing: waveProgram_ is assigned only once the needed maps exist, and a failure after
// the shader was created deletes it again. On false the caller falls back to the grid.
bool UnderwaterDistortion::MakeQuad(IDirect3DDevice8* device) {
  D3DCAPS8 caps{};
  // Three textures are required even with one wave map, because DrawQuad binds the frame at stage
  // 2.
  if (device == nullptr || FAILED(device->GetDeviceCaps(&caps)) || caps.PixelShaderVersion < D3DPS_VERSION(1, 4) ||
      caps.MaxSimultaneousTextures < 3) {
    return false;
  }
  std::vector<uint32_t> tokens;
  std::string error;
  DWORD program = 0;
  const char* text = waveMapCount_ == 1 ? kWaveProgramOneMap : kWaveProgram;
  if (assembleShader(text, std::strlen(text), tokens, error) != 0 ||
      FAILED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &program))) {
    return false;
  }
  for (int i = 0; i < waveMapCount_; ++i) {
    IDirect3DTexture8* map = nullptr;
    D3DLOCKED_RECT locked;
    // Leaving the loop early keeps this entry null, which the check after the loop turns into a
    // failure.
    if (FAILED(device->CreateTexture(kWaveMapWidth, kWaveMapHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &map))) break;
    if (FAILED(map->LockRect(0, &locked, nullptr, 0))) {
      map->Release();
      break;
    }
    // Pitch counts bytes and a texel has four, so a pitch of 1024 is passed as a row step of 256
    // texels.
    WriteWaveMap(i, static_cast<uint32_t*>(locked.pBits), locked.Pitch / 4);
    map->UnlockRect(0);
    waveMaps_[i] = map;
  }
  if (waveMaps_[0] == nullptr || (waveMapCount_ == 2 && waveMaps_[1] == nullptr)) {
    ReleaseWaveMaps();
    device->DeletePixelShader(program);
    return false;
  }
  waveProgram_ = program;
  return true;
}

void UnderwaterDistortion::Draw(IDirect3DDevice8* device) {
  if (!enabled_ || device == nullptr) return;
  if (DrawsQuad())
    DrawQuad(device);
  else
    DrawGrid(device);
}

// Draws over the current viewport with already transformed vertices, so the view and projection
// play no part. Fog and stage 1's coordinate index are read and put back; depth test and
// addressing return to fixed values. Alpha blending stays off and stage 0 keeps the wave map, so
// later draws must set their own.
void UnderwaterDistortion::DrawQuad(IDirect3DDevice8* device) {
  struct QuadVertex {
    float x, y, z, rhw;
    float u0, v0, u1, v1;
  };
  constexpr DWORD kQuadFormat = D3DFVF_XYZRHW | D3DFVF_TEX2;
  D3DVIEWPORT8 viewport{};
  device->GetViewport(&viewport);
  const float left = static_cast<float>(viewport.X), top = static_cast<float>(viewport.Y);
  const float right = left + viewport.Width, bottom = top + viewport.Height;
  float uv[4];
  // uv holds left u, right u, top v, bottom v for the frame; the wave maps use the plain 0 to 1
  // set.
  QuadTexture(uv);
  // A strip: bottom-left, top-left, bottom-right, top-right.
  const QuadVertex quad[4] = {{left, bottom, 0.5f, 1.0f, 0.0f, 1.0f, uv[0], uv[3]},
                              {left, top, 0.5f, 1.0f, 0.0f, 0.0f, uv[0], uv[2]},
                              {right, bottom, 0.5f, 1.0f, 1.0f, 1.0f, uv[1], uv[3]},
                              {right, top, 0.5f, 1.0f, 1.0f, 0.0f, uv[1], uv[2]}};
  float constants[4][4];
  WaveConstants(constants);
  DWORD fog = FALSE;
  device->GetRenderState(D3DRS_FOGENABLE, &fog);
  // Fog is blended in after a 1.x pixel shader, so left on it would tint the finished picture.
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTexture(0, waveMaps_[0]);
  device->SetTexture(1, waveMaps_[1]);
  device->SetTexture(2, texture_);
  for (DWORD stage = 0; stage < 3; ++stage) {
    // Neither picture wraps round: the frame's edge texels are the screen's edges.
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  // Stage 1 reads the quad's second coordinates (the scene has it read the first).
  DWORD coordinates = 0;
  device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &coordinates);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetVertexShader(kQuadFormat);
  device->SetPixelShader(waveProgram_);
  // The four rows of constants fill registers c0 to c3.
  device->SetPixelShaderConstant(0, constants, 4);
  // The vertices come straight from the stack. Direct3D 8 unsets stream 0 after this call, so a
  // later draw has to bind its vertices again.
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
  device->SetPixelShader(0);
  device->SetVertexShader(kMeshVertexFormat);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, coordinates);
  for (DWORD stage = 0; stage < 3; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  }
  device->SetTexture(1, nullptr);
  device->SetTexture(2, nullptr);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_FOGENABLE, fog);
}

// Points the view at the grid for one draw and then restores the caller's. The projection is used
// as the device has it, while the grid was shaped for SceneProjection.
void UnderwaterDistortion::DrawGrid(IDirect3DDevice8* device) {
  GeometryPool& pool = pools_->geometry;
  // The grid is drawn with the depth test, over the target's depth as nothing else left it.
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetVertexShader(kMeshVertexFormat);
  pool.BindVertices(0, vertexBuffer_);
  // Straight down onto the grid from above, screen-up along +x.
  D3DMATRIX saved;
  device->GetTransform(D3DTS_VIEW, &saved);
  const gfx::Vec3 eye{0.0f, kEyeHeight, 0.0f};
  // A hair short of -90 degrees keeps the look direction from being parallel to up. Its x part,
  // about 0.0000175, passes LookAtViewMatrix's 0.000001 limit and normalises to up = +x; at
  // exactly -90 the fallback would turn the picture to +z.
  const gfx::Vec3 look = LookDirection(0.0f, -89.999f);
  gfx::Matrix4 view;
  LookAtViewMatrix(&view, eye, {eye.x + look.x, eye.y + look.y, eye.z + look.z}, {0.0f, 1.0f, 0.0f});
  device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
  int vertexCount = 0;
  // Discard gives fresh memory, so the write need not wait for a frame still being drawn. If the
  // lock fails, vertexCount stays 0 and the draw is skipped, yet the view is still restored below.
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

// Each member is cleared after its release, so a second call finds nothing to do. The vertex and
// index buffers stay in the pool with their handles and capacities, ready for the next restore.
void UnderwaterDistortion::Release() {
  if (waveProgram_ != 0 && pools_ != nullptr && pools_->device() != nullptr)
    pools_->device()->DeletePixelShader(waveProgram_);
  waveProgram_ = 0;
  ReleaseWaveMaps();
  if (texture_ != nullptr) texture_->Release();
  if (depth_ != nullptr) depth_->Release();
  texture_ = nullptr;
  depth_ = nullptr;
  enabled_ = false;
}

void UnderwaterDistortion::ReleaseWaveMaps() {
  // Taken by reference so that the array entries themselves become null; MakeQuad judges success
  // by them.
  for (IDirect3DTexture8*& map : waveMaps_) {
    if (map != nullptr) map->Release();
    map = nullptr;
  }
}
