/*
 * Draws a full-screen background and a corner logo straight to the device and presents them, and
 * separately loads the glyph pictures from an archive into the texture store. ShowLoadingScreen
 * creates one dynamic quad, leaves its handle with the caller and rewrites it before each draw.
 * Both functions also return 0 when they had nothing to work with, so the result does not tell
 * whether anything was drawn or loaded.
 */
#include <windows.h>
#include <d3d8.h>

#include "shell/LoadingScreen.h"

#include <vector>

#include "archive/MediaArchive.h"
#include "archive/MediaResource.h"
#include "base/ResourceData.h"
#include "resources/ResourceIds.h"
#include "gfx/TextureFactory.h"
#include "gfx/DevicePools.h"
#include "gfx/ScreenQuad.h"

// The order is a contract: entry i is loaded into glyphs[i], so slots 0 to 9 are the digits and 10
// to 14 the ddot, dot, A, M and P pictures.
const char* const kGlyphEntryNames[15] = {
    "Digits\\digit_0.JPG", "Digits\\digit_1.JPG", "Digits\\digit_2.JPG",   "Digits\\digit_3.JPG",
    "Digits\\digit_4.JPG", "Digits\\digit_5.JPG", "Digits\\digit_6.JPG",   "Digits\\digit_7.JPG",
    "Digits\\digit_8.JPG", "Digits\\digit_9.JPG", "Digits\\digit_ddot.JPG", "Digits\\digit_dot.JPG",
    "Digits\\digit_A.JPG", "Digits\\digit_M.JPG", "Digits\\digit_P.JPG",
};

namespace {

// The loading pictures fall back to 128 x 128 in R5G6B5; without a texture the quad is drawn
// untextured.
IDirect3DTexture8* PictureTexture(IDirect3DDevice8* device, HMODULE module, int id) {
  const ResourceData bytes = findResourceData(id, RT_VELLMAR_CUSTOM, module);
  if (bytes.empty()) return nullptr;
  IDirect3DTexture8* texture = nullptr;
  gfx::CreatePictureTexture(device, bytes.data, static_cast<UINT>(bytes.size), 128, D3DFMT_R5G6B5,
                            &texture);
  return texture;
}

}  // namespace

HRESULT ShowLoadingScreen(DevicePools* pools, HMODULE module, int32_t& overlayQuad,
                          int32_t& frameParity, const LoadingLog& log) {
  IDirect3DDevice8* device = pools != nullptr ? pools->device() : nullptr;
  // Leaves before the quad is created, so overlayQuad and frameParity keep their values.
  if (device == nullptr) return 0;
  if (module == nullptr) module = GetModuleHandleA(nullptr);
  GeometryPool& pool = pools->geometry;

  // Rewritten for every glyph of the overlay: a dynamic quad.
  overlayQuad = pool.CreateDynamicScreenQuad(0.99f, 1.0f);

  IDirect3DTexture8* background = PictureTexture(device, module, IDR_LOADING_BACKGROUND);
  IDirect3DTexture8* logo = PictureTexture(device, module, IDR_LOADING_LOGO);

  // These must be read before the first pass changes them; they are written back at the end.
  DWORD blendEnable = 0, srcBlend = 0, destBlend = 0, alphaOp = 0;
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blendEnable);
  device->GetRenderState(D3DRS_SRCBLEND, &srcBlend);
  device->GetRenderState(D3DRS_DESTBLEND, &destBlend);
  device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
  log.Write("Load Loading Texture complete.");

  // Where presenting flips between back buffers, the second pass puts the same picture into the
  // next buffer as well.
  for (int pass = 0; pass < 2; ++pass) {
    // Only depth is cleared: the background quad spans the whole screen without blending and
    // replaces the old colours.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    D3DVIEWPORT8 viewport = {0, 0, 1, 1, 0.0f, 1.0f};
    device->GetViewport(&viewport);
    // Without depth testing the quads stack in drawing order, which puts the logo over the
    // background.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);

    pool.WriteScreenQuad(overlayQuad, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
    device->SetVertexShader(kScreenVertexFormat);
    pool.BindVertices(0, overlayQuad);
    device->SetTexture(0, background);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Sizes are fractions of the viewport, so the logo keeps its pixel size at any resolution. At
    // 1024 x 768, w is 0.25 and h about 0.167, which puts its top-left corner at 0.75, 0.833. An
    // empty viewport gives 1 instead of a division by zero.
    const float w = viewport.Width > 0 ? 256.0f / static_cast<float>(viewport.Width) : 1.0f;
    const float h = viewport.Height > 0 ? 128.0f / static_cast<float>(viewport.Height) : 1.0f;
    // Reuses the background's quad, so this write must come after the background's draw call.
    pool.WriteScreenQuad(overlayQuad, 1.0f - w, 1.0f - h, w, h, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
    device->SetTexture(0, logo);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->EndScene();
    // Two passes flip this twice, so it ends at the value it came in with.
    frameParity = 1 - frameParity;
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  log.Write("Draw Loading Screen complete.");
  // The device holds a reference to a bound texture, so it is unbound first; otherwise the
  // releases below could not free it.
  device->SetTexture(0, nullptr);
  if (background != nullptr) background->Release();
  if (logo != nullptr) logo->Release();
  log.Write("Unload Loading Data complete.");

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, blendEnable);
  device->SetRenderState(D3DRS_SRCBLEND, srcBlend);
  device->SetRenderState(D3DRS_DESTBLEND, destBlend);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
  return 0;
}

HRESULT LoadDigitTextures(DevicePools* pools, int32_t glyphs[15], const LoadingLog& log) {
  if (pools == nullptr) return 0;
  const ArchiveView archive = openMediaResource(IDR_GLYPH_ARCHIVE);
  std::vector<uint8_t> bytes;
  for (int slot = 0; slot < 15; ++slot) {
    // The glyph archive is stored without encryption: no password.
    if (!extractEntry(archive, kGlyphEntryNames[slot], nullptr, bytes)) continue;
    glyphs[slot] = pools->textures.Load(bytes.data(), static_cast<UINT>(bytes.size()),
                                                 kGlyphEntryNames[slot]);
    // Swapping with an empty vector gives the memory back, which clear() would not do, so one
    // picture's buffer is not held while the next is extracted.
    std::vector<uint8_t>().swap(bytes);
  }
  log.Write("Load Digit textures complete");
  return 0;
}
