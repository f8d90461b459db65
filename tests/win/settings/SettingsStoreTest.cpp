// The user settings through the real registry. Each test redirects HKEY_CURRENT_USER of this
// process to a key of its own, so that the saver's key path is used as it stands and tests
// running side by side do not meet.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/SaverSettings.h"
#include "shell/SettingsStore.h"
#include "tests/common/SettingsExpect.h"

namespace {

// Checks ReadSettings and WriteSettings by planting registry values beforehand or inspecting them
// afterwards. SetUp makes a fresh key stand for HKEY_CURRENT_USER, and the helpers reach the
// saver's key through root_, the handle of that same key, so both sides meet in one place. The
// redirect has to be in force before either function runs, and it has to be lifted before the key
// tree can be deleted.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates processes running at once. Tests within one process reuse the same
    // path one after another.
    rootPath_ = "Software\\VellmarTests\\settings-" + std::to_string(GetCurrentProcessId());
    // Clears what a run that never reached TearDown left behind. The result is not checked,
    // because normally there is nothing to delete.
    RegDeleteTreeA(HKEY_CURRENT_USER, rootPath_.c_str());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, rootPath_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root_,
                              nullptr),
              ERROR_SUCCESS);
    // Has to follow the creation above, which needs the real HKEY_CURRENT_USER to resolve
    // rootPath_.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // Null restores the real key. This comes before the delete below, whose path starts at the
    // real HKEY_CURRENT_USER; under the redirect it would be looked up inside root_ and the test
    // key would stay.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    // GoogleTest runs TearDown even when SetUp stopped at a failed assertion, so root_ may still
    // be null.
    if (root_) RegCloseKey(root_);
    RegDeleteTreeA(HKEY_CURRENT_USER, rootPath_.c_str());
  }

  // The saver's key inside the redirected root, or null when it does not exist.
  HKEY openSaverKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, kSettingsKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return key;
  }
  HKEY createSaverKey() {
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key if it already exists and keeps its values, so a test may call
    // this repeatedly. The caller closes the handle.
    EXPECT_EQ(RegCreateKeyExA(root_, kSettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  static void setDword(HKEY key, const char* name, DWORD v) {
    // A failed ASSERT leaves only this helper: the test is marked as failed but goes on.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
  }
  static void setRaw(HKEY key, const char* name, DWORD type, const void* bytes, DWORD size) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
  }

  std::string rootPath_;
  HKEY root_ = nullptr;
};

// ReadSettings works on an object that the caller has filled, so these are the values that survive
// when nothing usable is stored.
SaverSettings shippedDefaults() {
  SaverSettings s;
  s.ExitOnMouseMove = 0;
  s.MusicVolume = 50;
  return s;
}

void expectEqual(const SaverSettings& a, const SaverSettings& b) { ExpectSameSettings(saverSettingsTable(), a, b); }

// Stored as 2 for on and 1 for off, which leaves 0 free to mean "no valid value".
const char* const kBooleans[] = {"ShowFPS",     "ExitOnMouseMove",    "ShowTime",    "Music",
                                 "SFX",         "UseDesktopSettings", "DigClock_24H"};
const char* const kNumbers[] = {"MusicVolume", "Width", "Height", "BitCount", "FSAA", "GmCntrl"};

}  // namespace

TEST_F(SettingsStoreTest, FreshUserRunsWithTheDefaultsAndTheKeyExistsAfterwards) {
  ASSERT_EQ(openSaverKey(), nullptr);
  SaverSettings s = shippedDefaults();
  EXPECT_EQ(ReadSettings(s), 0);
  expectEqual(s, shippedDefaults());
  HKEY key = openSaverKey();
  ASSERT_NE(key, nullptr);
  // Starts at a value other than 0, so that the 0 expected below can only come from the query.
  DWORD values = 99;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 0u);  // created empty
  RegCloseKey(key);
}

TEST_F(SettingsStoreTest, BooleansStoredAsZeroThreeOrAnotherTypeKeepTheDefaults) {
  // The same four bytes as a valid DWORD 2 in little-endian order, so in the REG_BINARY case only
  // the type is wrong.
  const BYTE two[4] = {2, 0, 0, 0};
  const struct {
    const char* name;
    DWORD type;
    const void* bytes;
    DWORD size;
  } forms[] = {
      {"0", REG_DWORD, "\0\0\0\0", 4},
      {"3", REG_DWORD, "\3\0\0\0", 4},
      {"string \"2\"", REG_SZ, "2", 2},
      {"binary 2", REG_BINARY, two, 4},
      {"8-byte binary", REG_BINARY, "\2\0\0\0\0\0\0\0", 8},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    HKEY key = createSaverKey();
    for (const char* b : kBooleans) setRaw(key, b, f.type, f.bytes, f.size);
    RegCloseKey(key);
    // Two different callers' values show that the fields are left alone, not reset to some fixed
    // default.
    for (const SaverSettings& start : {shippedDefaults(), SaverSettings{}}) {
      SaverSettings s = start;
      EXPECT_EQ(ReadSettings(s), 0);
      expectEqual(s, start);
    }
  }
  // The same values stored as 2 and as 1 do take effect.
  HKEY key = createSaverKey();
  // The values still hold the 8-byte binary form of the last pass; writing a DWORD replaces both
  // type and data.
  for (const char* b : kBooleans) setDword(key, b, 2);
  SaverSettings s;
  s.ShowFPS = s.ExitOnMouseMove = s.ShowTime = s.Music = s.SFX = s.UseDesktopSettings = 0;
  ReadSettings(s);
  EXPECT_EQ(s.ShowFPS + s.ExitOnMouseMove + s.ShowTime + s.Music + s.SFX + s.UseDesktopSettings + s.DigClock_24H, 7);
  for (const char* b : kBooleans) setDword(key, b, 1);
  RegCloseKey(key);
  ReadSettings(s);
  // The flags were all 1 after the previous read, so a stored 1 is an explicit "off" and not a
  // value that is passed over.
  EXPECT_EQ(s.ShowFPS + s.ExitOnMouseMove + s.ShowTime + s.Music + s.SFX + s.UseDesktopSettings + s.DigClock_24H, 0);
}

TEST_F(SettingsStoreTest, NumbersStoredAsZeroOrAStringKeepTheDefaults) {
  HKEY key = createSaverKey();
  for (const char* n : kNumbers) setDword(key, n, 0);
  SaverSettings s = shippedDefaults();
  // A nonzero start makes it visible if the stored 0 were taken over.
  s.FSAA = 4;
  const SaverSettings start = s;
  EXPECT_EQ(ReadSettings(s), 0);
  expectEqual(s, start);

  // "640" with its terminator is 4 bytes long, as long as a DWORD, so only the type tells it from
  // a number.
  for (const char* n : kNumbers) setRaw(key, n, REG_SZ, "640", 4);
  EXPECT_EQ(ReadSettings(s), 0);
  expectEqual(s, start);

  setDword(key, "Width", 1024);
  setDword(key, "GmCntrl", 300);  // low 8 bits
  RegCloseKey(key);
  EXPECT_EQ(ReadSettings(s), 0);
  EXPECT_EQ(s.Width, 1024);
  // 300 is 256 + 44, so its low 8 bits give 44.
  EXPECT_EQ(s.GmCntrl, 44);
}

TEST_F(SettingsStoreTest, WriteStoresBooleansAsTwoOneAndReadsBackEqual) {
  SaverSettings written;
  written.ShowFPS = 1;
  written.ExitOnMouseMove = 0;
  written.ShowTime = 0;
  written.Music = 1;
  written.SFX = 0;
  written.MusicVolume = 17;
  written.Width = 1024;
  written.Height = 768;
  written.BitCount = 16;
  written.FSAA = 2;
  written.UseDesktopSettings = 0;
  written.DigClock_24H = 1;
  written.GmCntrl = 150;
  // Also has to create the saver's key, since SetUp leaves the redirected root empty.
  WriteSettings(written);

  HKEY key = openSaverKey();
  ASSERT_NE(key, nullptr);
  const struct {
    const char* name;
    DWORD value;
  } stored[] = {{"ShowFPS", 2},  {"ExitOnMouseMove", 1}, {"ShowTime", 1}, {"Music", 2},       {"SFX", 1},
                {"UseDesktopSettings", 1}, {"DigClock_24H", 2}, {"MusicVolume", 17}, {"Width", 1024},
                {"Height", 768}, {"BitCount", 16},      {"FSAA", 2},     {"GmCntrl", 150}};
  for (const auto& v : stored) {
    SCOPED_TRACE(v.name);
    // size goes in as the buffer's capacity and comes back as the bytes stored, so it is set
    // afresh for each value.
    DWORD type = 0, value = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, v.value);
  }
  RegCloseKey(key);

  // Starts from values that differ from the written ones, such as volume 50 against 17, so
  // equality shows that they came from the registry.
  SaverSettings read = shippedDefaults();
  EXPECT_EQ(ReadSettings(read), 0);
  expectEqual(read, written);
}
