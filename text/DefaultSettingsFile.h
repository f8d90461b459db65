#pragma once
// The default-settings text: lines of the form key = value; (8-bit, CR LF, comments after
// ";"), parsed into a table of pairs from which the factory defaults of the user settings and
// of the scene's settings are filled.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two messages of the parser, in the Windows-1251 code page as they are shown:
// "неправильный формат файла def_settings.txt" (a non-empty line without "=", empty caption)
// and "Не найден параметр в файле def_settings.txt" (a missing key; the caption is the key).
extern const char kDefaultsFormatMessage[];
extern const char kDefaultsMissingKeyMessage[];

// Receives a message (text, caption). The Windows side shows it in a message box; without a
// sink messages are dropped.
using DefaultsMessageSink = std::function<void(const std::string& text, const std::string& caption)>;

// "true" reads as 1, "false" as 0 (any case), anything else as the integer of its leading
// decimal digits with an optional sign (0 when there are none), limited to the 32-bit range.
int32_t defaultValueToInt(std::string_view value);

class DefaultSettingsFile {
 public:
  static constexpr size_t kMaxPairs = 100;

  struct Pair {
    std::string key;
    std::string value;
  };

  explicit DefaultSettingsFile(DefaultsMessageSink sink = {}) : sink_(std::move(sink)) {}

  // Fills the pair table from the text (replacing what was there). A line runs to the next CR
  // (a CR and one LF after it are skipped); bytes <= 32 and >= 128 are removed everywhere in
  // it and it is cut at its first ";". An empty result is skipped. Otherwise the key is what
  // stands before the first "=" and the value what follows it; a line without "=" shows the
  // format message and is entered with the whole line as key and value. Lines beyond
  // kMaxPairs entries have no room and are dropped (the format message is still shown).
  void parseDefaults(const uint8_t* text, size_t length);

  // The lower-cased value of the first pair whose key equals key, both compared lower-cased
  // (A-Z). When none does, shows the missing-key message with the lower-cased key as caption
  // and returns nothing.
  std::optional<std::string> lookupDefault(std::string_view key) const;

  // lookupDefault converted by defaultValueToInt.
  std::optional<int32_t> lookupDefaultInt(std::string_view key) const;

  size_t pairCount() const { return pairs_.size(); }
  const Pair& pair(size_t i) const { return pairs_[i]; }

 private:
  DefaultsMessageSink sink_;
  std::vector<Pair> pairs_;
};
