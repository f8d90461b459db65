#pragma once
// The factory defaults that the shipped default-settings text (resources/defaults.txt) gives,
// in one table for every test that checks them: the text read from the source tree, the text
// as the executable carries it, and the application object's construction.
#include <gtest/gtest.h>

#include "scene/SceneSettings.h"
#include "shell/SaverSettings.h"

namespace shipped {

inline SaverSettings SaverDefaults() {
  SaverSettings s;
  s.ShowFPS = 0;
  s.ExitOnMouseMove = 0;
  s.ShowTime = 1;
  s.Music = 1;
  s.SFX = 1;
  s.MusicVolume = 50;
  s.Width = 800;
  s.Height = 600;
  s.BitCount = 32;
  s.FSAA = 0;
  s.UseDesktopSettings = 1;
  s.DigClock_24H = 0;
  s.GmCntrl = 100;
  return s;
}

inline SceneSettings SceneDefaults() {
  SceneSettings s;
  s.UEFF = 1;
  s.GrLevel = 1;
  s.SFRender = 1;
  return s;
}

// Every field of the two records equals the shipped default.
inline void ExpectDefaults(const SaverSettings& s, const SceneSettings& scene) {
  const SaverSettings d = SaverDefaults();
  EXPECT_EQ(s.ShowFPS, d.ShowFPS);
  EXPECT_EQ(s.ExitOnMouseMove, d.ExitOnMouseMove);
  EXPECT_EQ(s.ShowTime, d.ShowTime);
  EXPECT_EQ(s.Music, d.Music);
  EXPECT_EQ(s.SFX, d.SFX);
  EXPECT_EQ(s.MusicVolume, d.MusicVolume);
  EXPECT_EQ(s.Width, d.Width);
  EXPECT_EQ(s.Height, d.Height);
  EXPECT_EQ(s.BitCount, d.BitCount);
  EXPECT_EQ(s.FSAA, d.FSAA);
  EXPECT_EQ(s.UseDesktopSettings, d.UseDesktopSettings);
  EXPECT_EQ(s.DigClock_24H, d.DigClock_24H);
  EXPECT_EQ(s.GmCntrl, d.GmCntrl);
  const SceneSettings ds = SceneDefaults();
  EXPECT_EQ(scene.UEFF, ds.UEFF);
  EXPECT_EQ(scene.GrLevel, ds.GrLevel);
  EXPECT_EQ(scene.SFRender, ds.SFRender);
}

}  // namespace shipped
