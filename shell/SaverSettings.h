#pragma once
// The user settings shared by every scene of the framework, with their built-in values
// (what the record holds before the default-settings text is applied), and their table.
#include <cstdint>

#include "shell/SettingsTable.h"

struct SaverSettings {
  int32_t ShowFPS = 0;
  int32_t ExitOnMouseMove = 1;
  int32_t ShowTime = 1;
  int32_t Music = 1;
  int32_t SFX = 1;
  int32_t MusicVolume = 100;
  int32_t Width = 800;
  int32_t Height = 600;
  int32_t BitCount = 32;
  int32_t FSAA = 0;
  int32_t UseDesktopSettings = 1;
  uint8_t DigClock_24H = 0;
  uint8_t GmCntrl = 100;
  // Frames a second: 30, 60, 1 for the display's refresh rate, 0 for no limit
  // (shell/FramePacing.h).
  int32_t FrameLimit = 60;
  // On battery (or in battery saver) at most 30 frames a second.
  int32_t BatterySaving = 1;
  // Draw on every monitor; off: on the main monitor only, the others stay black.
  int32_t AllMonitors = 1;
};

// One row per stored value of the record (shell/SaverSettings.cpp gives the orders).
const SettingsTable<SaverSettings>& saverSettingsTable();
