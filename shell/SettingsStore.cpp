#include <windows.h>

#include "shell/SettingsStore.h"

const char kSettingsKeyPath[] = "Software\\Norvane Studio\\Vellmar 3D Screensaver";

uint32_t RegistryValueStore::queryValue(const char* name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG rc = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return 0;
  return value;
}

void RegistryValueStore::setValue(const char* name, uint32_t value) {
  const DWORD v = value;
  RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

LONG ReadSettings(SaverSettings& settings) {
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  RegistryValueStore store(key);
  readSaverSettings(store, settings);
  RegCloseKey(key);
  return 0;
}

void WriteSettings(const SaverSettings& settings) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegistryValueStore store(key);
  writeSaverSettings(store, settings);
  RegFlushKey(key);
  RegCloseKey(key);
}
