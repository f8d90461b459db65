/*
 * Creates, resets and releases the Direct3D 8 devices the saver draws with: a main one and, where
 * possible, one for each further monitor. CreateSaverDevice must succeed first, since
 * CreateScreenDevices returns at once without a main device and borrows its back buffer format.
 * Present parameters are filled once, corrected to what the adapter accepts, and kept beside their
 * device, because each later Reset passes them again. Main and further devices share one reset
 * path, ResetWith, told apart by a screen index that is negative for the main device. Release runs
 * in a fixed order so that no resource still holds a reference when the device goes.
 */
#include <windows.h>
#include <d3d8.h>

#include "shell/SaverApp.h"

#include <cstring>

#include "gfx/DevicePools.h"
#include "shell/GammaRamp.h"

namespace {

// The desktop's format as a back buffer takes it: 24-bit desktops get 16-bit R5G6B5.
D3DFORMAT BackBufferFormatOf(D3DFORMAT desktop) {
  return desktop == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktop;
}

// A device holds a reference on what is bound to it, so a texture or buffer left in a slot would
// outlive its own release. The bounds are Direct3D 8's limits of 8 texture stages and 16 streams,
// whether or not the scene used them all.
void UnbindAll(IDirect3DDevice8* dev) {
  for (DWORD stage = 0; stage < 8; ++stage) dev->SetTexture(stage, nullptr);
  for (UINT stream = 0; stream < 16; ++stream) dev->SetStreamSource(stream, nullptr, 0);
  dev->SetIndices(nullptr, 0);
}

// The ramp belongs to the display output, not to the scene, so both release paths put a neutral
// one back while the device still exists.
void SetIdentityGammaRamp(IDirect3DDevice8* dev) {
  D3DGAMMARAMP ramp;
  dev->GetGammaRamp(&ramp);
  BuildIdentityGammaRamp(ramp.red);
  BuildIdentityGammaRamp(ramp.green);
  BuildIdentityGammaRamp(ramp.blue);
  dev->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

}  // namespace

// The main adapter uses the caps already stored in the catalog; another adapter is asked for its
// own, and the stored caps stand in when that call fails.
DWORD SaverApp::VertexProcessingOf(UINT adapter) {
  DeviceInfo& dev = catalog.current();
  D3DCAPS8 caps;
  std::memset(&caps, 0, sizeof caps);
  if (adapter == mainAdapter || FAILED(catalog.d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps)))
    caps = dev.caps;
  return ((caps.DevCaps & D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) &&
          caps.VertexShaderVersion >= D3DVS_VERSION(1, 0))
             ? D3DCREATE_HARDWARE_VERTEXPROCESSING
             : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

// The caller must have set BackBufferFormat already: the depth and multisample checks below are
// made against it. Size and device window are left as the caller gave them.
void SaverApp::PrepareParameters(UINT adapter, bool windowed, D3DPRESENT_PARAMETERS& params) {
  IDirect3D8* d3d = catalog.d3d;
  DeviceInfo& dev = catalog.current();
  params.Windowed = windowed ? TRUE : FALSE;
  params.BackBufferCount = 1;
  // Direct3D 8 allows multisampling only with the DISCARD swap effect, so this must stay as long
  // as MultiSampleType can be other than NONE.
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  // A windowed device must pass 0 here, as it runs at the desktop's rate.
  params.FullScreen_RefreshRateInHz = windowed ? 0 : D3DPRESENT_RATE_DEFAULT;
  params.MultiSampleType =
      windowed ? D3DMULTISAMPLE_NONE : static_cast<D3DMULTISAMPLE_TYPE>(dev.currentMultiSample);
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = dev.depthFormat;
  const D3DFORMAT format = params.BackBufferFormat;
  // The configured depth format may not go with this back buffer format on this adapter; 16-bit
  // depth then replaces it, rather than letting CreateDevice fail.
  if (FAILED(d3d->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, format, format,
                                         params.AutoDepthStencilFormat)))
    params.AutoDepthStencilFormat = D3DFMT_D16;
  if (FAILED(d3d->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, format, params.Windowed,
                                             params.MultiSampleType)))
    params.MultiSampleType = D3DMULTISAMPLE_NONE;
}

// Tries the prepared parameters first, then one plain set. The params are changed in place, so on
// return they describe the last attempt; callers must read size and format from them afterwards,
// not from what they asked for. Returns null when both attempts fail.
IDirect3DDevice8* SaverApp::CreateFullScreenDevice(UINT adapter, HWND focusWindow,
                                                   D3DPRESENT_PARAMETERS& params) {
  IDirect3D8* d3d = catalog.d3d;
  PrepareParameters(adapter, false, params);

  const DWORD behaviour = VertexProcessingOf(adapter);

  IDirect3DDevice8* made = nullptr;
  HRESULT hr = d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, focusWindow, behaviour, &params, &made);
  if (SUCCEEDED(hr) && made) return made;
  logger.Write("Cant create HAL D3D_Device, try use safe mode.");
  // The second attempt drops whatever may have been refused: 640x480 in 16 bits, 16-bit depth, no
  // multisampling, vertices processed in software. A later Reset keeps these values, since they
  // stay in params.
  params.MultiSampleType = D3DMULTISAMPLE_NONE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  params.BackBufferFormat = D3DFMT_R5G6B5;
  params.BackBufferWidth = 640;
  params.BackBufferHeight = 480;
  made = nullptr;
  hr = d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, focusWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                         &params, &made);
  if (SUCCEEDED(hr) && made) return made;
  logger.Write("Cant create any HAL D3D_Device!");
  return nullptr;
}

// Makes a single attempt, without the 640x480 fallback: the size has to remain that of the window
// it fills.
IDirect3DDevice8* SaverApp::CreateWindowedDevice(UINT adapter, HWND focusWindow,
                                                 D3DPRESENT_PARAMETERS& params) {
  IDirect3D8* d3d = catalog.d3d;
  PrepareParameters(adapter, true, params);
  IDirect3DDevice8* made = nullptr;
  const HRESULT hr = d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, focusWindow,
                                       VertexProcessingOf(adapter), &params, &made);
  if (SUCCEEDED(hr) && made) return made;
  return nullptr;
}

// Returns 0 when the device is ready, 1 when the desktop mode is needed but cannot be read, and 2
// when there is no Direct3D, no adapter or no device. RunLoop picks its error message by this
// number.
int SaverApp::CreateSaverDevice(HWND window) {
  IDirect3D8* d3d = catalog.d3d;
  if (!d3d || catalog.adapterCount == 0) return 2;

  // The main device goes on the main monitor's adapter (on Windows the first one).
  mainAdapter = 0;
  const int main = MainMonitor(monitors, monitorCount);
  // Monitor and adapter order need not agree, so they are matched by monitor handle. Without a
  // match, or outside full screen, adapter 0 stays.
  if (mode == FullScreen && main >= 0) {
    const UINT adapters = d3d->GetAdapterCount();
    for (UINT a = 0; a < adapters; ++a) {
      if (d3d->GetAdapterMonitor(a) == monitors[main].monitor) {
        mainAdapter = a;
        break;
      }
    }
  }

  D3DDISPLAYMODE desktop;
  std::memset(&desktop, 0, sizeof desktop);
  const bool desktopOk = SUCCEEDED(d3d->GetAdapterDisplayMode(mainAdapter, &desktop));
  // With the saver's own mode chosen, a failed read does no harm, because the desktop format is
  // used only in the other branch below.
  if (!desktopOk && settings.UseDesktopSettings) {
    logger.Write("Cant get Desktop DisplayMode!");
    return 1;
  }

  DeviceInfo& dev = catalog.current();
  // From here on, mode is the catalog's display mode and hides the member of the same name tested
  // above.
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
    presentParams.BackBufferFormat = BackBufferFormatOf(desktop.Format);
  }
  presentParams.hDeviceWindow = window;

  device = CreateFullScreenDevice(mainAdapter, window, presentParams);
  if (!device) return 2;

  pools = std::make_unique<DevicePools>();
  // The format is read back from presentParams because the fallback attempt may have changed it to
  // R5G6B5.
  pools->Attach(d3d, device, presentParams.BackBufferFormat, window);
  ApplyGammaRamp();

  logger.Write("Create D3D_Device Complete");
  InitDeviceState(device);
  logger.Write("Init D3D_Device Complete");
  ShowLoadingScreen(device);
  return 0;
}

// Returns the number of further devices made, 0 also when the run has one screen only. It ends by
// resetting devices, so RunLoop loads textures and scene objects after it, and must check device
// again.
int SaverApp::CreateScreenDevices() {
  IDirect3D8* d3d = catalog.d3d;
  if (!d3d || !device || mode != FullScreen || !DrawsOnEveryMonitor()) return 0;
  const int main = MainMonitor(monitors, monitorCount);
  const UINT adapters = d3d->GetAdapterCount();
  // Marks adapters already in use, the main one from the start, so that two screens never share
  // one.
  bool taken[AdapterCatalog::kMaxAdapters] = {};
  if (mainAdapter < AdapterCatalog::kMaxAdapters) taken[mainAdapter] = true;
  screens.clear();
  screens.reserve(kMaxMonitors);
  for (int i = 0; i < monitorCount; ++i) {
    const MonitorInfo& m = monitors[i];
    if (i == main || !m.monitor || !m.window) continue;
    SaverScreen screen;
    screen.monitor = i;
    screen.window = m.window;
    // The adapter whose monitor this is, one adapter to a screen.
    bool found = false;
    for (UINT a = 0; a < adapters && a < AdapterCatalog::kMaxAdapters; ++a) {
      if (!taken[a] && d3d->GetAdapterMonitor(a) == m.monitor) {
        screen.adapter = a;
        taken[a] = found = true;
        break;
      }
    }
    D3DDISPLAYMODE desktop;
    std::memset(&desktop, 0, sizeof desktop);
    if (found && SUCCEEDED(d3d->GetAdapterDisplayMode(screen.adapter, &desktop))) {
      // A mode read without its size or format (a further head under some X servers) takes
      // the monitor's area and the main device's format.
      const UINT width = desktop.Width ? desktop.Width : UINT(m.rect.right - m.rect.left);
      const UINT height = desktop.Height ? desktop.Height : UINT(m.rect.bottom - m.rect.top);
      const D3DFORMAT format =
          desktop.Format != D3DFMT_UNKNOWN ? BackBufferFormatOf(desktop.Format) : presentParams.BackBufferFormat;
      // For a monitor spanning x from 1920 to 3840 whose mode reports width 0, width is 1920. The
      // values stay in locals because a failed full-screen attempt overwrites the parameters with
      // 640x480.
      screen.presentParams.BackBufferWidth = width;
      screen.presentParams.BackBufferHeight = height;
      screen.presentParams.BackBufferFormat = format;
      screen.presentParams.hDeviceWindow = m.window;
      // The focus window is the main one for each device, as Direct3D requires of full-screen
      // devices on several monitors; only hDeviceWindow differs.
      screen.device = CreateFullScreenDevice(screen.adapter, mainWindow, screen.presentParams);
      if (!screen.device) {
        // The monitor keeps its desktop mode anyway: where no full-screen device can be had
        // in it, a windowed one fills the saver's window on that monitor.
        std::memset(&screen.presentParams, 0, sizeof screen.presentParams);
        screen.presentParams.BackBufferWidth = width;
        screen.presentParams.BackBufferHeight = height;
        screen.presentParams.BackBufferFormat = format;
        screen.presentParams.hDeviceWindow = m.window;
        screen.device = CreateWindowedDevice(screen.adapter, mainWindow, screen.presentParams);
        if (screen.device) logger.Write("Windowed D3D_Device for a further monitor.");
      }
    }
    if (screen.device) {
      screen.pools = std::make_unique<DevicePools>();
      screen.pools->Attach(d3d, screen.device, screen.presentParams.BackBufferFormat, m.window);
      ApplyGammaRamp(screen.device);
    } else {
      logger.Write("No D3D_Device for a further monitor: it stays black.");
    }
    // A screen without a device is kept too, so every loop over screens has to test device first.
    screens.push_back(std::move(screen));
  }
  // Each device made may have lost the surfaces of those made before it: all but the last one
  // made are reset, then each further screen gets its states.
  int last = -1, made = 0;
  for (int s = 0; s < static_cast<int>(screens.size()); ++s) {
    if (screens[s].device) last = s, ++made;
  }
  if (made == 0) return 0;
  // Repeated failures can make this call Shutdown, which sets device to null and releases the
  // screens as well.
  ResetDevice();
  if (!device) return 0;  // the run ended
  for (int s = 0; s <= last; ++s) {
    if (!screens[s].device) continue;
    if (s < last)
      ResetScreen(s);  // its states come with the Reset
    else
      InitScreenState(s, screens[s].device);
  }
  ShowLoadingScreen(device);
  return made;
}

void SaverApp::ApplyGammaRamp() { ApplyGammaRamp(device); }

void SaverApp::ApplyGammaRamp(IDirect3DDevice8* dev) {
  if (!dev) return;
  D3DGAMMARAMP ramp;
  dev->GetGammaRamp(&ramp);
  BuildGammaRamp(settings.GmCntrl, ramp.red);
  std::memcpy(ramp.green, ramp.red, sizeof ramp.red);
  std::memcpy(ramp.blue, ramp.red, sizeof ramp.red);
  dev->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
}

// On failure it returns with the default-pool objects gone and nothing restored. The next attempt
// runs the same invalidation again, so those calls must bear being repeated.
HRESULT SaverApp::ResetWith(int screen, IDirect3DDevice8* dev, DevicePools& devicePools,
                            D3DPRESENT_PARAMETERS& params) {
  // What lives in the default pool must go before the device can be reset: the scene's render
  // targets and depth surfaces, then the pool's dynamic buffers. Nothing may stay bound.
  if (screen < 0)
    InvalidateDeviceObjects();
  else
    InvalidateScreenObjects(screen);
  for (DWORD stage = 0; stage < TextureStore::kStages; ++stage) dev->SetTexture(stage, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  devicePools.geometry.InvalidateDeviceObjects();
  const HRESULT hr = dev->Reset(&params);
  if (FAILED(hr)) return hr;
  // Buffers come back before the scene objects. Reset has put all device states back to their
  // defaults, so the states are set again last.
  devicePools.geometry.RestoreDeviceObjects();
  if (screen < 0) {
    RestoreDeviceObjects(dev);
    ApplyGammaRamp(dev);
    InitDeviceState(dev);
  } else {
    RestoreScreenObjects(screen, dev);
    ApplyGammaRamp(dev);
    InitScreenState(screen, dev);
  }
  // The system minimises the window of a full-screen device that loses the activation, and
  // the activation can come back without the window: with the device back, it is shown again.
  HWND window = params.hDeviceWindow;
  if (window && IsIconic(window)) ShowWindow(window, SW_RESTORE);
  return D3D_OK;
}

HRESULT SaverApp::ResetDevice() {
  if (!device || !pools) return E_FAIL;
  const HRESULT hr = ResetWith(-1, device, *pools, presentParams);
  if (FAILED(hr)) {
    // A device that is still lost is only waiting, so it does not count. Other failures in a row
    // end the run at the limit; one success clears the count.
    if (hr != D3DERR_DEVICELOST && ++resetFailures >= kMaxResetFailures) {
      logger.Write("Cant reset D3D_Device!");
      Shutdown();
    }
    return hr;
  }
  resetFailures = 0;
  logger.Write("Reset D3D_Device Complete");
  return D3D_OK;
}

// Works like ResetDevice, but reaching the limit gives up this screen alone and the run goes on.
// The device may be null afterwards, which FrameStep checks.
HRESULT SaverApp::ResetScreen(int s) {
  if (s < 0 || s >= static_cast<int>(screens.size())) return E_FAIL;
  SaverScreen& screen = screens[s];
  if (!screen.device || !screen.pools) return E_FAIL;
  const HRESULT hr = ResetWith(s, screen.device, *screen.pools, screen.presentParams);
  if (FAILED(hr)) {
    if (hr != D3DERR_DEVICELOST && ++screen.resetFailures >= kMaxResetFailures) {
      logger.Write("Cant reset the D3D_Device of a further monitor: it stays black.");
      ReleaseScreen(s);
    }
    return hr;
  }
  screen.resetFailures = 0;
  return D3D_OK;
}

// Safe to call twice, as the second call finds no device. The entry stays in screens, so the
// indices of the others hold.
void SaverApp::ReleaseScreen(int s) {
  if (s < 0 || s >= static_cast<int>(screens.size())) return;
  SaverScreen& screen = screens[s];
  if (!screen.device) return;
  SetIdentityGammaRamp(screen.device);
  DeleteScreenObjects(s);
  UnbindAll(screen.device);
  if (screen.pools) screen.pools->ReleaseAll();
  // Release returns the references that remain; 0 means the device was destroyed, anything else
  // that some resource still holds it.
  screen.referencesLeft = screen.device->Release();
  if (screen.referencesLeft != 0) logger.Write("Direct3D device still referenced at shutdown.");
  screen.device = nullptr;
  screen.pools.reset();
}

// Textures and scene objects are released even when no device was made; the steps that need a
// device are skipped then.
void SaverApp::ReleaseMainDevice() {
  if (device) SetIdentityGammaRamp(device);
  if (pools) pools->textures.ReleaseAll();
  DeleteSceneObjects();
  if (device) {
    // Every resource holds a reference on its device, and the device holds what is bound to
    // it: unbind everything, release the buffers, then the device is really destroyed here.
    UnbindAll(device);
    if (pools) pools->ReleaseAll();
    deviceReferencesLeft = device->Release();
    if (deviceReferencesLeft != 0) logger.Write("Direct3D device still referenced at shutdown.");
  }
  device = nullptr;
}
