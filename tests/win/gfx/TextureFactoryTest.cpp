// Texture creation from picture bytes on a real device: sizes, formats, mip chains, explicit
// requests and the failure codes.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include "gfx/TextureFactory.h"
#include "tests/win/gfx/SharedDevice.h"

using testdevice::Fixture;

namespace {

IDirect3DDevice8* Device() {
  IDirect3DDevice8* d = testdevice::Shared().device();
  return d;
}

// Level 0's pixel (x, y) as 0xAARRGGBB, from a 32-bit or 16-bit R5G6B5 / A1R5G5B5 texture.
uint32_t TexelAt(IDirect3DTexture8* tex, UINT x, UINT y) {
  D3DSURFACE_DESC desc;
  tex->GetLevelDesc(0, &desc);
  D3DLOCKED_RECT rect;
  if (FAILED(tex->LockRect(0, &rect, nullptr, D3DLOCK_READONLY))) return 0;
  const uint8_t* row = static_cast<const uint8_t*>(rect.pBits) + y * rect.Pitch;
  uint32_t p = 0;
  if (desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) {
    p = reinterpret_cast<const uint32_t*>(row)[x];
  } else {
    const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
    if (desc.Format == D3DFMT_R5G6B5) {
      p = 0xFF000000u | ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 | ((v & 31) * 255 / 31);
    } else {
      p = ((v & 0x8000) ? 0xFF000000u : 0) | (((v >> 10) & 31) * 255 / 31) << 16 | (((v >> 5) & 31) * 255 / 31) << 8 |
          ((v & 31) * 255 / 31);
    }
  }
  tex->UnlockRect(0);
  return p;
}

}  // namespace

TEST(TextureFactory, SizeFormatAndFullChainFromThePicture) {
  ASSERT_NE(Device(), nullptr) << "no Direct3D 8 device";
  struct Case {
    const char* file;
    UINT width, height, levels;
    D3DFORMAT format;
  } cases[] = {
      {"quad.jpg", 16, 16, 5, D3DFMT_X8R8G8B8},
      {"quad_24.bmp", 8, 8, 4, D3DFMT_X8R8G8B8},
      {"quad_24.tga", 8, 8, 4, D3DFMT_X8R8G8B8},
      {"quad_32_rle.tga", 8, 8, 4, D3DFMT_A8R8G8B8},
      {"odd_6x3.bmp", 8, 4, 4, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = Fixture(c.file);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(gfx::CreateTextureFromFileInMemory(Device(), bytes.data(), static_cast<UINT>(bytes.size()), &tex), D3D_OK);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->GetLevelCount(), c.levels);
    D3DSURFACE_DESC desc;
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.width);
    EXPECT_EQ(desc.Height, c.height);
    EXPECT_EQ(desc.Format, c.format);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    tex->GetLevelDesc(c.levels - 1, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    tex->Release();
  }
  // The picture lands upright: red top left, white bottom right; TGA alpha survives.
  const std::vector<uint8_t> tga = Fixture("quad_32_rle.tga");
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(gfx::CreateTextureFromFileInMemory(Device(), tga.data(), static_cast<UINT>(tga.size()), &tex), D3D_OK);
  EXPECT_EQ(TexelAt(tex, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(TexelAt(tex, 6, 6), 0xFFFFFFFFu);
  EXPECT_EQ(TexelAt(tex, 1, 6) >> 24, 0u);
  EXPECT_NEAR(static_cast<int>(TexelAt(tex, 6, 1) >> 24), 127, 1);
  tex->Release();
}

TEST(TextureFactory, ExplicitSizeAndFormatResample) {
  ASSERT_NE(Device(), nullptr);
  const std::vector<uint8_t> bytes = Fixture("quad_24.bmp");
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(gfx::CreateTextureFromFileInMemoryEx(Device(), bytes.data(), static_cast<UINT>(bytes.size()), 256, 256, 0, 0,
                                                 D3DFMT_R5G6B5, D3DPOOL_MANAGED, gfx::kDefault, gfx::kDefault, 0,
                                                 nullptr, nullptr, &tex),
            D3D_OK);
  D3DSURFACE_DESC desc;
  tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(tex->GetLevelCount(), 9u);
  EXPECT_LE(testdevice::ColourDistance(TexelAt(tex, 20, 20), 0xFFFF0000u), 8);
  EXPECT_LE(testdevice::ColourDistance(TexelAt(tex, 235, 20), 0xFF00FF00u), 8);
  EXPECT_LE(testdevice::ColourDistance(TexelAt(tex, 20, 235), 0xFF0000FFu), 8);
  EXPECT_LE(testdevice::ColourDistance(TexelAt(tex, 235, 235), 0xFFFFFFFFu), 8);
  tex->Release();

  // One level on request; picture information reports the file, not the texture.
  gfx::ImageInfo info = {};
  const std::vector<uint8_t> odd = Fixture("odd_6x3.bmp");
  ASSERT_EQ(gfx::CreateTextureFromFileInMemoryEx(Device(), odd.data(), static_cast<UINT>(odd.size()), 0, 0, 1, 0,
                                                 D3DFMT_UNKNOWN, D3DPOOL_MANAGED, gfx::kDefault, gfx::kDefault, 0,
                                                 &info, nullptr, &tex),
            D3D_OK);
  EXPECT_EQ(tex->GetLevelCount(), 1u);
  EXPECT_EQ(info.Width, 6u);
  EXPECT_EQ(info.Height, 3u);
  EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
  tex->Release();

  // The default pool cannot be locked: the pixels go up through a system-memory copy.
  ASSERT_EQ(gfx::CreateTextureFromFileInMemoryEx(Device(), bytes.data(), static_cast<UINT>(bytes.size()), 0, 0, 1, 0,
                                                 D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, gfx::kDefault, gfx::kDefault, 0,
                                                 nullptr, nullptr, &tex),
            D3D_OK);
  tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  tex->Release();
}

TEST(TextureFactory, FailureCodes) {
  ASSERT_NE(Device(), nullptr);
  IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
  const std::vector<uint8_t> truncated = Fixture("truncated.jpg");
  EXPECT_EQ(gfx::CreateTextureFromFileInMemory(Device(), truncated.data(), static_cast<UINT>(truncated.size()), &tex),
            gfx::kErrInvalidData);
  EXPECT_EQ(tex, nullptr);
  const std::vector<uint8_t> bytes = Fixture("quad.jpg");
  EXPECT_EQ(gfx::CreateTextureFromFileInMemory(nullptr, bytes.data(), static_cast<UINT>(bytes.size()), &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(gfx::CreateTextureFromFileInMemory(Device(), nullptr, 10, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(gfx::CreateTextureFromFileInMemory(Device(), bytes.data(), 0, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(gfx::CreateTextureFromFileInMemory(Device(), bytes.data(), static_cast<UINT>(bytes.size()), nullptr), D3DERR_INVALIDCALL);
  // A format we cannot fill.
  EXPECT_EQ(gfx::CreateTextureFromFileInMemoryEx(Device(), bytes.data(), static_cast<UINT>(bytes.size()), 0, 0, 0, 0,
                                                 D3DFMT_DXT1, D3DPOOL_MANAGED, gfx::kDefault, gfx::kDefault, 0, nullptr,
                                                 nullptr, &tex),
            D3DERR_INVALIDCALL);
  // Wider than the device allows at full size.
  D3DCAPS8 caps;
  Device()->GetDeviceCaps(&caps);
  EXPECT_EQ(gfx::CreateTextureFromFileInMemoryEx(Device(), bytes.data(), static_cast<UINT>(bytes.size()),
                                                 caps.MaxTextureWidth * 2, 16, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                 gfx::kDefault, gfx::kDefault, 0, nullptr, nullptr, &tex),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
}

TEST(TextureFactory, RenderTargetTexture) {
  ASSERT_NE(Device(), nullptr);
  testdevice::TestDevice& td = testdevice::Shared();
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(gfx::CreateTexture(Device(), 256, 256, 1, D3DUSAGE_RENDERTARGET, td.format(), D3DPOOL_DEFAULT, &tex), D3D_OK);
  D3DSURFACE_DESC desc;
  tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(tex->GetLevelCount(), 1u);
  // It can be rendered into.
  IDirect3DSurface8* surface = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(0, &surface), D3D_OK);
  IDirect3DSurface8* old = nullptr;
  IDirect3DSurface8* depth = nullptr;
  Device()->GetRenderTarget(&old);
  Device()->GetDepthStencilSurface(&depth);
  EXPECT_EQ(Device()->SetRenderTarget(surface, nullptr), D3D_OK);
  EXPECT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
  Device()->SetRenderTarget(old, depth);
  old->Release();
  depth->Release();
  surface->Release();
  tex->Release();
  // A full chain on request, and no size at all refused.
  ASSERT_EQ(gfx::CreateTexture(Device(), 64, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  EXPECT_EQ(tex->GetLevelCount(), 7u);
  tex->Release();
  EXPECT_EQ(gfx::CreateTexture(Device(), 0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
}

namespace {

// A creation call that refuses the picture at its own size, as a device short of memory does.
struct CreateCall {
  UINT width;
  D3DFORMAT format;
};
std::vector<CreateCall> g_createCalls;
HRESULT g_firstResult = D3DERR_OUTOFVIDEOMEMORY;
HRESULT g_secondResult = D3D_OK;
HRESULT RefuseOwnSize(IDirect3DDevice8* device, const void* data, UINT size, UINT width, UINT height,
                      UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                      DWORD mipFilter, D3DCOLOR key, gfx::ImageInfo* info, PALETTEENTRY* palette,
                      IDirect3DTexture8** texture) {
  g_createCalls.push_back({width, format});
  const HRESULT wanted = g_createCalls.size() == 1 ? g_firstResult : g_secondResult;
  if (FAILED(wanted)) return wanted;
  return gfx::CreateTextureFromFileInMemoryEx(device, data, size, width, height, levels, usage, format,
                                              pool, filter, mipFilter, key, info, palette, texture);
}

}  // namespace

// One fallback for every picture: the picture's own size and format first, then the caller's
// square size and format; the result is the last try's.
TEST(TextureFactory, PictureTextureFallsBackOnceToTheCallersSizeAndFormat) {
  ASSERT_NE(Device(), nullptr) << "no Direct3D 8 device";
  const std::vector<uint8_t> bytes = Fixture("quad.jpg");
  struct Case {
    HRESULT first, second;
    size_t calls;
    bool made;
    HRESULT result;
  } cases[] = {
      {D3D_OK, D3D_OK, 1, true, D3D_OK},
      {D3DERR_OUTOFVIDEOMEMORY, D3D_OK, 2, true, D3D_OK},
      {D3DERR_OUTOFVIDEOMEMORY, D3DERR_OUTOFVIDEOMEMORY, 2, false, D3DERR_OUTOFVIDEOMEMORY},
  };
  for (const Case& c : cases) {
    g_createCalls.clear();
    g_firstResult = c.first;
    g_secondResult = c.second;
    IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
    const HRESULT hr = gfx::CreatePictureTexture(Device(), bytes.data(), UINT(bytes.size()), 128,
                                                 D3DFMT_R5G6B5, &tex, RefuseOwnSize);
    EXPECT_EQ(hr, c.result);
    ASSERT_EQ(g_createCalls.size(), c.calls);
    EXPECT_EQ(g_createCalls[0].width, 0u);
    EXPECT_EQ(g_createCalls[0].format, D3DFMT_UNKNOWN);
    if (c.calls == 2) {
      EXPECT_EQ(g_createCalls[1].width, 128u);
      EXPECT_EQ(g_createCalls[1].format, D3DFMT_R5G6B5);
    }
    EXPECT_EQ(tex != nullptr, c.made);
    if (tex) {
      D3DSURFACE_DESC desc;
      tex->GetLevelDesc(0, &desc);
      EXPECT_EQ(desc.Width, c.calls == 2 ? 128u : 16u);
      tex->Release();
    }
  }
}
