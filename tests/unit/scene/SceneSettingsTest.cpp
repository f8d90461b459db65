/*
 * Checks how the three scene settings travel to and from a value store, and which numbers each
 * detail level stands for. An in-memory store takes the place of the real one and logs each name
 * it is asked for or given, so the tests can compare both values and order.
 */
#include "scene/SceneSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/SettingsRules.h"
#include "tests/common/SettingsExpect.h"

namespace {

class MapStore : public SettingsValueStore {
 public:
  std::map<std::string, uint32_t> values;
  std::vector<std::string> calls;  // every name asked or written, in order
  std::optional<uint32_t> queryValue(const char* name) override {
    calls.push_back(name);
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void setValue(const char* name, uint32_t value) override {
    calls.push_back(name);
    values[name] = value;
  }
};

}  // namespace

// UEFF is stored as 2 for on and 1 for off; another number leaves the default alone. The other two
// are taken without an upper limit.
TEST(SceneSettings, StoredValuesReplaceTheDefaultsOnlyWhenMeaningful) {
  struct Case {
    uint32_t ueff, grLevel, sfRender;
    SceneSettings expected;
  } cases[] = {
      {0, 0, 0, {1, 3, 2}},  // nothing stored: the defaults
      {2, 1, 1, {1, 1, 1}},
      {1, 2, 2, {0, 2, 2}},
      {3, 0, 0, {1, 3, 2}},  // UEFF 3 and zeros are ignored
      {1, 7, 9, {0, 7, 9}},  // numbers are taken as they are
  };
  for (const Case& c : cases) {
    MapStore store;
    // A 0 in a row means the name is not stored at all, so the query returns nullopt.
    if (c.ueff) store.values["UEFF"] = c.ueff;
    if (c.grLevel) store.values["GrLevel"] = c.grLevel;
    if (c.sfRender) store.values["SFRender"] = c.sfRender;
    SceneSettings s;  // 1, 3, 2
    readSceneSettings(store, s);
    EXPECT_EQ(s.UEFF, c.expected.UEFF) << c.ueff;
    EXPECT_EQ(s.GrLevel, c.expected.GrLevel) << c.grLevel;
    EXPECT_EQ(s.SFRender, c.expected.SFRender) << c.sfRender;
  }
}

TEST(SceneSettings, WrittenAsTwoOrOneAndNumbersAndReadBackTheSame) {
  // Any nonzero UEFF is written as 2, so 5 comes back as 1.
  for (int ueff : {0, 1, 5}) {
    MapStore store;
    SceneSettings s{ueff, 2, 1};
    writeSceneSettings(store, s);
    EXPECT_EQ(store.values["UEFF"], ueff ? 2u : 1u);
    EXPECT_EQ(store.values["GrLevel"], 2u);
    EXPECT_EQ(store.values["SFRender"], 1u);
    // Starting from 9 shows up a field that the read did not set.
    SceneSettings back{9, 9, 9};
    readSceneSettings(store, back);
    EXPECT_EQ(back.UEFF, ueff ? 1 : 0);
    EXPECT_EQ(back.GrLevel, 2);
    EXPECT_EQ(back.SFRender, 1);
  }
}

// Levels outside 1 to 3 take the nearest one: 0 gives the values of 1, and 9 those of 3.
TEST(SceneSettings, DetailLevelValues) {
  struct Case {
    int level;
    float distance;
    int rays, particles;
  } cases[] = {{1, 85, 10, 600}, {2, 105, 20, 900}, {3, 120, 30, 1200}, {0, 85, 10, 600},
               {9, 120, 30, 1200}};
  for (const Case& c : cases) {
    const DetailLevelValues v = detailLevelValues(c.level);
    EXPECT_EQ(v.animationDistance, c.distance) << c.level;
    EXPECT_EQ(v.rayCount, c.rays);
    EXPECT_EQ(v.particleCapacity, c.particles);
  }
}

TEST(SceneSettings, ReadAndWrittenInTheirOrderEachRowWithAFieldOfItsOwn) {
  ExpectRowsOfTheirOwn(sceneSettingsTable());
  const std::vector<std::string> order = {"UEFF", "GrLevel", "SFRender"};
  MapStore store;
  SceneSettings s;
  readSceneSettings(store, s);
  EXPECT_EQ(store.calls, order);
  // The log holds reads and writes alike, so it is emptied before the write.
  store.calls.clear();
  writeSceneSettings(store, s);
  EXPECT_EQ(store.calls, order);
}
