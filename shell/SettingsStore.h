#pragma once
// The user settings in the registry: HKEY_CURRENT_USER\Software\Norvane Studio\Vellmar 3D
// Screensaver, every value a REG_DWORD, booleans as 2/1 (see shell/SettingsRules.h).
#include <windows.h>

#include "shell/SaverSettings.h"
#include "shell/SettingsRules.h"

// The key under HKEY_CURRENT_USER that holds every stored setting of the saver and the scene.
extern const char kSettingsKeyPath[];

// A SettingsValueStore over an open registry key (not owned). Only a REG_DWORD of 4 bytes
// counts as a stored value; anything else (a string, a value of another size) reads as
// missing, which keeps the default.
class RegistryValueStore : public SettingsValueStore {
 public:
  explicit RegistryValueStore(HKEY key) : key_(key) {}
  std::optional<uint32_t> queryValue(const char* name) override;
  void setValue(const char* name, uint32_t value) override;

 private:
  HKEY key_;
};

// The saver's key, opened for reading or for writing (created when missing) for the length of
// a scope: every read and write of stored settings, the shell's and the scene's, goes through
// one. A key opened for writing is flushed before it is closed.
class SettingsKey {
 public:
  enum Access { Read, Write };
  explicit SettingsKey(Access access);
  ~SettingsKey();
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  // 0 (ERROR_SUCCESS) when the key is open, else the error of opening it.
  LONG error() const { return error_; }
  bool isOpen() const { return error_ == ERROR_SUCCESS; }
  // The key's values; only while it is open.
  SettingsValueStore& values() { return store_; }

 private:
  Access access_;
  HKEY key_ = nullptr;
  LONG error_ = ERROR_SUCCESS;
  RegistryValueStore store_{nullptr};
};

// Opens the key for reading (creating it when missing) and reads the stored values over the
// record. Returns 0, or the error of opening the key with the record left as it was.
LONG ReadSettings(SaverSettings& settings);

// Opens the key for writing (creating it when missing), writes every value, flushes and
// closes the key. A failed open loses the changes silently.
void WriteSettings(const SaverSettings& settings);
