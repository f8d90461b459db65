#pragma once
// The sea scene's own settings and the process-wide default triple that reading the stored
// settings and "Restore Defaults" start from.
#include <cstdint>

struct SceneSettings {
  int32_t UEFF = 1;      // underwater effect: 0 off, anything else on
  int32_t GrLevel = 3;   // graphics detail: 1 "min", 2 "average", 3 "max"
  int32_t SFRender = 2;  // sea surface: 2 complex, every other value simple
};

// The default triple of the process. It starts with the built-in values above; the
// application object's construction replaces them with the default-settings text.
SceneSettings& sceneDefaults();

class SettingsValueStore;

// Reads "UEFF" (2 on, 1 off, anything else keeps the field), "GrLevel" and "SFRender" (a
// non-zero value replaces the field) over the record.
void readSceneSettings(SettingsValueStore& store, SceneSettings& settings);
// Writes "UEFF" as 2 or 1, "GrLevel" and "SFRender" as they are.
void writeSceneSettings(SettingsValueStore& store, const SceneSettings& settings);

// The values that follow from the detail level (1, 2 or 3; others count as the nearest).
struct DetailLevelValues {
  float animationDistance;  // of the scene map's models
  int32_t rayCount;         // light rays
  int32_t particleCapacity; // plankton
};
DetailLevelValues detailLevelValues(int32_t grLevel);
