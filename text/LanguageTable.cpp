/*
 * Decodes the language text into a fixed array of UTF-16 lines and searches it from the top for a
 * key line, whose successor is the text. load lower-cases the key lines once, so lookupText has to
 * convert just the key it is given. The about lines are cut last, because they come from a lookup
 * in the filled table.
 */
#include "text/LanguageTable.h"

#include "text/Utf8.h"

namespace {

char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Reads one line at cursor: characters up to and including the next LF, or to the end of the
// text; marks (0), CR and LF are not stored.
std::u16string readLine(const uint8_t*& cursor, const uint8_t* end) {
  std::u16string line;
  while (cursor < end) {
    const char16_t c = decodeUtf8Char(cursor, end);
    if (c == u'\n') break;
    // Dropping the 0 of a byte-order mark lets a "#" right behind it still be the first character
    // of its line.
    if (c == 0 || c == u'\r') continue;
    line.push_back(c);
  }
  return line;
}

}  // namespace

void LanguageTable::clear() {
  for (size_t i = 0; i < count_; ++i) lines_[i].clear();
  count_ = 0;
  for (auto& a : about_) a.clear();
}

void LanguageTable::load(const uint8_t* text, size_t size) {
  clear();
  if (text != nullptr) {
    const uint8_t* cursor = text;
    const uint8_t* end = text + size;
    while (cursor < end && count_ < kMaxLines) {
      std::u16string line = readLine(cursor, end);
      if (!line.empty() && line[0] == u'#') {
        for (size_t k = 1; k + 1 < line.size(); ++k) line[k] = lowerAscii(line[k]);
      }
      lines_[count_++] = std::move(line);
    }
  }
  size_t current = 0;
  for (char c : lookupText("about_window_text")) {
    if (c == '%') {
      ++current;
      continue;
    }
    if (current < kAboutLineCount) about_[current].push_back(c);
  }
}

std::string LanguageTable::lookupText(std::string_view key) const {
  std::u16string k;
  k.reserve(key.size());
  // The unsigned cast keeps a byte such as 0xE9 from being sign-extended to 0xFFE9.
  for (char c : key) k.push_back(static_cast<unsigned char>(lowerAscii(c)));
  // The last line has no successor to serve as its text; writing the test as i + 1 also avoids
  // wrapping below zero for an empty table.
  for (size_t i = 0; i + 1 < count_; ++i) {
    const std::u16string& l = lines_[i];
    if (l.empty() || l[0] != u'#' || l.size() < 1 + k.size()) continue;
    const size_t diff = l.size() - k.size();  // l.size() > k.size() here
    // "#key#" is 2 longer than its key. Without this limit "about" would also match
    // "#about_window_text#", where the difference is 14.
    if (diff > 2) continue;
    if (l.compare(1, k.size(), k) != 0) continue;
    const std::u16string& t = lines_[i + 1];
    std::string out;
    out.reserve(t.size());
    for (char16_t c : t) out.push_back(static_cast<char>(static_cast<uint8_t>(c & 0xFF)));
    return out;
  }
  return std::string();
}

std::string LanguageTable::percentLabel(std::string_view key, int value) const {
  return lookupText(key) + " " + std::to_string(value) + "%";
}

LanguageTable& languageTable() {
  static LanguageTable table;
  return table;
}
