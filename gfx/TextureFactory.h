#pragma once
// Texture creation on a Direct3D 8 device: pictures (JPEG, TGA, BMP) from bytes in memory and
// empty textures such as render targets. These stand in for the D3DX 8 helpers of the same
// names and keep their arguments and results:
//  - width / height 0 or kDefault: the picture's own size; mip levels 0 or kDefault: a full
//    chain; format D3DFMT_UNKNOWN: the picture's own (X8R8G8B8, or A8R8G8B8 with alpha);
//    sizes are rounded up to powers of two and the picture is resampled to fit;
//  - D3DERR_INVALIDCALL for bad arguments, a format we cannot fill or a size beyond the
//    device's limits; D3DXERR_INVALIDDATA for bytes that are no picture we can read;
//    the device's own failure (for example D3DERR_OUTOFVIDEOMEMORY) when it refuses the texture.
#include <windows.h>
#include <d3d8.h>

namespace gfx {

constexpr UINT kDefault = 0xFFFFFFFFu;  // D3DX_DEFAULT
constexpr HRESULT kErrInvalidData = static_cast<HRESULT>(0x88760B59u);  // D3DXERR_INVALIDDATA

// What the picture itself is (filled on success when asked for).
struct ImageInfo {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
};

// Filters: only kDefault / D3DX_FILTER_NONE-like values are accepted and all mean our own
// filters (Mitchell resampling, 2 x 2 box mip levels). colorKey: 0 for none, else every pixel
// of exactly that ARGB colour becomes transparent black.
HRESULT CreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                        UINT width, UINT height, UINT mipLevels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                        DWORD mipFilter, D3DCOLOR colorKey, ImageInfo* info,
                                        PALETTEENTRY* palette, IDirect3DTexture8** texture);

// The signature of CreateTextureFromFileInMemoryEx, for callers that let tests replace it.
using TextureCreateFunction = HRESULT (*)(IDirect3DDevice8*, const void*, UINT, UINT, UINT, UINT,
                                          DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR,
                                          ImageInfo*, PALETTEENTRY*, IDirect3DTexture8**);

// A picture as a texture the way the saver loads all its pictures: first at the picture's own
// size and format (full mip chain, usage 0, managed pool, default filters, no colour key); when
// the device refuses that, once more at fallbackSide x fallbackSide in fallbackFormat. *texture
// is null unless a try succeeded. Returns the result of the last try.
HRESULT CreatePictureTexture(IDirect3DDevice8* device, const void* data, UINT size,
                             UINT fallbackSide, D3DFORMAT fallbackFormat,
                             IDirect3DTexture8** texture,
                             TextureCreateFunction create = CreateTextureFromFileInMemoryEx);

// The plain variant: the picture's size and format, a full chain, the managed pool.
HRESULT CreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                      IDirect3DTexture8** texture);

// An empty texture (render targets: usage D3DUSAGE_RENDERTARGET, pool D3DPOOL_DEFAULT). Sizes
// are made powers of two (and square) where the device requires it and limited to its
// maximum; 0 mip levels means a full chain.
HRESULT CreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels,
                      DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);

}  // namespace gfx
