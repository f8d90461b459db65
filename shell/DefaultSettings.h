#pragma once
// The factory defaults of the user settings and of the scene's settings, filled from the
// default-settings text (text/DefaultSettingsFile.h parses it) by walking their tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/SaverSettings.h"
#include "shell/SettingsTable.h"
#include "text/DefaultSettingsFile.h"

// Asks the text for every keyed row's value in the table's defaults order and sets the field
// from it (fieldFromNumber); a key the text lacks (after its message) leaves the field as it was.
template <class Record>
void applyDefaultsText(const SettingsTable<Record>& table, const DefaultSettingsFile& file, Record& record) {
  table.forEachIn(table.defaultsOrder, [&](const SettingRow<Record>& row) {
    if (!row.defaultsKey) return;
    if (auto value = file.lookupDefaultInt(row.defaultsKey))
      row.field.set(record, fieldFromNumber(row.kind, row.field.oneByte(), *value, row.field.get(record), row.choices));
  });
}

// A settings table with the record of factory defaults it fills, whatever the record's type:
// how a scene hands its defaults to the shell.
class DefaultsRecord {
 public:
  template <class Record>
  DefaultsRecord(const SettingsTable<Record>& table, Record& record)
      : table_(&table), record_(&record), apply_([](const void* t, void* r, const DefaultSettingsFile& file) {
          applyDefaultsText(*static_cast<const SettingsTable<Record>*>(t), file, *static_cast<Record*>(r));
        }) {}

  void apply(const DefaultSettingsFile& file) const { apply_(table_, record_, file); }

 private:
  const void* table_;
  void* record_;
  void (*apply_)(const void* table, void* record, const DefaultSettingsFile& file);
};

// Fills the factory defaults from a parsed text, asking for the keys in this order:
// "main_web_site_url" (into webSiteUrl), the keys of each scene record in the given order (each
// in its table's defaults order), then the shell's: "DigClock_24H", "ExitOnMouseMove", "FSAA",
// "GammControl" (GmCntrl), "MBitCount" (BitCount), "MH" (Height), "MW" (Width), "Music",
// "MusicVolume", "ShowFPS", "ShowTime" and "UseDktpSet" (UseDesktopSettings). A key the text
// lacks (after its message) leaves the record's value as it was; webSiteUrl is left alone then
// as well. DigClock_24H becomes 1 for any non-zero value; GmCntrl takes the low 8 bits. SFX has
// no key and is never touched.
void applyDefaultsFromFile(const DefaultSettingsFile& file, SaverSettings& defaults,
                           const std::vector<DefaultsRecord>& sceneDefaults, std::string& webSiteUrl);

// ---- Windows: the text the executable carries ----

// Parses resource "CustomData" 474 of the running executable, keeps its "main_web_site_url"
// text and fills the default records from its keys (see applyDefaultsFromFile). A malformed
// line or a missing key shows its Windows-1251 message box (no owner, OK only) and leaves the
// value as it was. Without the resource the records keep their built-in values.
void applyDefaultSettings(SaverSettings& defaults, const std::vector<DefaultsRecord>& sceneDefaults);

// The same over a given default-settings text, with the messages shown in message boxes.
void applyDefaultSettingsText(const uint8_t* text, size_t size, SaverSettings& defaults,
                              const std::vector<DefaultsRecord>& sceneDefaults);

// The web address of the "Visit..." button, as the last applyDefaultSettings kept it
// (lower-cased, like every value of the text); empty before.
const std::string& mainWebSiteUrl();
