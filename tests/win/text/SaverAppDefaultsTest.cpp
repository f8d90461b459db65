// The application object's constructor applies the embedded default-settings text: the kept
// defaults record, the live settings and the scene's default triple.
#include <windows.h>

#include <gtest/gtest.h>

#include "scene/SceneSettings.h"
#include "shell/SaverApp.h"
#include "text/DefaultSettingsResource.h"

TEST(SaverAppDefaults, ConstructorAppliesTheShippedText) {
  SaverApp app;
  const SaverSettings* records[] = {&app.defaultSettings, &app.settings};
  for (const SaverSettings* s : records) {
    SCOPED_TRACE(s == &app.settings ? "settings" : "defaultSettings");
    EXPECT_EQ(s->ShowFPS, 0);
    EXPECT_EQ(s->ExitOnMouseMove, 0);
    EXPECT_EQ(s->ShowTime, 1);
    EXPECT_EQ(s->Music, 1);
    EXPECT_EQ(s->SFX, 1);
    EXPECT_EQ(s->MusicVolume, 50);
    EXPECT_EQ(s->Width, 800);
    EXPECT_EQ(s->Height, 600);
    EXPECT_EQ(s->BitCount, 32);
    EXPECT_EQ(s->FSAA, 0);
    EXPECT_EQ(s->UseDesktopSettings, 1);
    EXPECT_EQ(s->DigClock_24H, 0);
    EXPECT_EQ(s->GmCntrl, 100);
  }
  EXPECT_EQ(sceneDefaults().UEFF, 1);
  EXPECT_EQ(sceneDefaults().GrLevel, 1);
  EXPECT_EQ(sceneDefaults().SFRender, 1);
  EXPECT_FALSE(mainWebSiteUrl().empty());
}
