// The loop's pace and the machine's power: the display's state from the system's power-setting
// notifications, the power source from the power status, the timer period, and the waits.
#include <windows.h>
#include <mmsystem.h>

#include "shell/SaverApp.h"

#include <cstring>

namespace {

// The power settings the run listens to (their values as the system's headers define them).
const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
const GUID kMonitorPowerOn = {0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
const GUID kPowerSavingStatus = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};

constexpr WPARAM kPowerStatusChange = 0x000A;   // PBT_APMPOWERSTATUSCHANGE
constexpr WPARAM kPowerSettingChange = 0x8013;  // PBT_POWERSETTINGCHANGE
constexpr DWORD kNotifyWindowHandle = 0;        // DEVICE_NOTIFY_WINDOW_HANDLE

// The system's version as major * 100 + minor; 0 when it cannot be asked.
int SystemVersion(const RunFunctions& f) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!f.getVersion || !f.getVersion(&version)) return 0;
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return 0;
  return static_cast<int>(version.dwMajorVersion * 100 + version.dwMinorVersion);
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

}  // namespace

void SaverApp::StartPowerWatch() {
  const int version = SystemVersion(runFunctions);
  int count = 0;
  if (runFunctions.registerPowerSettingNotification && mainWindow) {
    // Windows 8 and later report off, on and dimmed; Vista and 7 only the monitor's power.
    const GUID* display = version >= 602 ? &kConsoleDisplayState : version >= 600 ? &kMonitorPowerOn : nullptr;
    const GUID* saver = version >= 1000 ? &kPowerSavingStatus : nullptr;
    for (const GUID* setting : {display, saver}) {
      if (!setting || count >= kMaxPowerNotifications) continue;
      HANDLE h = runFunctions.registerPowerSettingNotification(mainWindow, setting, kNotifyWindowHandle);
      if (h) powerNotifications[count++] = h;
    }
  }
  ReadDisplayRate();
  power.onBattery = ReadOnBattery();
  UpdatePacing();
}

bool SaverApp::ReadOnBattery() {
  SYSTEM_POWER_STATUS status = {};
  // The fourth byte is SystemStatusFlag from Windows 10 on (older headers call it Reserved1):
  // 1 while battery saver is on.
  return runFunctions.getSystemPowerStatus && runFunctions.getSystemPowerStatus(&status) &&
         RunsOnBattery(status.ACLineStatus, status.Reserved1);
}

void SaverApp::ReadDisplayRate() {
  DEVMODEA current = {};
  current.dmSize = sizeof current;
  const bool known = displayFunctions.enumDisplaySettings &&
                     displayFunctions.enumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &current);
  displayRate = DisplayRefreshRate(known ? current.dmDisplayFrequency : 0);
}

void SaverApp::ApplyPowerState(const PowerState& next) {
  const bool wasDark = DisplayDark();
  power = next;
  const bool dark = DisplayDark();
  if (!wasDark && dark) {
    if (pauseSound && !soundPaused) {
      pauseSound(true);
      soundPaused = true;
    }
  } else if (wasDark && !dark) {
    // Go on where the scene was: the dark time is not animated.
    lastFrameTime = runFunctions.clock();
    if (pauseSound && soundPaused) pauseSound(false);
    soundPaused = false;
    pacer.start(pacer.rate(), lastFrameTime);
  }
  UpdatePacing();
}

void SaverApp::UpdatePacing() {
  const int32_t rate = PacedFrameRate(settings.FrameLimit, displayRate, settings.BatterySaving != 0, power);
  const bool draws = loopRunning && !shutdownDone && mode != Preview && device != nullptr && !DisplayDark();
  HoldTimerPeriod(draws && rate > 0);
  if (rate != pacer.rate()) pacer.start(rate, runFunctions.clock());
}

bool SaverApp::HandlePowerBroadcast(WPARAM wParam, LPARAM lParam) {
  PowerState next = power;
  if (wParam == kPowerStatusChange) {
    next.onBattery = ReadOnBattery();
  } else if (wParam == kPowerSettingChange && lParam) {
    const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    if (SameGuid(setting->PowerSetting, kConsoleDisplayState) || SameGuid(setting->PowerSetting, kMonitorPowerOn)) {
      if (setting->DataLength < sizeof(DWORD)) return true;
      DWORD value = 0;
      std::memcpy(&value, setting->Data, sizeof value);
      next.display = DisplayStateOfValue(value);
    } else if (SameGuid(setting->PowerSetting, kPowerSavingStatus)) {
      next.onBattery = ReadOnBattery();
    } else {
      return true;
    }
  } else {
    return false;
  }
  ApplyPowerState(next);
  return true;
}

void SaverApp::WaitForMessages(DWORD ms) {
  if (runFunctions.waitForMessages)
    runFunctions.waitForMessages(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void SaverApp::HoldTimerPeriod(bool hold) {
  if (hold && !timerPeriodHeld) {
    if (runFunctions.beginTimerPeriod && runFunctions.beginTimerPeriod(1) == TIMERR_NOERROR) timerPeriodHeld = true;
  } else if (!hold && timerPeriodHeld) {
    if (runFunctions.endTimerPeriod) runFunctions.endTimerPeriod(1);
    timerPeriodHeld = false;
  }
}
