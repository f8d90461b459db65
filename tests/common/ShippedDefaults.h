#pragma once
// The factory defaults that the shipped default-settings text (resources/defaults.txt) gives,
// in one table for every test that checks them: the text read from the source tree, the text
// as the executable carries it, and the application object's construction.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "scene/SceneSettings.h"
#include "shell/SaverSettings.h"
#include "tests/common/SettingsExpect.h"

namespace shipped {

// The shipped default of each stored value, by its registry name.
struct Value {
  const char* name;
  int32_t value;
};

constexpr Value kSaverValues[] = {
    {"ShowFPS", 0},  {"ExitOnMouseMove", 0}, {"ShowTime", 1}, {"Music", 1},  {"SFX", 1},
    {"MusicVolume", 50}, {"Width", 800},     {"Height", 600}, {"BitCount", 32}, {"FSAA", 0},
    {"UseDesktopSettings", 1}, {"DigClock_24H", 0}, {"GmCntrl", 100}, {"FrameLimit", 60},
    {"BatterySaving", 1}, {"AllMonitors", 1},
};

constexpr Value kSceneValues[] = {{"UEFF", 1}, {"GrLevel", 1}, {"SFRender", 1}};

// A record holding the given values, one for each row of the table (the table and the list
// must name the same values).
template <class Record, size_t N>
Record RecordOf(const SettingsTable<Record>& table, const Value (&values)[N]) {
  EXPECT_EQ(table.count, N) << "a shipped value for every row";
  std::set<std::string> named;
  Record record;
  for (const Value& v : values) {
    EXPECT_TRUE(named.insert(v.name).second) << v.name << " twice";
    const SettingRow<Record>* row = table.find(v.name);
    EXPECT_NE(row, nullptr) << v.name;
    if (row) row->field.set(record, v.value);
  }
  return record;
}

inline SaverSettings SaverDefaults() { return RecordOf(saverSettingsTable(), kSaverValues); }
inline SceneSettings SceneDefaults() { return RecordOf(sceneSettingsTable(), kSceneValues); }

// Every stored value of the two records equals the shipped default.
inline void ExpectDefaults(const SaverSettings& s, const SceneSettings& scene) {
  ExpectSameSettings(saverSettingsTable(), s, SaverDefaults());
  ExpectSameSettings(sceneSettingsTable(), scene, SceneDefaults());
}

}  // namespace shipped
