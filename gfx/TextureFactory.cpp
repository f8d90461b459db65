/*
 * Turns picture bytes into filled Direct3D textures and creates empty ones. A picture is decoded,
 * optionally colour-keyed, given a planned size and format, adjusted to the device's caps and then
 * written level by level through FillLevels. AdjustToCaps serves both routes, refusing an
 * oversized picture but shrinking an oversized empty texture. CreatePictureTexture puts a second,
 * smaller try on top, and its creation call can be replaced. A caller owns the one texture it gets
 * back and finds null after a failure.
 */
#include <windows.h>
#include <d3d8.h>

#include "gfx/TextureFactory.h"

#include <vector>

#include "gfx/Image.h"

// The portable list of format codes agrees with Direct3D's own.
namespace {
// The code below casts between PixelFormat and D3DFORMAT without a lookup table. That works only
// while both lists use the same numbers, so the check stops the build when one differs.
constexpr bool SameCode(int32_t ours, D3DFORMAT theirs) { return ours == static_cast<int32_t>(theirs); }
static_assert(SameCode(kFmtR8G8B8, D3DFMT_R8G8B8) && SameCode(kFmtA8R8G8B8, D3DFMT_A8R8G8B8) &&
                  SameCode(kFmtX8R8G8B8, D3DFMT_X8R8G8B8) && SameCode(kFmtR5G6B5, D3DFMT_R5G6B5) &&
                  SameCode(kFmtX1R5G5B5, D3DFMT_X1R5G5B5) && SameCode(kFmtA1R5G5B5, D3DFMT_A1R5G5B5) &&
                  SameCode(kFmtA4R4G4B4, D3DFMT_A4R4G4B4) && SameCode(kFmtX4R4G4B4, D3DFMT_X4R4G4B4) &&
                  SameCode(kFmtD32, D3DFMT_D32) && SameCode(kFmtD24X8, D3DFMT_D24X8) &&
                  SameCode(kFmtD16, D3DFMT_D16),
              "format codes differ from d3d8.h");
}  // namespace

namespace gfx {
namespace {

// Level 0 is the picture resampled to the layout's size, and each further level is made from the
// one before it, not from the picture. layout.format must be the format the texture was created
// with, since it decides how pixels are packed into the locked memory.
HRESULT FillLevels(IDirect3DTexture8* tex, const Image& picture, const TextureLayout& layout) {
  Image level = ResizeImage(picture, static_cast<int>(layout.width), static_cast<int>(layout.height));
  if (level.pixels.empty()) return E_OUTOFMEMORY;
  const UINT levels = tex->GetLevelCount();
  for (UINT i = 0; i < levels; ++i) {
    D3DSURFACE_DESC desc;
    if (FAILED(tex->GetLevelDesc(i, &desc))) return D3DERR_INVALIDCALL;
    // The device's own level size decides. When the image at hand differs from it, it is
    // resampled, so ConvertPixels cannot write more rows or columns than the level has.
    if (desc.Width != static_cast<UINT>(level.width) || desc.Height != static_cast<UINT>(level.height)) {
      level = ResizeImage(level, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
      if (level.pixels.empty()) return E_OUTOFMEMORY;
    }
    D3DLOCKED_RECT rect;
    HRESULT hr = tex->LockRect(i, &rect, nullptr, 0);
    if (FAILED(hr)) return hr;
    // The pitch is the distance in bytes between rows and can exceed width times pixel size. It is
    // signed, so it is checked before the cast to size_t, where a negative value would become
    // huge.
    const bool ok = rect.pBits != nullptr && rect.Pitch > 0 &&
                    ConvertPixels(level, layout.format, static_cast<uint8_t*>(rect.pBits),
                                  static_cast<size_t>(rect.Pitch));
    // Unlocking comes before the test of ok, so a failed conversion does not leave the level
    // locked.
    tex->UnlockRect(i);
    if (!ok) return D3DERR_INVALIDCALL;
    if (i + 1 < levels) level = HalveImage(level);
  }
  return D3D_OK;
}

// The device's size limits and rules for texture sizes.
void AdjustToCaps(IDirect3DDevice8* device, UINT& width, UINT& height, bool clamp, bool& tooLarge) {
  D3DCAPS8 caps;
  tooLarge = false;
  // Without caps the sizes stay as asked and CreateTexture on the device gives the verdict.
  if (FAILED(device->GetDeviceCaps(&caps))) return;
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    width = NextPowerOfTwo(width);
    height = NextPowerOfTwo(height);
  }
  // Squaring follows the rounding and takes the longer side, so the result is still a power of
  // two: 300 x 200 becomes 512 x 256, then 512 x 512.
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) width = height = (width > height ? width : height);
  // A reported maximum of 0 counts as no limit, because the size is then compared with itself.
  const UINT maxW = caps.MaxTextureWidth ? caps.MaxTextureWidth : width;
  const UINT maxH = caps.MaxTextureHeight ? caps.MaxTextureHeight : height;
  if (width > maxW || height > maxH) {
    if (clamp) {
      // Each side is limited by itself, so the proportions can change: 4096 x 1024 under a limit
      // of 2048 becomes 2048 x 1024.
      if (width > maxW) width = maxW;
      if (height > maxH) height = maxH;
    } else {
      tooLarge = true;
    }
  }
}

}  // namespace

HRESULT CreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                        UINT width, UINT height, UINT mipLevels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, DWORD /*filter*/,
                                        DWORD /*mipFilter*/, D3DCOLOR colorKey, ImageInfo* info,
                                        PALETTEENTRY* /*palette*/, IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (device == nullptr || data == nullptr || size == 0) return D3DERR_INVALIDCALL;
  // Such textures are drawn into by the device rather than filled from a picture; CreateTexture
  // makes them empty.
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;

  Image picture;
  if (!DecodeImage(static_cast<const uint8_t*>(data), size, picture)) return kErrInvalidData;
  // This is written as soon as the picture decodes, so it is filled even when a later step fails.
  // It comes before the colour key and so describes the source: a keyed opaque picture is still
  // reported without alpha.
  if (info != nullptr) {
    info->Width = static_cast<UINT>(picture.width);
    info->Height = static_cast<UINT>(picture.height);
    info->Depth = 1;
    info->MipLevels = 1;
    info->Format = static_cast<D3DFORMAT>(NaturalFormat(picture));
  }
  if (colorKey != 0) {
    for (uint32_t& p : picture.pixels) {
      // The whole ARGB value must match, so a key of 0xFFFF00FF hits opaque magenta but not a
      // half-transparent one.
      if (p == colorKey) p = 0;
    }
    // This must precede the layout plan, which picks a format with alpha for such a picture when
    // none was asked for. It is set even if no pixel matched.
    picture.hasAlpha = true;
  }

  const TextureLayout layout = PlanTextureLayout(
      picture, width == kDefault ? 0 : width, height == kDefault ? 0 : height,
      mipLevels == kDefault ? 0 : mipLevels, static_cast<PixelFormat>(format));
  if (BytesPerPixel(layout.format) == 0) return D3DERR_INVALIDCALL;
  UINT w = layout.width, h = layout.height;
  bool tooLarge = false;
  AdjustToCaps(device, w, h, false, tooLarge);
  if (tooLarge) return D3DERR_INVALIDCALL;
  TextureLayout actual = layout;
  actual.width = w;
  actual.height = h;
  // Levels are counted for the final size, and a larger request is cut: 256 x 256 has 9 levels,
  // 256 down to 1, so asking for 12 gives 9.
  actual.levels = (mipLevels == 0 || mipLevels == kDefault) ? FullMipLevels(w, h) : layout.levels;
  if (actual.levels > FullMipLevels(w, h)) actual.levels = FullMipLevels(w, h);
  const D3DFORMAT fmt = static_cast<D3DFORMAT>(actual.format);

  // Default-pool textures cannot be locked: fill a system-memory copy and upload it.
  const bool stage = (pool == D3DPOOL_DEFAULT) && !(usage & D3DUSAGE_DYNAMIC);
  IDirect3DTexture8* tex = nullptr;
  HRESULT hr = device->CreateTexture(w, h, actual.levels, usage, fmt, pool, &tex);
  if (FAILED(hr) || tex == nullptr) return FAILED(hr) ? hr : E_FAIL;
  if (stage) {
    IDirect3DTexture8* sys = nullptr;
    // UpdateTexture copies from system memory to the default pool, and both textures need the same
    // format. Size and level count are kept equal too, so every level has its counterpart.
    hr = device->CreateTexture(w, h, actual.levels, 0, fmt, D3DPOOL_SYSTEMMEM, &sys);
    if (SUCCEEDED(hr) && sys != nullptr) {
      hr = FillLevels(sys, picture, actual);
      if (SUCCEEDED(hr)) hr = device->UpdateTexture(sys, tex);
      // The copy is released whether or not filling and uploading worked; the result stays in hr.
      sys->Release();
    } else if (SUCCEEDED(hr)) {
      hr = E_FAIL;
    }
  } else {
    hr = FillLevels(tex, picture, actual);
  }
  // A texture that could not be filled is given up here, and *texture keeps the null set at the
  // start.
  if (FAILED(hr)) {
    tex->Release();
    return hr;
  }
  *texture = tex;
  return D3D_OK;
}

HRESULT CreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                      IDirect3DTexture8** texture) {
  return CreateTextureFromFileInMemoryEx(device, data, size, kDefault, kDefault, kDefault, 0,
                                         D3DFMT_UNKNOWN, D3DPOOL_MANAGED, kDefault, kDefault, 0,
                                         nullptr, nullptr, texture);
}

HRESULT CreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                      DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (device == nullptr || width == 0 || height == 0 || format == D3DFMT_UNKNOWN) {
    return D3DERR_INVALIDCALL;
  }
  bool tooLarge = false;
  // The caller's width and height are copies, so it does not learn of a changed size here; the
  // texture's level description tells it.
  AdjustToCaps(device, width, height, true, tooLarge);
  const UINT full = FullMipLevels(width, height);
  const UINT levels = (mipLevels == 0 || mipLevels == kDefault || mipLevels > full) ? full : mipLevels;
  IDirect3DTexture8* tex = nullptr;
  const HRESULT hr = device->CreateTexture(width, height, levels, usage, format, pool, &tex);
  if (FAILED(hr)) return hr;
  if (tex == nullptr) return E_FAIL;
  *texture = tex;
  return D3D_OK;
}

HRESULT CreatePictureTexture(IDirect3DDevice8* device, const void* data, UINT size,
                             UINT fallbackSide, D3DFORMAT fallbackFormat,
                             IDirect3DTexture8** texture, TextureCreateFunction create) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (create == nullptr) create = CreateTextureFromFileInMemoryEx;
  HRESULT hr = create(device, data, size, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, kDefault,
                      kDefault, 0, nullptr, nullptr, texture);
  // Success without a texture counts as a failure too. A picture beyond the device's limit fails
  // here with D3DERR_INVALIDCALL, which is what the second try is for.
  if (SUCCEEDED(hr) && *texture != nullptr) return hr;
  *texture = nullptr;
  // The second try follows any failure, unreadable bytes included. The picture is stretched to the
  // square, so 512 x 256 with a side of 256 loses half its width only.
  hr = create(device, data, size, fallbackSide, fallbackSide, 0, 0, fallbackFormat,
              D3DPOOL_MANAGED, kDefault, kDefault, 0, nullptr, nullptr, texture);
  if (SUCCEEDED(hr) && *texture != nullptr) return hr;
  *texture = nullptr;
  return FAILED(hr) ? hr : E_FAIL;
}

}  // namespace gfx
