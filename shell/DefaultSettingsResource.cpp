/*
 * Loads the default settings text from a resource, parses it and applies the result to the
 * settings handed in. The web site URL lives in one function-local string that is handed to the
 * apply step and returned by mainWebSiteUrl().
 */
#include <windows.h>

#include "base/ResourceData.h"
#include "resources/ResourceIds.h"
#include "shell/DefaultSettings.h"

namespace {

// Built on the first call, so it can be used during static initialisation too.
std::string& keptWebSiteUrl() {
  static std::string url;
  return url;
}

void showDefaultsMessage(const std::string& text, const std::string& caption) {
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace

void applyDefaultSettings(SaverSettings& defaults, const std::vector<DefaultsRecord>& sceneDefaults) {
  const ResourceData text = findResourceData(IDR_DEFAULT_SETTINGS, RT_VELLMAR_CUSTOM);
  // Without the resource the caller's defaults and the kept URL stay as they were.
  if (!text.found()) return;
  applyDefaultSettingsText(text.data, text.size, defaults, sceneDefaults);
}

void applyDefaultSettingsText(const uint8_t* text, size_t size, SaverSettings& defaults,
                              const std::vector<DefaultsRecord>& sceneDefaults) {
  DefaultSettingsFile file(showDefaultsMessage);
  file.parseDefaults(text, size);
  applyDefaultsFromFile(file, defaults, sceneDefaults, keptWebSiteUrl());
}

const std::string& mainWebSiteUrl() { return keptWebSiteUrl(); }
