#pragma once
// The stored settings as tables: one row per value a record keeps in the store, naming the
// record's field, the registry value, the key of the default-settings text that gives its
// factory default (if any), how it is stored, the dialog control that shows just this value
// (if any) and its range (where it has one). Every walk over the values goes through a table:
// reading the store, writing it, applying the default-settings text (shell/DefaultSettings.h),
// Restore Defaults and the dialog's check boxes, trackbars and lists (shell/SettingsDialog.h). The
// shell's table is saverSettingsTable() (shell/SaverSettings.h); a scene keeps its own table
// over its own record and hands it to the shell.
#include <cstddef>
#include <cstdint>
#include <optional>

// A store of named 4-byte values (the registry on Windows).
class SettingsValueStore {
 public:
  virtual ~SettingsValueStore() = default;
  // The stored value of name; nothing when it is missing or is not a 4-byte number.
  virtual std::optional<uint32_t> queryValue(const char* name) = 0;
  virtual void setValue(const char* name, uint32_t value) = 0;
};

// How a value is kept in the store (the rules of shell/SettingsRules.h).
enum class StoredKind : uint8_t {
  Boolean,  // 2 for on, 1 for off; 0, a missing value or any other value keeps the field
  Number,   // as it is; 0 or a missing value keeps the field
  Byte,     // as it is; a non-zero value replaces the field by its low 8 bits
  Choice,   // one of the row's listed values, 0 included, as it is; a missing value or one
            // the list does not hold keeps the field
};

// One value of a Choice row, with the language-table key of the text its dialog list shows.
struct SettingChoice {
  int32_t value;
  const char* textKey;
};

// The values a Choice row may take, in the order its dialog list shows them.
struct SettingChoices {
  const SettingChoice* items = nullptr;
  size_t count = 0;

  constexpr bool holds(int64_t value) const {
    for (size_t i = 0; i < count; ++i)
      if (items[i].value == value) return true;
    return false;
  }
  const SettingChoice* begin() const { return items; }
  const SettingChoice* end() const { return items + count; }
};

// The field's new value for a stored value (nothing: the value is missing). choices: a Choice
// row's list.
int32_t fieldFromStored(StoredKind kind, std::optional<uint32_t> stored, int32_t field,
                        const SettingChoices& choices = {});
// The stored form of a field's value.
uint32_t storedFromField(StoredKind kind, int32_t field);
// The field's value for a number from outside the store (the default-settings text, a
// trackbar's position): a Byte takes its low 8 bits, a Boolean kept in one byte becomes 1 for
// any non-zero number, a Choice takes a listed number and keeps the field for any other,
// anything else takes the number as it is.
int32_t fieldFromNumber(StoredKind kind, bool oneByteField, int32_t number, int32_t field,
                        const SettingChoices& choices = {});

// The values a setting's dialog control offers; the store and the text are not limited by it.
struct SettingRange {
  int32_t low = 0;
  int32_t high = -1;  // low > high: the value has no range
  constexpr bool any() const { return low <= high; }
};

// A field of a settings record: a 4-byte number or a one-byte one, read and set as a 4-byte one.
template <class Record>
class SettingField {
 public:
  constexpr SettingField(int32_t Record::*field) : wide_(field) {}
  constexpr SettingField(uint8_t Record::*field) : narrow_(field) {}

  int32_t get(const Record& record) const { return wide_ ? record.*wide_ : record.*narrow_; }
  void set(Record& record, int32_t value) const {
    if (wide_) record.*wide_ = value;
    else record.*narrow_ = static_cast<uint8_t>(value);
  }
  constexpr bool oneByte() const { return narrow_ != nullptr; }

 private:
  int32_t Record::*wide_ = nullptr;
  uint8_t Record::*narrow_ = nullptr;
};

template <class Record>
struct SettingRow {
  SettingField<Record> field;
  const char* valueName;    // the registry value
  const char* defaultsKey;  // the key of the default-settings text; nullptr: the text has none
  StoredKind kind;
  // The dialog control that shows just this value: a check box for a Boolean, a drop-down
  // list of the choices for a Choice, a trackbar over the range for the others; 0 when none
  // does (or a control shows it together with others).
  int control = 0;
  SettingRange range = {};
  SettingChoices choices = {};  // a Choice row's values
};

// The rows of one record, in the order they are read from the store, and the orders in which
// they are written and in which their keys are asked of the default-settings text: value names
// ended by nullptr, or nullptr for the rows' own order.
template <class Record>
struct SettingsTable {
  const SettingRow<Record>* rows;
  size_t count;
  const char* const* writeOrder = nullptr;
  const char* const* defaultsOrder = nullptr;

  const SettingRow<Record>* begin() const { return rows; }
  const SettingRow<Record>* end() const { return rows + count; }

  // The row of a value name; nullptr when the table has none.
  const SettingRow<Record>* find(const char* valueName) const {
    for (const SettingRow<Record>& row : *this)
      if (sameSettingName(row.valueName, valueName)) return &row;
    return nullptr;
  }

  // Calls f for each row in the given order (see above).
  template <class F>
  void forEachIn(const char* const* order, F&& f) const {
    if (!order) {
      for (const SettingRow<Record>& row : *this) f(row);
      return;
    }
    for (; *order; ++order)
      if (const SettingRow<Record>* row = find(*order)) f(*row);
  }

  static constexpr bool sameSettingName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
  }
};

// True when order (ended by nullptr) names every row of rows exactly once, or only every row
// with a defaults key when keyedOnly. Tables check their orders with it at compile time.
template <class Record, size_t N>
constexpr bool isSettingsOrder(const SettingRow<Record> (&rows)[N], const char* const* order, bool keyedOnly) {
  size_t named = 0;
  for (const char* const* name = order; *name; ++name, ++named) {
    size_t matches = 0;
    for (const SettingRow<Record>& row : rows)
      if (SettingsTable<Record>::sameSettingName(row.valueName, *name) && (!keyedOnly || row.defaultsKey)) ++matches;
    if (matches != 1) return false;
    for (const char* const* earlier = order; earlier != name; ++earlier)
      if (SettingsTable<Record>::sameSettingName(*earlier, *name)) return false;
  }
  size_t wanted = 0;
  for (const SettingRow<Record>& row : rows)
    if (!keyedOnly || row.defaultsKey) ++wanted;
  return named == wanted;
}

// ---- The walks ----

// Reads every row's stored value over the record, in the rows' order.
template <class Record>
void readStoredSettings(const SettingsTable<Record>& table, SettingsValueStore& store, Record& record) {
  for (const SettingRow<Record>& row : table)
    row.field.set(record, fieldFromStored(row.kind, store.queryValue(row.valueName), row.field.get(record), row.choices));
}

// Writes every row's value in the table's write order.
template <class Record>
void writeStoredSettings(const SettingsTable<Record>& table, SettingsValueStore& store, const Record& record) {
  table.forEachIn(table.writeOrder, [&](const SettingRow<Record>& row) {
    store.setValue(row.valueName, storedFromField(row.kind, row.field.get(record)));
  });
}

// Restore Defaults: every stored value of the record takes its factory default.
template <class Record>
void restoreDefaults(const SettingsTable<Record>& table, const Record& defaults, Record& record) {
  for (const SettingRow<Record>& row : table) row.field.set(record, row.field.get(defaults));
}
