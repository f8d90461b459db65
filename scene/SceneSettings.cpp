#include "scene/SceneSettings.h"

SceneSettings& sceneDefaults() {
  static SceneSettings defaults;
  return defaults;
}
