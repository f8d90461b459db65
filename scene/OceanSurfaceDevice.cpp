// The device side of the sea surface: buffers, programs, constants, bump map and draws.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

#include "archive/MediaArchive.h"
#include "gfx/ShaderAssembler.h"
#include "gfx/TextureFactory.h"
#include "gfx/DevicePools.h"
#include "scene/OceanSurface.h"
#include "shell/Logger.h"

namespace {

// Turns a program's text into tokens. A null text stands for an entry the archive did not yield;
// either failure puts a sentence starting with `what` into `reason`, which ends up in the log line
// of SeaSurface::Build.
bool Assemble(const std::vector<uint8_t>* text, const char* what, std::vector<uint32_t>& tokens, std::string& reason) {
  if (text == nullptr) {
    reason = std::string(what) + " is missing from the media archive";
    return false;
  }
  std::string error;
  if (assembleShader(reinterpret_cast<const char*>(text->data()), text->size(), tokens, error) != 0) {
    reason = std::string(what) + " does not assemble: " + error;
    return false;
  }
  return true;
}

// Eight digits with the prefix and the NUL take 11 of the 16 characters; E_FAIL becomes
// 0x80004005.
std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
  return buf;
}

}  // namespace

// Stores each buffer and handle in its member as soon as it exists, so Release can free a build
// that stopped halfway. The members are overwritten without being released, so call it only on a
// surface that holds nothing.
long OceanSurface::Build(IDirect3DDevice8* device, const std::vector<uint8_t>* vertexText,
                         const std::vector<uint8_t>* pixelText, std::string& reason) {
  if (device == nullptr) {
    reason = "no device";
    return E_FAIL;
  }
  // 600 indices of 2 bytes make 1200 bytes. The managed pool keeps a system memory copy, so the
  // contents survive a device reset.
  HRESULT hr = device->CreateIndexBuffer(kIndexCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &indexBuffer_);
  if (FAILED(hr)) {
    indexBuffer_ = nullptr;
    reason = "the index buffer could not be created (" + Hex(hr) + ")";
    return hr;
  }
  BYTE* data = nullptr;
  if (FAILED(hr = indexBuffer_->Lock(0, 0, &data, 0))) {
    reason = "the index buffer could not be locked (" + Hex(hr) + ")";
    return hr;
  }
  BuildIndices(reinterpret_cast<uint16_t*>(data));
  if (FAILED(hr = indexBuffer_->Unlock())) {
    reason = "the index buffer could not be unlocked (" + Hex(hr) + ")";
    return hr;
  }

  // The vertex format is 0 because the layout comes from kOceanDeclaration, given when the vertex
  // program is created.
  hr = device->CreateVertexBuffer(kVertexCount * sizeof(OceanVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                  &vertexBuffer_);
  if (FAILED(hr)) {
    vertexBuffer_ = nullptr;
    reason = "the vertex buffer could not be created (" + Hex(hr) + ")";
    return hr;
  }
  if (FAILED(hr = vertexBuffer_->Lock(0, 0, &data, 0))) {
    reason = "the vertex buffer could not be locked (" + Hex(hr) + ")";
    return hr;
  }
  BuildVertices(reinterpret_cast<OceanVertex*>(data));
  if (FAILED(hr = vertexBuffer_->Unlock())) {
    reason = "the vertex buffer could not be unlocked (" + Hex(hr) + ")";
    return hr;
  }

  // From here on a failure returns 0, not an error code: the caller has to ask Ready() whether the
  // ocean can be drawn.
  std::vector<uint32_t> tokens;
  if (!Assemble(vertexText, "\"Shaders\\OceanWater.vsh\"", tokens, reason)) return 0;
  DWORD handle = 0;
  if (FAILED(hr = device->CreateVertexShader(reinterpret_cast<const DWORD*>(kOceanDeclaration),
                                             reinterpret_cast<const DWORD*>(tokens.data()), &handle, 0))) {
    reason = "the device refused \"Shaders\\OceanWater.vsh\" (" + Hex(hr) + ")";
    return 0;
  }
  vertexShader_ = handle;
  tokens.clear();
  if (!Assemble(pixelText, "\"Shaders\\OceanWater.psh\"", tokens, reason)) return 0;
  // If this fails, vertexShader_ is already set but pixelShader_ is still 0, so Ready() stays
  // false and Release deletes the vertex program.
  if (FAILED(hr = device->CreatePixelShader(reinterpret_cast<const DWORD*>(tokens.data()), &handle))) {
    reason = "the device refused \"Shaders\\OceanWater.psh\" (" + Hex(hr) + ")";
    return 0;
  }
  pixelShader_ = handle;
  return 0;
}

// The time advances even when nothing can be uploaded; a dt of 2 adds 0.1. The transforms are read
// back from the device, so world, view and projection must be set before the call.
void OceanSurface::SetConstants(IDirect3DDevice8* device, float dt, const float camera[3]) {
  waveTime += dt * kWaveSpeed;
  if (device == nullptr || !Ready()) return;
  D3DMATRIX world, view, projection;
  device->GetTransform(D3DTS_WORLD, &world);
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  // Vectors are rows here, so the product is world x view x projection in that order; swapping
  // factors would change the transform.
  float wv[4][4], wvp[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      wv[r][c] = 0.0f;
      for (int k = 0; k < 4; ++k) wv[r][c] += world.m[r][k] * view.m[k][c];
    }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      wvp[r][c] = 0.0f;
      for (int k = 0; k < 4; ++k) wvp[r][c] += wv[r][k] * projection.m[k][c];
    }
  float constants[kVertexConstants][4];
  VertexConstants(waveTime, wvp, world.m, camera, constants);
  // Two uploads step over the unused c9: 9 registers from c0, then 12 from c10.
  device->SetVertexShaderConstant(0, constants[0], 9);    // c0..c8
  device->SetVertexShaderConstant(10, constants[10], 12);  // c10..c21
  device->SetPixelShaderConstant(0, kPixelConstants, 2);
}

// Leaves the device ready for fixed-function mesh drawing: programs off, stages 1 to 3 empty and
// stage 3 wrapping again. The bump map stays bound on stage 0.
void OceanSurface::Draw(IDirect3DDevice8* device) {
  if (device == nullptr || !Ready()) return;
  device->SetTexture(0, bump);
  device->SetTexture(1, bump);
  device->SetTexture(2, sky);
  device->SetTexture(3, gradient);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  // The colour ramp is looked up up to its very end: clamped, so that the grazing end does not
  // blend with the bright start.
  device->SetTextureStageState(3, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetTextureStageState(3, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  device->SetVertexShader(vertexShader_);
  device->SetPixelShader(pixelShader_);
  device->SetStreamSource(0, vertexBuffer_, sizeof(OceanVertex));
  device->SetIndices(indexBuffer_, 0);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kVertexCount, 0, kTriangleCount);
  // In Direct3D 8 this call also takes a vertex format code, which switches vertex processing back
  // to the fixed pipeline.
  device->SetVertexShader(kMeshVertexFormat);
  device->SetPixelShader(0);
  device->SetTexture(1, nullptr);
  device->SetTexture(2, nullptr);
  device->SetTexture(3, nullptr);
  device->SetTextureStageState(3, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(3, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

// Fills a new texture of the height picture's size and puts it in `bump` only once it is complete,
// so a failure keeps the earlier map. Each failure path undoes the locks and the texture made so
// far.
long OceanSurface::BuildBumpMap(IDirect3DDevice8* device) {
  if (device == nullptr || height == nullptr) return E_FAIL;
  D3DSURFACE_DESC desc;
  if (FAILED(height->GetLevelDesc(0, &desc))) return E_FAIL;
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &texture)) ||
      texture == nullptr) {
    return E_FAIL;
  }
  D3DLOCKED_RECT src, dst;
  if (FAILED(height->LockRect(0, &src, nullptr, D3DLOCK_READONLY))) {
    texture->Release();
    return E_FAIL;
  }
  if (FAILED(texture->LockRect(0, &dst, nullptr, 0))) {
    height->UnlockRect(0);
    texture->Release();
    return E_FAIL;
  }
  // The height picture is read as 4-byte texels; a picture in another format has no heights
  // to read and leaves the slopes flat.
  if (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) {
    // In these two formats the first byte of a texel in memory is blue, so the blue channel serves
    // as the height.
    BuildBumpTexels(static_cast<const uint8_t*>(src.pBits), src.Pitch, static_cast<int>(desc.Width),
                    static_cast<int>(desc.Height), static_cast<int8_t*>(dst.pBits), dst.Pitch);
  } else {
    // Cleared row by row, 2 bytes per texel, because the pitch may be wider than the picture.
    for (UINT y = 0; y < desc.Height; ++y) std::memset(static_cast<uint8_t*>(dst.pBits) + y * dst.Pitch, 0, desc.Width * 2);
  }
  texture->UnlockRect(0);
  height->UnlockRect(0);
  if (bump != nullptr) bump->Release();
  bump = texture;
  return 0;
}

// Clearing each pointer and handle is what makes a second call harmless and turns Ready() false.
// waveTime is kept, so a rebuilt ocean continues its motion.
void OceanSurface::Release(IDirect3DDevice8* device) {
  for (IDirect3DTexture8** t : {&gradient, &height, &bump, &sky}) {
    if (*t != nullptr) (*t)->Release();
    *t = nullptr;
  }
  if (vertexBuffer_ != nullptr) vertexBuffer_->Release();
  if (indexBuffer_ != nullptr) indexBuffer_->Release();
  vertexBuffer_ = nullptr;
  indexBuffer_ = nullptr;
  // Programs are handles, not objects with their own Release, so deleting them takes the device.
  if (device != nullptr) {
    if (vertexShader_ != 0) device->DeleteVertexShader(vertexShader_);
    if (pixelShader_ != 0) device->DeletePixelShader(pixelShader_);
  }
  vertexShader_ = 0;
  pixelShader_ = 0;
}

long FlatSea::Build(DevicePools* pools) {
  pools_ = pools;
  if (pools_ == nullptr) return E_FAIL;
  GeometryPool& pool = pools_->geometry;
  // The pool buffer is created once; a later Build refills the same handle.
  if (buffer_ < 0) buffer_ = pool.CreateVertexBuffer(kMeshVertexFormat, kVertexCount);
  // Static keeps the 600 vertices off the stack. The array is shared by all calls, so two must not
  // run at once.
  static MeshVertex cells[kVertexCount];
  BuildVertices(cells);
  pool.FillVertices(buffer_, cells, sizeof cells);
  return 0;
}

void FlatSea::Draw(IDirect3DDevice8* device, int causticTexture) {
  if (device == nullptr || pools_ == nullptr) return;
  pools_->textures.Bind(0, causticTexture);
  pools_->geometry.BindVertices(0, buffer_);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kVertexCount / 3);
}

// A nonzero result does not mean there is no sea: it reports why the ocean's buffers failed, while
// the flat sea has been built in its place. Any sfRender other than 2 goes straight to the flat
// sea and is left unchanged.
long SeaSurface::Build(DevicePools* pools, const ArchiveView& archive, const char* password, int& sfRender,
                       Logger* log) {
  IDirect3DDevice8* device = pools != nullptr ? pools->device() : nullptr;
  useOcean_ = false;
  long result = 0;
  if (sfRender == 2) {
    std::vector<uint8_t> vsh, psh;
    const bool haveVsh = extractEntry(archive, "Shaders\\OceanWater.vsh", password, vsh);
    const bool havePsh = extractEntry(archive, "Shaders\\OceanWater.psh", password, psh);
    result = ocean.Build(device, haveVsh ? &vsh : nullptr, havePsh ? &psh : nullptr, reason_);
    // Ready() decides rather than the result, which is also 0 when a program is missing or
    // refused.
    useOcean_ = ocean.Ready();
    if (!useOcean_) {
      sfRender = 1;
      const std::string line = "Complex sea surface unavailable, the flat sea is drawn: " + reason_;
      if (log != nullptr) log->Write(line.c_str());
      OutputDebugStringA((line + "\n").c_str());
    }
  }
  if (!useOcean_) flat.Build(pools);
  return result;
}

// A picture that cannot be extracted or decoded is skipped and its pointer left as it was. Loaded
// pictures overwrite the pointers without releasing them, so release the ocean before loading
// again.
void SeaSurface::LoadTextures(IDirect3DDevice8* device, const ArchiveView& archive, const char* password) {
  struct Picture {
    const char* name;
    IDirect3DTexture8** texture;
  } pictures[] = {{"Texture\\oceangradient.bmp", &ocean.gradient},
                  {"Texture\\Waterbump3.jpg", &ocean.height},
                  {"Texture\\mpcarentan_up.jpg", &ocean.sky}};
  for (const Picture& p : pictures) {
    std::vector<uint8_t> bytes;
    if (!extractEntry(archive, p.name, password, bytes)) continue;
    IDirect3DTexture8* texture = nullptr;
    if (SUCCEEDED(gfx::CreateTextureFromFileInMemory(device, bytes.data(), static_cast<UINT>(bytes.size()), &texture)))
      *p.texture = texture;
  }
  // Has to come after the loop, since the slopes are computed from the height picture loaded
  // there.
  if (ocean.height != nullptr) ocean.BuildBumpMap(device);
}

// The flat sea needs nothing here: its motion comes from the caustic picture handed to Draw.
void SeaSurface::FrameMove(IDirect3DDevice8* device, float dt, const float camera[3]) {
  if (useOcean_) ocean.SetConstants(device, dt, camera);
}

// With useOcean_ cleared, Draw takes the flat path until the next Build, and that path draws
// nothing if the flat sea was never built.
void SeaSurface::Release(IDirect3DDevice8* device) {
  ocean.Release(device);
  useOcean_ = false;
}

void SeaSurface::Draw(IDirect3DDevice8* device, int causticTexture) {
  if (useOcean_)
    ocean.Draw(device);
  else
    flat.Draw(device, causticTexture);
}
