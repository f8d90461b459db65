// Fuzz target: the default-settings parser over arbitrary bytes, then every lookup the
// program makes and the filling of the default records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/SceneSettings.h"
#include "shell/DefaultSettings.h"
#include "text/DefaultSettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t messages = 0;
  DefaultSettingsFile file([&messages](const std::string&, const std::string&) { ++messages; });
  file.parseDefaults(data, size);
  if (file.pairCount() > DefaultSettingsFile::kMaxPairs) __builtin_trap();
  SaverSettings s;
  SceneSettings scene;
  std::string url;
  applyDefaultsFromFile(file, s, {{sceneSettingsTable(), scene}}, url);
  for (size_t i = 0; i < file.pairCount(); ++i) {
    const auto& p = file.pair(i);
    for (char c : p.key + p.value)
      if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 128 || c == ';') __builtin_trap();
    file.lookupDefaultInt(p.key);
  }
  return 0;
}
