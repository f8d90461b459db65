/*
 * Lists the Direct3D 8 adapters with the display modes, depth formats and antialiasing types their
 * hardware devices accept, and keeps one choice among them. Enumerate creates the Direct3D object,
 * fills the list and applies a first choice; when the listing fails it releases the object and
 * shows a message box. SelectMode and the dialog change the current mode and antialiasing type of
 * the device, and ApplySelection copies them into selection. It has to run after each such change,
 * or selection keeps the old values.
 */
#include <windows.h>

#include "shell/AdapterCatalog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/Logger.h"
#include "text/LanguageTable.h"

namespace {
const UINT kSdkVersion = 220;
}

Direct3DCreate8Fn LoadDirect3DCreate8() {
  HMODULE d3d8 = LoadLibraryA("d3d8.dll");
  if (!d3d8) return nullptr;
  // The library is left loaded because the returned pointer leads into it.
  return reinterpret_cast<Direct3DCreate8Fn>(
      reinterpret_cast<void*>(GetProcAddress(d3d8, "Direct3DCreate8")));
}

const char* CatalogErrorText(HRESULT code) {
  // HRESULT is signed, so the code is compared as unsigned to match the labels.
  switch (static_cast<uint32_t>(code)) {
    case 0x82000001u:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
             "DirectX is correctly installed on your\nsystem.";
    case 0x82000003u:
      return "Could not find any compatible Direct3D\ndevices.";
    default:
      return "Generic application error.";
  }
}

AdapterCatalog::AdapterCatalog() { Reset(); }

// The constructor calls this while d3d is still uninitialized, so the pointer is cleared without a
// Release. An object still held has to go through ReleaseDirect3D first.
void AdapterCatalog::Reset() {
  std::memset(&selection, 0, sizeof selection);
  std::memset(adapters, 0, sizeof adapters);
  adapterCount = 0;
  currentAdapter = 0;
  d3d = nullptr;
}

void AdapterCatalog::Log(const char* line) {
  if (log_) log_->Write(line);
}

// Returns the code it was given, so a caller can report and return in one statement; the message
// box holds it up until closed.
HRESULT AdapterCatalog::ReportError(HRESULT code) {
  const char* text = CatalogErrorText(code);
  Log(text);
  MessageBoxA(nullptr, text, "Error!", MB_ICONERROR);
  return code;
}

void AdapterCatalog::ReleaseDirect3D() {
  if (d3d) d3d->Release();
  d3d = nullptr;
}

HRESULT AdapterCatalog::Enumerate(Direct3DCreate8Fn create) {
  if (!create) create = LoadDirect3DCreate8();
  d3d = create ? create(kSdkVersion) : nullptr;
  if (!d3d) return ReportError(kErrNoDirect3D);
  Log("\xD1reate D3D complete");
  HRESULT hr = EnumerateAdapters();
  if (SUCCEEDED(hr)) {
    Log("Enumerate Device List complete");
    return 0;
  }
  Log("Cant Enumerate Device List");
  ReleaseDirect3D();
  return ReportError(hr);
}

// Appends at adapterCount, so a repeated run needs Reset first.
HRESULT AdapterCatalog::EnumerateAdapters() {
  const UINT count = d3d->GetAdapterCount();
  for (UINT a = 0; a < count && adapterCount < kMaxAdapters; ++a) {
    // The slot is claimed only at the end of the loop, once a usable mode is found. If adapter 0
    // has none, adapter 1 overwrites slot 0, so slots and Direct3D adapter numbers can differ.
    AdapterInfo& info = adapters[adapterCount];
    std::memset(&info, 0, sizeof info);
    d3d->GetAdapterIdentifier(a, 0, &info.identifier);

    ModeScratch scratch;
    const UINT modes = d3d->GetAdapterModeCount(a);
    for (UINT m = 0; m < modes; ++m) {
      D3DDISPLAYMODE dm;
      if (FAILED(d3d->EnumAdapterModes(a, m, &dm))) continue;
      scratch.add(dm.Width, dm.Height, static_cast<int32_t>(dm.Format));
    }
    scratch.sort();

    DeviceInfo& dev = info.device;
    d3d->GetDeviceCaps(a, D3DDEVTYPE_HAL, &dev.caps);
    dev.modeCount = 0;
    dev.currentMode = 0;
    dev.currentMultiSample = 0;
    dev.hasD16 = dev.hasD24X8 = dev.hasD32 = FALSE;
    for (int j = 0; j < kMultiSampleTypeCount; ++j) dev.multiSampleOk[j] = FALSE;

    bool usable[ModeScratch::kMaxFormats] = {};
    for (int f = 0; f < scratch.formatCount; ++f) {
      const D3DFORMAT fmt = static_cast<D3DFORMAT>(scratch.formats[f]);
      // FALSE asks about full-screen use, with the same format for display and back buffer.
      if (FAILED(d3d->CheckDeviceType(a, D3DDEVTYPE_HAL, fmt, fmt, FALSE))) continue;
      usable[f] = true;
      // A depth format must exist as a depth surface and also work with this render target format.
      auto depthOk = [&](D3DFORMAT depth) {
        return SUCCEEDED(d3d->CheckDeviceFormat(a, D3DDEVTYPE_HAL, fmt, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, depth)) &&
               SUCCEEDED(d3d->CheckDepthStencilMatch(a, D3DDEVTYPE_HAL, fmt, fmt, depth));
      };
      // The depth and multisample flags add up over the formats: one usable format that passes
      // sets them for the device.
      if (depthOk(D3DFMT_D16)) dev.hasD16 = TRUE;
      if (depthOk(D3DFMT_D24X8)) dev.hasD24X8 = TRUE;
      if (depthOk(D3DFMT_D32)) dev.hasD32 = TRUE;
      for (int j = 0; j < kMultiSampleTypeCount; ++j) {
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(
                a, D3DDEVTYPE_HAL, fmt, FALSE, static_cast<D3DMULTISAMPLE_TYPE>(kMultiSampleTypes[j]))))
          dev.multiSampleOk[j] = TRUE;
      }
    }
    // Keeps the sorted order, so the first usable mode becomes index 0, the initial choice.
    for (int i = 0; i < scratch.modeCount && dev.modeCount < DeviceInfo::kMaxModes; ++i) {
      for (int f = 0; f < scratch.formatCount; ++f) {
        if (usable[f] && scratch.formats[f] == scratch.modes[i].format) {
          dev.modes[dev.modeCount++] = scratch.modes[i];
          break;
        }
      }
    }
    if (dev.modeCount > 0) ++adapterCount;
  }
  if (adapterCount == 0) return kErrNoCompatibleDevice;

  currentAdapter = 0;
  DeviceInfo& dev = current();
  dev.currentMode = 0;
  dev.currentMultiSample = 0;
  // Takes the first reported of D32 and D24X8; D16 is the fallback without looking at hasD16.
  dev.depthFormat = dev.hasD32 ? D3DFMT_D32 : dev.hasD24X8 ? D3DFMT_D24X8 : D3DFMT_D16;
  ApplySelection();
  return 0;
}

void AdapterCatalog::SelectMode(int32_t width, int32_t height, int32_t bitCount, int32_t multiSample) {
  if (adapterCount == 0) return;
  DeviceInfo& dev = current();
  bool offered[kMultiSampleTypeCount];
  for (int j = 0; j < kMultiSampleTypeCount; ++j) offered[j] = dev.multiSampleOk[j] != FALSE;
  dev.currentMultiSample = FindMultiSample(offered, multiSample, dev.currentMultiSample);
  dev.currentMode = FindMode(dev.modes, static_cast<int>(dev.modeCount), width, height, bitCount,
                             dev.currentMode);
  ApplySelection();
}

void AdapterCatalog::ApplySelection() {
  if (adapterCount == 0) return;
  const DeviceInfo& dev = current();
  const ModeInfo& m = dev.modes[dev.currentMode];
  selection.width = m.width;
  selection.height = m.height;
  selection.format = static_cast<D3DFORMAT>(m.format);
  selection.depthFormat = dev.depthFormat;
  selection.multiSample = dev.currentMultiSample;
}

void AdapterCatalog::FillModeLists(HWND dialog) {
  if (adapterCount == 0) return;
  DeviceInfo& dev = current();
  HWND aa = GetDlgItem(dialog, 1047);
  SendMessageA(aa, CB_RESETCONTENT, 0, 0);
  // n counts offered types only. If types 0 and 2 are offered, the second entry carries 1, which
  // MultiSampleTypeOfEntry turns back into kMultiSampleTypes[2].
  int n = -1;
  for (int j = 0; j < kMultiSampleTypeCount; ++j) {
    if (!dev.multiSampleOk[j]) continue;
    ++n;
    std::string text;
    if (j == 0) {
      text = languageTable().lookupText("none");
    } else {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%i %s", static_cast<int>(kMultiSampleTypes[j]),
                    languageTable().lookupText("samples").c_str());
      text = buf;
    }
    // The returned position is used for the calls below, since a sorting list may insert the text
    // anywhere.
    LRESULT item = SendMessageA(aa, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(aa, CB_SETITEMDATA, item, n);
    if (kMultiSampleTypes[j] == dev.currentMultiSample) SendMessageA(aa, CB_SETCURSEL, item, 0);
  }
  HWND modes = GetDlgItem(dialog, 1011);
  SendMessageA(modes, CB_RESETCONTENT, 0, 0);
  for (uint32_t i = 0; i < dev.modeCount; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld x %ld %s", static_cast<long>(dev.modes[i].width),
                  static_cast<long>(dev.modes[i].height),
                  BitCountOfFormat(dev.modes[i].format) == 32 ? "32 bits" : "16 bits");
    LRESULT item = SendMessageA(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buf));
    // The item data is the index into dev.modes, which ConfigDialogMessage stores as currentMode.
    SendMessageA(modes, CB_SETITEMDATA, item, static_cast<LPARAM>(i));
    if (static_cast<int32_t>(i) == dev.currentMode) SendMessageA(modes, CB_SETCURSEL, item, 0);
  }
  ApplySelection();
}
