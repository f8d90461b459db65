#pragma once
// The bits of a float as a 32-bit number: how Direct3D takes float-valued render states (fog
// start and end, point sizes) through its DWORD interface.
#include <cstdint>
#include <cstring>

inline uint32_t FloatBits(float f) {
  uint32_t d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}
