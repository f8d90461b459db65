#include "archive/ArchiveUnpacker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/ArchiveFormat.h"

using namespace archivefmt;

#if defined(__GNUC__)
#define VELLMAR_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VELLMAR_ALWAYS_INLINE inline
#endif

namespace {

inline uint64_t load64be(const uint8_t* p) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
#else
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
#endif
}

// The read cursor of the decoding runs: the next bits of the input buffer, most significant
// first, in a 64-bit register topped up by whole bytes without a branch. refill() leaves at
// least 56 bits, enough for any one LZ step (at most 51 bits) or multimedia symbol (15).
// It reads 8 bytes at `next`, at most 8 bytes past the bit position; the input buffer holds
// them as long as the position stays within the main loop's refill limit.
struct BitCursor {
  const uint8_t* next;
  uint64_t buf = 0;
  unsigned count = 0;  // valid bits in buf

  BitCursor(const uint8_t* base, uint32_t pos, uint32_t bit) : next(base + pos) {
    refill();
    skip(bit);
  }
  void refill() {
    buf |= load64be(next) >> count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  uint32_t peek16() const { return uint32_t(buf >> 48); }
  uint32_t quickIndex() const { return uint32_t(buf >> (64 - ArchiveUnpacker::kQuickBits)); }
  void skip(unsigned n) {
    buf <<= n;
    count -= n;
  }
  // An n-bit field, 0 <= n <= 16.
  uint32_t bits(unsigned n) {
    uint32_t v = peek16() >> (16 - n);
    skip(n);
    return v;
  }
  // Position of the next unread bit, counted from base.
  uint32_t bitOffset(const uint8_t* base) const { return uint32_t(next - base) * 8 - count; }
};

// Copies a match of `length` bytes from `distance` behind dst inside the window and returns
// the new write position. The result is that of a byte-by-byte copy: where source and
// destination are closer than the length, the copy repeats the bytes it has just written.
inline uint32_t copyMatch(uint8_t* w, uint32_t dst, uint32_t length, uint32_t distance) {
  constexpr uint32_t kMask = ArchiveUnpacker::kWindowMask;
  uint32_t src = (dst - distance) & kMask;
  const uint32_t end = (dst + length) & kMask;
  if (dst + length <= ArchiveUnpacker::kWindowSize && src + length <= ArchiveUnpacker::kWindowSize) {
    uint8_t* d = w + dst;
    const uint8_t* s = w + src;
    const uint32_t gap = src < dst ? dst - src : src - dst;
    if (gap >= 8) {
      // Every 8-byte block reads bytes that are final before it and writes none it reads.
      for (; length >= 8; length -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
      while (length--) *d++ = *s++;
    } else if (src + 1 == dst) {
      std::memset(d, *s, length);
    } else {
      for (uint32_t i = 0; i < length; ++i) d[i] = s[i];
    }
    return end;
  }
  for (uint32_t i = 0; i < length; ++i) {
    w[dst] = w[src];
    dst = (dst + 1) & kMask;
    src = (src + 1) & kMask;
  }
  return end;
}

// Before any table has been read every code is empty and decodes as symbol 0 (15 bits).
const ArchiveUnpacker::Table& emptyTable() {
  static const ArchiveUnpacker::Table table = [] {
    ArchiveUnpacker::Table t;
    const uint8_t none[kNC] = {};
    ArchiveUnpacker::buildTable(t, none, kNC);
    return t;
  }();
  return table;
}

}  // namespace

ArchiveUnpacker::ArchiveUnpacker() {
  std::memset(input_, 0, sizeof input_);
  std::memset(prevLengths_, 0, sizeof prevLengths_);
  resetState();
}

ArchiveUnpacker::~ArchiveUnpacker() = default;

bool ArchiveUnpacker::init() {
  if (window_) return true;
  // Zeroed memory from the system: only the pages an extraction really writes get touched.
  window_.reset(static_cast<uint8_t*>(std::calloc(kWindowSize, 1)));
  dirtyEnd_ = 0;
  return window_ != nullptr;
}

void ArchiveUnpacker::resetState() {
  if (window_ && dirtyEnd_) std::memset(window_.get(), 0, dirtyEnd_);
  dirtyEnd_ = 0;
  writePos_ = flushedPos_ = 0;
  std::memset(prevLengths_, 0, sizeof prevLengths_);
  std::memset(oldDist_, 0, sizeof oldDist_);
  oldDistCounter_ = 0;
  lastDist_ = lastLength_ = 0;
  std::memset(chan_, 0, sizeof chan_);
  channelDelta_ = 0;
  curChannel_ = 0;
  channels_ = 1;
  audio_ = false;
  const Table& none = emptyTable();
  ld_ = dd_ = rd_ = bd_ = none;
  for (Table& t : md_) t = none;
}

void ArchiveUnpacker::buildTable(Table& t, const uint8_t* lengths, uint32_t count) {
  uint32_t lenCount[16] = {};
  for (uint32_t i = 0; i < count; ++i) lenCount[lengths[i] & 15]++;
  lenCount[0] = 0;
  uint32_t next[16];
  t.decodeLen[0] = t.decodePos[0] = next[0] = 0;
  uint32_t n = 0;
  for (int i = 1; i < 16; ++i) {
    n = 2 * (n + lenCount[i]);
    uint32_t m = n << (15 - i);
    t.decodeLen[i] = m > 0xFFFF ? 0xFFFF : m;
    t.decodePos[i] = next[i] = t.decodePos[i - 1] + lenCount[i - 1];
  }
  std::memset(t.decodeNum, 0, sizeof t.decodeNum);
  for (uint32_t i = 0; i < count; ++i) {
    unsigned len = lengths[i] & 15;
    if (len) t.decodeNum[next[len]++] = uint16_t(i);
  }
  t.count = count;

  // Lookup of the first kQuickBits bits. Code lengths grow with the peeked value, and the
  // limit of every length up to kQuickBits is a multiple of 2^(16 - kQuickBits) (or 0xFFFF,
  // above every peek with its low bit cleared), so all values sharing a prefix of a short
  // code have the same length and symbol index. Prefixes of longer codes stay 0.
  constexpr unsigned kShift = 16 - kQuickBits;
  unsigned len = 1;
  for (uint32_t p = 0; p < (1u << kQuickBits); ++p) {
    const uint32_t v = p << kShift;
    while (len <= kQuickBits && v >= t.decodeLen[len]) ++len;
    if (len > kQuickBits) {
      std::memset(t.quick + p, 0, ((1u << kQuickBits) - p) * sizeof t.quick[0]);
      break;
    }
    uint32_t idx = t.decodePos[len] + ((v - t.decodeLen[len - 1]) >> (16 - len));
    if (idx >= count) idx = 0;
    t.quick[p] = uint16_t(t.decodeNum[idx] | len << 12);
  }
}

// One symbol: the code length is the smallest whose limit lies above the peeked 16 bits (low
// bit cleared); an index outside the table decodes as its first sorted symbol.
template <class Bits>
VELLMAR_ALWAYS_INLINE uint32_t ArchiveUnpacker::decodeWith(const Table& t, Bits& in) {
  const uint32_t q = t.quick[in.quickIndex()];
  if (q) {
    in.skip(q >> 12);
    return q & 0xFFF;
  }
  const uint32_t v = in.peek16() & 0xFFFE;
  unsigned len = kQuickBits + 1;
  while (len < 15 && v >= t.decodeLen[len]) ++len;
  in.skip(len);
  const uint32_t idx = t.decodePos[len] + ((v - t.decodeLen[len - 1]) >> (16 - len));
  return t.decodeNum[idx < t.count ? idx : 0];
}

void ArchiveUnpacker::fillFirst() {
  inTop_ = validEnd_ = uint32_t(source_->read(input_, kInputSize));
  inPos_ = inBit_ = 0;
}

void ArchiveUnpacker::refill() {
  // The last 32 bytes move to the front and the cursor keeps its place relative to them.
  std::memmove(input_, input_ + kInputSize - 32, 32);
  inPos_ &= 31;
  size_t got = source_->read(input_ + 32, kInputSize - 32);
  inTop_ = got ? uint32_t(got + 32) : inPos_;
  validEnd_ = got ? uint32_t(got + 32) : (validEnd_ > kInputSize - 32 ? validEnd_ - (kInputSize - 32) : 0);
}

void ArchiveUnpacker::readTables() {
  if (inPos_ > kInputSize - 25) refill();
  uint32_t head = peek16();
  audio_ = (head & 0x8000) != 0;
  if (!(head & 0x4000)) std::memset(prevLengths_, 0, sizeof prevLengths_);
  skip(2);
  uint32_t size;
  if (audio_) {
    channels_ = ((head >> 12) & 3) + 1;
    if (curChannel_ >= channels_) curChannel_ = 0;
    skip(2);
    size = kMC * channels_;
  } else {
    size = kLzTableSize;
  }
  uint8_t bitLengths[kBC];
  for (uint32_t i = 0; i < kBC; ++i) bitLengths[i] = uint8_t(bits(4));
  buildTable(bd_, bitLengths, kBC);

  uint8_t table[4 * kMC];
  uint32_t i = 0;
  while (i < size) {
    if (inPos_ > kInputSize - 5) refill();
    uint32_t s = decode(bd_);
    if (s < 16) {
      table[i] = uint8_t((s + prevLengths_[i]) & 15);
      ++i;
    } else if (s == 16) {
      // A repeat before any length has been written repeats a zero length.
      uint32_t n = bits(2) + 3;
      for (; n && i < size; --n, ++i) table[i] = i ? table[i - 1] : 0;
    } else {
      uint32_t n = s == 17 ? bits(3) + 3 : bits(7) + 11;
      for (; n && i < size; --n, ++i) table[i] = 0;
    }
  }
  if (audio_) {
    for (uint32_t k = 0; k < channels_; ++k) buildTable(md_[k], table + kMC * k, kMC);
  } else {
    buildTable(ld_, table, kNC);
    buildTable(dd_, table + kNC, kDC);
    buildTable(rd_, table + kNC + kDC, kRC);
  }
  // Places beyond this table's size keep the lengths of earlier, larger tables.
  std::memcpy(prevLengths_, table, size);
}

// Runs up to `steps` LZ steps (a literal or a match each) while at most `budget` bytes have
// been written before a step; true when it stopped at the table-change symbol. The caller
// chooses both limits so that none of the main loop's checks (refill, end of input, flush,
// end of the entry) could fire before any of these steps.
bool ArchiveUnpacker::lzRun(uint32_t steps, int64_t budget) {
  BitCursor in(input_, inPos_, inBit_);
  uint8_t* const w = window_.get();
  uint32_t wp = writePos_;
  uint32_t oldDist[4];
  std::memcpy(oldDist, oldDist_, sizeof oldDist);
  uint32_t counter = oldDistCounter_, lastDist = lastDist_, lastLength = lastLength_;
  int64_t written = 0;
  bool tables = false;
  for (; steps && written <= budget; --steps) {
    in.refill();
    const uint32_t s = decodeWith(ld_, in);
    if (s < 256) {
      w[wp] = uint8_t(s);
      wp = (wp + 1) & kWindowMask;
      ++written;
      continue;
    }
    uint32_t length, distance;
    if (s > 269) {
      const uint32_t slot = s - 270;
      length = kLDecode[slot] + 3 + in.bits(kLBits[slot]);
      const uint32_t d = decodeWith(dd_, in);
      distance = kDDecode[d] + 1 + in.bits(kDBits[d]);
      if (distance >= 0x2000) {
        length++;
        if (distance >= 0x40000) length++;
      }
    } else if (s == 269) {
      tables = true;
      break;
    } else if (s == 256) {
      length = lastLength;
      distance = lastDist;
    } else if (s < 261) {
      distance = oldDist[(counter - (s - 256)) & 3];
      const uint32_t r = decodeWith(rd_, in);
      length = kLDecode[r] + 2 + in.bits(kLBits[r]);
      if (distance >= 0x101) {
        length++;
        if (distance >= 0x2000) {
          length++;
          if (distance >= 0x40000) length++;
        }
      }
    } else {
      const uint32_t slot = s - 261;
      distance = kSDDecode[slot] + 1 + in.bits(kSDBits[slot]);
      length = 2;
    }
    oldDist[counter++ & 3] = distance;
    lastDist = distance;
    lastLength = length;
    wp = copyMatch(w, wp, length, distance);
    written += length;
  }
  const uint32_t off = in.bitOffset(input_);
  inPos_ = off >> 3;
  inBit_ = off & 7;
  writePos_ = wp;
  std::memcpy(oldDist_, oldDist, sizeof oldDist);
  oldDistCounter_ = counter;
  lastDist_ = lastDist;
  lastLength_ = lastLength;
  remaining_ -= written;
  return tables;
}

// Runs up to `steps` multimedia bytes; true when it stopped at the table-change symbol. The
// caller chooses `steps` as lzRun's limits.
bool ArchiveUnpacker::audioRun(uint32_t steps) {
  BitCursor in(input_, inPos_, inBit_);
  uint8_t* const w = window_.get();
  uint32_t wp = writePos_;
  // Local copies of the predictors: the window's byte stores cannot touch them, so the
  // compiler need not reload them after every byte.
  AudioChannel chan[4];
  std::memcpy(chan, chan_, sizeof chan);
  // The current channel's predictor and code, moving on together.
  AudioChannel* c = chan + curChannel_;
  AudioChannel* const lastChannel = chan + channels_ - 1;
  const Table* code = md_ + curChannel_;
  int32_t delta = channelDelta_;
  uint32_t done = 0;
  bool tables = false;
  for (; done < steps; ++done) {
    in.refill();
    const uint32_t s = decodeWith(*code, in);
    if (s == 256) {
      tables = true;
      break;
    }
    const int32_t b = (audioPredict(*c, delta) - int32_t(s)) & 0xFF;
    audioUpdate(*c, delta, int32_t(s), b);
    w[wp] = uint8_t(b);
    wp = (wp + 1) & kWindowMask;
    if (c == lastChannel) {
      c = chan;
      code = md_;
    } else {
      ++c;
      ++code;
    }
  }
  const uint32_t off = in.bitOffset(input_);
  inPos_ = off >> 3;
  inBit_ = off & 7;
  writePos_ = wp;
  curChannel_ = uint32_t(c - chan);
  std::memcpy(chan_, chan, sizeof chan);
  channelDelta_ = delta;
  remaining_ -= done;
  return tables;
}

void ArchiveUnpacker::flush() {
  const uint32_t end = writePos_ & kWindowMask;
  // Everything written since the last flush lies between the two positions.
  if (end < flushedPos_) {
    dirtyEnd_ = kWindowSize;
  } else if (end > dirtyEnd_) {
    dirtyEnd_ = end;
  }
  if (out_) {
    const uint32_t n = (end - flushedPos_) & kWindowMask;
    if (uint64_t(delivered_) + n > outSize_) {
      remaining_ = -1;
    } else {
      const uint8_t* w = window_.get();
      if (end >= flushedPos_) {
        out_->insert(out_->end(), w + flushedPos_, w + end);
      } else {
        out_->insert(out_->end(), w + flushedPos_, w + kWindowSize);
        out_->insert(out_->end(), w, w + end);
      }
      delivered_ += n;
    }
  }
  flushedPos_ = end;
}

uint32_t ArchiveUnpacker::unpack(std::vector<uint8_t>* out, uint32_t unpackedSize, bool solid,
                                 Source& source) {
  if (!window_ && !init()) return 0;
  source_ = &source;
  out_ = out;
  outSize_ = unpackedSize;
  delivered_ = 0;
  if (!solid) resetState();
  fillFirst();
  if (!solid) readTables();
  remaining_ = int64_t(unpackedSize) - 1;

  while (remaining_ >= 0) {
    writePos_ &= kWindowMask;
    if (inPos_ > kInputSize - 30) refill();
    // A sound stream never reads past its last byte; damaged input stops here instead of
    // decoding stale bytes (which could run forever on symbols that produce nothing).
    if (inPos_ > validEnd_) break;
    if (((flushedPos_ - writePos_) & kWindowMask) < 270 && writePos_ != flushedPos_) {
      flush();
      if (remaining_ < 0) break;
    }
    // Steps that none of the checks above could stop: the byte position stays within the
    // input limit (a step reads at most 15 bits in multimedia mode, 51 in LZ mode), and the
    // bytes written stay within the entry and clear of the flushed position by 270.
    const uint32_t inLimit = std::min<uint32_t>(kInputSize - 30, validEnd_);
    const uint32_t bitsLeft = inLimit * 8 + 7 - (inPos_ * 8 + inBit_);
    const uint32_t room = writePos_ == flushedPos_ ? kWindowSize : (flushedPos_ - writePos_) & kWindowMask;
    const int64_t budget = std::min<int64_t>(remaining_, int64_t(room) - 270);
    bool tables;
    if (audio_) {
      tables = audioRun(uint32_t(std::min<int64_t>(bitsLeft / 15 + 1, budget + 1)));
    } else {
      tables = lzRun(bitsLeft / 51 + 1, budget);
    }
    if (tables) readTables();
  }
  // A table change right at the end belongs to the next entry of a solid stream.
  if (inTop_ >= inPos_ + 5) {
    if (audio_) {
      if (decode(md_[curChannel_]) == 256) readTables();
    } else if (decode(ld_) == 269) {
      readTables();
    }
  }
  flush();
  source_ = nullptr;
  out_ = nullptr;
  return delivered_;
}
