// The monitor list and the full-screen windows, with stand-ins for the display functions
// describing several display devices.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/Monitors.h"
#include "shell/SaverApp.h"

namespace {

struct FakeDevice {
  DWORD flags;
  LONG x, y;
  DWORD w, h;
};

std::vector<FakeDevice> g_devices;

// Answers only the query for adapters, which passes no name; an index past the table returns FALSE
// and so ends the caller's loop. Index 0 becomes DISPLAY1.
BOOL WINAPI fakeEnumDevices(LPCSTR name, DWORD index, PDISPLAY_DEVICEA dd, DWORD) {
  if (name || index >= g_devices.size()) return FALSE;
  std::snprintf(dd->DeviceName, sizeof dd->DeviceName, "\\\\.\\DISPLAY%lu",
                static_cast<unsigned long>(index + 1));
  dd->StateFlags = g_devices[index].flags;
  return TRUE;
}

BOOL WINAPI fakeEnumSettings(LPCSTR name, DWORD which, DEVMODEA* mode) {
  if (which != ENUM_CURRENT_SETTINGS || !name) return FALSE;
  // Turns the name back into a table position: DISPLAY3 gives 3 and so g_devices[2]. A name
  // without digits gives 0 and is refused below, before n - 1 could wrap.
  const unsigned long n = std::strtoul(name + std::strlen("\\\\.\\DISPLAY"), nullptr, 10);
  if (n == 0 || n > g_devices.size()) return FALSE;
  const FakeDevice& d = g_devices[n - 1];
  mode->dmPosition.x = d.x;
  mode->dmPosition.y = d.y;
  mode->dmPelsWidth = d.w;
  mode->dmPelsHeight = d.h;
  return TRUE;
}

// Every rectangle with an area gets a distinct monitor handle derived from its corner.
HMONITOR WINAPI fakeMonitorFromRect(LPCRECT r, DWORD) {
  if (r->right <= r->left || r->bottom <= r->top) return nullptr;
  // A corner at (1024, 0) gives 0x10400 and one at (0, 480) gives 0x10D20. The size plays no part,
  // so heads sharing a corner share a handle.
  return reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x10000 + (r->left & 0xFFFF) + r->top * 7));
}

DisplayFunctions fakeFunctions() {
  // Filled by position, so the order must match the members of DisplayFunctions. The two nulls
  // leave out the lookup of monitors by name.
  return {fakeEnumDevices, fakeEnumSettings, fakeMonitorFromRect, nullptr, nullptr};
}

// The monitors by name, for devices whose monitor area `g_named` gives (index as in g_devices):
// handle 0x20000 + index, named like the device.
std::vector<RECT> g_named;

BOOL WINAPI fakeEnumMonitors(HDC, LPCRECT, MONITORENUMPROC proc, LPARAM data) {
  for (size_t i = 0; i < g_named.size(); ++i) {
    // The callback gets a copy, so it cannot change the table through the pointer.
    RECT r = g_named[i];
    if (!proc(reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x20000 + i)), nullptr, &r, data)) break;
  }
  return TRUE;
}

BOOL WINAPI fakeMonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
  // A handle below 0x20000, such as those from fakeMonitorFromRect, wraps to a huge index and
  // fails the range check.
  const size_t i = static_cast<size_t>(reinterpret_cast<intptr_t>(monitor) - 0x20000);
  // The size check comes before the cast because szDevice exists only in the larger structure.
  if (i >= g_named.size() || info->cbSize != sizeof(MONITORINFOEXA)) return FALSE;
  auto* ex = reinterpret_cast<MONITORINFOEXA*>(info);
  ex->rcMonitor = ex->rcWork = g_named[i];
  ex->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  std::snprintf(ex->szDevice, sizeof ex->szDevice, "\\\\.\\DISPLAY%lu", static_cast<unsigned long>(i + 1));
  return TRUE;
}

const DWORD kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
const DWORD kPrimary = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
// Mirrors are marked attached too, so skipping them has to depend on the mirroring flag.
const DWORD kMirror = DISPLAY_DEVICE_MIRRORING_DRIVER | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;

TEST(Monitors, ListsDevicesSkipsMirrorsAndKeepsDetachedWithoutMonitor) {
  g_devices = {{kPrimary, 500, 500, 1024, 768},  // primary: its corner is (0, 0) whatever the mode says
               {kMirror, 0, 0, 1024, 768},
               {kAttached, 1024, 0, 800, 600},
               {0, 0, 0, 640, 480}};           // detached
  MonitorInfo monitors[kMaxMonitors];
  // Four devices give three entries: the mirror takes no slot, so the third device lands at index
  // 1, with its right edge at 1024 + 800 = 1824.
  ASSERT_EQ(EnumerateMonitors(monitors, fakeFunctions()), 3);
  EXPECT_EQ(monitors[0].rect.left, 0);
  EXPECT_EQ(monitors[0].rect.top, 0);
  EXPECT_EQ(monitors[0].rect.right, 1024);
  EXPECT_EQ(monitors[0].rect.bottom, 768);
  EXPECT_NE(monitors[0].monitor, nullptr);
  EXPECT_EQ(monitors[1].rect.left, 1024);
  EXPECT_EQ(monitors[1].rect.right, 1824);
  EXPECT_EQ(monitors[1].rect.bottom, 600);
  EXPECT_NE(monitors[1].monitor, nullptr);
  EXPECT_EQ(monitors[2].monitor, nullptr);
  EXPECT_EQ(monitors[2].window, nullptr);
}

TEST(Monitors, StackedHeadsAndAModeWithoutItsSizeFindTheirMonitorByName) {
  // Two heads sharing the corner (0, 0), the further one's current mode read without a size:
  // its area alone would find the main monitor, or none.
  g_devices = {{kPrimary, 0, 0, 1024, 768}, {kAttached, 0, 0, 0, 0}};
  g_named = {{0, 0, 1024, 768}, {0, 0, 800, 600}};
  DisplayFunctions fns = fakeFunctions();
  fns.enumDisplayMonitors = fakeEnumMonitors;
  fns.getMonitorInfo = fakeMonitorInfo;
  MonitorInfo monitors[kMaxMonitors];
  ASSERT_EQ(EnumerateMonitors(monitors, fns), 2);
  EXPECT_EQ(monitors[0].monitor, reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x20000)));
  EXPECT_EQ(monitors[1].monitor, reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x20001)));
  // The size comes from the named monitor, as the device's own mode says 0 by 0.
  EXPECT_EQ(monitors[1].rect.right, 800);
  EXPECT_EQ(monitors[1].rect.bottom, 600);
  // Without the named monitors the size-less head has no monitor and stays without a window.
  ASSERT_EQ(EnumerateMonitors(monitors, fakeFunctions()), 2);
  EXPECT_EQ(monitors[1].monitor, nullptr);
  g_named.clear();
}

TEST(Monitors, NoMoreThanNine) {
  g_devices.clear();
  for (int i = 0; i < 12; ++i) g_devices.push_back({i == 0 ? kPrimary : kAttached, i * 640, 0, 640, 480});
  MonitorInfo monitors[kMaxMonitors];
  EXPECT_EQ(EnumerateMonitors(monitors, fakeFunctions()), kMaxMonitors);
  // The ninth entry starts at 5120, which shows that the devices are kept in their order.
  EXPECT_EQ(monitors[8].rect.left, 8 * 640);
}

TEST(Monitors, SystemFunctionsListThePrimaryScreen) {
  MonitorInfo monitors[kMaxMonitors];
  const int n = EnumerateMonitors(monitors, SystemDisplayFunctions());
  // Only lower bounds are checked, since the count depends on the machine running the test.
  ASSERT_GE(n, 1);
  int attached = 0;
  for (int i = 0; i < n; ++i) attached += monitors[i].monitor != nullptr;
  EXPECT_GE(attached, 1);
}

class WindowsApp : public SaverApp {
 public:
  void SetNames() override {
    // The base names go in first, so that the class name set next is the one that stays.
    SaverApp::SetNames();
    SetName(windowClass, "VellmarMonitorTest");
  }
};

TEST(Monitors, FullScreenMakesOneTopMostWindowPerAttachedMonitor) {
  g_devices = {{kPrimary, 0, 0, 640, 480}, {kMirror, 0, 0, 640, 480}, {0, 0, 0, 640, 480},
               {kAttached, 640, 0, 320, 240}, {kAttached, 0, 480, 640, 480}};
  WindowsApp app;
  app.SetNames();
  app.instance = GetModuleHandleA(nullptr);
  app.mode = FullScreen;
  app.monitorCount = EnumerateMonitors(app.monitors, fakeFunctions());
  // The mirror is dropped, leaving the primary, the detached device and two attached ones, hence
  // four entries but three windows.
  ASSERT_EQ(app.monitorCount, 4);
  ASSERT_EQ(app.CreateSaverWindows(), 0);
  ASSERT_NE(app.mainWindow, nullptr);
  EXPECT_EQ(app.monitors[0].window, app.mainWindow);
  EXPECT_EQ(app.monitors[1].window, nullptr);  // detached
  int windows = 0;
  for (int i = 0; i < app.monitorCount; ++i) {
    HWND w = app.monitors[i].window;
    if (!w) continue;
    ++windows;
    EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);
    // GetWindowLongA returns a signed value and WS_POPUP is the top bit, so both sides are cast to
    // compare as unsigned.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & (WS_POPUP | WS_VISIBLE),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, app.monitors[i].rect.left);
    EXPECT_EQ(r.top, app.monitors[i].rect.top);
    EXPECT_EQ(r.right - r.left, app.monitors[i].rect.right - app.monitors[i].rect.left);
    // The main window is the owner of the others, so it is left out of the owner check.
    if (w != app.mainWindow) {
      EXPECT_EQ(GetWindow(w, GW_OWNER), app.mainWindow);
    }
  }
  EXPECT_EQ(windows, 3);
  // Windows owned by the main window go with it.
  HWND second = app.monitors[2].window;
  DestroyWindow(app.mainWindow);
  EXPECT_FALSE(IsWindow(second));
}

TEST(SaverWindows, TestModeHasACaptionAnd600x400Client) {
  WindowsApp app;
  app.SetNames();
  app.instance = GetModuleHandleA(nullptr);
  // Qualified because inside a test body plain Test names the googletest base class.
  app.mode = RunMode::Test;
  ASSERT_EQ(app.CreateSaverWindows(), 0);
  RECT client;
  GetClientRect(app.mainWindow, &client);
  // The client area excludes the caption and borders, so the window itself is larger than 600 by
  // 400.
  EXPECT_EQ(client.right - client.left, 600);
  EXPECT_EQ(client.bottom - client.top, 400);
  EXPECT_TRUE(GetWindowLongA(app.mainWindow, GWL_STYLE) & WS_CAPTION);
  char title[64] = {};
  GetWindowTextA(app.mainWindow, title, sizeof title);
  EXPECT_STREQ(title, "D3D SS");
  DestroyWindow(app.mainWindow);
}

TEST(SaverWindows, PreviewWithoutHostCreatesNothing) {
  WindowsApp app;
  app.SetNames();
  app.instance = GetModuleHandleA(nullptr);
  app.mode = Preview;
  // The command window is the preview's host; with none, creation must fail and leave mainWindow
  // null, so there is nothing to destroy here.
  app.commandWindow = nullptr;
  EXPECT_EQ(app.CreateSaverWindows(), E_FAIL);
  EXPECT_EQ(app.mainWindow, nullptr);
}

}  // namespace
