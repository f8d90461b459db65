#pragma once
// Decoder of the version-20 compression: LZ77 over a 1 MB circular window with canonical
// Huffman codes (code lengths themselves Huffman- and delta-coded) and the adaptive
// multimedia mode for up to four interleaved channels of audio-like data.
//
// One object serves one extraction: within a solid archive its state carries from entry to
// entry. Packed bytes come from a caller-supplied source (already decrypted).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "archive/AudioPredictor.h"

class ArchiveUnpacker {
 public:
  static constexpr uint32_t kWindowSize = 0x100000;
  static constexpr uint32_t kWindowMask = kWindowSize - 1;
  static constexpr size_t kInputSize = 8192;
  // Codes of up to this many bits are resolved by one table lookup.
  static constexpr unsigned kQuickBits = 10;

  // Delivers up to n packed bytes into dst; returns how many (0 when nothing is left).
  struct Source {
    virtual size_t read(uint8_t* dst, size_t n) = 0;
    virtual ~Source() = default;
  };

  ArchiveUnpacker();
  ~ArchiveUnpacker();
  ArchiveUnpacker(const ArchiveUnpacker&) = delete;
  ArchiveUnpacker& operator=(const ArchiveUnpacker&) = delete;

  // Allocates the (zeroed) window once; false when that fails. Later calls keep its contents.
  bool init();

  // Produces unpackedSize bytes of one entry and appends them to *out. With out == nullptr
  // the window and tables are only brought up to date (an earlier entry of a solid archive).
  // solid: the entry continues the previous entry's state. Returns the number of bytes
  // appended, never more than unpackedSize; reserve that much capacity in *out beforehand
  // so that appending never reallocates.
  uint32_t unpack(std::vector<uint8_t>* out, uint32_t unpackedSize, bool solid, Source& source);

  // Huffman table as the decoder uses it; public for the tests and the packer's self-checks.
  struct Table {
    uint32_t decodeLen[16];
    uint32_t decodePos[16];
    uint16_t decodeNum[298];
    // The next kQuickBits bits -> symbol | code length << 12; 0: the code is longer.
    uint16_t quick[1u << kQuickBits];
    uint32_t count;
  };
  static void buildTable(Table& t, const uint8_t* lengths, uint32_t count);

 private:
  struct FreeWindow {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  void resetState();
  void fillFirst();
  void refill();
  uint32_t peek16() const {
    const uint8_t* p = input_ + inPos_;
    uint32_t v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    return (v << inBit_) >> 16;
  }
  void skip(unsigned n) {
    n += inBit_;
    inPos_ += n >> 3;
    inBit_ = n & 7;
  }
  uint32_t quickIndex() const { return peek16() >> (16 - kQuickBits); }
  uint32_t bits(unsigned n) {
    uint32_t v = peek16() >> (16 - n);
    skip(n);
    return v;
  }
  template <class Bits>
  static uint32_t decodeWith(const Table& t, Bits& in);
  uint32_t decode(const Table& t) { return decodeWith(t, *this); }
  void readTables();
  bool lzRun(uint32_t steps, int64_t budget);
  bool audioRun(uint32_t steps);
  void flush();

  Source* source_ = nullptr;
  std::unique_ptr<uint8_t[], FreeWindow> window_;
  // Window bytes from here on are still zero since the last clearing (kWindowSize: none).
  uint32_t dirtyEnd_ = 0;
  uint8_t input_[kInputSize + 8];
  uint32_t inPos_ = 0, inBit_ = 0, inTop_ = 0;
  // End of the bytes really delivered by the source (inTop_ follows the refill rule instead).
  uint32_t validEnd_ = 0;

  std::vector<uint8_t>* out_ = nullptr;
  uint32_t outSize_ = 0, delivered_ = 0;
  int64_t remaining_ = 0;

  uint32_t writePos_ = 0, flushedPos_ = 0;
  Table ld_, dd_, rd_, bd_;
  Table md_[4];
  uint8_t prevLengths_[4 * 257];
  uint32_t oldDist_[4];
  uint32_t oldDistCounter_ = 0;
  uint32_t lastDist_ = 0, lastLength_ = 0;
  bool audio_ = false;
  uint32_t channels_ = 1, curChannel_ = 0;
  int32_t channelDelta_ = 0;
  AudioChannel chan_[4];
};
