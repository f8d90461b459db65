// Fuzz target: the language table over arbitrary bytes, then lookups and the about lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/LanguageTable.h"
#include "text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Decode every character straight over the input too: each step must move inside the bytes.
  const uint8_t* cursor = data;
  const uint8_t* end = data + size;
  while (cursor < end) {
    const uint8_t* before = cursor;
    decodeUtf8Char(cursor, end);
    if (cursor <= before || cursor > end) __builtin_trap();
  }
  static LanguageTable table;
  table.load(data, size);
  if (table.lineCount() > LanguageTable::kMaxLines) __builtin_trap();
  // Keys taken from the input itself make matches likely.
  const size_t keyLength = size > 0 ? data[0] % 40 : 0;
  const std::string key(reinterpret_cast<const char*>(data), keyLength < size ? keyLength : size);
  std::string sink = table.lookupText(key) + table.percentLabel("gamma_control:", static_cast<int>(size));
  for (size_t i = 0; i < table.lineCount(); ++i) {
    const std::u16string& l = table.line(i);
    if (l.size() > 1 && l[0] == u'#') {
      std::string k;
      for (size_t j = 1; j + 1 < l.size(); ++j) k.push_back(static_cast<char>(l[j] & 0xFF));
      sink += table.lookupText(k);
    }
  }
  for (const std::string& a : table.aboutLines()) sink += a;
  return sink.size() == static_cast<size_t>(-1);
}
