#pragma once
// Adapters, display modes, depth formats and antialiasing types of the Direct3D 8 object,
// and the choice among them that the saver run uses.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>

#include "shell/ModeList.h"

class Logger;

constexpr HRESULT kErrNoDirect3D = static_cast<HRESULT>(0x82000001);
constexpr HRESULT kErrNoCompatibleDevice = static_cast<HRESULT>(0x82000003);

struct DeviceInfo {
  static constexpr int kMaxModes = 150;
  D3DCAPS8 caps;
  uint32_t modeCount;
  ModeInfo modes[kMaxModes];
  int32_t currentMode;
  int32_t currentMultiSample;
  BOOL multiSampleOk[kMultiSampleTypeCount];
  D3DFORMAT depthFormat;
  BOOL hasD16, hasD24X8, hasD32;
};

struct AdapterInfo {
  D3DADAPTER_IDENTIFIER8 identifier;
  DeviceInfo device;
};

struct ModeSelection {
  uint32_t width;
  uint32_t height;
  D3DFORMAT format;
  D3DFORMAT depthFormat;
  int32_t multiSample;
};

// How the catalog reaches the runtime: d3d8.dll loaded at run time, so that a machine without
// it gets the error box instead of a loader failure. Tests may hand in their own.
using Direct3DCreate8Fn = IDirect3D8*(WINAPI*)(UINT);
Direct3DCreate8Fn LoadDirect3DCreate8();

class AdapterCatalog {
 public:
  static constexpr int kMaxAdapters = 10;

  AdapterCatalog();
  void Reset();
  void SetLog(Logger* log) { log_ = log; }

  HRESULT Enumerate(Direct3DCreate8Fn create = nullptr);
  void SelectMode(int32_t width, int32_t height, int32_t bitCount, int32_t multiSample);
  void ApplySelection();
  void FillModeLists(HWND dialog);
  HRESULT ReportError(HRESULT code);
  void ReleaseDirect3D();

  DeviceInfo& current() { return adapters[currentAdapter].device; }

  ModeSelection selection;
  AdapterInfo adapters[kMaxAdapters];
  int32_t adapterCount;
  int32_t currentAdapter;
  IDirect3D8* d3d;

 private:
  HRESULT EnumerateAdapters();
  void Log(const char* line);
  Logger* log_ = nullptr;
};

// The fixed text of a catalog error code.
const char* CatalogErrorText(HRESULT code);
