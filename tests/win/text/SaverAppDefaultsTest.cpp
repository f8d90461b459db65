// The application object's constructor applies the embedded default-settings text: the kept
// defaults record, the live settings and the scene's default triple, which the scene hands to
// the shell's constructor.
#include <windows.h>

#include <gtest/gtest.h>

#include "scene/SceneSettings.h"
#include "scene/SeaSceneApp.h"
#include "tests/common/ShippedDefaults.h"
#include "shell/DefaultSettings.h"

TEST(SaverAppDefaults, ConstructorAppliesTheShippedText) {
  SeaSceneApp app;
  const SaverSettings* records[] = {&app.defaultSettings, &app.settings};
  for (const SaverSettings* s : records) {
    SCOPED_TRACE(s == &app.settings ? "settings" : "defaultSettings");
    shipped::ExpectDefaults(*s, sceneDefaults());
  }
  EXPECT_FALSE(mainWebSiteUrl().empty());
}
