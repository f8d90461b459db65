/*
 * Copies the values found in a parsed text over the defaults passed in, web address first and the
 * shell's table last.
 */
#include "shell/DefaultSettings.h"

void applyDefaultsFromFile(const DefaultSettingsFile& file, SaverSettings& defaults,
                           const std::vector<DefaultsRecord>& sceneDefaults, std::string& webSiteUrl) {
  if (auto url = file.lookupDefault("main_web_site_url")) webSiteUrl = *url;
  for (const DefaultsRecord& scene : sceneDefaults) scene.apply(file);
  applyDefaultsText(saverSettingsTable(), file, defaults);
}
