/*
 * Turns the settings text into key and value pairs and answers lookups from them. parseDefaults
 * strips and splits the lines but keeps their case; lookupDefault lower-cases both sides during
 * each search, and lookupDefaultInt hands its result to defaultValueToInt. Parsing has to come
 * before any lookup, and both report problems through the same optional sink.
 */
#include "text/DefaultSettingsFile.h"

#include <limits>

const char kDefaultsFormatMessage[] =
    "\xED\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xE9 \xF4\xEE\xF0\xEC\xE0\xF2 \xF4\xE0\xE9\xEB\xE0 "
    "def_settings.txt";
const char kDefaultsMissingKeyMessage[] =
    "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0 \xE2 \xF4\xE0\xE9\xEB\xE5 "
    "def_settings.txt";

namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

int32_t defaultValueToInt(std::string_view value) {
  const std::string v = lowerAscii(value);
  if (v == "true") return 1;
  if (v == "false") return 0;
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    negative = v[i] == '-';
    ++i;
  }
  int64_t n = 0;
  // The negative limit is one larger, 2147483648, so that -2147483648 can be reached.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // Limiting after each digit keeps n * 10 well inside 64 bits however long the digit run is:
    // 99999999999 ends as 2147483647.
    if (n > limit) n = limit;
  }
  return static_cast<int32_t>(negative ? -n : n);
}

void DefaultSettingsFile::parseDefaults(const uint8_t* text, size_t length) {
  pairs_.clear();
  if (text == nullptr) return;
  size_t pos = 0;
  while (pos < length) {
    std::string line;
    bool cut = false;
    for (; pos < length && text[pos] != '\r'; ++pos) {
      const uint8_t b = text[pos];
      if (b == ';') cut = true;
      // After a ";" the loop still runs on to the CR, so the rest of the comment is consumed and
      // not taken for a new line: "a = 5; old" leaves "a=5".
      if (cut || b <= 32 || b >= 128) continue;
      line.push_back(static_cast<char>(b));
    }
    if (pos < length) ++pos;                            // the CR
    if (pos < length && text[pos] == '\n') ++pos;       // and one LF after it
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      if (sink_) sink_(kDefaultsFormatMessage, std::string());
      if (pairs_.size() < kMaxPairs) pairs_.push_back({line, line});
      continue;
    }
    // The first "=" splits, so "a=b=c" becomes key "a" and value "b=c".
    if (pairs_.size() < kMaxPairs) pairs_.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
}

std::optional<std::string> DefaultSettingsFile::lookupDefault(std::string_view key) const {
  const std::string k = lowerAscii(key);
  for (const Pair& p : pairs_)
    if (lowerAscii(p.key) == k) return lowerAscii(p.value);
  if (sink_) sink_(kDefaultsMissingKeyMessage, k);
  return std::nullopt;
}

std::optional<int32_t> DefaultSettingsFile::lookupDefaultInt(std::string_view key) const {
  if (auto v = lookupDefault(key)) return defaultValueToInt(*v);
  return std::nullopt;
}
