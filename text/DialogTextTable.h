#pragma once
// Which interface text goes onto which control of the two dialogs, in the order the texts are
// set. Control 0 stands for the dialog's own title.
#include <cstddef>
#include <string>

#include "text/LanguageTable.h"

struct DialogTextEntry {
  int control;         // control identifier; 0 for the dialog title
  const char* key;     // key of the language table
  const char* suffix;  // fixed text appended to the key's text
};

// The configuration dialog, title first.
extern const DialogTextEntry kConfigDialogTexts[];
extern const size_t kConfigDialogTextCount;

// The text an entry shows with the given table: the key's text followed by the suffix.
std::string DialogText(const LanguageTable& table, const DialogTextEntry& entry);

// The about box: its title and its OK button (the seven lines are the table's aboutLines).
extern const DialogTextEntry kAboutDialogTexts[];
extern const size_t kAboutDialogTextCount;

// The one-time layout step moves the bottom row up and shrinks the dialog by this many pixels:
// 44 at 96 DPI, scaled with the dialog's DPI (66 at 144), rounded to the nearest pixel.
constexpr int LayoutStepPixels(int dpi) { return dpi > 0 ? (44 * dpi + 48) / 96 : 44; }
