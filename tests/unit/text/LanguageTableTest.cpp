#include <gtest/gtest.h>

#include <string>

#include "text/LanguageTable.h"

namespace {

LanguageTable loaded(const std::string& text) {
  LanguageTable t;
  t.load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return t;
}

const char kSample[] =
    "\xEF\xBB\xBF// sample texts\r\n"
    "------ Graphics ------\r\n"
    "#graphics_details#\r\n"
    "Graphics Detail\r\n"
    "#GRAPHICS#\r\n"
    "Graphics\r\n"
    "#Show_FPS#\r\n"
    "Show FPS\r\n"
    "#max\"\r\n"
    "Max\r\n"
    "#maximum#\r\n"
    "Maximum\r\n"
    "#gamma_control:#\r\n"
    "Gamma Control:\r\n"
    "#accent#\r\n"
    "Caf\xC3\xA9 \xE2\x82\xAC\r\n"
    "#shown#\r\n"
    "first\r\n"
    "#shown#\r\n"
    "second\r\n"
    "#last#\r\n";

}  // namespace

TEST(LanguageTable, StoresEveryLineAndLowerCasesKeyLines) {
  const LanguageTable t = loaded(
      "\xEF\xBB\xBF"
      "// comment\r\n"
      "\r\n"
      "#Show_FPS#\r\n"
      "Show FPS\r\n"
      "#ABC\r\n"
      "a\rb\xEF\xBB\xBF"
      "c\r\n"
      "#X#\r\n"
      "last");
  ASSERT_EQ(t.lineCount(), 8u);
  EXPECT_EQ(t.line(0), u"// comment");
  EXPECT_EQ(t.line(1), u"");
  EXPECT_EQ(t.line(2), u"#show_fps#");
  EXPECT_EQ(t.line(3), u"Show FPS");  // text lines keep their case
  EXPECT_EQ(t.line(4), u"#abC");      // the last character is not lower-cased
  EXPECT_EQ(t.line(5), u"abc");       // lone CR and a mark in the middle are dropped
  EXPECT_EQ(t.line(6), u"#x#");
  EXPECT_EQ(t.line(7), u"last");      // the last line ends at the end of the text
}

TEST(LanguageTable, TrailingLineEndAddsNoLine) {
  EXPECT_EQ(loaded("a\r\nb\r\n").lineCount(), 2u);
  EXPECT_EQ(loaded("").lineCount(), 0u);
  EXPECT_EQ(loaded("\r\n").lineCount(), 1u);
}

TEST(LanguageTable, LookupTable) {
  const LanguageTable t = loaded(kSample);
  const struct {
    const char* key;
    std::string text;
  } cases[] = {
      {"graphics", "Graphics"},             // not "Graphics Detail" (length difference 10)
      {"GRAPHICS", "Graphics"},             // the key is lower-cased, and so was the key line
      {"graphics_details", "Graphics Detail"},
      {"show_fps", "Show FPS"},
      {"Show_FPS", "Show FPS"},
      {"max", "Max"},                       // key line ending in a quotation mark
      {"maximum", "Maximum"},
      {"maxi", ""},                         // "#max\"" differs, "#maximum#" is too long
      {"gamma_control:", "Gamma Control:"},
      {"gamma_control", ""},                // three shorter than its key line
      {"ma", ""},                           // "#max\"" is three longer than "ma"
      {"accent", "Caf\xE9 \xAC"},           // low 8 bits of each unit
      {"shown", "first"},                   // first match wins
      {"last", ""},                         // the last line is never a key line
      {"missing", ""},
      {"", ""},                             // no line is "#" plus at most two characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(t.lookupText(c.key), c.text);
  }
}

TEST(LanguageTable, PercentLabel) {
  const LanguageTable t = loaded(kSample);
  EXPECT_EQ(t.percentLabel("gamma_control:", 100), "Gamma Control: 100%");
  EXPECT_EQ(t.percentLabel("gamma_control:", 7), "Gamma Control: 7%");
  EXPECT_EQ(t.percentLabel("missing", 50), " 50%");
}

TEST(LanguageTable, AboutLines) {
  const struct {
    const char* text;
    std::array<std::string, 7> lines;
  } cases[] = {
      {"a%%b", {"a", "", "b", "", "", "", ""}},
      {"1%2%%4%5%%7", {"1", "2", "", "4", "5", "", "7"}},
      {"1%2%3%4%5%6%7%8%9", {"1", "2", "3", "4", "5", "6", "7"}},  // no room beyond seven
      {"", {"", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const LanguageTable t = loaded(std::string("#about_window_text#\r\n") + c.text + "\r\n");
    EXPECT_EQ(t.aboutLines(), c.lines);
  }
}

TEST(LanguageTable, KeepsTwoHundredLines) {
  std::string text;
  for (int i = 0; i < 198; ++i) text += "filler\r\n";
  text += "#inside#\r\ninside text\r\n";       // lines 198 and 199
  text += "#outside#\r\noutside text\r\n";     // lines 200 and 201: no room
  const LanguageTable t = loaded(text);
  EXPECT_EQ(t.lineCount(), LanguageTable::kMaxLines);
  EXPECT_EQ(t.lookupText("inside"), "inside text");
  EXPECT_EQ(t.lookupText("outside"), "");

  std::string text2;
  for (int i = 0; i < 199; ++i) text2 += "filler\r\n";
  text2 += "#cut#\r\ncut text\r\n";            // key line is the last line kept
  EXPECT_EQ(loaded(text2).lookupText("cut"), "");
}

TEST(LanguageTable, ReloadReplacesAndClearEmpties) {
  LanguageTable t = loaded("#a#\r\none\r\n#about_window_text#\r\nx%y\r\n");
  EXPECT_EQ(t.aboutLines()[1], "y");
  const std::string second = "#b#\r\ntwo\r\n";
  t.load(reinterpret_cast<const uint8_t*>(second.data()), second.size());
  EXPECT_EQ(t.lookupText("a"), "");
  EXPECT_EQ(t.lookupText("b"), "two");
  EXPECT_EQ(t.aboutLines()[1], "");
  t.clear();
  EXPECT_EQ(t.lineCount(), 0u);
  t.load(nullptr, 0);
  EXPECT_EQ(t.lookupText("b"), "");
}

TEST(LanguageTable, MalformedBytesStayInsideTheText) {
  // A three-byte lead right before the end swallows what is left; a stray byte gives U+FFFD,
  // whose low byte 0xFD is what the 8-bit text shows.
  const LanguageTable t = loaded("#k#\r\n\x80x\r\n#z#\r\n\xE2");
  EXPECT_EQ(t.lookupText("k"), "\xFDx");
  ASSERT_EQ(t.lineCount(), 4u);
  EXPECT_EQ(t.line(3), std::u16string(1, u'\uFFFD'));
}
