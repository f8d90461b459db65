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
