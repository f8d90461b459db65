#pragma once
// The Direct3D 8 format codes the program uses (the values of D3DFORMAT), in one list for the
// portable code that cannot include the Direct3D headers: the adapter catalog's display and
// depth formats and the pixel layouts of the texture code.
#include <cstdint>

enum : int32_t {
  kFmtUnknown = 0,
  kFmtR8G8B8 = 20,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtX1R5G5B5 = 24,
  kFmtA1R5G5B5 = 25,
  kFmtA4R4G4B4 = 26,
  kFmtX4R4G4B4 = 30,
  kFmtD32 = 71,
  kFmtD24X8 = 77,
  kFmtD16 = 80,
};
