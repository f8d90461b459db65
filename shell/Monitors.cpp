/*
 * Lists the display devices with their areas and monitor handles, and picks the main one from that
 * list. SystemDisplayFunctions builds a table of function pointers, and EnumerateMonitors asks
 * about devices and monitors through it, matching each attached device to a monitor by name first
 * and by area second. Devices that are not attached still take an entry, with a null monitor, so
 * users of the list must check the handle.
 */
#include <windows.h>

#include "shell/Monitors.h"

#include <cstring>

namespace {

// The fallback for systems without the multi-monitor functions: one attached primary
// device "DISPLAY", whose monitor is the primary screen.
const HMONITOR kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<intptr_t>(0x12340042));

BOOL WINAPI fallbackEnumDisplayDevices(LPCSTR device, DWORD index, PDISPLAY_DEVICEA dd, DWORD) {
  // Answers just the query for the first display device; FALSE for index 1 is what ends the
  // caller's loop.
  if (device || index != 0 || !dd) return FALSE;
  // Clears everything behind cb, which holds the size set by the caller.
  std::memset(reinterpret_cast<char*>(dd) + sizeof(dd->cb), 0, sizeof(*dd) - sizeof(dd->cb));
  std::strcpy(dd->DeviceName, "DISPLAY");
  std::strcpy(dd->DeviceString, "DISPLAY");
  dd->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  return TRUE;
}

// A partial overlap is enough. On a 1024 x 768 screen a rectangle from 1000,700 to 1300,900 finds
// the monitor, while one starting at x = 1024 merely touches the edge and gets null unless a
// default flag is set.
HMONITOR WINAPI fallbackMonitorFromRect(LPCRECT rect, DWORD flags) {
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT overlap;
  if (rect && IntersectRect(&overlap, rect, &screen)) return kPrimaryMonitor;
  return (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST)) ? kPrimaryMonitor : nullptr;
}

}  // namespace

DisplayFunctions SystemDisplayFunctions() {
  // Zeroed so that the two by-name functions stay null with the fallback, which makes
  // FindNamedMonitor give up at once.
  DisplayFunctions fns{};
  HMODULE user32 = GetModuleHandleA("user32.dll");
  if (user32) {
    fns.enumDisplayDevices = reinterpret_cast<decltype(fns.enumDisplayDevices)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnumDisplayDevicesA")));
    fns.monitorFromRect = reinterpret_cast<decltype(fns.monitorFromRect)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "MonitorFromRect")));
  }
  fns.enumDisplaySettings = EnumDisplaySettingsA;
  // The two are replaced as a pair: a mix would combine real device names with the made-up monitor
  // handle, or the reverse.
  if (!fns.enumDisplayDevices || !fns.monitorFromRect) {
    fns.enumDisplayDevices = fallbackEnumDisplayDevices;
    fns.monitorFromRect = fallbackMonitorFromRect;
  } else {
    fns.enumDisplayMonitors = reinterpret_cast<decltype(fns.enumDisplayMonitors)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnumDisplayMonitors")));
    fns.getMonitorInfo = reinterpret_cast<decltype(fns.getMonitorInfo)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetMonitorInfoA")));
  }
  return fns;
}

namespace {

// Carries the search's input and result through the callback's LPARAM. It can live on the stack
// because the enumeration finishes before it returns.
struct NamedMonitorSearch {
  const DisplayFunctions* fns;
  const char* device;
  HMONITOR found;
  RECT rect;
};

BOOL CALLBACK MatchMonitorName(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* search = reinterpret_cast<NamedMonitorSearch*>(data);
  MONITORINFOEXA info;
  std::memset(&info, 0, sizeof info);
  // The size of the extended structure is what makes the system fill in szDevice as well.
  info.cbSize = sizeof info;
  // TRUE goes on to the next monitor, so one that cannot be read does not end the search; FALSE
  // below stops it at the match.
  if (!search->fns->getMonitorInfo(monitor, reinterpret_cast<LPMONITORINFO>(&info))) return TRUE;
  if (std::strncmp(info.szDevice, search->device, sizeof info.szDevice) != 0) return TRUE;
  search->found = monitor;
  search->rect = info.rcMonitor;
  return FALSE;
}

// The monitor the system names like the display device, with its area; false where there is
// none or the system cannot say.
bool FindNamedMonitor(const DisplayFunctions& fns, const char* device, HMONITOR& monitor, RECT& rect) {
  if (!fns.enumDisplayMonitors || !fns.getMonitorInfo) return false;
  NamedMonitorSearch search = {&fns, device, nullptr, {0, 0, 0, 0}};
  // The return value says nothing useful here, since stopping at a match also makes it FALSE; the
  // found handle decides.
  fns.enumDisplayMonitors(nullptr, nullptr, MatchMonitorName, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return false;
  monitor = search.found;
  rect = search.rect;
  return true;
}

}  // namespace

int EnumerateMonitors(MonitorInfo monitors[kMaxMonitors], const DisplayFunctions& fns) {
  int count = 0;
  // i counts the system's devices and count the entries filled, so a skipped mirroring driver
  // leaves no gap in the list.
  for (DWORD i = 0; count < kMaxMonitors; ++i) {
    DISPLAY_DEVICEA dd;
    std::memset(&dd, 0, sizeof dd);
    dd.cb = sizeof dd;
    if (!fns.enumDisplayDevices(nullptr, i, &dd, 0)) break;
    if (dd.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    MonitorInfo& m = monitors[count];
    std::memset(&m, 0, sizeof m);
    if (dd.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      DEVMODEA mode;
      std::memset(&mode, 0, sizeof mode);
      mode.dmSize = sizeof mode;
      if (fns.enumDisplaySettings(dd.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
        const bool primary = (dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        // The primary display's top-left corner is the origin of the virtual screen. Others lie
        // relative to it, possibly at negative positions: a 1280 wide display to its left runs
        // from -1280 to 0.
        m.rect.left = primary ? 0 : mode.dmPosition.x;
        m.rect.top = primary ? 0 : mode.dmPosition.y;
        m.rect.right = m.rect.left + static_cast<LONG>(mode.dmPelsWidth);
        m.rect.bottom = m.rect.top + static_cast<LONG>(mode.dmPelsHeight);
      } else if (dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) {
        m.rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      }
      HMONITOR named = nullptr;
      RECT namedRect;
      if (FindNamedMonitor(fns, dd.DeviceName, named, namedRect)) {
        m.monitor = named;
        // A mode read without its size leaves the area to the monitor's own.
        if (m.rect.right <= m.rect.left || m.rect.bottom <= m.rect.top) m.rect = namedRect;
      } else {
        // With no default monitor asked for, an area that meets no monitor gives null, and
        // MainMonitor then passes over the entry.
        m.monitor = fns.monitorFromRect(&m.rect, MONITOR_DEFAULTTONULL);
      }
      m.primary = (dd.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
    }
    ++count;
  }
  return count;
}

// The scan goes on after the first attached entry because a primary one may follow: for
// unattached, attached, attached primary the result is 2, not 1.
int MainMonitor(const MonitorInfo* monitors, int count) {
  int first = -1;
  for (int i = 0; i < count; ++i) {
    if (!monitors[i].monitor) continue;
    if (monitors[i].primary) return i;
    if (first < 0) first = i;
  }
  return first;
}
