#pragma once
// The factory defaults from the executable's default-settings text (Windows).
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/SceneSettings.h"
#include "shell/SaverSettings.h"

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
