/*
 * Checks the rules by which a SaverSettings record is read from and written to a store of named
 * 32-bit numbers. FakeStore takes the place of the store and logs names in call order, while
 * nonDefault() supplies a record unlike the built-in one, so that a value kept and a value reset
 * can be told apart. The first tests take the conversion helpers alone; the later ones run whole
 * records through readSaverSettings and writeSaverSettings.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/SettingsRules.h"
#include "tests/common/SettingsExpect.h"

namespace {

// A value store over a map that records the order of its calls.
class FakeStore : public SettingsValueStore {
 public:
  // A name absent from the map reads as missing, which is not the same as a stored 0: FrameLimit,
  // for one, takes 0 as a value.
  std::map<std::string, uint32_t> values;
  std::vector<std::string> queried;
  std::vector<std::string> written;

  // Logs before the search, so names that are not found still show up in the order check.
  std::optional<uint32_t> queryValue(const char* name) override {
    queried.push_back(name);
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void setValue(const char* name, uint32_t value) override {
    written.push_back(name);
    values[name] = value;
  }
};

// Apart from FrameLimit, the plain numbers must stay non-zero here: reading ignores a stored 0, so
// a MusicVolume of 0 would come back as the built-in value and break the round trip.
SaverSettings nonDefault() {
  SaverSettings s;
  s.ShowFPS = 1;
  s.ExitOnMouseMove = 0;
  s.ShowTime = 0;
  s.Music = 0;
  s.SFX = 0;
  s.MusicVolume = 17;
  s.Width = 1024;
  s.Height = 768;
  s.BitCount = 16;
  s.FSAA = 4;
  s.UseDesktopSettings = 0;
  s.DigClock_24H = 1;
  s.GmCntrl = 150;
  s.FrameLimit = 0;
  s.BatterySaving = 0;
  s.AllMonitors = 0;
  return s;
}

void expectEqual(const SaverSettings& a, const SaverSettings& b) { ExpectSameSettings(saverSettingsTable(), a, b); }

}  // namespace

TEST(SettingsRules, StoredBooleanTable) {
  // A stored 2 switches on, 1 switches off, and the other numbers leave the field alone. 0x102 has
  // 2 as its low byte, so it shows that more than the low 8 bits are compared.
  const struct {
    uint32_t stored;
    int32_t before, after;
  } cases[] = {
      {2, 0, 1}, {2, 1, 1}, {1, 1, 0}, {1, 0, 0},
      {0, 1, 1}, {0, 0, 0}, {3, 1, 1}, {3, 0, 0}, {0xFFFFFFFF, 0, 0}, {0x102, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    int32_t wide = c.before;
    applyStoredBool(c.stored, wide);
    EXPECT_EQ(wide, c.after);
    uint8_t narrow = static_cast<uint8_t>(c.before);
    applyStoredBool(c.stored, narrow);
    EXPECT_EQ(narrow, c.after);
  }
  EXPECT_EQ(storedBool(1), 2u);
  EXPECT_EQ(storedBool(5), 2u);
  EXPECT_EQ(storedBool(0), 1u);
}

TEST(SettingsRules, StoredNumberTable) {
  // 640 is 0x280, whose low byte is 0x80, or 128. For 256 the byte becomes 0 instead of keeping
  // 100, as the test for zero looks at the whole stored number, before it is cut to 8 bits.
  const struct {
    uint32_t stored;
    int32_t number;
    uint8_t byte;
  } cases[] = {
      {0, 50, 100},                // 0 keeps the defaults
      {1, 1, 1},
      {640, 640, 128},             // the byte takes the low 8 bits
      {300, 300, 44},
      {256, 256, 0},               // non-zero stored value whose low 8 bits are 0
      {0xFFFFFFFF, -1, 255},       // no range checks here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    int32_t n = 50;
    applyStoredNumber(c.stored, n);
    EXPECT_EQ(n, c.number);
    uint8_t b = 100;
    applyStoredByte(c.stored, b);
    EXPECT_EQ(b, c.byte);
  }
}

TEST(SettingsRules, EmptyStoreKeepsEveryValueAndReadsInOrder) {
  FakeStore store;
  SaverSettings s = nonDefault();
  readSaverSettings(store, s);
  expectEqual(s, nonDefault());
  const std::vector<std::string> order = {"ShowFPS", "DigClock_24H", "GmCntrl", "ShowTime", "ExitOnMouseMove",
                                          "SFX", "Music", "MusicVolume", "UseDesktopSettings", "Height",
                                          "Width", "BitCount", "FSAA", "FrameLimit", "BatterySaving",
                                          "AllMonitors"};
  EXPECT_EQ(store.queried, order);
}

TEST(SettingsRules, WriteStoresTwoOneBooleansInOrderAndReadsBackEqual) {
  FakeStore store;
  const SaverSettings written = nonDefault();
  writeSaverSettings(store, written);
  // Writing has an order of its own: GmCntrl comes eighth here but third when reading, so the two
  // tests can't share one list.
  const std::vector<std::string> order = {"ShowFPS", "DigClock_24H", "ShowTime", "ExitOnMouseMove", "SFX",
                                          "Music", "UseDesktopSettings", "GmCntrl", "Height", "Width",
                                          "BitCount", "FSAA", "MusicVolume", "FrameLimit", "BatterySaving",
                                          "AllMonitors"};
  EXPECT_EQ(store.written, order);
  EXPECT_EQ(store.values["ShowFPS"], 2u);
  EXPECT_EQ(store.values["ShowTime"], 1u);
  EXPECT_EQ(store.values["DigClock_24H"], 2u);
  EXPECT_EQ(store.values["GmCntrl"], 150u);
  EXPECT_EQ(store.values["FSAA"], 4u);
  EXPECT_EQ(store.values["FrameLimit"], 0u);  // no limit, stored as it is
  EXPECT_EQ(store.values["BatterySaving"], 1u);
  EXPECT_EQ(store.values["AllMonitors"], 1u);  // the main monitor only

  SaverSettings read;  // the built-in values, which differ from the written ones everywhere
  readSaverSettings(store, read);
  expectEqual(read, written);
}

TEST(SettingsRules, ZeroNumbersAndOddBooleansKeepDefaults) {
  FakeStore store;
  for (const char* b : {"ShowFPS", "ShowTime", "ExitOnMouseMove", "SFX", "Music", "UseDesktopSettings",
                        "DigClock_24H", "BatterySaving", "AllMonitors"})
    store.values[b] = 3;
  // FrameLimit is not in this list: a stored 0 is one of its choices and is taken, not ignored.
  for (const char* n : {"MusicVolume", "Width", "Height", "BitCount", "FSAA", "GmCntrl"}) store.values[n] = 0;
  SaverSettings s = nonDefault();
  readSaverSettings(store, s);
  expectEqual(s, nonDefault());
}

// The frame-rate limit takes exactly its four values, 0 (no limit) among them; a missing value
// and any other number keep what the record holds (the factory default when read at start).
TEST(SettingsRules, FrameLimitTakesItsFourValuesAndKeepsTheDefaultForAnyOther) {
  // 0x10000001 ends in 1 and still keeps 60, so the match is not made on the low bits alone; 0x1E
  // is just 30 in hexadecimal.
  const struct {
    std::optional<uint32_t> stored;
    int32_t limit;
  } cases[] = {
      {std::nullopt, 60}, {0, 0}, {1, 1}, {30, 30}, {60, 60}, {2, 60}, {59, 60}, {120, 60}, {0xFFFFFFFF, 60},
      {0x1E, 30}, {0x10000001, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
    FakeStore store;
    if (c.stored) store.values["FrameLimit"] = *c.stored;
    SaverSettings s;  // FrameLimit 60
    readSaverSettings(store, s);
    EXPECT_EQ(s.FrameLimit, c.limit);
  }
  // The default-settings text follows the same rule.
  const SettingRow<SaverSettings>* row = saverSettingsTable().find("FrameLimit");
  ASSERT_NE(row, nullptr);
  // The 60 passed in is what a refused number falls back to, so 45 gives 60 while 30 gives 30.
  for (int32_t n : {0, 1, 30, 60}) EXPECT_EQ(fieldFromNumber(row->kind, false, n, 60, row->choices), n);
  for (int32_t n : {-1, 2, 45, 1000}) EXPECT_EQ(fieldFromNumber(row->kind, false, n, 60, row->choices), 60);
}

TEST(SettingsRules, EveryRowHasANameAndAFieldOfItsOwn) { ExpectRowsOfTheirOwn(saverSettingsTable()); }
