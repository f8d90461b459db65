/*
 * Checks the path of the defaults text from raw bytes to settings records. parseDefaults splits
 * the bytes into key and value pairs, the lookups find a key and convert its value, and
 * applyDefaultsFromFile runs the lookups for the web address, the scene settings and the saver
 * settings. Problems do not stop the work: they go to the callback given to the constructor, as a
 * message text and a caption, and the tests collect these to check their number, wording and
 * order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "scene/SceneSettings.h"
#include "shell/DefaultSettings.h"
#include "text/DefaultSettingsFile.h"

namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// Parses the text on construction and records each message. The messages member must stay declared
// before the file, so that it exists when the callback is first called and outlives the file. The
// callback holds this object's address, so a copied or moved Parsed would still report to the old
// one.
struct Parsed {
  Messages messages;
  DefaultSettingsFile file;
  explicit Parsed(const std::string& text)
      : file([this](const std::string& t, const std::string& c) { messages.emplace_back(t, c); }) {
    file.parseDefaults(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
};

// Windows-1251 to UTF-8 for ASCII and the Cyrillic letters А..я (0xC0..0xFF).
std::string cp1251ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xC0) {
      // The 64 letters are in the same order in both encodings, so one offset is enough: 0xED
      // gives 0x410 + 0x2D = 0x43D, written below as the two bytes 0xD0 0xBD.
      const unsigned u = 0x410 + (c - 0xC0);
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      // Bytes 0x80 to 0xBF are not converted, so a message that used one would not match its
      // expected text.
      out += "?";
    }
  }
  return out;
}

}  // namespace

TEST(DefaultSettingsFile, MessagesAreTheStatedWindows1251Texts) {
  EXPECT_EQ(cp1251ToUtf8(kDefaultsFormatMessage), "неправильный формат файла def_settings.txt");
  EXPECT_EQ(cp1251ToUtf8(kDefaultsMissingKeyMessage), "Не найден параметр в файле def_settings.txt");
}

TEST(DefaultSettingsFile, LineSyntaxTable) {
  const struct {
    const char* name;
    // This is a std::string because one case contains a zero byte, which would end a C string
    // early. Some literals in the table are split in two so that a following digit is not read as
    // part of the hex escape.
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;
    // One message is expected for each line that has no "=" left once its comment is cut off; such
    // a line is still entered, with its text as both key and value.
    size_t formatMessages;
  } cases[] = {
      {"blanks around =", "ShowTime  =\tTRUE ; on\r\n", {{"ShowTime", "TRUE"}}, 0},
      {"word glued to a digit", "MusicVolume = 4 apples\r\n", {{"MusicVolume", "4apples"}}, 0},
      {"comment and blank lines", "; only a comment\r\n   \t\r\n\r\nA=1\r\n", {{"A", "1"}}, 0},
      {"= inside the value", "url = http://x/?a=b\r\n", {{"url", "http://x/?a=b"}}, 0},
      {"Cyrillic removed before ;, comment gone",
       "\xCA\xEB\xFE\xF7Key = \xE7\xED\xE0\xF7" "5 ; \xEA\xEE\xEC\xEC\xE5\xED\xF2\r\n",
       {{"Key", "5"}}, 0},
      {"LF alone does not end a line", "a=1\nb=2\r\n", {{"a", "1b=2"}}, 0},
      {"CR without LF ends a line", "a=1\rb=2", {{"a", "1"}, {"b", "2"}}, 0},
      {"CR CR LF", "a=1\r\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}, 0},
      {"last line without line end", "a=1\r\nb=2", {{"a", "1"}, {"b", "2"}}, 0},
      {"empty key and value", "=\r\n=x\r\n", {{"", ""}, {"", "x"}}, 0},
      {"line without =", "garbage here\r\nA=1\r\n", {{"garbagehere", "garbagehere"}, {"A", "1"}}, 1},
      {"; cuts before =", "A;=1\r\n", {{"A", "A"}}, 1},
      {"control bytes removed", std::string("A\x01=\x7F" "1\0", 6) + "\r\n", {{"A", "\x7F" "1"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p(c.text);
    // The counts must agree before the loop uses the expected index on the parsed pairs.
    ASSERT_EQ(p.file.pairCount(), c.pairs.size());
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      // The stored pairs keep the case of the file; lower case appears only in what the lookups
      // return.
      EXPECT_EQ(p.file.pair(i).key, c.pairs[i].first);
      EXPECT_EQ(p.file.pair(i).value, c.pairs[i].second);
    }
    EXPECT_EQ(p.messages.size(), c.formatMessages);
    for (const auto& m : p.messages) {
      EXPECT_EQ(m.first, kDefaultsFormatMessage);
      EXPECT_EQ(m.second, "");
    }
  }
}

// Only the whole words true and false count, in any case. Other values are read as a leading
// number that stops at the first character that does not fit, so "1.5" gives 1 and "truex" gives
// 0. Numbers out of range end at the nearest int32_t limit.
TEST(DefaultSettingsFile, ValueConversionTable) {
  const struct {
    const char* value;
    int32_t n;
  } cases[] = {
      {"true", 1}, {"TRUE", 1}, {"False", 0}, {"0", 0}, {"42", 42}, {"-5", -5}, {"+7", 7},
      {"4apples", 4}, {"apples", 0}, {"", 0}, {"-", 0}, {"tru", 0}, {"truex", 0}, {"1.5", 1},
      {"2147483647", INT32_MAX}, {"99999999999999999999", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(defaultValueToInt(c.value), c.n);
  }
}

TEST(DefaultSettingsFile, LookupIsCaseBlindAndFirstWins) {
  Parsed p("ShowTime = TRUE ;x\r\nKey=First\r\nKEY=second\r\nMusicVolume = 4 apples\r\n");
  // The value comes back in lower case as well, not just the key comparison.
  EXPECT_EQ(p.file.lookupDefault("showtime"), "true");
  EXPECT_EQ(p.file.lookupDefaultInt("SHOWTIME"), 1);
  EXPECT_EQ(p.file.lookupDefault("key"), "first");
  EXPECT_EQ(p.file.lookupDefaultInt("MusicVolume"), 4);
  EXPECT_TRUE(p.messages.empty());
}

TEST(DefaultSettingsFile, MissingKeyShowsItsMessage) {
  Parsed p("garbage\r\n");
  ASSERT_EQ(p.messages.size(), 1u);  // the format message
  // A failed lookup returns no value, and also reports the key in lower case as the caption.
  EXPECT_FALSE(p.file.lookupDefault("Garbage_Missing").has_value());
  EXPECT_FALSE(p.file.lookupDefaultInt("MW").has_value());
  ASSERT_EQ(p.messages.size(), 3u);
  EXPECT_EQ(p.messages[1], std::make_pair(std::string(kDefaultsMissingKeyMessage), std::string("garbage_missing")));
  EXPECT_EQ(p.messages[2], std::make_pair(std::string(kDefaultsMissingKeyMessage), std::string("mw")));
  // A line without "=" is entered with itself as key and value.
  EXPECT_EQ(p.file.lookupDefault("GARBAGE"), "garbage");
}

TEST(DefaultSettingsFile, KeepsAHundredPairs) {
  std::string text;
  // The keys run from k0 to k104. With room for 100 pairs, k99 is the last one kept and later
  // lines are ignored.
  for (int i = 0; i < 105; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  Parsed p(text);
  EXPECT_EQ(p.file.pairCount(), DefaultSettingsFile::kMaxPairs);
  EXPECT_EQ(p.file.lookupDefaultInt("k99"), 99);
  EXPECT_FALSE(p.file.lookupDefaultInt("k100").has_value());
}

TEST(DefaultSettingsFile, ParseReplacesTheTable) {
  Parsed p("a=1\r\n");
  const std::string second = "b=2\r\n";
  p.file.parseDefaults(reinterpret_cast<const uint8_t*>(second.data()), second.size());
  EXPECT_EQ(p.file.pairCount(), 1u);
  EXPECT_EQ(p.file.lookupDefaultInt("b"), 2);
  // A null pointer with length 0 is valid input and leaves the table empty.
  p.file.parseDefaults(nullptr, 0);
  EXPECT_EQ(p.file.pairCount(), 0u);
}

TEST(ApplyDefaults, FillsEveryRecordFromItsKey) {
  Parsed p(
      "main_web_site_url = HTTP://Example.Test/Page\r\n"
      "DetailLevel=2\r\nSFRender=false\r\nUnderEff=7\r\nDigClock_24H=5\r\nExitOnMouseMove=true\r\n"
      "FSAA=4\r\nGammControl=300\r\nMBitCount=16\r\nMH=480\r\nMW=640\r\nMusic=false\r\n"
      "MusicVolume=33\r\nShowFPS=true\r\nShowTime=false\r\nUseDktpSet=false\r\nFrameLimit=1\r\n"
      "BatterySaving=false\r\nAllMonitors=false\r\n");
  SaverSettings s;
  // A value different from the one a key would normally set, to show that SFX is left alone.
  s.SFX = 7;
  SceneSettings scene;
  std::string url;
  // The list pairs a settings table with the record it fills, which is how the key DetailLevel
  // ends up in scene.GrLevel.
  applyDefaultsFromFile(p.file, s, {{sceneSettingsTable(), scene}}, url);
  EXPECT_TRUE(p.messages.empty());
  // The address passes through the same lookup as other values, so it arrives in lower case.
  EXPECT_EQ(url, "http://example.test/page");
  EXPECT_EQ(scene.GrLevel, 2);
  EXPECT_EQ(scene.SFRender, 0);
  EXPECT_EQ(scene.UEFF, 7);
  EXPECT_EQ(s.DigClock_24H, 1);  // any non-zero value
  EXPECT_EQ(s.ExitOnMouseMove, 1);
  EXPECT_EQ(s.FSAA, 4);
  EXPECT_EQ(s.GmCntrl, 44);  // 300 modulo 256
  EXPECT_EQ(s.BitCount, 16);
  EXPECT_EQ(s.Height, 480);
  EXPECT_EQ(s.Width, 640);
  EXPECT_EQ(s.Music, 0);
  EXPECT_EQ(s.MusicVolume, 33);
  EXPECT_EQ(s.ShowFPS, 1);
  EXPECT_EQ(s.ShowTime, 0);
  EXPECT_EQ(s.UseDesktopSettings, 0);
  EXPECT_EQ(s.FrameLimit, 1);
  EXPECT_EQ(s.BatterySaving, 0);
  EXPECT_EQ(s.AllMonitors, 0);
  EXPECT_EQ(s.SFX, 7);  // has no key
}

TEST(ApplyDefaults, MissingKeysKeepTheBuiltInValuesAndAreReportedInOrder) {
  Parsed p("MusicVolume = 50\r\n");
  SaverSettings s;
  SceneSettings scene;
  std::string url = "kept";
  applyDefaultsFromFile(p.file, s, {{sceneSettingsTable(), scene}}, url);
  // Freshly constructed records supply the built-in values, so the test does not repeat their
  // numbers.
  const SaverSettings builtIn;
  const SceneSettings sceneBuiltIn;
  EXPECT_EQ(url, "kept");
  EXPECT_EQ(s.MusicVolume, 50);
  EXPECT_EQ(s.ExitOnMouseMove, builtIn.ExitOnMouseMove);
  EXPECT_EQ(s.GmCntrl, builtIn.GmCntrl);
  EXPECT_EQ(s.Width, builtIn.Width);
  EXPECT_EQ(scene.GrLevel, sceneBuiltIn.GrLevel);
  EXPECT_EQ(scene.SFRender, sceneBuiltIn.SFRender);
  std::vector<std::string> captions;
  for (const auto& m : p.messages) {
    EXPECT_EQ(m.first, kDefaultsMissingKeyMessage);
    captions.push_back(m.second);
  }
  // This is the order of the lookups: the web address, then the scene settings, then the saver
  // settings. musicvolume is absent because the text provides it. Changing the order of the keys
  // in the code changes this list.
  const std::vector<std::string> expected = {
      "main_web_site_url", "detaillevel", "sfrender", "undereff", "digclock_24h", "exitonmousemove", "fsaa",
      "gammcontrol", "mbitcount", "mh", "mw", "music", "showfps", "showtime", "usedktpset",
      "framelimit", "batterysaving", "allmonitors"};
  EXPECT_EQ(captions, expected);
}
