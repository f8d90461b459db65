#pragma once
// The language table: every interface text by key, read once from the language text (UTF-8,
// key lines "#key#" each followed by the line of that key's text). Exchanging the text
// translates the dialogs without touching the code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class LanguageTable {
 public:
  static constexpr size_t kMaxLines = 200;
  static constexpr size_t kAboutLineCount = 7;

  // Fills the table from a language text: every line in order (comments and blank lines
  // included), up to kMaxLines; lines beyond that are dropped. Key lines (first character
  // "#") have their characters from the second to the last but one lower-cased (A-Z only).
  // Then splits the text of "about_window_text" at each "%" into the seven about lines; text
  // after a seventh "%" has no line to go to and is dropped. Replaces what was loaded before.
  void load(const uint8_t* text, size_t size);

  // Empties the table and the about lines.
  void clear();

  // The 8-bit text of key: the key is lower-cased; the first line i (i < lineCount() - 1)
  // that starts with "#", continues with the key, and whose length differs from the key's by
  // at most 2 is the key line, and line i + 1 is the text. Each UTF-16 unit becomes its low
  // 8 bits. Empty when no line matches.
  std::string lookupText(std::string_view key) const;

  // lookupText(key), a blank, value in decimal and "%" (for example "Gamma Control: 100%").
  std::string percentLabel(std::string_view key, int value) const;

  const std::array<std::string, kAboutLineCount>& aboutLines() const { return about_; }

  size_t lineCount() const { return count_; }
  const std::u16string& line(size_t i) const { return lines_[i]; }

 private:
  std::array<std::u16string, kMaxLines> lines_;
  size_t count_ = 0;
  std::array<std::string, kAboutLineCount> about_;
};

// The process-wide table that loadLanguage fills at start-up and the dialogs read.
LanguageTable& languageTable();
