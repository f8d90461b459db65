#pragma once
// The reflected CRC-32 (polynomial 0xEDB88320, start 0xFFFFFFFF, result inverted) used for
// entry contents, header checks and the cipher's key mixing.
#include <cstddef>
#include <cstdint>

namespace crc32 {

// The 256-entry table, built once on first use.
const uint32_t* table();

// Continues a running CRC (pass 0 to start) over n bytes and returns the new value.
uint32_t update(uint32_t crc, const uint8_t* data, size_t n);

// The same through the tables alone (the reference for the faster paths of update()).
uint32_t updateTableOnly(uint32_t crc, const uint8_t* data, size_t n);

inline uint32_t of(const uint8_t* data, size_t n) { return update(0, data, n); }

}  // namespace crc32
