// The texts as the running executable carries them ("CustomData" 458 and 474), and the two
// message boxes of the default-settings parser as a user sees them.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scene/SceneSettings.h"
#include "tests/common/ShippedDefaults.h"
#include "shell/SaverSettings.h"
#include "base/ResourceData.h"
#include "resources/ResourceIds.h"
#include "text/DefaultSettingsFile.h"
#include "shell/DefaultSettings.h"
#include "text/LanguageResource.h"
#include "text/LanguageTable.h"

// Looks up both embedded texts by number and type together, then shows that three lookups with one
// half of that pair wrong or absent come back empty.
TEST(EmbeddedTexts, ResourcesAreFoundByTypeAndNumber) {
  const ResourceData language = findResourceData(IDR_LANGUAGE_TEXT, RT_VELLMAR_CUSTOM);
  ASSERT_TRUE(language.found());
  // The next check reads three bytes from the resource, so a shorter one has to end the test here.
  // Those bytes are the UTF-8 byte order mark that opens the language text.
  ASSERT_GE(language.size, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(language.data), 3), "\xEF\xBB\xBF");
  const ResourceData defaults = findResourceData(IDR_DEFAULT_SETTINGS, RT_VELLMAR_CUSTOM);
  ASSERT_TRUE(defaults.found());
  EXPECT_GT(defaults.size, 100u);
  // The number alone, or the type alone, does not find it.
  for (const ResourceData& none : {findResourceData(459, RT_VELLMAR_CUSTOM),
                                   findResourceData(IDR_LANGUAGE_TEXT, RT_VELLMAR_MEDIA),
                                   findResourceData(IDR_LANGUAGE_TEXT, nullptr)}) {
    EXPECT_FALSE(none.found());
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.size, 0u);
  }
}

// The table is shared by the whole process: loadLanguage() fills it and languageTable() hands out
// a reference to it, so the load has to come first. A colon at the end of a key belongs to the
// key.
TEST(EmbeddedTexts, LoadLanguageFillsTheProcessTable) {
  loadLanguage();
  const LanguageTable& t = languageTable();
  EXPECT_EQ(t.lookupText("screensaver_configuration"), "Vellmar 3D Screensaver Configuration");
  EXPECT_EQ(t.lookupText("master_volume:"), "Volume");
  EXPECT_EQ(t.lookupText("video_mode_selection"), "Video Mode");
  EXPECT_EQ(t.lookupText("max"), "Max");
  // The label is put together from the looked-up text and the number, so 100 gives "Gamma Control:
  // 100%".
  EXPECT_EQ(t.percentLabel("gamma_control:", 100), "Gamma Control: 100%");
  EXPECT_EQ(t.aboutLines()[0], "Vellmar 3D Screensaver");
  EXPECT_EQ(t.aboutLines()[2], "");
}

TEST(EmbeddedTexts, ApplyDefaultSettingsGivesTheDefaultColumn) {
  SaverSettings s;
  SceneSettings scene;
  applyDefaultSettings(s, {{sceneSettingsTable(), scene}});
  shipped::ExpectDefaults(s, scene);
  // rfind with start position 0 can only match at the very beginning, which makes this a prefix
  // test. The address is printed when it fails.
  EXPECT_EQ(mainWebSiteUrl().rfind("http://", 0), 0u) << mainWebSiteUrl();
}

namespace {

// Answers the message boxes this process shows: records caption and text, then presses OK.
class MessageBoxWatcher {
 public:
  // The thread starts inside the constructor and uses the other members at once. thread_ is
  // declared last so that stop_, answered_ and seen are already built by then.
  MessageBoxWatcher() : thread_([this] { run(); }) {}
  // The flag has to be set before join, or run() would never leave its loop. Joining keeps the
  // thread from outliving the members it uses.
  ~MessageBoxWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::pair<std::string, std::string>> seen;  // (caption, text)

 private:
  // EnumWindows calls this for each top-level window, with the watcher passed through param.
  // Returning TRUE keeps the enumeration going.
  static BOOL CALLBACK visit(HWND window, LPARAM param) {
    auto* self = reinterpret_cast<MessageBoxWatcher*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[32] = {};
    GetClassNameA(window, cls, sizeof cls);
    // "#32770" is the window class of Windows dialogs, message boxes included. The process check
    // leaves other programs' dialogs alone.
    if (pid != GetCurrentProcessId() || std::string(cls) != "#32770" || !IsWindowVisible(window)) return TRUE;
    // OK is only posted below, so a box can still be on screen in the next round. Remembering its
    // handle keeps it from being recorded twice.
    if (window == self->answered_) return TRUE;
    char caption[256] = {}, text[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    // 0xFFFF is the control id of a message box's text.
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    self->seen.emplace_back(caption, text);
    self->answered_ = window;
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
  }
  void run() {
    while (!stop_) {
      EnumWindows(visit, reinterpret_cast<LPARAM>(this));
      Sleep(20);
    }
  }
  std::atomic<bool> stop_{false};
  HWND answered_ = nullptr;
  std::thread thread_;
};

}  // namespace

// Feeds the parser one line without an equals sign and leaves out the MW key, so exactly two boxes
// are due, in that order.
TEST(EmbeddedTexts, ParserMessagesAreShownAsStated) {
  const std::string text =
      "this line has no equals sign\r\n"
      "DetailLevel=2\r\nSFRender=2\r\nUnderEff=0\r\nDigClock_24H=1\r\nExitOnMouseMove=1\r\n"
      "FSAA=0\r\nGammControl=120\r\nMBitCount=16\r\nMH=480\r\nMusic=0\r\n"
      "MusicVolume=20\r\nShowFPS=1\r\nShowTime=0\r\nUseDktpSet=0\r\nmain_web_site_url=http://a.test/\r\n"
      "FrameLimit=30\r\nBatterySaving=0\r\nAllMonitors=0\r\n";
  SaverSettings s;
  SceneSettings scene;
  std::vector<std::pair<std::string, std::string>> seen;
  {
    // A message box holds up its caller until somebody answers it, so the watcher must be running
    // before the parser is called.
    MessageBoxWatcher watcher;
    applyDefaultSettingsText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), s, {{sceneSettingsTable(), scene}});
    Sleep(50);
    seen = watcher.seen;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(std::string(), std::string(kDefaultsFormatMessage)));
  EXPECT_EQ(seen[1], std::make_pair(std::string("mw"), std::string(kDefaultsMissingKeyMessage)));
  EXPECT_EQ(s.Width, 800);  // the missing key keeps the built-in value
  // MH=480 stands after the malformed line and still arrives, so a bad line does not end the
  // parsing.
  EXPECT_EQ(s.Height, 480);
  EXPECT_EQ(scene.GrLevel, 2);
  EXPECT_EQ(mainWebSiteUrl(), "http://a.test/");
}
