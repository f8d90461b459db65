#pragma once
// The factory defaults of the user settings and of the scene's settings, filled from the
// default-settings text (text/DefaultSettingsFile.h parses it).
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/SceneSettings.h"
#include "shell/SaverSettings.h"
#include "text/DefaultSettingsFile.h"

// Fills the factory defaults from a parsed text, reading the keys in this order:
// "main_web_site_url" (into webSiteUrl), "DetailLevel" (GrLevel), "SFRender", "UnderEff" (UEFF),
// "DigClock_24H", "ExitOnMouseMove", "FSAA", "GammControl" (GmCntrl), "MBitCount" (BitCount),
// "MH" (Height), "MW" (Width), "Music", "MusicVolume", "ShowFPS", "ShowTime" and "UseDktpSet"
// (UseDesktopSettings). A key the text lacks (after its message) leaves the record's value as
// it was; webSiteUrl is left alone then as well. DigClock_24H becomes 1 for any non-zero value; GmCntrl takes the low
// 8 bits. SFX has no key and is never touched.
void applyDefaultsFromFile(const DefaultSettingsFile& file, SaverSettings& defaults,
                           SceneSettings& sceneDefaults, std::string& webSiteUrl);

// ---- Windows: the text the executable carries ----

// Parses resource "CustomData" 474 of the running executable, keeps its "main_web_site_url"
// text and fills the default records from its keys (see applyDefaultsFromFile). A malformed
// line or a missing key shows its Windows-1251 message box (no owner, OK only) and leaves the
// value as it was. Without the resource the records keep their built-in values.
void applyDefaultSettings(SaverSettings& defaults, SceneSettings& sceneDefaults);

// The same over a given default-settings text, with the messages shown in message boxes.
void applyDefaultSettingsText(const uint8_t* text, size_t size, SaverSettings& defaults,
                              SceneSettings& sceneDefaults);

// The web address of the "Visit..." button, as the last applyDefaultSettings kept it
// (lower-cased, like every value of the text); empty before.
const std::string& mainWebSiteUrl();
