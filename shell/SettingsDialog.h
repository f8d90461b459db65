#pragma once
// The configuration dialog's controls that each show one stored value, walked over a settings
// table: a row with a control is a check box when it is a Boolean, a drop-down list of its
// choices (their texts from the language table) when it is a Choice, and a trackbar over its
// range otherwise. Both the shell and the scene show their rows through these.
#include <windows.h>

#include "shell/SettingsTable.h"

void setSettingCheck(HWND dialog, int control, bool on);
void setSettingTrackbar(HWND dialog, int control, const SettingRange& range, int32_t position);
int32_t settingTrackbarPosition(HWND dialog, int control);
// Fills the list with the choices' texts (each entry's item data its value) and selects the
// entry of `value`; none is selected when no choice has it.
void setSettingChoices(HWND dialog, int control, const SettingChoices& choices, int32_t value);
// The value of the list's chosen entry; false when none is chosen.
bool chosenSettingValue(HWND dialog, int control, int32_t& value);

// Sets every row's control to the record's value: the check mark, the list's entries and
// choice, or the trackbar's range and position.
template <class Record>
void showSettingsInDialog(HWND dialog, const SettingsTable<Record>& table, const Record& record) {
  for (const SettingRow<Record>& row : table) {
    if (row.control == 0) continue;
    if (row.kind == StoredKind::Boolean) setSettingCheck(dialog, row.control, row.field.get(record) != 0);
    else if (row.kind == StoredKind::Choice) setSettingChoices(dialog, row.control, row.choices, row.field.get(record));
    else setSettingTrackbar(dialog, row.control, row.range, row.field.get(record));
  }
}

// A command from a check box of the table: its value flips between 1 and 0 and the check
// mark follows it. False when the control is no row's check box.
template <class Record>
bool toggleSettingOfControl(HWND dialog, int control, const SettingsTable<Record>& table, Record& record) {
  for (const SettingRow<Record>& row : table) {
    if (row.control != control || row.kind != StoredKind::Boolean) continue;
    row.field.set(record, row.field.get(record) != 0 ? 0 : 1);
    setSettingCheck(dialog, control, row.field.get(record) != 0);
    return true;
  }
  return false;
}

// A list of the table that confirmed a choice (CBN_SELENDOK): its row takes the chosen
// entry's value. False when the control is no row's list.
template <class Record>
bool chooseSettingOfControl(HWND dialog, int control, const SettingsTable<Record>& table, Record& record) {
  for (const SettingRow<Record>& row : table) {
    if (row.control != control || row.kind != StoredKind::Choice) continue;
    int32_t value = 0;
    if (chosenSettingValue(dialog, control, value) && row.choices.holds(value)) row.field.set(record, value);
    return true;
  }
  return false;
}

// Every trackbar row takes its trackbar's position (fieldFromNumber: a Byte its low 8 bits).
template <class Record>
void takeTrackbarPositions(HWND dialog, const SettingsTable<Record>& table, Record& record) {
  for (const SettingRow<Record>& row : table) {
    if (row.control == 0 || row.kind == StoredKind::Boolean || row.kind == StoredKind::Choice) continue;
    row.field.set(record, fieldFromNumber(row.kind, row.field.oneByte(), settingTrackbarPosition(dialog, row.control),
                                          row.field.get(record)));
  }
}
