/*
 * Converts between stored, outside and field numbers by the row's kind. The table walks pass in
 * the field's current value and assign whatever comes back, so keeping a field means returning it
 * unchanged.
 */
#include "shell/SettingsTable.h"

#include "shell/SettingsRules.h"

int32_t fieldFromStored(StoredKind kind, std::optional<uint32_t> value, int32_t field,
                        const SettingChoices& choices) {
  // Handled before a missing value turns into 0, since 0 can be a listed choice.
  if (kind == StoredKind::Choice) {
    // Widening keeps a stored 0xFFFFFFFF at 4294967295, so it cannot match a choice of -1.
    return value && choices.holds(static_cast<int64_t>(*value)) ? static_cast<int32_t>(*value) : field;
  }
  const uint32_t stored = value.value_or(0);
  switch (kind) {
    case StoredKind::Boolean:
      applyStoredBool(stored, field);
      return field;
    case StoredKind::Number:
      applyStoredNumber(stored, field);
      return field;
    case StoredKind::Byte: {
      uint8_t byte = static_cast<uint8_t>(field);
      applyStoredByte(stored, byte);
      return byte;
    }
    case StoredKind::Choice:
      break;
  }
  return field;
}

uint32_t storedFromField(StoredKind kind, int32_t field) {
  if (kind == StoredKind::Boolean) return storedBool(field);
  return static_cast<uint32_t>(field);
}

int32_t fieldFromNumber(StoredKind kind, bool oneByteField, int32_t number, int32_t field,
                        const SettingChoices& choices) {
  if (kind == StoredKind::Choice) return choices.holds(number) ? number : field;
  if (kind == StoredKind::Byte) return number & 0xFF;
  if (kind == StoredKind::Boolean && oneByteField) return number != 0 ? 1 : 0;
  return number;
}
