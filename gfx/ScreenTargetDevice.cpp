// The device side of the screen targets: the caps the plan reads, the texture and its depth.
#include <windows.h>
#include <d3d8.h>

#include "gfx/ScreenTarget.h"

namespace gfx {

// The portable header spells these bits out without including d3d8.h; should a value differ, the
// build stops here instead of planning wrong sizes.
static_assert(kTextureCapsPow2 == D3DPTEXTURECAPS_POW2, "the plan's power-of-two bit");
static_assert(kTextureCapsSquareOnly == D3DPTEXTURECAPS_SQUAREONLY, "the plan's square bit");
static_assert(kTextureCapsNonPow2Conditional == D3DPTEXTURECAPS_NONPOW2CONDITIONAL, "the plan's conditional bit");

int32_t MakeScreenTarget(IDirect3DDevice8* device, uint32_t screenWidth, uint32_t screenHeight,
                         uint32_t colourFormat, uint32_t depthFormat, TargetPlan* plan,
                         IDirect3DTexture8** texture, IDirect3DSurface8** depth) {
  // The outputs are checked and cleared before anything else can fail, so each later error return
  // leaves an empty plan and null pointers.
  if (plan == nullptr || texture == nullptr || depth == nullptr) return D3DERR_INVALIDCALL;
  *plan = TargetPlan{};
  *texture = nullptr;
  *depth = nullptr;
  if (device == nullptr) return D3DERR_INVALIDCALL;
  D3DCAPS8 caps = {};
  HRESULT hr = device->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  TargetCaps rules;
  rules.textureCaps = caps.TextureCaps;
  rules.maxWidth = caps.MaxTextureWidth;
  rules.maxHeight = caps.MaxTextureHeight;
  rules.maxAspect = caps.MaxTextureAspectRatio;
  const TargetPlan p = PlanScreenTarget(screenWidth, screenHeight, rules);
  if (!p.Valid()) return D3DERR_INVALIDCALL;
  // Texture and depth surface stay in locals until both exist. On success the caller takes over
  // one reference to each and has to release them.
  IDirect3DTexture8* t = nullptr;
  hr = device->CreateTexture(p.width, p.height, 1, D3DUSAGE_RENDERTARGET, static_cast<D3DFORMAT>(colourFormat),
                             D3DPOOL_DEFAULT, &t);
  // A success code with a null object still counts as failure, and E_FAIL stands in because hr
  // would report success.
  if (FAILED(hr) || t == nullptr) return FAILED(hr) ? hr : E_FAIL;
  IDirect3DSurface8* d = nullptr;
  hr = device->CreateDepthStencilSurface(p.width, p.height, static_cast<D3DFORMAT>(depthFormat), D3DMULTISAMPLE_NONE,
                                         &d);
  if (FAILED(hr) || d == nullptr) {
    // The texture has not been handed out yet, so its reference must be dropped here or it would
    // leak.
    t->Release();
    return FAILED(hr) ? hr : E_FAIL;
  }
  *plan = p;
  *texture = t;
  *depth = d;
  return D3D_OK;
}

}  // namespace gfx
