#include <windows.h>
#include <d3d8.h>

#include "shell/SaverApp.h"

#include <cstring>

#include "gfx/DevicePools.h"
#include "shell/GammaRamp.h"

int SaverApp::CreateSaverDevice(HWND window) {
  IDirect3D8* d3d = catalog.d3d;
  if (!d3d || catalog.adapterCount == 0) return 2;

  D3DDISPLAYMODE desktop;
  std::memset(&desktop, 0, sizeof desktop);
  const bool desktopOk = SUCCEEDED(d3d->GetAdapterDisplayMode(0, &desktop));
  if (!desktopOk && settings.UseDesktopSettings) {
    logger.Write("Cant get Desktop DisplayMode!");
    return 1;
  }

  DeviceInfo& dev = catalog.current();
  const ModeInfo& mode = dev.modes[dev.currentMode];
  std::memset(&presentParams, 0, sizeof presentParams);
  if (!settings.UseDesktopSettings) {
    presentParams.BackBufferWidth = mode.width;
    presentParams.BackBufferHeight = mode.height;
    presentParams.BackBufferFormat = static_cast<D3DFORMAT>(mode.format);
  } else {
    RECT client = {0, 0, 0, 0};
    if (window) GetClientRect(window, &client);
    presentParams.BackBufferWidth = static_cast<UINT>(client.right - client.left);
    presentParams.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    presentParams.BackBufferFormat =
        desktop.Format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktop.Format;
  }
  presentParams.Windowed = FALSE;
  presentParams.BackBufferCount = 1;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
  presentParams.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(dev.currentMultiSample);
  presentParams.EnableAutoDepthStencil = TRUE;
  presentParams.AutoDepthStencilFormat = dev.depthFormat;
  presentParams.hDeviceWindow = window;

  const D3DFORMAT format = presentParams.BackBufferFormat;
  if (FAILED(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, format, format,
                                         presentParams.AutoDepthStencilFormat)))
    presentParams.AutoDepthStencilFormat = D3DFMT_D16;
  if (FAILED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, format, FALSE,
                                             presentParams.MultiSampleType)))
    presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;

  const DWORD behaviour = ((dev.caps.DevCaps & D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) &&
                           dev.caps.VertexShaderVersion >= D3DVS_VERSION(1, 0))
                              ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                              : D3DCREATE_SOFTWARE_VERTEXPROCESSING;

  device = nullptr;
  HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, behaviour, &presentParams, &device);
  if (FAILED(hr) || !device) {
    device = nullptr;
    logger.Write("Cant create HAL D3D_Device, try use safe mode.");
    presentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParams.AutoDepthStencilFormat = D3DFMT_D16;
    presentParams.BackBufferFormat = D3DFMT_R5G6B5;
    presentParams.BackBufferWidth = 640;
    presentParams.BackBufferHeight = 480;
    hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                           &presentParams, &device);
    if (FAILED(hr) || !device) {
      device = nullptr;
      logger.Write("Cant create any HAL D3D_Device!");
      return 2;
    }
  }

  pools = std::make_unique<DevicePools>();
  pools->Attach(d3d, device, presentParams.BackBufferFormat, window);
  ApplyGammaRamp();

  logger.Write("Create D3D_Device Complete");
  InitDeviceState(device);
  logger.Write("Init D3D_Device Complete");
  ShowLoadingScreen(device);
  return 0;
}

void SaverApp::ApplyGammaRamp() {
  if (!device) return;
  D3DGAMMARAMP ramp;
  device->GetGammaRamp(&ramp);
  BuildGammaRamp(settings.GmCntrl, ramp.red);
  std::memcpy(ramp.green, ramp.red, sizeof ramp.red);
  std::memcpy(ramp.blue, ramp.red, sizeof ramp.red);
  device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

HRESULT SaverApp::ResetDevice() {
  if (!device || !pools) return E_FAIL;
  // What lives in the default pool must go before the device can be reset: the scene's render
  // targets and depth surfaces, then the pool's dynamic buffers. Nothing may stay bound.
  InvalidateDeviceObjects();
  for (DWORD stage = 0; stage < TextureStore::kStages; ++stage) device->SetTexture(stage, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  pools->geometry.InvalidateDeviceObjects();
  const HRESULT hr = device->Reset(&presentParams);
  if (FAILED(hr)) {
    if (hr != D3DERR_DEVICELOST && ++resetFailures >= kMaxResetFailures) {
      logger.Write("Cant reset D3D_Device!");
      Shutdown();
    }
    return hr;
  }
  resetFailures = 0;
  pools->geometry.RestoreDeviceObjects();
  RestoreDeviceObjects(device);
  ApplyGammaRamp();
  InitDeviceState(device);
  // The system minimises the window of a full-screen device that loses the activation, and
  // the activation can come back without the window: with the device back, it is shown again.
  HWND window = presentParams.hDeviceWindow;
  if (window && IsIconic(window)) ShowWindow(window, SW_RESTORE);
  logger.Write("Reset D3D_Device Complete");
  return D3D_OK;
}
