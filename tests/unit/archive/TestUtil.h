/*
 * Supplies archive tests with fixture bytes from disk, seeded noise and views over byte vectors.
 */
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/MediaArchive.h"

inline std::vector<uint8_t> readRarData(const std::string& rel) {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/tests/data/rar/" + rel, std::ios::binary);
  // A file that fails to open gives an empty vector, not an error.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline ArchiveView viewOf(const std::vector<uint8_t>& v) { return ArchiveView{v.data(), v.size()}; }

// Deterministic pseudo-random bytes.
inline std::vector<uint8_t> noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  // The + 1 starts seed 0 at 1, since xorshift never leaves a zero state.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x >> 24);
  }
  return v;
}
