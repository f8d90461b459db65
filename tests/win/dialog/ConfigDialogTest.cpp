// The configuration dialog run in-process by an application object that records the hooks it
// receives, with the log open: the order of initialisation, Restore Defaults and OK, and the
// log lines between them. A second thread presses the buttons, as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "resources/DialogIds.h"
#include "shell/SaverApp.h"
#include "shell/SettingsStore.h"

namespace {

const char kTitle[] = "Vellmar 3D Screensaver Configuration";

class DialogRecordingApp : public SaverApp {
 public:
  std::string logPath;
  std::vector<std::string> calls;
  size_t logLinesSeen = 0;
  bool mainWindowWasDialog = false;

  // Appends the log lines written since the last look, so that hooks and log lines end up in
  // one sequence.
  void syncLog() {
    std::ifstream in(logPath);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) {
      if (n++ < logLinesSeen || line.empty()) continue;
      calls.push_back("log: " + line);
    }
    logLinesSeen = n;
  }
  void record(const std::string& what) {
    syncLog();
    calls.push_back(what);
  }

  void SetNames() override {
    SaverApp::SetNames();
    SetName(windowClass, "VellmarDialogTest");
  }
  void ReadSceneSettings() override { record("ReadSceneSettings"); }
  void WriteSceneSettings() override { record("WriteSceneSettings"); }
  void RestoreSceneDefaults() override { record("RestoreSceneDefaults"); }
  void InitSceneDialogControls(HWND dialog) override {
    record("InitSceneDialogControls");
    mainWindowWasDialog = mainWindow == dialog;
  }
  INT_PTR SceneDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_INITDIALOG) record("SceneDialogProc(WM_INITDIALOG)");
    if (message == WM_COMMAND) record("SceneDialogProc(WM_COMMAND " + std::to_string(LOWORD(wParam)) + ")");
    return 0;
  }
};

HWND waitForDialog(const char* title) {
  for (int i = 0; i < 500; ++i) {
    if (HWND d = FindWindowA("#32770", title)) {
      if (IsWindowVisible(d)) return d;
    }
    Sleep(20);
  }
  return nullptr;
}

void press(HWND dialog, int control) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(GetDlgItem(dialog, control), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &result);
}

TEST(ConfigDialog, InitialisesInOrderRestoresDefaultsAndWritesOnOk) {
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKeyPath);
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  DialogRecordingApp app;
  app.logPath = std::string(dir) + "vellmar-dialog-test.log";
  app.Startup(GetModuleHandleA(nullptr), "dialogtest.exe /c");
  ASSERT_TRUE(app.canRun);
  ASSERT_EQ(app.mode, Configure);
  ASSERT_TRUE(app.logger.Open(app.logPath.c_str()));
  app.logLinesSeen = 1;  // "Log started"

  std::atomic<bool> found{false};
  std::thread user([&] {
    HWND dialog = waitForDialog(kTitle);
    if (!dialog) return;
    found = true;
    press(dialog, IDC_RESTORE_DEFAULTS);
    press(dialog, IDOK);
  });
  app.Run();
  user.join();
  app.syncLog();
  ASSERT_TRUE(found) << "the dialog did not appear";

  const std::vector<std::string> expected = {
      "ReadSceneSettings",
      "log: Read settings from reg complete.",
      "log: Video mode controls init complete.",
      "InitSceneDialogControls",
      "log: Dialog controls init complete.",
      "log: Def Dialog controls init complete.",
      "log: Create Config Window complete.",
      "SceneDialogProc(WM_INITDIALOG)",
      // Restore Defaults: the scene's defaults, its controls again, then the command itself.
      "RestoreSceneDefaults",
      "InitSceneDialogControls",
      "SceneDialogProc(WM_COMMAND 1063)",
      // OK: both records written, the line, the log closed; the scene does not see OK.
      "WriteSceneSettings",
      "log: Write settings to reg complete.",
      "log: Log finished",
  };
  EXPECT_EQ(app.calls, expected);
  EXPECT_TRUE(app.mainWindowWasDialog);
  EXPECT_FALSE(app.logger.isOpen());

  // What OK wrote is what the controls held after Restore Defaults: the factory defaults,
  // with the mode the catalog chose for them.
  SaverSettings stored;
  stored.ShowFPS = stored.MusicVolume = 77;  // values that no default has
  ASSERT_EQ(ReadSettings(stored), 0);
  EXPECT_EQ(stored.ShowFPS, app.defaultSettings.ShowFPS);
  EXPECT_EQ(stored.MusicVolume, app.defaultSettings.MusicVolume);
  EXPECT_EQ(stored.GmCntrl, app.defaultSettings.GmCntrl);
  EXPECT_EQ(stored.Width, static_cast<int32_t>(app.catalog.selection.width));
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKeyPath);
  std::remove(app.logPath.c_str());
}

}  // namespace
