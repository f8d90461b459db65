// Runs a whole saver session (start-up, device, frames, close request, shutdown) with an
// application object that records every hook it receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/SaverApp.h"

namespace {

// Runs a session and compares the order of the hooks with a fixed list. Each recording hook
// appends its name to calls, and those whose base behaviour the session needs then pass on to
// SaverApp. The fifth FrameMove posts a key press that brings Run to its end, after which the test
// folds the frames together and checks what shutdown left behind.
class RecordingApp : public SaverApp {
 public:
  std::vector<std::string> calls;
  int frames = 0;
  int msgProcCalls = 0;
  float firstElapsed = -1.0f;

  void SetNames() override {
    calls.push_back("SetNames");
    // The base sets its names first, so that the class name given below is the one that stays and
    // the test can search for its window by it.
    SaverApp::SetNames();
    SetName(windowClass, "VellmarHookOrderTest");
  }
  void ReadSceneSettings() override { calls.push_back("ReadSceneSettings"); }
  void WriteSceneSettings() override { calls.push_back("WriteSceneSettings"); }
  void RestoreSceneDefaults() override { calls.push_back("RestoreSceneDefaults"); }
  void StartScene() override { calls.push_back("StartScene"); }
  void StopScene() override { calls.push_back("StopScene"); }
  LRESULT MsgProc(HWND w, UINT m, WPARAM wp, LPARAM lp) override {
    // Only counted, since the number of messages varies from run to run and would spoil the fixed
    // list.
    ++msgProcCalls;
    return SaverApp::MsgProc(w, m, wp, lp);
  }
  HRESULT InitDeviceState(IDirect3DDevice8* d) override {
    // A null device is recorded under another name, so it shows up as a mismatch in the list.
    calls.push_back(d ? "InitDeviceState" : "InitDeviceState(null)");
    return SaverApp::InitDeviceState(d);
  }
  HRESULT ShowLoadingScreen(IDirect3DDevice8* d) override {
    calls.push_back("ShowLoadingScreen");
    return SaverApp::ShowLoadingScreen(d);
  }
  HRESULT CreateSceneObjects(IDirect3DDevice8*) override {
    calls.push_back("CreateSceneObjects");
    return 0;
  }
  HRESULT LoadSceneTextures(IDirect3DDevice8*) override {
    calls.push_back("LoadSceneTextures");
    return 0;
  }
  HRESULT FrameMove(IDirect3DDevice8* d, float elapsed) override {
    calls.push_back("FrameMove");
    if (firstElapsed < 0) firstElapsed = elapsed;
    // Posted, not sent: the message waits in the queue, so this frame still gets its Render.
    if (++frames == 5) PostMessageA(mainWindow, WM_KEYDOWN, VK_SPACE, 0);
    return SaverApp::FrameMove(d, elapsed);
  }
  HRESULT Render(IDirect3DDevice8* d) override {
    calls.push_back("Render");
    return SaverApp::Render(d);
  }
  HRESULT DeleteSceneObjects() override {
    // Tells whether the device still existed when the scene's objects were deleted, as the
    // expected list demands.
    calls.push_back(device ? "DeleteSceneObjects" : "DeleteSceneObjects(no device)");
    return 0;
  }
};

// Collapses each run of FrameMove/Render pairs into one "frames" entry.
std::vector<std::string> collapseFrames(const std::vector<std::string>& calls, int& pairs) {
  std::vector<std::string> out;
  pairs = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    // FrameMove, Render, FrameMove, Render, StopScene becomes "frames", "StopScene" with 2 pairs.
    // A FrameMove or Render without its partner keeps its own name and so breaks the comparison.
    if (calls[i] == "FrameMove" && i + 1 < calls.size() && calls[i + 1] == "Render") {
      if (out.empty() || out.back() != "frames") out.push_back("frames");
      ++pairs;
      ++i;
    } else {
      out.push_back(calls[i]);
    }
  }
  return out;
}

TEST(SaverSession, HooksRunInTheirOrderAndShutdownReleasesEverything) {
  RecordingApp app;
  // Constructing the object is enough to enter it in the global pointer; Startup has not run yet.
  EXPECT_EQ(g_saverApp, &app);
  app.Startup(GetModuleHandleA(nullptr), "hooktest.exe /s");
  ASSERT_TRUE(app.canRun);
  ASSERT_EQ(app.mode, FullScreen);
  ASSERT_NE(app.mainWindow, nullptr);
  EXPECT_EQ(GetWindowLongA(app.mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

  EXPECT_EQ(app.Run(), 0);

  int pairs = 0;
  // WriteSceneSettings and RestoreSceneDefaults are recorded too but absent here, so a session
  // that called either would fail.
  const std::vector<std::string> expected = {
      "SetNames",          "ReadSceneSettings", "InitDeviceState", "ShowLoadingScreen",
      "CreateSceneObjects", "LoadSceneTextures", "StartScene",      "frames",
      "StopScene",         "DeleteSceneObjects"};
  EXPECT_EQ(collapseFrames(app.calls, pairs), expected);
  // The key press is posted in the fifth frame, and further frames may run before it is handled.
  EXPECT_GE(pairs, 5);
  EXPECT_GT(app.msgProcCalls, 0);
  // The first frame's elapsed time is measured from the end of loading: small, not negative.
  EXPECT_GE(app.firstElapsed, 0.0f);
  EXPECT_LT(app.firstElapsed, 5000.0f);
  // Shutdown released the device and the Direct3D object and stopped the loop.
  EXPECT_EQ(app.device, nullptr);
  EXPECT_EQ(app.deviceReferencesLeft, 0u);
  EXPECT_EQ(app.catalog.d3d, nullptr);
  EXPECT_TRUE(app.stopRequested);
  // Run destroyed the main window.
  EXPECT_EQ(app.mainWindow, nullptr);
  EXPECT_EQ(FindWindowA("VellmarHookOrderTest", nullptr), nullptr);
}

}  // namespace
