#pragma once
// How the user settings are kept as stored 4-byte values: booleans as 2 (true) and 1 (false),
// so that 0 or a missing value leaves the default in place; numbers as they are, 0 again
// leaving the default. The store itself (the registry on Windows) is behind an interface
// (SettingsValueStore, shell/SettingsTable.h); which value follows which rule is the settings
// table's.
#include <cstdint>

#include "shell/SaverSettings.h"
#include "shell/SettingsTable.h"

// Stored 2 sets the field to 1, stored 1 sets it to 0; any other value keeps the field.
void applyStoredBool(uint32_t stored, int32_t& field);
void applyStoredBool(uint32_t stored, uint8_t& field);
// A non-zero stored value replaces the field; 0 keeps it.
void applyStoredNumber(uint32_t stored, int32_t& field);
// A non-zero stored value replaces the field by its low 8 bits; 0 keeps it.
void applyStoredByte(uint32_t stored, uint8_t& field);
// The stored form of a boolean field: 2 for non-zero, 1 for zero.
constexpr uint32_t storedBool(int32_t field) { return field != 0 ? 2u : 1u; }

// Reads the values over the record in the order ShowFPS, DigClock_24H, GmCntrl, ShowTime,
// ExitOnMouseMove, SFX, Music, MusicVolume, UseDesktopSettings, Height, Width, BitCount, FSAA
// (the rows of saverSettingsTable()).
void readSaverSettings(SettingsValueStore& store, SaverSettings& settings);

// Writes ShowFPS, DigClock_24H, ShowTime, ExitOnMouseMove, SFX, Music, UseDesktopSettings
// (as 2/1), then GmCntrl, Height, Width, BitCount, FSAA and MusicVolume as they are (the
// table's write order).
void writeSaverSettings(SettingsValueStore& store, const SaverSettings& settings);
