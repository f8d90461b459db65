#pragma once
// A real Direct3D 8 device for Windows-side tests: a small window, a windowed device in the
// desktop's format with a lockable back buffer, its geometry pool and texture store, and
// helpers to read pixels back.
#include <windows.h>
#include <d3d8.h>


#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/DevicePools.h"

namespace testdevice {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> Fixture(const char* name) {
  return ReadFile(std::string(VELLMAR_SOURCE_DIR) + "/tests/data/images/" + name);
}

class TestDevice {
 public:
  TestDevice(UINT width = 256, UINT height = 256) : width_(width), height_(height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VellmarTestDevice";
    RegisterClassA(&wc);
    RECT r = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowA("VellmarTestDevice", "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    library_ = LoadLibraryA("d3d8.dll");
    if (library_ == nullptr || window_ == nullptr) return;
    using CreateFn = IDirect3D8*(WINAPI*)(UINT);
    auto create = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(library_, "Direct3DCreate8")));
    if (create == nullptr) return;
    d3d_ = create(220);
    if (d3d_ == nullptr) return;
    D3DDISPLAYMODE mode;
    if (FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return;
    format_ = mode.Format;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = mode.Format;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.hDeviceWindow = window_;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_))) {
      device_ = nullptr;
      return;
    }
    present_ = pp;
    pools_.Attach(d3d_, device_, format_, window_);
  }
  ~TestDevice() {
    ReleaseDevice();
    if (d3d_ != nullptr) d3d_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
  }

  // Empties the pools, unbinds what the device still holds and releases it: the references the
  // device has left afterwards (0 when nothing else holds it).
  ULONG ReleaseDevice() {
    if (device_ == nullptr) return 0;
    pools_.ReleaseAll();
    for (DWORD stage = 0; stage < 8; ++stage) device_->SetTexture(stage, nullptr);
    for (UINT stream = 0; stream < 16; ++stream) device_->SetStreamSource(stream, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    device_->SetVertexShader(D3DFVF_XYZ);
    const ULONG left = device_->Release();
    device_ = nullptr;
    return left;
  }

  // Puts the device into the lost state and back as a display change does: the pool's dynamic
  // buffers go, the device is reset with its own parameters and they are made again.
  HRESULT Reset() {
    if (device_ == nullptr) return E_FAIL;
    for (DWORD stage = 0; stage < 8; ++stage) device_->SetTexture(stage, nullptr);
    device_->SetStreamSource(0, nullptr, 0);
    device_->SetIndices(nullptr, 0);
    pools_.geometry.InvalidateDeviceObjects();
    D3DPRESENT_PARAMETERS pp = present_;
    const HRESULT hr = device_->Reset(&pp);
    if (SUCCEEDED(hr)) pools_.geometry.RestoreDeviceObjects();
    return hr;
  }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  IDirect3DDevice8* device() const { return device_; }
  DevicePools& pools() { return pools_; }
  const D3DPRESENT_PARAMETERS& presentParameters() const { return present_; }
  IDirect3D8* d3d() const { return d3d_; }
  HWND window() const { return window_; }
  D3DFORMAT format() const { return format_; }

  // The back buffer as 0xAARRGGBB pixels (alpha forced to 0xFF), row by row.
  std::vector<uint32_t> ReadBackBuffer() const {
    std::vector<uint32_t> pixels;
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return pixels;
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT rect;
    if (SUCCEEDED(surface->LockRect(&rect, nullptr, D3DLOCK_READONLY))) {
      pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
      for (UINT y = 0; y < desc.Height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(rect.pBits) + y * rect.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) {
          uint32_t p = 0;
          if (desc.Format == D3DFMT_R5G6B5) {
            const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
            p = ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 | ((v & 31) * 255 / 31);
          } else {
            p = reinterpret_cast<const uint32_t*>(row)[x];
          }
          pixels[y * desc.Width + x] = p | 0xFF000000u;
        }
      }
      surface->UnlockRect();
    }
    surface->Release();
    return pixels;
  }

  UINT width() const { return width_; }
  UINT height() const { return height_; }

 private:
  UINT width_, height_;
  HWND window_ = nullptr;
  HMODULE library_ = nullptr;
  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  D3DPRESENT_PARAMETERS present_ = {};
  DevicePools pools_;
};

// Largest channel difference of two ARGB pixels, alpha ignored.
inline int ColourDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int c = 0; c < 24; c += 8) {
    const int x = static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF);
    d = x < 0 ? (-x > d ? -x : d) : (x > d ? x : d);
  }
  return d;
}

}  // namespace testdevice
