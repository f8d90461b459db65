#pragma once
// Checks over settings records that walk their table: every stored value compared, each
// failure naming the value.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/SettingsTable.h"

template <class Record>
void ExpectSameSettings(const SettingsTable<Record>& table, const Record& actual, const Record& expected) {
  for (const SettingRow<Record>& row : table) EXPECT_EQ(row.field.get(actual), row.field.get(expected)) << row.valueName;
}

// Every row has a name of its own and a field of its own: a value set through one row is
// read back through it after every other row has set its own.
template <class Record>
void ExpectRowsOfTheirOwn(const SettingsTable<Record>& table) {
  std::set<std::string> names;
  for (const SettingRow<Record>& row : table) EXPECT_TRUE(names.insert(row.valueName).second) << row.valueName;
  Record record;
  int32_t marker = 100;
  for (const SettingRow<Record>& row : table) row.field.set(record, marker++);
  marker = 100;
  for (const SettingRow<Record>& row : table) EXPECT_EQ(row.field.get(record), marker++) << row.valueName;
}
