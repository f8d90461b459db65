#include "archive/ArchiveUnpacker.h"

#include <cstring>
#include <new>

#include "archive/ArchiveFormat.h"

using namespace archivefmt;

ArchiveUnpacker::ArchiveUnpacker() {
  std::memset(input_, 0, sizeof input_);
  std::memset(prevLengths_, 0, sizeof prevLengths_);
  resetState();
}

ArchiveUnpacker::~ArchiveUnpacker() = default;

bool ArchiveUnpacker::init() {
  if (window_) return true;
  window_.reset(new (std::nothrow) uint8_t[kWindowSize]);
  if (!window_) return false;
  std::memset(window_.get(), 0, kWindowSize);
  windowClean_ = true;
  return true;
}

void ArchiveUnpacker::resetState() {
  if (window_ && !windowClean_) std::memset(window_.get(), 0, kWindowSize);
  windowClean_ = false;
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
  // Until a table has been read every code is empty and decodes as symbol 0.
  uint8_t none[kLzTableSize] = {};
  buildTable(ld_, none, kNC);
  buildTable(dd_, none, kDC);
  buildTable(rd_, none, kRC);
  buildTable(bd_, none, kBC);
  for (Table& t : md_) buildTable(t, none, kMC);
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

  // Prefix table: a 10-bit prefix decodes directly when every 16-bit value it starts gives
  // the same length (at most 10) and the same symbol. Length and index grow monotonically with
  // the value, so checking the two ends of the prefix's range suffices.
  auto slow = [&t](uint32_t v, unsigned& len) -> uint32_t {
    len = 15;
    for (unsigned i = 1; i < 15; ++i)
      if (v < t.decodeLen[i]) {
        len = i;
        break;
      }
    uint32_t idx = t.decodePos[len] + ((v - t.decodeLen[len - 1]) >> (16 - len));
    return idx >= t.count ? 0 : idx;
  };
  for (uint32_t p = 0; p < 1024; ++p) {
    unsigned la, lb;
    uint32_t ia = slow(p << 6, la), ib = slow((p << 6) | 0x3E, lb);
    t.quick[p] = (la == lb && la <= 10 && ia == ib) ? uint16_t(t.decodeNum[ia] | la << 12) : 0;
  }
}

uint32_t ArchiveUnpacker::decode(const Table& t) {
  uint32_t v = peek16() & 0xFFFE;
  uint32_t q = t.quick[v >> 6];
  if (q) {
    skip(q >> 12);
    return q & 0xFFF;
  }
  unsigned len = 15;
  for (unsigned i = 1; i < 15; ++i)
    if (v < t.decodeLen[i]) {
      len = i;
      break;
    }
  skip(len);
  uint32_t idx = t.decodePos[len] + ((v - t.decodeLen[len - 1]) >> (16 - len));
  if (idx >= t.count) idx = 0;
  return t.decodeNum[idx];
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

void ArchiveUnpacker::copy(uint32_t length, uint32_t distance) {
  oldDist_[oldDistCounter_++ & 3] = distance;
  lastDist_ = distance;
  lastLength_ = length;
  remaining_ -= length;
  uint8_t* w = window_.get();
  uint32_t dst = writePos_, src = (writePos_ - distance) & kWindowMask;
  if (dst + length <= kWindowSize && src + length <= kWindowSize) {
    if (distance >= length) {
      std::memcpy(w + dst, w + src, length);
    } else {
      for (uint32_t i = 0; i < length; ++i) w[dst + i] = w[src + i];
    }
    writePos_ = (dst + length) & kWindowMask;
    return;
  }
  for (uint32_t i = 0; i < length; ++i) {
    w[dst] = w[src];
    dst = (dst + 1) & kWindowMask;
    src = (src + 1) & kWindowMask;
  }
  writePos_ = dst;
}

void ArchiveUnpacker::flush() {
  if (out_) {
    uint32_t n = (writePos_ - flushedPos_) & kWindowMask;
    if (uint64_t(delivered_) + n > outSize_) {
      remaining_ = -1;
    } else {
      const uint8_t* w = window_.get();
      if (writePos_ >= flushedPos_) {
        std::memcpy(out_ + delivered_, w + flushedPos_, n);
      } else {
        uint32_t first = kWindowSize - flushedPos_;
        std::memcpy(out_ + delivered_, w + flushedPos_, first);
        std::memcpy(out_ + delivered_ + first, w, writePos_);
      }
      delivered_ += n;
    }
  }
  flushedPos_ = writePos_;
}

uint32_t ArchiveUnpacker::unpack(uint8_t* out, uint32_t unpackedSize, bool solid, Source& source) {
  if (!window_ && !init()) return 0;
  source_ = &source;
  out_ = out;
  outSize_ = unpackedSize;
  delivered_ = 0;
  if (!solid) resetState();
  windowClean_ = false;
  fillFirst();
  if (!solid) readTables();
  remaining_ = int64_t(unpackedSize) - 1;
  uint8_t* const w = window_.get();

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
    if (audio_) {
      uint32_t s = decode(md_[curChannel_]);
      if (s == 256) {
        readTables();
        continue;
      }
      AudioChannel& ch = chan_[curChannel_];
      int32_t out = (audioPredict(ch, channelDelta_) - int32_t(s)) & 0xFF;
      audioUpdate(ch, channelDelta_, int32_t(s), out);
      w[writePos_++] = uint8_t(out);
      if (++curChannel_ == channels_) curChannel_ = 0;
      --remaining_;
      continue;
    }
    uint32_t s = decode(ld_);
    if (s < 256) {
      w[writePos_++] = uint8_t(s);
      --remaining_;
    } else if (s > 269) {
      uint32_t slot = s - 270;
      uint32_t length = kLDecode[slot] + 3;
      if (kLBits[slot]) length += bits(kLBits[slot]);
      uint32_t d = decode(dd_);
      uint32_t distance = kDDecode[d] + 1;
      if (kDBits[d]) distance += bits(kDBits[d]);
      if (distance >= 0x2000) {
        length++;
        if (distance >= 0x40000) length++;
      }
      copy(length, distance);
    } else if (s == 269) {
      readTables();
    } else if (s == 256) {
      copy(lastLength_, lastDist_);
    } else if (s < 261) {
      uint32_t distance = oldDist_[(oldDistCounter_ - (s - 256)) & 3];
      uint32_t r = decode(rd_);
      uint32_t length = kLDecode[r] + 2;
      if (kLBits[r]) length += bits(kLBits[r]);
      if (distance >= 0x101) {
        length++;
        if (distance >= 0x2000) {
          length++;
          if (distance >= 0x40000) length++;
        }
      }
      copy(length, distance);
    } else {
      uint32_t slot = s - 261;
      uint32_t distance = kSDDecode[slot] + 1;
      if (kSDBits[slot]) distance += bits(kSDBits[slot]);
      copy(2, distance);
    }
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
