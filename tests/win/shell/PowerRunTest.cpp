// Whole saver runs paced by stand-ins for the run's platform functions: a clock that moves only
// when a frame costs time or the loop waits (a timed wait passes exactly its time), the timer
// period, the power-setting notification functions, the power status and the display's refresh
// rate. Notifications are posted to the saver window as the system sends them. What is checked:
// frames at their slots for every limit, the animation's time, drawing, music and the timer
// period across a dark display, half the rate when dimmed, and at most 30 on battery.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "shell/SaverApp.h"

namespace {

// ---- The stand-ins ----

struct Frame {
  uint32_t at;    // the clock when the frame was moved
  float elapsed;  // what the scene was handed
};

struct Run {
  uint32_t now = 100000;
  uint32_t frameCost = 4;  // ms each frame takes
  DWORD refresh = 75;      // the display's reported rate
  BYTE acLine = 1, saverFlag = 0;
  DWORD major = 10, minor = 0;
  std::vector<std::string> calls;  // period, registrations, sound, dark waits, in order
  std::vector<DWORD> waits;        // timed waits (ms)
  std::vector<Frame> frames;
  std::function<void(size_t frame)> onFrame;  // after the frame-th frame (1-based)
  std::function<void()> onDarkWait;           // the loop waits for a message with the display off
} g_run;

DWORD WINAPI Clock() { return g_run.now; }
UINT WINAPI Begin(UINT period) {
  g_run.calls.push_back("begin " + std::to_string(period));
  return TIMERR_NOERROR;
}
UINT WINAPI End(UINT period) {
  g_run.calls.push_back("end " + std::to_string(period));
  return TIMERR_NOERROR;
}
BOOL WINAPI Version(LPOSVERSIONINFOA v) {
  v->dwMajorVersion = g_run.major;
  v->dwMinorVersion = g_run.minor;
  v->dwBuildNumber = 1;
  v->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}
DWORD WINAPI Wait(DWORD count, const HANDLE* handles, DWORD ms, DWORD mask, DWORD flags) {
  // A message in the queue ends every wait at once, as the system's does.
  if (HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0) return WAIT_OBJECT_0 + count;
  if (ms == INFINITE) {
    g_run.calls.push_back("wait");
    if (g_run.onDarkWait) {
      auto once = std::move(g_run.onDarkWait);
      g_run.onDarkWait = nullptr;
      once();
      return WAIT_OBJECT_0 + count;
    }
    return MsgWaitForMultipleObjectsEx(count, handles, 1000, mask, flags);
  }
  g_run.waits.push_back(ms);
  g_run.now += ms;
  return WAIT_TIMEOUT;
}
HANDLE WINAPI Register(HANDLE recipient, LPCGUID setting, DWORD flags) {
  const char* name = setting->Data1 == 0x6fe69556   ? "display"
                     : setting->Data1 == 0x02731015 ? "monitor"
                     : setting->Data1 == 0xe00958c0 ? "saver"
                                                    : "other";
  g_run.calls.push_back(std::string("register ") + name + (recipient && flags == 0 ? "" : " (bad arguments)"));
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5000 + g_run.calls.size()));
}
BOOL WINAPI Unregister(HANDLE) {
  g_run.calls.push_back("unregister");
  return TRUE;
}
BOOL WINAPI PowerStatus(LPSYSTEM_POWER_STATUS s) {
  *s = SYSTEM_POWER_STATUS{};
  s->ACLineStatus = g_run.acLine;
  s->Reserved1 = g_run.saverFlag;  // SystemStatusFlag
  s->BatteryFlag = 255;
  s->BatteryLifePercent = 255;
  return TRUE;
}
BOOL(WINAPI* g_realDisplaySettings)(LPCSTR, DWORD, DEVMODEA*) = nullptr;
BOOL WINAPI DisplaySettings(LPCSTR device, DWORD mode, DEVMODEA* out) {
  const BOOL ok = g_realDisplaySettings(device, mode, out);
  if (ok && mode == ENUM_CURRENT_SETTINGS) out->dmDisplayFrequency = g_run.refresh;
  return ok;
}

// A notification as the system hands it over: the setting, its length and a DWORD. Each one
// posted keeps its own storage until the run ends.
struct Setting {
  GUID guid;
  DWORD length;
  DWORD value;
};
static_assert(offsetof(POWERBROADCAST_SETTING, Data) == offsetof(Setting, value), "the system's layout");
const GUID kConsoleDisplay = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
const GUID kMonitorPower = {0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
const GUID kBatterySaver = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
Setting g_posted[64];
size_t g_postedCount = 0;

void PostSetting(const GUID& guid, DWORD value) {
  Setting& s = g_posted[g_postedCount++ % 64];
  s = Setting{guid, sizeof(DWORD), value};
  PostMessageA(g_saverApp->mainWindow, WM_POWERBROADCAST, 0x8013 /* PBT_POWERSETTINGCHANGE */,
               reinterpret_cast<LPARAM>(&s));
}
void PostPowerStatusChange() {
  PostMessageA(g_saverApp->mainWindow, WM_POWERBROADCAST, 0x000A /* PBT_APMPOWERSTATUSCHANGE */, 0);
}
void PostEnd() { PostMessageA(g_saverApp->mainWindow, WM_KEYDOWN, VK_SPACE, 0); }

void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_saverApp) g_saverApp->stopRequested = true;
}

class PacedApp : public SaverApp {
 public:
  PacedApp(int32_t frameLimit, bool batterySaving) : limit_(frameLimit), saving_(batterySaving) {
    runFunctions = SystemRunFunctions();
    runFunctions.clock = Clock;
    runFunctions.beginTimerPeriod = Begin;
    runFunctions.endTimerPeriod = End;
    runFunctions.getVersion = Version;
    runFunctions.waitForMessages = Wait;
    runFunctions.registerPowerSettingNotification = Register;
    runFunctions.unregisterPowerSettingNotification = Unregister;
    runFunctions.getSystemPowerStatus = PowerStatus;
    g_realDisplaySettings = SystemDisplayFunctions().enumDisplaySettings;
    displayFunctions.enumDisplaySettings = DisplaySettings;
    className_ = "VPR-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_runs);
    watchdog_ = SetTimer(nullptr, 0, 30000, Watchdog);
  }
  ~PacedApp() override { KillTimer(nullptr, watchdog_); }

  void SetNames() override {
    SaverApp::SetNames();
    SetName(windowClass, className_.c_str());
  }
  void ReadSceneSettings() override {
    settings.FrameLimit = limit_;
    settings.BatterySaving = saving_ ? 1 : 0;
  }
  void StartScene() override {
    pauseSound = [](bool paused) { g_run.calls.push_back(paused ? "pause" : "resume"); };
  }
  void StopScene() override { pauseSound = nullptr; }
  HRESULT FrameMove(IDirect3DDevice8* d, float ms) override {
    g_run.frames.push_back({g_run.now, ms});
    g_run.now += g_run.frameCost;
    if (g_run.onFrame) g_run.onFrame(g_run.frames.size());
    return SaverApp::FrameMove(d, ms);
  }

  // Runs /s to its end; false when it could not start.
  bool RunSaver() {
    Startup(GetModuleHandleA(nullptr), "powertest.exe /s");
    if (!canRun) return false;
    Run();
    return true;
  }

 private:
  static inline int s_runs = 0;
  int32_t limit_;
  bool saving_;
  std::string className_;
  UINT_PTR watchdog_ = 0;
};

void Reset() {
  g_run = Run();
  g_postedCount = 0;
}

// Frames end the run once this much clock time has passed since the first.
std::function<void(size_t)> EndAfter(uint32_t ms) {
  return [ms](size_t) {
    if (g_run.now - g_run.frames.front().at >= ms) {
      PostEnd();
      g_run.onFrame = nullptr;
    }
  };
}

// The mean time between frames first..last (0-based indices).
double MeanInterval(size_t first, size_t last) {
  return double(g_run.frames[last].at - g_run.frames[first].at) / double(last - first);
}

// ---- Pacing ----

TEST(PacedRun, FramesComeAtTheirSlotsAndTheAnimationKeepsTime) {
  const struct Case {
    const char* what;
    int32_t limit;
    DWORD refresh;
    uint32_t cost;
    int rate;  // 0: not paced
  } cases[] = {
      {"30 fps", 30, 75, 4, 30},
      {"60 fps", 60, 75, 4, 60},
      {"the display's rate, 75 Hz", 1, 75, 4, 75},
      {"the display's rate, none reported", 1, 0, 4, 60},
      {"no limit, slow frames", 0, 75, 25, 0},
      {"no limit, fast frames", 0, 75, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    g_run.refresh = c.refresh;
    g_run.frameCost = c.cost;
    g_run.onFrame = EndAfter(2000);
    PacedApp app(c.limit, true);
    ASSERT_TRUE(app.RunSaver());
    const std::vector<Frame>& f = g_run.frames;
    ASSERT_GT(f.size(), 20u);
    // Each frame at its slot: slot k of a grid from the first frame, floor(k * 1000 / rate) ms
    // after it; without a limit each frame right after the one before, and not one timed wait.
    for (size_t k = 1; k < f.size(); ++k) {
      const uint32_t want = c.rate ? uint32_t(k % c.rate * 1000 / c.rate + k / c.rate * 1000) : uint32_t(k * c.cost);
      if (f[k].at - f[0].at != want) {
        ADD_FAILURE() << "frame " << k << " at +" << f[k].at - f[0].at << " ms, its slot +" << want;
        break;
      }
    }
    if (c.rate == 0) {
      EXPECT_TRUE(g_run.waits.empty()) << g_run.waits.size() << " timed waits";
    }
    // The animation: every frame is handed the time since the one before, so the scene covers
    // the same distance per second of the clock at every rate.
    double moved = 0;
    for (size_t k = 1; k < f.size(); ++k) {
      EXPECT_EQ(f[k].elapsed, float(f[k].at - f[k - 1].at)) << "frame " << k;
      moved += f[k].elapsed;
    }
    EXPECT_DOUBLE_EQ(1000.0 * moved / double(f.back().at - f.front().at), 1000.0);
    // The 1 ms period only for paced frames, held from before the first one to the end.
    const std::vector<std::string> period =
        c.rate ? std::vector<std::string>{"register display", "register saver", "begin 1", "unregister", "unregister", "end 1"}
               : std::vector<std::string>{"register display", "register saver", "unregister", "unregister"};
    EXPECT_EQ(g_run.calls, period);
    EXPECT_FALSE(app.timerPeriodHeld);
  }
}

// ---- The display ----

TEST(PacedRun, DarkDisplayDrawsNothingPausesTheMusicAndGivesThePeriodBack) {
  Reset();
  const uint32_t darkMs = 10 * 60 * 1000;
  g_run.onFrame = [&](size_t n) {
    if (n == 10) PostSetting(kConsoleDisplay, 0);  // off
    if (n == 20) PostSetting(kConsoleDisplay, 2);  // dimmed
    if (n == 40) PostSetting(kConsoleDisplay, 1);  // on
    if (n == 50) PostEnd();
  };
  g_run.onDarkWait = [&] {
    g_run.now += darkMs;  // ten minutes pass without a frame
    PostSetting(kConsoleDisplay, 1);
  };
  PacedApp app(60, true);
  ASSERT_TRUE(app.RunSaver());
  const std::vector<Frame>& f = g_run.frames;
  ASSERT_EQ(f.size(), 50u);
  // Off: music paused, the period given back, one wait for a message and no frame; on again:
  // the music goes on and the period is taken for the frames.
  const std::vector<std::string> expected = {"register display", "register saver", "begin 1", "pause", "end 1",
                                             "wait", "resume", "begin 1", "unregister", "unregister", "end 1"};
  EXPECT_EQ(g_run.calls, expected);
  EXPECT_GE(f[10].at - f[9].at, darkMs);
  // No jump: the first frame after the dark time goes on where the scene was.
  EXPECT_LT(f[10].elapsed, 20.0f);
  double moved = 0;
  for (size_t k = 1; k < f.size(); ++k) moved += f[k].elapsed;
  EXPECT_LT(moved, 2000.0);
  // 60 frames a second, half of that while dimmed (the frames after the 20th until the 40th),
  // then 60 again.
  EXPECT_NEAR(MeanInterval(11, 19), 1000.0 / 60, 0.7);
  EXPECT_NEAR(MeanInterval(21, 39), 1000.0 / 30, 0.7);
  EXPECT_NEAR(MeanInterval(41, 49), 1000.0 / 60, 0.7);
  EXPECT_FALSE(app.timerPeriodHeld);
}

// ---- The power source ----

TEST(PacedRun, OnBatteryAtMost30UnlessBatterySavingIsOff) {
  const struct Case {
    const char* what;
    BYTE acLine, saverFlag;
    bool saving;
    double rate;
  } cases[] = {
      {"on battery", 0, 0, true, 30},
      {"in battery saver", 1, 1, true, 30},
      {"on battery, battery saving off", 0, 0, false, 60},
      {"on mains", 1, 0, true, 60},
      {"power source unknown", 255, 0, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    g_run.acLine = c.acLine;
    g_run.saverFlag = c.saverFlag;
    g_run.onFrame = EndAfter(1000);
    PacedApp app(60, c.saving);
    ASSERT_TRUE(app.RunSaver());
    ASSERT_GT(g_run.frames.size(), 20u);
    EXPECT_NEAR(MeanInterval(1, g_run.frames.size() - 1), 1000.0 / c.rate, 0.7);
  }

  // The power source changes during the run: the system's notices make the pace follow.
  Reset();
  g_run.onFrame = [](size_t n) {
    if (n == 20) {
      g_run.acLine = 0;  // unplugged
      PostPowerStatusChange();
    }
    if (n == 40) {
      g_run.acLine = 1;  // plugged in, but battery saver on
      g_run.saverFlag = 1;
      PostSetting(kBatterySaver, 1);
    }
    if (n == 60) {
      g_run.saverFlag = 0;
      PostSetting(kBatterySaver, 0);
    }
    if (n == 80) PostEnd();
  };
  PacedApp app(1, true);  // the display's 75 Hz
  ASSERT_TRUE(app.RunSaver());
  ASSERT_EQ(g_run.frames.size(), 80u);
  EXPECT_NEAR(MeanInterval(2, 19), 1000.0 / 75, 0.7);
  EXPECT_NEAR(MeanInterval(21, 39), 1000.0 / 30, 0.7);
  EXPECT_NEAR(MeanInterval(41, 59), 1000.0 / 30, 0.7);
  EXPECT_NEAR(MeanInterval(61, 79), 1000.0 / 75, 0.7);
}

// ---- Older systems ----

TEST(PacedRun, EachSystemReportsTheDisplayItsOwnWay) {
  const struct Case {
    const char* what;
    DWORD major, minor;
    bool haveFunctions;
    std::vector<std::string> registered;
  } cases[] = {
      {"Windows 10", 10, 0, true, {"register display", "register saver"}},
      {"Windows 8", 6, 2, true, {"register display"}},
      {"Windows 7", 6, 1, true, {"register monitor"}},
      {"Windows XP", 5, 1, true, {}},
      {"no notification functions", 10, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    g_run.major = c.major;
    g_run.minor = c.minor;
    // Vista and 7 report the monitor's power (off, on) under their own setting.
    const bool monitor = c.registered == std::vector<std::string>{"register monitor"};
    g_run.onFrame = [monitor](size_t n) {
      if (n == 5 && monitor) PostSetting(kMonitorPower, 0);
      if (n == 10) PostEnd();
    };
    g_run.onDarkWait = [] { PostSetting(kMonitorPower, 1); };
    PacedApp app(60, true);
    if (!c.haveFunctions) {
      app.runFunctions.registerPowerSettingNotification = nullptr;
      app.runFunctions.unregisterPowerSettingNotification = nullptr;
    }
    ASSERT_TRUE(app.RunSaver());
    std::vector<std::string> registered;
    for (const std::string& call : g_run.calls)
      if (call.rfind("register", 0) == 0) registered.push_back(call);
    EXPECT_EQ(registered, c.registered);
    size_t unregistered = 0;
    for (const std::string& call : g_run.calls) unregistered += call == "unregister";
    EXPECT_EQ(unregistered, c.registered.size());
    if (monitor) {
      const std::vector<std::string> expected = {"register monitor", "begin 1", "pause", "end 1", "wait",
                                                 "resume", "begin 1", "unregister", "end 1"};
      EXPECT_EQ(g_run.calls, expected);
    }
    EXPECT_EQ(g_run.frames.size(), 10u);
  }
}

}  // namespace
