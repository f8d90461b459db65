/*
 * Collects an adapter's display modes in fixed arrays without duplicates, sorts them, and looks up
 * a mode or multisample type for the wanted settings. An index from FindMode is tied to the
 * array's order, so sorting has to come before the lookup.
 */
#include "shell/ModeList.h"

#include <algorithm>

const int32_t kMultiSampleTypes[kMultiSampleTypeCount] = {0, 2, 3, 4, 5, 6, 7, 8,
                                                          9, 10, 11, 12, 13, 14, 15, 16};

int BitCountOfFormat(int32_t format) {
  return (format == kFmtA8R8G8B8 || format == kFmtX8R8G8B8) ? 32 : 16;
}

void ModeScratch::add(uint32_t width, uint32_t height, int32_t format) {
  if (width < 640 || height < 400) return;
  for (int i = 0; i < modeCount; ++i) {
    if (modes[i].width == width && modes[i].height == height && modes[i].format == format) return;
  }
  // Checked before the format list is touched, so a format is not listed for a mode that is then
  // dropped.
  if (modeCount >= kMaxModes) return;
  bool known = false;
  for (int i = 0; i < formatCount; ++i) known = known || formats[i] == format;
  if (!known) {
    // A mode whose format cannot be listed could never be checked, so it is not kept.
    if (formatCount >= kMaxFormats) return;
    formats[formatCount++] = format;
  }
  modes[modeCount++] = ModeInfo{width, height, format};
}

void ModeScratch::sort() {
  // Modes of one size in several formats keep the order they were added in, and FindMode takes the
  // first with the right bit count.
  std::stable_sort(modes, modes + modeCount, [](const ModeInfo& a, const ModeInfo& b) {
    if (a.width != b.width) return a.width < b.width;
    return a.height < b.height;
  });
}

int FindMode(const ModeInfo* modes, int count, int32_t width, int32_t height, int32_t bitCount,
             int current) {
  for (int i = 0; i < count; ++i) {
    // Compared in 64 bits: in 32 bits a wanted width of -1 would turn into 4294967295 instead of
    // matching nothing.
    if (static_cast<int64_t>(modes[i].width) == width &&
        static_cast<int64_t>(modes[i].height) == height &&
        BitCountOfFormat(modes[i].format) == bitCount)
      return i;
  }
  return current;
}

int32_t FindMultiSample(const bool offered[kMultiSampleTypeCount], int32_t wanted, int32_t current) {
  for (int j = 0; j < kMultiSampleTypeCount; ++j) {
    // offered is indexed by list position, not by type number: type 2 is at offered[1].
    if (kMultiSampleTypes[j] == wanted && offered[j]) return wanted;
  }
  return current;
}
