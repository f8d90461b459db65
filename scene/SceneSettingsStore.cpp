/*
 * Runs the scene's settings table over the saver's registry key, and does nothing when the key
 * cannot be opened.
 */
#include <windows.h>

#include "scene/SceneSettings.h"
#include "shell/SettingsStore.h"

void ReadStoredSceneSettings(SceneSettings& settings) {
  SettingsKey key(SettingsKey::Read);
  if (key.isOpen()) readSceneSettings(key.values(), settings);
}

void WriteStoredSceneSettings(const SceneSettings& settings) {
  SettingsKey key(SettingsKey::Write);
  if (key.isOpen()) writeSceneSettings(key.values(), settings);
}
