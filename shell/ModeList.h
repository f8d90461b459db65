#pragma once
// Display-mode bookkeeping of the adapter catalog that needs no Direct3D: collecting the
// distinct usable modes of an adapter, their order, and choosing a mode or an antialiasing
// type from the user's settings.
#include <cstdint>

#include "base/FormatCodes.h"

struct ModeInfo {
  uint32_t width;
  uint32_t height;
  int32_t format;
};

// The multisample types in list order (there is no type 1).
constexpr int kMultiSampleTypeCount = 16;
extern const int32_t kMultiSampleTypes[kMultiSampleTypeCount];

// 32 for the two 32-bit formats, 16 for every other one.
int BitCountOfFormat(int32_t format);

// The distinct modes (refresh rate ignored) and formats of one adapter while it is listed.
struct ModeScratch {
  static constexpr int kMaxModes = 100;
  static constexpr int kMaxFormats = 20;
  ModeInfo modes[kMaxModes];
  int modeCount = 0;
  int32_t formats[kMaxFormats];
  int formatCount = 0;

  // Keeps the mode when it is at least 640 x 400 and not yet listed. Modes and formats past
  // the capacities are ignored.
  void add(uint32_t width, uint32_t height, int32_t format);
  // Orders the modes by width, then height, ascending (stable for equal sizes).
  void sort();
};

// Index of the first mode with this size and bit count, or `current` when none has them.
int FindMode(const ModeInfo* modes, int count, int32_t width, int32_t height, int32_t bitCount,
             int current);
// The multisample type to use: `wanted` when it is offered, otherwise `current`.
int32_t FindMultiSample(const bool offered[kMultiSampleTypeCount], int32_t wanted, int32_t current);
