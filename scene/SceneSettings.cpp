#include "scene/SceneSettings.h"

#include "shell/SettingsRules.h"

SceneSettings& sceneDefaults() {
  static SceneSettings defaults;
  return defaults;
}

void readSceneSettings(SettingsValueStore& store, SceneSettings& settings) {
  applyStoredBool(store.queryValue("UEFF"), settings.UEFF);
  applyStoredNumber(store.queryValue("GrLevel"), settings.GrLevel);
  applyStoredNumber(store.queryValue("SFRender"), settings.SFRender);
}

void writeSceneSettings(SettingsValueStore& store, const SceneSettings& settings) {
  store.setValue("UEFF", storedBool(settings.UEFF));
  store.setValue("GrLevel", static_cast<uint32_t>(settings.GrLevel));
  store.setValue("SFRender", static_cast<uint32_t>(settings.SFRender));
}

DetailLevelValues detailLevelValues(int32_t grLevel) {
  if (grLevel <= 1) return {85.0f, 10, 600};
  if (grLevel == 2) return {105.0f, 20, 900};
  return {120.0f, 30, 1200};
}
