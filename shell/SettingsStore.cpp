/*
 * Binds the settings walks to one registry key held open by a scoped object. A read or write
 * constructs the key, checks that it opened, then passes its store to the walk; the destructor
 * closes it on every path.
 */
#include <windows.h>

#include "shell/SettingsStore.h"

const char kSettingsKeyPath[] = "Software\\Norvane Studio\\Vellmar 3D Screensaver";

std::optional<uint32_t> RegistryValueStore::queryValue(const char* name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG rc = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // The type needs its own check: a three-character string with its terminator also fills 4 bytes.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return std::nullopt;
  return value;
}

void RegistryValueStore::setValue(const char* name, uint32_t value) {
  const DWORD v = value;
  RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

SettingsKey::SettingsKey(Access access) : access_(access) {
  error_ = RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           access == Read ? KEY_READ : KEY_WRITE, nullptr, &key_, nullptr);
  if (error_ != ERROR_SUCCESS) key_ = nullptr;
  // The store was built on a null handle and can only get the real one now.
  store_ = RegistryValueStore(key_);
}

SettingsKey::~SettingsKey() {
  if (!key_) return;
  if (access_ == Write) RegFlushKey(key_);
  RegCloseKey(key_);
}

LONG ReadSettings(SaverSettings& settings) {
  SettingsKey key(SettingsKey::Read);
  if (!key.isOpen()) return key.error();
  readSaverSettings(key.values(), settings);
  return 0;
}

void WriteSettings(const SaverSettings& settings) {
  SettingsKey key(SettingsKey::Write);
  if (key.isOpen()) writeSaverSettings(key.values(), settings);
}
