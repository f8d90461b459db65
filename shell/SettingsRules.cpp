/*
 * The apply functions treat 0 as no value, so defaults must be in the record before a read goes
 * over it; the whole-record calls hand the saver's table to the generic walks.
 */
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
  // The zero test precedes the mask: 300 gives 44.
  if (stored != 0) field = static_cast<uint8_t>(stored & 0xFF);
}

void readSaverSettings(SettingsValueStore& store, SaverSettings& settings) {
  readStoredSettings(saverSettingsTable(), store, settings);
}

void writeSaverSettings(SettingsValueStore& store, const SaverSettings& settings) {
  writeStoredSettings(saverSettingsTable(), store, settings);
}
