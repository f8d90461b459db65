/*
 * Maps an antialiasing list entry back to its type and checks web addresses by prefix.
 */
#include "shell/ConfigDialogRules.h"

int32_t MultiSampleTypeOfEntry(const bool offered[kMultiSampleTypeCount], int entry, int32_t current) {
  if (entry < 0) return current;
  int count = 0;
  for (int j = 0; j < kMultiSampleTypeCount; ++j) {
    if (!offered[j]) continue;
    // With types 0 and 2 offered, entry 1 skips index 1 and returns kMultiSampleTypes[2].
    if (count == entry) return kMultiSampleTypes[j];
    ++count;
  }
  return current;
}

bool IsWebAddress(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    // A bare scheme is refused.
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}
