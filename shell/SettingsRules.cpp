#include "shell/SettingsRules.h"

void applyStoredBool(uint32_t stored, int32_t& field) {
  if (stored == 2) field = 1;
  else if (stored == 1) field = 0;
}

void applyStoredBool(uint32_t stored, uint8_t& field) {
  if (stored == 2) field = 1;
  else if (stored == 1) field = 0;
}

void applyStoredNumber(uint32_t stored, int32_t& field) {
  if (stored != 0) field = static_cast<int32_t>(stored);
}

void applyStoredByte(uint32_t stored, uint8_t& field) {
  if (stored != 0) field = static_cast<uint8_t>(stored & 0xFF);
}

void readSaverSettings(SettingsValueStore& store, SaverSettings& s) {
  applyStoredBool(store.queryValue("ShowFPS"), s.ShowFPS);
  applyStoredBool(store.queryValue("DigClock_24H"), s.DigClock_24H);
  applyStoredByte(store.queryValue("GmCntrl"), s.GmCntrl);
  applyStoredBool(store.queryValue("ShowTime"), s.ShowTime);
  applyStoredBool(store.queryValue("ExitOnMouseMove"), s.ExitOnMouseMove);
  applyStoredBool(store.queryValue("SFX"), s.SFX);
  applyStoredBool(store.queryValue("Music"), s.Music);
  applyStoredNumber(store.queryValue("MusicVolume"), s.MusicVolume);
  applyStoredBool(store.queryValue("UseDesktopSettings"), s.UseDesktopSettings);
  applyStoredNumber(store.queryValue("Height"), s.Height);
  applyStoredNumber(store.queryValue("Width"), s.Width);
  applyStoredNumber(store.queryValue("BitCount"), s.BitCount);
  applyStoredNumber(store.queryValue("FSAA"), s.FSAA);
}

void writeSaverSettings(SettingsValueStore& store, const SaverSettings& s) {
  store.setValue("ShowFPS", storedBool(s.ShowFPS));
  store.setValue("DigClock_24H", storedBool(s.DigClock_24H));
  store.setValue("ShowTime", storedBool(s.ShowTime));
  store.setValue("ExitOnMouseMove", storedBool(s.ExitOnMouseMove));
  store.setValue("SFX", storedBool(s.SFX));
  store.setValue("Music", storedBool(s.Music));
  store.setValue("UseDesktopSettings", storedBool(s.UseDesktopSettings));
  store.setValue("GmCntrl", s.GmCntrl);
  store.setValue("Height", static_cast<uint32_t>(s.Height));
  store.setValue("Width", static_cast<uint32_t>(s.Width));
  store.setValue("BitCount", static_cast<uint32_t>(s.BitCount));
  store.setValue("FSAA", static_cast<uint32_t>(s.FSAA));
  store.setValue("MusicVolume", static_cast<uint32_t>(s.MusicVolume));
}
