// The texts the two dialogs show with the shipped language text, control by control, and the
// layout step's size at the dialog's DPI.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "text/DialogTextTable.h"
#include "text/LanguageTable.h"

namespace {

// Reads in binary mode so that line ends and non-ASCII bytes reach the table unchanged. A file
// that cannot be opened yields an empty text here, not an error.
LanguageTable shippedTable() {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/resources/language.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LanguageTable table;
  table.load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return table;
}

// The map goes from control number to expected text, with 0 standing for the dialog's own title.
TEST(DialogTextTable, ConfigurationDialogShowsTheShippedTexts) {
  const std::map<int, std::string> want = {
      {0, "Vellmar 3D Screensaver Configuration"},
      {1110, "Video Mode"},
      {1111, "Sound Control"},
      {1112, "Graphics"},
      {1113, "Products"},
      {1115, "Misc Options"},
      {1012, "Use Desktop Settings"},
      {1021, "Enable Music"},
      {1023, "Volume"},
      {1022, "Enable SFX"},
      {1106, "Gamma Control: 100%"},
      {1116, "Fullscreen Antialiasing"},
      {1117, "Visit our official web-site for more great 3D screensavers"},
      {1063, "Restore Defaults"},
      {1061, "Visit..."},
      {1, "OK"},
      {2, "Cancel"},
      {1044, "Show FPS"},
      {1043, "Show Time"},
      {1108, "24h format"},
      {1109, "12h format"},
      {1045, "Exit on Mouse Move"},
      {1051, "Use All Monitors"},
      {1062, "About..."},
      {1048, "Enable Underwater Effect"},
      {1101, "Complex Sea Surface Rendering"},
      {1130, "Graphics Detail"},
      {1118, "Frame Rate"},
      {1119, "Frame Rate Limit"},
      {1050, "On battery at most 30 fps"},
  };
  const LanguageTable table = shippedTable();
  // Equal counts, every entry found in the map, and each control seen once together mean that the
  // table and the map match one to one.
  ASSERT_EQ(kConfigDialogTextCount, want.size());
  EXPECT_EQ(kConfigDialogTexts[0].control, 0) << "the title comes first";
  std::map<int, int> seen;
  for (size_t i = 0; i < kConfigDialogTextCount; ++i) {
    const DialogTextEntry& e = kConfigDialogTexts[i];
    ++seen[e.control];
    // Must stop the test here, because want.at() below throws for an unknown control.
    ASSERT_TRUE(want.count(e.control)) << e.control;
    EXPECT_EQ(DialogText(table, e), want.at(e.control)) << e.key;
  }
  for (const auto& [control, count] : seen) EXPECT_EQ(count, 1) << control;
}

TEST(DialogTextTable, AboutButtonAddsDotsWhateverTheLanguageSays) {
  LanguageTable table;
  // The text is given in UTF-8, while DialogText returns Ü as the single byte 0xDC.
  const std::string text = "#about#\r\nÜber\r\n#ok#\r\nGut\r\n";
  table.load(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (size_t i = 0; i < kConfigDialogTextCount; ++i) {
    // The button is found by its control number, so the test does not depend on its place in the
    // table.
    if (kConfigDialogTexts[i].control == 1062) {
      EXPECT_EQ(DialogText(table, kConfigDialogTexts[i]), "\xDC" "ber...");
    }
  }
  // Guards the two fixed indices used below.
  ASSERT_EQ(kAboutDialogTextCount, 2u);
  EXPECT_EQ(DialogText(table, kAboutDialogTexts[0]), "\xDC" "ber") << "the about box's title has no dots";
  EXPECT_EQ(DialogText(table, kAboutDialogTexts[1]), "Gut");
}

// The step is 44 pixels at 96 DPI and scales in proportion: 120 * 44 / 96 = 55. A DPI of 0 counts
// as 96.
TEST(DialogTextTable, LayoutStepScalesWithTheDialogsDpi) {
  const struct {
    int dpi, pixels;
  } cases[] = {{96, 44}, {120, 55}, {144, 66}, {192, 88}, {72, 33}, {0, 44}};
  for (const auto& c : cases) EXPECT_EQ(LayoutStepPixels(c.dpi), c.pixels) << c.dpi;
}

}  // namespace
