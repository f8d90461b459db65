// Full-screen runs on several monitors: stand-in display functions describe the monitors, and a
// stand-in Direct3D object shows one adapter per monitor (GetAdapterMonitor) over Wine's one
// real adapter: the primary monitor's adapter makes Wine's full-screen device on adapter 0, every
// other adapter a windowed device on adapter 0 in its monitor's window (Wine makes one adapter on
// a single-screen display, and one full-screen device of it). Every run is the shell's whole session:
// windows, devices, frames, a key, shutdown.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/SaverApp.h"
#include "tests/win/scene/ForwardingDevice.h"

namespace {

// ---- Monitors ----

struct FakeMonitor {
  DWORD flags;
  LONG x, y;
  DWORD w, h;
};
std::vector<FakeMonitor> g_monitors;

const DWORD kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
const DWORD kPrimary = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;

BOOL WINAPI fakeEnumDevices(LPCSTR name, DWORD index, PDISPLAY_DEVICEA dd, DWORD) {
  if (name || index >= g_monitors.size()) return FALSE;
  std::snprintf(dd->DeviceName, sizeof dd->DeviceName, "\\\\.\\DISPLAY%lu",
                static_cast<unsigned long>(index + 1));
  dd->StateFlags = g_monitors[index].flags;
  return TRUE;
}

BOOL WINAPI fakeEnumSettings(LPCSTR name, DWORD which, DEVMODEA* mode) {
  if (which != ENUM_CURRENT_SETTINGS || !name) return FALSE;
  const unsigned long n = std::strtoul(name + std::strlen("\\\\.\\DISPLAY"), nullptr, 10);
  if (n == 0 || n > g_monitors.size()) return FALSE;
  const FakeMonitor& m = g_monitors[n - 1];
  mode->dmPosition.x = m.x;
  mode->dmPosition.y = m.y;
  mode->dmPelsWidth = m.w;
  mode->dmPelsHeight = m.h;
  return TRUE;
}

// A monitor's handle derives from its corner; monitors are laid out side by side.
HMONITOR HandleAt(LONG x, LONG y) {
  return reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x10000 + (x & 0xFFFF) + y * 7));
}
HMONITOR WINAPI fakeMonitorFromRect(LPCRECT r, DWORD) {
  if (r->right <= r->left || r->bottom <= r->top) return nullptr;
  return HandleAt(r->left, r->top);
}

// The handle of list entry i as the saver sees it (the primary's corner is (0, 0)).
HMONITOR MonitorOf(size_t i) {
  const FakeMonitor& m = g_monitors[i];
  if (!(m.flags & kAttached)) return nullptr;
  return (m.flags & DISPLAY_DEVICE_PRIMARY_DEVICE) ? HandleAt(0, 0) : HandleAt(m.x, m.y);
}

// ---- Direct3D ----

// What the stand-in saw of each device it made.
struct MadeDevice {
  UINT adapter;
  HWND focus;
  HWND deviceWindow;
  BOOL windowed;
  IDirect3DDevice8* wrapper;
};

class CountingDevice;
std::vector<MadeDevice> g_made;
std::vector<std::string> g_events;  // "release <adapter>" in the order the devices went
std::set<UINT> g_failingAdapters;   // adapters that make no device
std::set<UINT> g_windowedOnly;      // adapters that make no full-screen device
UINT g_resetFailingAdapter = ~0u;   // its device asks for a Reset that always fails

class CountingDevice : public testdevice::ForwardingDevice8 {
 public:
  CountingDevice(IDirect3DDevice8* inner, UINT adapter, bool windowed)
      : ForwardingDevice8(inner), adapter_(adapter), windowed_(windowed) {}
  int presents = 0;
  int resets = 0;
  HRESULT STDMETHODCALLTYPE Present(const RECT* a, const RECT* b, HWND c, const RGNDATA* d) override {
    ++presents;
    return ForwardingDevice8::Present(a, b, c, d);
  }
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override {
    if (adapter_ == g_resetFailingAdapter) return D3DERR_DEVICENOTRESET;
    return ForwardingDevice8::TestCooperativeLevel();
  }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pp) override {
    ++resets;
    if (adapter_ == g_resetFailingAdapter) return D3DERR_DRIVERINTERNALERROR;
    // A device the stand-in made windowed is reset windowed.
    D3DPRESENT_PARAMETERS again = *pp;
    if (windowed_) {
      again.Windowed = TRUE;
      again.FullScreen_RefreshRateInHz = 0;
    }
    return ForwardingDevice8::Reset(&again);
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = ForwardingDevice8::Release();
    if (left == 0) g_events.push_back("release " + std::to_string(adapter_));
    return left;
  }

 private:
  UINT adapter_;
  bool windowed_;
};
std::vector<std::unique_ptr<CountingDevice>> g_devices;

class ScreenAdapters : public IDirect3D8 {
 public:
  explicit ScreenAdapters(IDirect3D8* inner) : inner_(inner) {}
  virtual ~ScreenAdapters() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return inner_->QueryInterface(riid, out); }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* f) override { return inner_->RegisterSoftwareDevice(f); }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return static_cast<UINT>(g_monitors.size()); }
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT, DWORD f, D3DADAPTER_IDENTIFIER8* id) override {
    return inner_->GetAdapterIdentifier(0, f, id);
  }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT) override { return inner_->GetAdapterModeCount(0); }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT, UINT m, D3DDISPLAYMODE* mode) override {
    return inner_->EnumAdapterModes(0, m, mode);
  }
  // A further adapter's desktop is its monitor's size.
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
    const HRESULT hr = inner_->GetAdapterDisplayMode(0, mode);
    if (SUCCEEDED(hr) && a < g_monitors.size() && MonitorOf(a) != HandleAt(0, 0)) {
      mode->Width = g_monitors[a].w;
      mode->Height = g_monitors[a].h;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, WINBOOL w) override {
    return inner_->CheckDeviceType(0, t, d, b, w);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE t, D3DFORMAT a, DWORD u, D3DRESOURCETYPE r, D3DFORMAT c) override {
    return inner_->CheckDeviceFormat(0, t, a, u, r, c);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE t, D3DFORMAT f, WINBOOL w, D3DMULTISAMPLE_TYPE m) override {
    return inner_->CheckDeviceMultiSampleType(0, t, f, w, m);
  }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE t, D3DFORMAT a, D3DFORMAT r, D3DFORMAT d) override {
    return inner_->CheckDepthStencilMatch(0, t, a, r, d);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT, D3DDEVTYPE t, D3DCAPS8* caps) override {
    return inner_->GetDeviceCaps(0, t, caps);
  }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT a) override {
    return a < g_monitors.size() ? MonitorOf(a) : nullptr;
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT a, D3DDEVTYPE t, HWND focus, DWORD flags,
                                         D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** out) override {
    *out = nullptr;
    if (g_failingAdapters.count(a)) return D3DERR_NOTAVAILABLE;
    if (g_windowedOnly.count(a) && !pp->Windowed) return D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS made = *pp;
    if (GetAdapterMonitor(a) != HandleAt(0, 0)) {
      made.Windowed = TRUE;
      made.FullScreen_RefreshRateInHz = 0;
    }
    IDirect3DDevice8* inner = nullptr;
    const HRESULT hr = inner_->CreateDevice(0, t, focus, flags, &made, &inner);
    if (FAILED(hr)) return hr;
    g_devices.push_back(std::make_unique<CountingDevice>(inner, a, made.Windowed != FALSE));
    *out = g_devices.back().get();
    g_made.push_back({a, focus, pp->hDeviceWindow, made.Windowed, *out});
    return hr;
  }

 private:
  IDirect3D8* inner_;
  ULONG refs_ = 1;
};

IDirect3D8* WINAPI StandInCreate(UINT sdk) {
  Direct3DCreate8Fn real = LoadDirect3DCreate8();
  IDirect3D8* inner = real ? real(sdk) : nullptr;
  return inner ? new ScreenAdapters(inner) : nullptr;
}

CountingDevice* DeviceOn(UINT adapter) {
  for (const MadeDevice& m : g_made) {
    if (m.adapter == adapter) return static_cast<CountingDevice*>(m.wrapper);
  }
  return nullptr;
}

// ---- The run ----

class ScreensApp : public SaverApp {
 public:
  int rounds = 0;
  int stopAfter = 8;
  std::vector<int> screenFrames = std::vector<int>(kMaxMonitors, 0);
  int created = 0;
  std::vector<int> deleted;  // screens in the order their objects went

  void SetNames() override {
    SaverApp::SetNames();
    SetName(windowClass, "VellmarScreensTest");
  }
  HRESULT FrameMove(IDirect3DDevice8* d, float elapsed) override {
    if (++rounds == stopAfter) PostMessageA(mainWindow, WM_KEYDOWN, VK_SPACE, 0);
    return SaverApp::FrameMove(d, elapsed);
  }
  HRESULT CreateScreenObjects(int screen, IDirect3DDevice8* d) override {
    ++created;
    return SaverApp::CreateScreenObjects(screen, d);
  }
  HRESULT RenderScreen(int screen, IDirect3DDevice8* d) override {
    ++screenFrames[static_cast<size_t>(screen)];
    return SaverApp::RenderScreen(screen, d);
  }
  HRESULT DeleteScreenObjects(int screen) override {
    deleted.push_back(screen);
    return 0;
  }
};

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    g_made.clear();
    g_events.clear();
    g_failingAdapters.clear();
    g_windowedOnly.clear();
    g_resetFailingAdapter = ~0u;
  }
  void TearDown() override { g_devices.clear(); }

  // A whole full-screen session over the monitors; the app's state afterwards.
  std::unique_ptr<ScreensApp> RunSession(int stopAfter = 8) {
    auto app = std::make_unique<ScreensApp>();
    app->stopAfter = stopAfter;
    app->displayFunctions = {fakeEnumDevices, fakeEnumSettings, fakeMonitorFromRect, nullptr, nullptr};
    app->direct3DCreate = &StandInCreate;
    app->Startup(GetModuleHandleA(nullptr), "screenstest.exe /s");
    EXPECT_TRUE(app->canRun);
    // The windows are looked at while they exist: the run destroys them at its end.
    for (int i = 0; i < app->monitorCount; ++i) windowsSeen.push_back(app->monitors[i].window);
    mainSeen = app->mainWindow;
    EXPECT_EQ(app->Run(), 0);
    return app;
  }
  std::vector<HWND> windowsSeen;
  HWND mainSeen = nullptr;
};

TEST_F(Screens, TwoMonitorsEachGetADeviceAndFramesTheMainOneIsThePrimary) {
  // The primary listed second: it is the main monitor all the same.
  g_monitors = {{kAttached, 640, 0, 320, 240}, {kPrimary, 0, 0, 640, 480}};
  auto app = RunSession();
  ASSERT_EQ(app->monitorCount, 2);
  EXPECT_EQ(mainSeen, windowsSeen[1]);
  ASSERT_EQ(g_made.size(), 2u);
  // The main device first, on the primary's adapter; the other with the same focus window and
  // its own monitor's window.
  EXPECT_EQ(g_made[0].adapter, 1u);
  EXPECT_EQ(g_made[0].focus, mainSeen);
  EXPECT_EQ(g_made[0].deviceWindow, mainSeen);
  EXPECT_EQ(g_made[1].adapter, 0u);
  EXPECT_EQ(g_made[1].focus, mainSeen);
  EXPECT_EQ(g_made[1].deviceWindow, windowsSeen[0]);
  ASSERT_EQ(app->screens.size(), 1u);
  EXPECT_EQ(app->screens[0].monitor, 0);
  EXPECT_EQ(app->screens[0].presentParams.BackBufferWidth, 320u);
  EXPECT_EQ(app->screens[0].presentParams.BackBufferHeight, 240u);
  // The main device was made first: it was reset once the other existed.
  EXPECT_EQ(DeviceOn(1)->resets, 1);
  EXPECT_EQ(DeviceOn(0)->resets, 0);
  EXPECT_EQ(app->created, 1);
  // Both drew every round: the main screen's Render and the other's RenderScreen.
  EXPECT_GE(app->rounds, 8);
  EXPECT_EQ(app->screenFrames[0], app->rounds);
  EXPECT_GE(DeviceOn(0)->presents, app->rounds);
  EXPECT_GE(DeviceOn(1)->presents, app->rounds);
  // Shutdown: the other screen's objects and device first, then the main one; nothing left.
  EXPECT_EQ(app->deleted, std::vector<int>{0});
  EXPECT_EQ(g_events, (std::vector<std::string>{"release 0", "release 1"}));
  EXPECT_EQ(app->screens[0].device, nullptr);
  EXPECT_EQ(app->screens[0].referencesLeft, 0u);
  EXPECT_EQ(app->deviceReferencesLeft, 0u);
  EXPECT_EQ(app->device, nullptr);
  EXPECT_EQ(app->catalog.d3d, nullptr);
}

TEST_F(Screens, DetachedMonitorIsSkippedAndAFailingDeviceStaysBlackWhileTheOthersDraw) {
  g_monitors = {{kPrimary, 0, 0, 640, 480},
                {0, 0, 0, 640, 480},  // detached: no window, no device
                {kAttached, 640, 0, 320, 240},
                {kAttached, 960, 0, 320, 240}};  // its adapter makes no device
  g_failingAdapters = {3};
  auto app = RunSession();
  ASSERT_EQ(app->monitorCount, 4);
  EXPECT_EQ(windowsSeen[1], nullptr);
  ASSERT_EQ(app->screens.size(), 2u);
  EXPECT_EQ(app->screens[0].monitor, 2);
  EXPECT_EQ(app->screens[1].monitor, 3);
  EXPECT_EQ(app->screens[1].window, windowsSeen[3]);
  EXPECT_NE(windowsSeen[3], nullptr);
  EXPECT_EQ(g_made.size(), 2u);
  EXPECT_EQ(DeviceOn(3), nullptr);
  // The black screen got no objects and no frames; the others drew every round.
  EXPECT_EQ(app->created, 1);
  EXPECT_EQ(app->screenFrames[1], 0);
  EXPECT_EQ(app->screenFrames[0], app->rounds);
  EXPECT_GE(DeviceOn(0)->presents, app->rounds);
  EXPECT_GE(DeviceOn(2)->presents, app->rounds);
  EXPECT_EQ(app->deviceReferencesLeft, 0u);
  EXPECT_EQ(app->screens[0].referencesLeft, 0u);
}

TEST_F(Screens, AMonitorWithoutAFullScreenDeviceGetsAWindowedOneInItsWindow) {
  g_monitors = {{kPrimary, 0, 0, 640, 480}, {kAttached, 640, 0, 320, 240}};
  g_windowedOnly = {1};
  auto app = RunSession();
  ASSERT_EQ(app->screens.size(), 1u);
  ASSERT_NE(DeviceOn(1), nullptr);
  EXPECT_TRUE(app->screens[0].presentParams.Windowed);
  EXPECT_EQ(app->screens[0].presentParams.BackBufferWidth, 320u);
  EXPECT_EQ(app->screens[0].presentParams.BackBufferHeight, 240u);
  EXPECT_EQ(app->screens[0].presentParams.hDeviceWindow, windowsSeen[1]);
  EXPECT_EQ(app->screenFrames[0], app->rounds);
  EXPECT_GE(DeviceOn(1)->presents, app->rounds);
  EXPECT_EQ(app->screens[0].referencesLeft, 0u);
}

TEST_F(Screens, NineMonitorsAtMostEachWithItsDevice) {
  g_monitors.clear();
  for (int i = 0; i < 11; ++i) g_monitors.push_back({i == 0 ? kPrimary : kAttached, i * 160, 0, 160, 120});
  g_monitors[0].w = 640;
  g_monitors[0].h = 480;
  auto app = RunSession(4);
  ASSERT_EQ(app->monitorCount, kMaxMonitors);
  ASSERT_EQ(app->screens.size(), static_cast<size_t>(kMaxMonitors - 1));
  EXPECT_EQ(g_made.size(), static_cast<size_t>(kMaxMonitors));
  for (int s = 0; s < kMaxMonitors - 1; ++s) {
    EXPECT_EQ(app->screenFrames[static_cast<size_t>(s)], app->rounds) << s;
    EXPECT_EQ(app->screens[static_cast<size_t>(s)].referencesLeft, 0u) << s;
  }
  // Every device made before the last was reset once the last existed.
  for (UINT a = 0; a + 1 < static_cast<UINT>(kMaxMonitors); ++a) EXPECT_EQ(DeviceOn(a)->resets, 1) << a;
  EXPECT_EQ(DeviceOn(kMaxMonitors - 1)->resets, 0);
  EXPECT_EQ(g_events.size(), static_cast<size_t>(kMaxMonitors));
  EXPECT_EQ(g_events.back(), "release 0");
}

TEST_F(Screens, AScreenWhoseResetFailsThreeTimesGoesBlackAndTheRunGoesOn) {
  g_monitors = {{kPrimary, 0, 0, 640, 480}, {kAttached, 640, 0, 320, 240}};
  g_resetFailingAdapter = 1;
  auto app = RunSession(10);
  ASSERT_EQ(app->screens.size(), 1u);
  // The first Reset came with the making of the devices, had it been the earlier one; here the
  // screen asks for one every round: three tries, then its objects and device go.
  EXPECT_EQ(DeviceOn(1)->resets, SaverApp::kMaxResetFailures);
  EXPECT_EQ(app->screenFrames[0], 0);
  EXPECT_EQ(app->deleted, std::vector<int>{0});
  EXPECT_EQ(app->screens[0].device, nullptr);
  EXPECT_EQ(app->screens[0].referencesLeft, 0u);
  // The main screen drew on to the key.
  EXPECT_GE(app->rounds, 10);
  EXPECT_GE(DeviceOn(0)->presents, 10);
  EXPECT_EQ(app->deviceReferencesLeft, 0u);
}

TEST_F(Screens, MainMonitorOnlyLeavesTheOthersBlack) {
  g_monitors = {{kPrimary, 0, 0, 640, 480}, {kAttached, 640, 0, 320, 240}};
  // The stored setting off (2/1 booleans: 1 is off).
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvane Studio\\Vellmar 3D Screensaver", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD off = 1;
  RegSetValueExA(key, "AllMonitors", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  auto app = RunSession();
  RegDeleteValueA(key, "AllMonitors");
  RegCloseKey(key);
  EXPECT_EQ(app->settings.AllMonitors, 0);
  // Both windows, one device: the other monitor shows its window's black background.
  EXPECT_NE(windowsSeen[1], nullptr);
  EXPECT_EQ(g_made.size(), 1u);
  EXPECT_TRUE(app->screens.empty());
  EXPECT_GE(app->rounds, 8);
  EXPECT_EQ(app->deviceReferencesLeft, 0u);
}

}  // namespace
