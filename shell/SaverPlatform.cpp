/*
 * Connects the saver to Windows: it fills the table of system functions the run calls through,
 * sets up the Windows 9x password check, opens the password change dialog and paints the preview.
 * PreparePasswordCheck leaves its results in members that RequestClose reads when the user wants
 * to leave, and that Shutdown and ReleaseSystemState later undo.
 */
#include <windows.h>
#include <mmsystem.h>

#include "shell/SaverApp.h"

namespace {

// Milliseconds as a 32-bit count, which wraps to 0 after about 49.7 days.
DWORD WINAPI SystemClock() { return timeGetTime(); }
UINT WINAPI SystemBeginPeriod(UINT period) { return timeBeginPeriod(period); }
UINT WINAPI SystemEndPeriod(UINT period) { return timeEndPeriod(period); }

// GetModuleHandleA adds no reference, so nothing has to be freed. A missing function gives null,
// which callers test before use.
template <typename Fn>
Fn User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

RunFunctions SystemRunFunctions() {
  RunFunctions f{};
  f.clock = SystemClock;
  f.beginTimerPeriod = SystemBeginPeriod;
  f.endTimerPeriod = SystemEndPeriod;
  f.systemParametersInfo = SystemParametersInfoA;
  f.getVersion = GetVersionExA;
  f.waitForMessages = MsgWaitForMultipleObjectsEx;
  // Vista and later only: looked up, so that the saver still starts on older systems.
  f.registerPowerSettingNotification =
      User32Function<decltype(f.registerPowerSettingNotification)>("RegisterPowerSettingNotification");
  f.unregisterPowerSettingNotification =
      User32Function<decltype(f.unregisterPowerSettingNotification)>("UnregisterPowerSettingNotification");
  f.getSystemPowerStatus = GetSystemPowerStatus;
  return f;
}

// A null verifyPassword afterwards means that leaving needs no password. isWin9x is set in every
// mode, before the early return.
void SaverApp::PreparePasswordCheck() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  isWin9x = runFunctions.getVersion && runFunctions.getVersion(&version) &&
            version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  if (mode != FullScreen || !isWin9x) return;

  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  const LONG read = RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
  if (read == ERROR_SUCCESS && value != 0) {
    // The module must stay loaded as long as verifyPassword may be called; Shutdown frees it and
    // clears both.
    passwordModule = LoadLibraryA("PASSWORD.CPL");
    if (passwordModule) {
      verifyPassword = reinterpret_cast<BOOL(WINAPI*)(HWND)>(
          reinterpret_cast<void*>(GetProcAddress(passwordModule, "VerifyScreenSavePwd")));
    }
  }
  RegCloseKey(key);
  // As the system's own saver library does: while a password-protected saver runs, the system
  // keeps Alt+Tab and Ctrl+Alt+Del from switching away, so leaving goes through the password.
  if (verifyPassword && runFunctions.systemParametersInfo) {
    BOOL previous = FALSE;
    runFunctions.systemParametersInfo(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0);
    // Remembered so that ReleaseSystemState switches the system flag off again, once only.
    saverRunningFlagSet = true;
  }
}

void SaverApp::ChangeScreenSaverPassword() {
  HMODULE mpr = LoadLibraryA("MPR.DLL");
  if (!mpr) return;
  using ChangeFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
  ChangeFn change = reinterpret_cast<ChangeFn>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  // commandWindow is the dialog's owner. If the library or function is absent, nothing happens.
  if (change) change("SCRSAVE", commandWindow, 0, nullptr);
  FreeLibrary(mpr);
}

// BeginPaint and EndPaint run even without a bitmap: they validate the window, which would
// otherwise keep getting WM_PAINT.
void SaverApp::PaintPreview(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (previewBitmap) {
    BITMAP info = {};
    GetObjectA(previewBitmap, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, previewBitmap);
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory context before that is deleted, so the old object goes
    // back first.
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(window, &ps);
}
