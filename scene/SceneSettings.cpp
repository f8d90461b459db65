#include "scene/SceneSettings.h"

#include <iterator>

#include "resources/DialogIds.h"

namespace {

using S = SceneSettings;

// The complex sea's box and the detail list show their values in ways of their own
// (scene/SceneDialog.cpp).
constexpr SettingRow<S> kRows[] = {
    {&S::UEFF, "UEFF", "UnderEff", StoredKind::Boolean, IDC_UNDERWATER},
    {&S::GrLevel, "GrLevel", "DetailLevel", StoredKind::Number, 0, {1, 3}},
    {&S::SFRender, "SFRender", "SFRender", StoredKind::Number},
};

// By key: DetailLevel, SFRender, UnderEff.
constexpr const char* kDefaultsOrder[] = {"GrLevel", "SFRender", "UEFF", nullptr};
static_assert(isSettingsOrder(kRows, kDefaultsOrder, true), "the defaults order names every keyed value once");

constexpr SettingsTable<S> kTable{kRows, std::size(kRows), nullptr, kDefaultsOrder};

// Detail levels 1 ("min"), 2 ("average") and 3 ("max").
constexpr DetailLevelValues kDetailLevels[] = {{85.0f, 10, 600}, {105.0f, 20, 900}, {120.0f, 30, 1200}};

}  // namespace

const SettingsTable<SceneSettings>& sceneSettingsTable() { return kTable; }

SceneSettings& sceneDefaults() {
  static SceneSettings defaults;
  return defaults;
}

void readSceneSettings(SettingsValueStore& store, SceneSettings& settings) {
  readStoredSettings(sceneSettingsTable(), store, settings);
}

void writeSceneSettings(SettingsValueStore& store, const SceneSettings& settings) {
  writeStoredSettings(sceneSettingsTable(), store, settings);
}

DetailLevelValues detailLevelValues(int32_t grLevel) {
  const int32_t level = grLevel < 1 ? 1 : (grLevel > 3 ? 3 : grLevel);
  return kDetailLevels[level - 1];
}
