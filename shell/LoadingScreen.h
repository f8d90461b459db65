#pragma once
// The still loading picture shown while the scene loads, and the clock glyphs loaded from the
// plain media archive.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>

// Where progress lines go (the shell's log); null to drop them.
struct DevicePools;

struct LoadingLog {
  void (*write)(void* context, const char* line) = nullptr;
  void* context = nullptr;
  void Write(const char* line) const {
    if (write != nullptr) write(context, line);
  }
};

// Progress lines into any logger with Write(const char*).
template <class L>
LoadingLog LogTo(L& logger) {
  LoadingLog log;
  log.write = [](void* context, const char* line) { static_cast<L*>(context)->Write(line); };
  log.context = &logger;
  return log;
}

// Creates the overlay quad (its handle into overlayQuad), then draws and presents the
// background with the 256 x 128 logo in the bottom-right corner twice, flipping frameParity at
// each present; the render states it changes are restored. Pictures come from `module`'s
// resources (null: the executable). Result 0.
HRESULT ShowLoadingScreen(DevicePools* pools, HMODULE module, int32_t& overlayQuad,
                          int32_t& frameParity, const LoadingLog& log);

// Fills the 15 glyph slots with TextureStore indices of the pictures in the archive of
// resource 452 of the executable; a glyph that cannot be extracted keeps its slot's value.
// Result 0.
HRESULT LoadDigitTextures(DevicePools* pools, int32_t glyphs[15], const LoadingLog& log);

// The archive entry of each glyph slot.
extern const char* const kGlyphEntryNames[15];
