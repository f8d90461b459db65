#pragma once
// The display devices of the desktop, listed once at start-up. The multi-monitor functions
// are looked up at run time; without them the machine is one primary display "DISPLAY".
#include <windows.h>

struct MonitorInfo {
  HMONITOR monitor;  // null when the device is not attached to the desktop
  RECT rect;         // the device's area of the virtual screen
  HWND window;       // the saver window on it (full-screen runs)
  bool primary;      // the device the system calls primary (the main monitor)
};

constexpr int kMaxMonitors = 9;

// The platform functions the listing relies on. Tests hand in their own to describe several
// display devices; by default they come from user32 (or the single-display fallback).
struct DisplayFunctions {
  BOOL(WINAPI* enumDisplayDevices)(LPCSTR, DWORD, PDISPLAY_DEVICEA, DWORD);
  BOOL(WINAPI* enumDisplaySettings)(LPCSTR, DWORD, DEVMODEA*);
  HMONITOR(WINAPI* monitorFromRect)(LPCRECT, DWORD);
  // The monitors by name, where the system has them (null: the area alone finds a monitor).
  // Two monitors can share an area (mirrored or stacked heads), and a device's current mode can
  // come back without its size: the monitor named like the device tells which one it is and
  // where it lies.
  BOOL(WINAPI* enumDisplayMonitors)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
  BOOL(WINAPI* getMonitorInfo)(HMONITOR, LPMONITORINFO);
};

DisplayFunctions SystemDisplayFunctions();

// Fills monitors (up to kMaxMonitors) and returns their number.
int EnumerateMonitors(MonitorInfo monitors[kMaxMonitors], const DisplayFunctions& fns);

// The main monitor of a list: the attached primary one, else the first attached one; -1 when
// none is attached.
int MainMonitor(const MonitorInfo* monitors, int count);
