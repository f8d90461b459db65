/*
 * Builds archives byte by byte so that the reader can be tested on input the packer would not
 * produce. A RawEntry describes one file block; storedEntry and compressedEntry fill it
 * consistently, a test may then change fields, and makeArchive writes them out without checking
 * them. StreamWriter makes the packed bytes for a compressed entry: a table call comes first, then
 * symbols, then finish.
 */
#pragma once
// Hand-made archives and compressed streams, independent of the project's packer.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Crc32.h"

// The defaults describe a compressed version-20 file; unpSize and crc stay 0 unless set.
struct RawEntry {
  std::string name;
  std::vector<uint8_t> packed;
  uint32_t unpSize = 0;
  uint32_t crc = 0;
  uint8_t method = 0x33;
  uint8_t version = 20;
  uint16_t flags = 0;
  uint32_t attributes = 0x20;
  std::vector<uint8_t> extraHeader;  // bytes behind the name inside the header
};

inline void rawPut16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void rawPut32(std::vector<uint8_t>& v, uint32_t x) {
  rawPut16(v, x & 0xFFFF);
  rawPut16(v, x >> 16);
}

inline std::vector<uint8_t> makeArchive(const std::vector<RawEntry>& entries, uint16_t mainFlags = 0,
                                        size_t mainExtra = 0) {
  std::vector<uint8_t> a = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  // The CRC field of the main header is left at 0, unlike those of the file headers below.
  rawPut16(a, 0);
  a.push_back(0x73);
  rawPut16(a, mainFlags);
  rawPut16(a, uint32_t(13 + mainExtra));
  rawPut16(a, 0);
  rawPut32(a, 0);
  a.insert(a.end(), mainExtra, 0xEE);
  for (const RawEntry& e : entries) {
    std::vector<uint8_t> h;
    rawPut16(h, 0);
    h.push_back(0x74);
    rawPut16(h, e.flags | 0x8000);
    // HEAD_SIZE covers the fixed 32 bytes, the name and the extra bytes, but not the packed data.
    // A one-letter name without extras gives 33.
    rawPut16(h, uint32_t(32 + e.name.size() + e.extraHeader.size()));
    rawPut32(h, uint32_t(e.packed.size()));
    rawPut32(h, e.unpSize);
    h.push_back(2);
    rawPut32(h, e.crc);
    rawPut32(h, 0);
    h.push_back(e.version);
    h.push_back(e.method);
    rawPut16(h, uint32_t(e.name.size()));
    rawPut32(h, e.attributes);
    h.insert(h.end(), e.name.begin(), e.name.end());
    h.insert(h.end(), e.extraHeader.begin(), e.extraHeader.end());
    // The header CRC is the low half of a CRC-32 over everything behind its own two bytes, so it
    // is computed last and written over the zeros put there first.
    uint32_t crc = crc32::of(h.data() + 2, h.size() - 2) & 0xFFFF;
    h[0] = uint8_t(crc);
    h[1] = uint8_t(crc >> 8);
    a.insert(a.end(), h.begin(), h.end());
    a.insert(a.end(), e.packed.begin(), e.packed.end());
  }
  const uint8_t end[7] = {0x3D, 0x7B, 0x7B, 0x00, 0x40, 0x07, 0x00};
  a.insert(a.end(), end, end + 7);
  return a;
}

inline RawEntry storedEntry(const std::string& name, const std::vector<uint8_t>& data) {
  RawEntry e;
  e.name = name;
  e.packed = data;
  e.unpSize = uint32_t(data.size());
  e.crc = crc32::of(data.data(), data.size());
  e.method = 0x30;
  return e;
}

// Writes version-20 streams with simple fixed codes: every bit-length symbol takes 5 bits
// (so symbol s is written as s), every main symbol 9 bits, distance slots 6, repeat-length
// slots 5 and audio deltas 9 bits; a symbol's code is then its own value.
class StreamWriter {
 public:
  // Writes the low n bits of v, highest first. bits(0x133, 9) emits the byte 0x99 and keeps a
  // single 1 waiting in cur_.
  void bits(uint32_t v, unsigned n) {
    for (unsigned i = n; i-- > 0;) {
      cur_ = uint8_t(cur_ << 1 | ((v >> i) & 1));
      if (++used_ == 8) {
        out_.push_back(cur_);
        cur_ = 0;
        used_ = 0;
      }
    }
  }
  // keep: lengths are deltas to the previous table (all deltas written as 0 => same lengths).
  void lzTable(bool keep) {
    bits(0, 1);
    bits(keep ? 1 : 0, 1);
    bitLengths();
    for (int i = 0; i < 374; ++i) {
      // 298 main symbols, then 48 distance slots up to 346, then 28 repeat-length slots up to 374.
      uint32_t len = i < 298 ? 9 : i < 346 ? 6 : 5;
      bits(keep ? 0 : len, 5);
    }
  }
  void audioTable(unsigned channels) {
    bits(1, 1);
    bits(0, 1);
    // Two bits hold the channel count less one, so 1 to 4 channels fit.
    bits(channels - 1, 2);
    bitLengths();
    for (unsigned i = 0; i < 257 * channels; ++i) bits(9, 5);
  }
  void main(uint32_t sym) { bits(sym, 9); }
  void dist(uint32_t slot) { bits(slot, 6); }
  void delta(uint32_t d) { bits(d, 9); }
  std::vector<uint8_t> finish() {
    // Works on a copy and fills the last byte with zero bits on the right; a lone waiting 1
    // becomes 0x80.
    std::vector<uint8_t> r = out_;
    if (used_) r.push_back(uint8_t(cur_ << (8 - used_)));
    return r;
  }

 private:
  void bitLengths() {
    // Nineteen equal lengths of 5, each written in four bits, make the code of symbol s equal to
    // s, which the table calls rely on.
    for (int i = 0; i < 19; ++i) bits(5, 4);
  }
  std::vector<uint8_t> out_;
  uint8_t cur_ = 0;
  unsigned used_ = 0;
};

inline RawEntry compressedEntry(const std::string& name, const std::vector<uint8_t>& stream,
                                const std::vector<uint8_t>& expected) {
  // Method and version keep their defaults, and the CRC is that of the expected output, so a wrong
  // decode shows as a checksum failure.
  RawEntry e;
  e.name = name;
  e.packed = stream;
  e.unpSize = uint32_t(expected.size());
  e.crc = crc32::of(expected.data(), expected.size());
  return e;
}
