#pragma once
// The sea scene's own settings with their table, the process-wide default triple that reading
// the stored settings and "Restore Defaults" start from, and what follows from the detail level.
#include <cstdint>

#include "shell/SettingsTable.h"

struct SceneSettings {
  int32_t UEFF = 1;      // underwater effect: 0 off, anything else on
  int32_t GrLevel = 3;   // graphics detail: 1 "min", 2 "average", 3 "max"
  int32_t SFRender = 2;  // sea surface: 2 complex, every other value simple
};

// The scene's rows: "UEFF" (2 on, 1 off, anything else keeps the field), "GrLevel" and
// "SFRender" (a non-zero value replaces the field), read and written in this order. The
// default-settings text gives "DetailLevel" (GrLevel), "SFRender" and "UnderEff" (UEFF), asked
// in this order and before the shell's keys: the scene hands the table with sceneDefaults() to
// the shell's constructor.
const SettingsTable<SceneSettings>& sceneSettingsTable();

// The default triple of the process. It starts with the built-in values above; the
// application object's construction replaces them with the default-settings text.
SceneSettings& sceneDefaults();

// The table's walks over a store.
void readSceneSettings(SettingsValueStore& store, SceneSettings& settings);
void writeSceneSettings(SettingsValueStore& store, const SceneSettings& settings);

// ---- Windows: the saver's registry key (scene/SceneSettingsStore.cpp) ----

// Reads the stored values over the record; without the key the record stays as it was.
void ReadStoredSceneSettings(SceneSettings& settings);
// Writes the values and flushes the key; a failed open loses them silently.
void WriteStoredSceneSettings(const SceneSettings& settings);

// The values that follow from the detail level (1, 2 or 3; others count as the nearest).
struct DetailLevelValues {
  float animationDistance;  // of the scene map's models
  int32_t rayCount;         // light rays
  int32_t particleCapacity; // plankton
};
DetailLevelValues detailLevelValues(int32_t grLevel);
