// Fuzz target: arbitrary bytes as an archive. Lists it, then extracts each listed name (a few
// at most) with and without the passwords of the seed archives, and walks it once whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/MediaArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ArchiveView view{data, size};
  ArchiveEntryInfo* list = nullptr;
  listEntries(view, &list);
  std::vector<uint8_t> out;
  int n = 0;
  for (ArchiveEntryInfo* e = list; e && n < 4; e = e->next, ++n) {
    extractEntry(view, e->name, nullptr, out);
    extractEntry(view, e->name, "password", out);
  }
  freeEntryList(list);
  extractEntry(view, "p1.bin", "fuzz", out);
  extractAllEntries(view, "password", [](const ArchiveEntryInfo&, bool, const std::vector<uint8_t>&) { return true; });
  return 0;
}
