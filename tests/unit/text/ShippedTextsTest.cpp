// The two texts the executable carries, read from resources/ as the resource script embeds
// them: their form, every key the program asks for, and the factory defaults they give.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/SceneSettings.h"
#include "tests/common/ShippedDefaults.h"
#include "shell/SaverSettings.h"
#include "shell/DefaultSettings.h"
#include "text/DefaultSettingsFile.h"
#include "text/LanguageTable.h"

namespace {

// Binary mode matters: in text mode Windows would turn CR LF into LF and the line-end checks would
// see altered bytes. A file that can't be opened marks the test failed and gives an empty string,
// without stopping the caller.
std::string readResource(const char* name) {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A final CR LF adds no empty line, and a last line without one is still kept. For "a\r\nb\r\n"
// the lines start at 0 and 3, then start becomes 6, the size, and the loop ends. The language
// table must count lines the same way, since the form test compares the two counts.
std::vector<std::string> splitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The text must hold at least two characters: the last check takes size() - 2 unsigned, and substr
// throws when that wraps round on a shorter text.
void expectCrLfOnly(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') { EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i; }
    if (text[i] == '\r') { EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i; }
  }
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Every key the dialogs and the start-up ask for, with the English text it must give.
const struct {
  // Written without the # marks of its key line in the file, which is the form lookupText takes.
  const char* key;
  const char* text;
} kInterfaceTexts[] = {
    {"screensaver_configuration", "Vellmar 3D Screensaver Configuration"},
    {"video_mode_selection", "Video Mode"},
    {"sound_control", "Sound Control"},
    {"graphics", "Graphics"},
    {"products", "Products"},
    {"misc_options", "Misc Options"},
    {"use_desktop_settings", "Use Desktop Settings"},
    {"enable_music", "Enable Music"},
    {"master_volume:", "Volume"},
    {"enable_sfx", "Enable SFX"},
    {"gamma_control:", "Gamma Control:"},
    {"fullscreen_antialiasing", "Fullscreen Antialiasing"},
    {"visit_our_official_web-site_for_more_great_3d_screensavers",
     "Visit our official web-site for more great 3D screensavers"},
    {"restore_defaults", "Restore Defaults"},
    {"visit...", "Visit..."},
    {"ok", "OK"},
    {"cancel", "Cancel"},
    {"show_fps", "Show FPS"},
    {"show_time", "Show Time"},
    {"24h_style", "24h format"},
    {"12h_style", "12h format"},
    {"exit_on_mouse_move", "Exit on Mouse Move"},
    {"all_monitors", "Use All Monitors"},
    {"about", "About"},
    {"enable_underwater_effect", "Enable Underwater Effect"},
    {"complex_sea_surface_rendering", "Complex Sea Surface Rendering"},
    {"graphics_details", "Graphics Detail"},
    {"none", "None"},
    {"samples", "samples"},
    {"min", "Min"},
    {"average", "Average"},
    {"max", "Max"},
    {"frame_rate", "Frame Rate"},
    {"frame_rate_limit", "Frame Rate Limit"},
    {"frame_limit_30", "30 fps"},
    {"frame_limit_60", "60 fps"},
    {"frame_limit_display", "Display Refresh Rate"},
    {"frame_limit_none", "No Limit"},
    {"battery_saving", "On battery at most 30 fps"},
};

}  // namespace

TEST(ShippedLanguageText, Form) {
  const std::string text = readResource("language.txt");
  // Fatal, since the substr(3) below needs the three bytes of the byte order mark to be there.
  ASSERT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  expectCrLfOnly(text);
  const std::vector<std::string> lines = splitCrLf(text.substr(3));
  // The table has no room for lines past kMaxLines, so a longer file would lose the texts at its
  // end.
  EXPECT_LE(lines.size(), LanguageTable::kMaxLines);
  size_t headings = 0, keyLines = 0;
  bool maxEndsInQuote = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Searching backwards from position 0 makes this a prefix test: a match further along the line
    // does not count.
    if (l.rfind("----", 0) == 0) ++headings;
    if (l.empty() || l[0] != '#') continue;
    ++keyLines;
    // Must be fatal, because the next check reads lines[i + 1]. A key on the last line would have
    // no text to give.
    ASSERT_LT(i + 1, lines.size()) << l;
    EXPECT_NE(lines[i + 1].substr(0, 1), "#") << "key line " << l << " is followed by another key line";
    if (l == "#max\"") maxEndsInQuote = true;
  }
  EXPECT_GE(headings, 3u);
  // The exact count ties the file to the table above: a key added to language.txt needs a row in
  // kInterfaceTexts, or this fails.
  EXPECT_EQ(keyLines, std::size(kInterfaceTexts) + 1);  // and about_window_text
  EXPECT_TRUE(maxEndsInQuote);

  LanguageTable table;
  table.load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(table.lineCount(), lines.size());
}

TEST(ShippedLanguageText, EveryKeyTheProgramAsksForGivesItsText) {
  const std::string text = readResource("language.txt");
  LanguageTable table;
  table.load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (const auto& k : kInterfaceTexts) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(table.lookupText(k.key), k.text);
  }
  EXPECT_EQ(table.percentLabel("gamma_control:", 100), "Gamma Control: 100%");
  EXPECT_EQ(table.lookupText("about") + "...", "About...");
}

TEST(ShippedLanguageText, AboutTextFillsSevenLinesTwoEmpty) {
  const std::string text = readResource("language.txt");
  LanguageTable table;
  table.load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::string about = table.lookupText("about_window_text");
  // Six marks part the text into seven pieces, as many as aboutLines() holds; one more mark would
  // leave the last piece without a line.
  EXPECT_EQ(std::count(about.begin(), about.end(), '%'), 6);
  size_t empty = 0;
  for (const std::string& l : table.aboutLines()) empty += l.empty() ? 1 : 0;
  EXPECT_EQ(empty, 2u);
  EXPECT_EQ(table.aboutLines()[0], "Vellmar 3D Screensaver");
}

TEST(ShippedDefaultsText, Form) {
  const std::string text = readResource("defaults.txt");
  expectCrLfOnly(text);
  size_t russianComments = 0;
  for (const std::string& l : splitCrLf(text)) {
    const size_t semi = l.find(';');
    // With no semicolon, semi is npos and substr returns the whole line, so lines without a
    // comment are checked from end to end.
    const std::string before = l.substr(0, semi);
    // The unsigned type is needed: where char is signed, a byte of 0x80 or more would be negative
    // and pass the comparison.
    for (unsigned char c : before) EXPECT_LT(c, 0x80) << "8-bit byte before the comment in: " << before;
    if (semi == std::string::npos) continue;
    const std::string comment = l.substr(semi);
    // Cyrillic letters of Windows-1251 are 0xC0..0xFF (UTF-8 would give 0xD0/0xD1 pairs with
    // 0x80..0xBF bytes, which this code page does not use for letters).
    bool cyrillic = false, utf8Tail = false;
    for (unsigned char c : comment) {
      if (c >= 0xC0) cyrillic = true;
      // 0xA8 and 0xB8 are the letters Ё and ё, which lie outside the main block. Punctuation in
      // this range fails too: a Windows-1251 dash, 0x97, sets the flag just as the second byte of
      // the UTF-8 pair 0xD0 0x96 does.
      if (c >= 0x80 && c < 0xC0 && c != 0xA8 && c != 0xB8) utf8Tail = true;
    }
    russianComments += cyrillic ? 1 : 0;
    EXPECT_FALSE(utf8Tail) << comment;
  }
  EXPECT_GE(russianComments, 10u);
}

TEST(ShippedDefaultsText, EveryKeyIsPresentAndGivesTheDefaultColumn) {
  const std::string text = readResource("defaults.txt");
  // Declared before file, whose callback writes to it by reference.
  std::vector<std::string> messages;
  DefaultSettingsFile file([&](const std::string& t, const std::string& c) { messages.push_back(t + "|" + c); });
  file.parseDefaults(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Keys the program does not read are counted as well, so a new key in defaults.txt means a new
  // number here.
  EXPECT_EQ(file.pairCount(), 24u);

  SaverSettings s;      // built-in values, as the application object starts
  SceneSettings scene;  // likewise
  std::string url;
  applyDefaultsFromFile(file, s, {{sceneSettingsTable(), scene}}, url);
  // The front() call runs only when the check fails, that is, when there is a message to show.
  EXPECT_TRUE(messages.empty()) << messages.front();

  shipped::ExpectDefaults(s, scene);
  // Just the scheme is checked, so the rest of the address can change without touching this test.
  EXPECT_EQ(url.rfind("http://", 0), 0u) << url;

  // Keys the program does not read travel along.
  for (const char* extra : {"version", "language", "texturequality", "shadowdetail", "logfile"})
    EXPECT_TRUE(file.lookupDefault(extra).has_value()) << extra;
}
