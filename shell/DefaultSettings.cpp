#include "shell/DefaultSettings.h"

void applyDefaultsFromFile(const DefaultSettingsFile& file, SaverSettings& defaults,
                           SceneSettings& sceneDefaults, std::string& webSiteUrl) {
  if (auto url = file.lookupDefault("main_web_site_url")) webSiteUrl = *url;
  auto set = [&file](const char* key, int32_t& field) {
    if (auto v = file.lookupDefaultInt(key)) field = *v;
  };
  set("DetailLevel", sceneDefaults.GrLevel);
  set("SFRender", sceneDefaults.SFRender);
  set("UnderEff", sceneDefaults.UEFF);
  if (auto v = file.lookupDefaultInt("DigClock_24H")) defaults.DigClock_24H = *v != 0 ? 1 : 0;
  set("ExitOnMouseMove", defaults.ExitOnMouseMove);
  set("FSAA", defaults.FSAA);
  if (auto v = file.lookupDefaultInt("GammControl")) defaults.GmCntrl = static_cast<uint8_t>(*v & 0xFF);
  set("MBitCount", defaults.BitCount);
  set("MH", defaults.Height);
  set("MW", defaults.Width);
  set("Music", defaults.Music);
  set("MusicVolume", defaults.MusicVolume);
  set("ShowFPS", defaults.ShowFPS);
  set("ShowTime", defaults.ShowTime);
  set("UseDktpSet", defaults.UseDesktopSettings);
}
