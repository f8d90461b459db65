// The application object's constructor applies the embedded default-settings text: the kept
// defaults record, the live settings and the scene's default triple.
#include <windows.h>

#include <gtest/gtest.h>

#include "scene/SceneSettings.h"
#include "shell/SaverApp.h"
#include "tests/common/ShippedDefaults.h"
#include "shell/DefaultSettings.h"

TEST(SaverAppDefaults, ConstructorAppliesTheShippedText) {
  SaverApp app;
  const SaverSettings* records[] = {&app.defaultSettings, &app.settings};
  for (const SaverSettings* s : records) {
    SCOPED_TRACE(s == &app.settings ? "settings" : "defaultSettings");
    shipped::ExpectDefaults(*s, sceneDefaults());
  }
  EXPECT_FALSE(mainWebSiteUrl().empty());
}
