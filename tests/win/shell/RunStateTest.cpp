// Whole saver runs with stand-ins for the run's platform functions: the frame clock (also far
// into the 32-bit counter and across its wrap), the timer period, the system's saver flag on
// Windows 9x, and the device's reference count at the end of a run. (Pacing and power:
// PowerRunTest.cpp.)
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/SaverApp.h"

namespace {

// ---- Stand-ins ----

// The clock: each reading returns the current value and then lets 1 ms pass; every frame
// spends g_frameMs more. With one reading per frame each frame sees g_frameMs + 1 exactly.
uint32_t g_now = 0;
uint32_t g_frameMs = 16;
bool g_realClock = false;
uint32_t g_realOffset = 0;
std::vector<std::string> g_calls;

DWORD WINAPI StandInClock() {
  if (g_realClock) return timeGetTime() + g_realOffset;
  return g_now++;
}
UINT WINAPI StandInBegin(UINT period) {
  g_calls.push_back("begin " + std::to_string(period));
  return TIMERR_NOERROR;
}
UINT WINAPI StandInEnd(UINT period) {
  g_calls.push_back("end " + std::to_string(period));
  return TIMERR_NOERROR;
}
BOOL WINAPI StandInSpi(UINT action, UINT param, PVOID, UINT) {
  g_calls.push_back("spi " + std::to_string(action) + " " + std::to_string(param));
  return TRUE;
}
BOOL WINAPI Windows98(LPOSVERSIONINFOA v) {
  v->dwMajorVersion = 4;
  v->dwMinorVersion = 10;
  v->dwBuildNumber = 2222;
  v->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  return TRUE;
}

// Ends a run that stopped making progress (its frames are what sends the input that ends
// it), so that a fault fails the test instead of hanging it.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_saverApp) g_saverApp->stopRequested = true;
}

class RunApp : public SaverApp {
 public:
  explicit RunApp(const char* className) : className_(className) {
    runFunctions = SystemRunFunctions();
    runFunctions.clock = StandInClock;
    runFunctions.beginTimerPeriod = StandInBegin;
    runFunctions.endTimerPeriod = StandInEnd;
    runFunctions.systemParametersInfo = StandInSpi;
    g_calls.clear();
    watchdog_ = SetTimer(nullptr, 0, 30000, Watchdog);
  }
  ~RunApp() override { KillTimer(nullptr, watchdog_); }
  std::vector<float> elapsed;
  std::vector<size_t> frameAtCall;  // g_calls.size() when each frame ran
  std::vector<bool> cursorShown;    // a cursor was set when each frame ran
  std::vector<int32_t> moveBudget;  // mouseMoveBudget when each frame ran
  int framesToRun = 12;
  int keysToSend = 1;
  UINT endMessage = WM_KEYDOWN;  // the test window (/t) ignores keys: WM_CLOSE ends it

  void SetNames() override {
    SaverApp::SetNames();
    SetName(windowClass, className_);
  }
  HRESULT FrameMove(IDirect3DDevice8* d, float ms) override {
    elapsed.push_back(ms);
    frameAtCall.push_back(g_calls.size());
    cursorShown.push_back(GetCursor() != nullptr);
    moveBudget.push_back(mouseMoveBudget);
    g_now += g_frameMs;
    if (int(elapsed.size()) % framesToRun == 0 && keysToSend > 0) {
      --keysToSend;
      PostMessageA(mainWindow, endMessage, endMessage == WM_KEYDOWN ? VK_SPACE : 0, 0);
    }
    return SaverApp::FrameMove(d, ms);
  }

 private:
  const char* className_;
  UINT_PTR watchdog_ = 0;
};

std::string ClassName(const char* test) {
  // At most 29 characters, unique per process: test processes may run side by side.
  return std::string("VRS-") + test + "-" + std::to_string(GetCurrentProcessId());
}

// ---- The frame clock ----

TEST(FrameClock, ElapsedTimesAreExactFarIntoTheCounterAndAcrossTheWrap) {
  struct Case {
    const char* what;
    uint32_t start;
  } cases[] = {
      {"2^24 ms (4.7 hours up)", 1u << 24},
      {"2^27 ms (1.5 days up)", 1u << 27},
      {"the wrap (49.7 days up)", 0xFFFFFFFFu - 100},
  };
  for (const Case& c : cases) {
    const std::string cls = ClassName("Clock");
    RunApp app(cls.c_str());
    g_realClock = false;
    g_now = c.start;
    g_frameMs = 16;
    app.Startup(GetModuleHandleA(nullptr), "clocktest.exe /s");
    ASSERT_TRUE(app.canRun) << c.what;
    app.Run();
    ASSERT_GE(app.elapsed.size(), 12u) << c.what;
    // The first frame is measured from the end of loading, the others each see the frame's
    // 16 ms and the 1 ms the reading costs: exact, never 0 or 32, never negative.
    for (size_t i = 1; i < app.elapsed.size(); ++i)
      EXPECT_EQ(app.elapsed[i], 17.0f) << c.what << ", frame " << i;
    EXPECT_GE(app.elapsed[0], 0.0f) << c.what;
    EXPECT_LT(app.elapsed[0], 100.0f) << c.what;
    if (c.start > 0xF0000000u) {
      EXPECT_LT(app.lastFrameTime, 1000u) << "the run passed the wrap";
    }
  }
}

TEST(FrameClock, RealFramesStartedAt2To27AreNotQuantised) {
  const std::string cls = ClassName("Real");
  RunApp app(cls.c_str());
  g_realClock = true;
  g_realOffset = (1u << 27) - timeGetTime();
  app.framesToRun = 60;
  app.Startup(GetModuleHandleA(nullptr), "clocktest.exe /s");
  ASSERT_TRUE(app.canRun);
  app.Run();
  g_realClock = false;
  ASSERT_GE(app.elapsed.size(), 60u);
  std::ostringstream times;
  int offGrid = 0;
  float total = 0.0f;
  for (size_t i = 1; i < app.elapsed.size(); ++i) {
    const float ms = app.elapsed[i];
    times << ms << " ";
    total += ms;
    EXPECT_GE(ms, 0.0f);
    if (int(ms) % 16 != 0) ++offGrid;
  }
  std::printf("frame times (ms) with the clock at 2^27: %s\nframes off the 16 ms grid: %d of %zu, mean %.2f ms\n",
              times.str().c_str(), offGrid, app.elapsed.size() - 1, total / float(app.elapsed.size() - 1));
  // A float clock at 2^27 moves in steps of 16 ms: every frame time would be 0, 16, 32, ...
  EXPECT_GT(offGrid, 0);
}

// ---- The timer period and the device ----

TEST(RunState, RunsHoldThe1msPeriodAndEndWithTheDeviceDestroyed) {
  struct Case {
    const char* line;
    UINT endMessage;
  } cases[] = {{"runtest.exe /s", WM_KEYDOWN}, {"runtest.exe /t", WM_CLOSE}};
  for (const Case& c : cases) {
    const std::string cls = ClassName("Full");
    RunApp app(cls.c_str());
    app.endMessage = c.endMessage;
    app.Startup(GetModuleHandleA(nullptr), c.line);
    ASSERT_TRUE(app.canRun) << c.line;
    app.Run();
    ASSERT_FALSE(app.elapsed.empty()) << c.line;
    const std::vector<std::string> expected = {"begin 1", "end 1"};
    EXPECT_EQ(g_calls, expected) << c.line;
    EXPECT_EQ(app.frameAtCall.front(), 1u) << c.line << ": the period is held before the first frame";
    EXPECT_FALSE(app.timerPeriodHeld) << c.line;
    // As Wine's own Direct3D tests check it: the last Release of the device finds no other
    // reference (no buffer, texture or binding kept it alive).
    EXPECT_TRUE(app.shutdownDone) << c.line;
    EXPECT_EQ(app.device, nullptr) << c.line;
    EXPECT_EQ(app.deviceReferencesLeft, 0u) << c.line;
    std::printf("%s: device references left after Shutdown: %lu\n", c.line,
                static_cast<unsigned long>(app.deviceReferencesLeft));
  }
}

HWND g_host = nullptr;
void CALLBACK DestroyHost(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_host) DestroyWindow(g_host);
  g_host = nullptr;
}

// A preview draws nothing and waits for its messages: it holds no timer period at all.
TEST(RunState, PreviewHoldsNoPeriodAndEndsWithItsHost) {
  g_host = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 160, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(g_host, nullptr);
  const std::string cls = ClassName("Preview");
  RunApp app(cls.c_str());
  const std::string line = "runtest.exe /p " + std::to_string(reinterpret_cast<UINT_PTR>(g_host));
  app.Startup(GetModuleHandleA(nullptr), line.c_str());
  ASSERT_TRUE(app.canRun);
  ASSERT_NE(app.mainWindow, nullptr);
  SetTimer(nullptr, 0, 300, DestroyHost);
  app.Run();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(app.timerPeriodHeld);
  EXPECT_TRUE(app.elapsed.empty()) << "a preview draws no frames";
}

// ---- The Windows 9x password ----

// Runs with HKEY_CURRENT_USER redirected to a private key holding
// Control Panel\Desktop\ScreenSaveUsePassword, so nothing else in the prefix sees it.
class PasswordRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = "Software\\VellmarTests\\password-" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &rootKey_, nullptr),
              ERROR_SUCCESS);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    log_ = std::string(temp) + "vellmar-password-" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("VELLMAR_PASSWORD_LOG", log_.c_str());
  }
  void TearDown() override {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(rootKey_);
    RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
    SetEnvironmentVariableA("VELLMAR_PASSWORD_LOG", nullptr);
    DeleteFileA(log_.c_str());
  }
  void UsePassword(DWORD value) {
    HKEY desktop = nullptr;
    ASSERT_EQ(RegCreateKeyExA(rootKey_, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &desktop, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(desktop, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(desktop);
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, rootKey_), ERROR_SUCCESS);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  std::string root_;
  HKEY rootKey_ = nullptr;
  std::string log_;
};

TEST_F(PasswordRun, Windows9xWithPasswordFlagsTheSaverAndAsksUntilYes) {
  UsePassword(1);
  const std::string cls = ClassName("Pwd9x");
  RunApp app(cls.c_str());
  app.runFunctions.getVersion = Windows98;
  app.keysToSend = 2;  // the first is refused, the second accepted
  app.framesToRun = 6;
  app.Startup(GetModuleHandleA(nullptr), "pwdtest.exe /s");
  ASSERT_TRUE(app.canRun);
  app.Run();
  EXPECT_TRUE(app.isWin9x);
  // The flag for the run, then the period for its paced frames; at the end both go back.
  const std::vector<std::string> expected = {"spi 97 1", "begin 1", "spi 97 0", "end 1"};
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(app.frameAtCall.front(), 2u) << "the flag is set before the first frame";
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "load");
  EXPECT_EQ(log[1].rfind("verify ", 0), 0u);
  EXPECT_EQ(log[1], log[2]) << "both times with the main window";
  // The refusal kept the saver running: frames after the first key, with the pointer the
  // dialog showed hidden again and the next mouse move set to ask again.
  ASSERT_GT(app.elapsed.size(), 6u);
  EXPECT_FALSE(app.cursorShown[6]);
  EXPECT_EQ(app.moveBudget[6], 0);
  EXPECT_EQ(app.passwordModule, nullptr);
}

TEST_F(PasswordRun, NoPasswordOrNtFamilyNeverLoadsTheModuleNorFlagsTheSaver) {
  struct Case {
    const char* what;
    DWORD usePassword;
    bool win9x;
  } cases[] = {{"9x, password off", 0, true}, {"NT, password on", 1, false}};
  for (const Case& c : cases) {
    UsePassword(c.usePassword);
    const std::string cls = ClassName("NoPwd");
    RunApp app(cls.c_str());
    if (c.win9x) app.runFunctions.getVersion = Windows98;
    app.Startup(GetModuleHandleA(nullptr), "pwdtest.exe /s");
    ASSERT_TRUE(app.canRun) << c.what;
    app.Run();
    EXPECT_EQ(app.isWin9x, c.win9x) << c.what;
    const std::vector<std::string> expected = {"begin 1", "end 1"};
    EXPECT_EQ(g_calls, expected) << c.what;
    EXPECT_TRUE(Log().empty()) << c.what;
    EXPECT_EQ(app.elapsed.size(), 12u) << c.what << ": the first key ended it";
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  }
}

}  // namespace
