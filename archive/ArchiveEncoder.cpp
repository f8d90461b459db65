#include "archive/ArchiveEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <thread>
#include <utility>

#include "archive/ArchiveFormat.h"
#include "archive/AudioPredictor.h"

using namespace archivefmt;

// ---------------------------------------------------------------------------------------------
// Huffman code lengths

void buildCodeLengths(const uint32_t* freq, uint32_t count, unsigned maxBits, uint8_t* lengths) {
  std::memset(lengths, 0, count);
  std::vector<uint32_t> used;
  for (uint32_t i = 0; i < count; ++i)
    if (freq[i]) used.push_back(i);
  if (used.size() < 2) {
    // A code needs two leaves to be complete; add the lowest unused symbols.
    for (uint32_t i = 0; i < count && used.size() < 2; ++i)
      if (!freq[i]) used.push_back(i);
    for (uint32_t s : used) lengths[s] = 1;
    return;
  }
  // Huffman tree over (frequency, node); leaves 0..n-1, inner nodes above.
  const size_t n = used.size();
  std::vector<uint64_t> weight(2 * n);
  std::vector<int32_t> parent(2 * n, -1);
  using Item = std::pair<uint64_t, uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> pq;
  for (size_t i = 0; i < n; ++i) {
    weight[i] = freq[used[i]];
    pq.push({weight[i], uint32_t(i)});
  }
  size_t next = n;
  while (pq.size() > 1) {
    Item a = pq.top();
    pq.pop();
    Item b = pq.top();
    pq.pop();
    weight[next] = a.first + b.first;
    parent[a.second] = int32_t(next);
    parent[b.second] = int32_t(next);
    pq.push({weight[next], uint32_t(next)});
    ++next;
  }
  std::vector<unsigned> depth(next, 0);
  for (size_t i = next - 1; i-- > 0;) depth[i] = depth[size_t(parent[i])] + 1;
  std::vector<unsigned> len(n);
  bool over = false;
  for (size_t i = 0; i < n; ++i) {
    len[i] = depth[i];
    if (len[i] > maxBits) {
      len[i] = maxBits;
      over = true;
    }
  }
  if (over) {
    // Kraft sum in units of 2^-maxBits; lengthen the deepest short-enough codes of the rarest
    // symbols until the code fits, then shorten the most frequent ones into any slack.
    const uint64_t target = uint64_t(1) << maxBits;
    uint64_t k = 0;
    for (unsigned l : len) k += uint64_t(1) << (maxBits - l);
    while (k > target) {
      size_t pick = n;
      for (size_t i = 0; i < n; ++i) {
        if (len[i] >= maxBits) continue;
        if (pick == n || len[i] > len[pick] || (len[i] == len[pick] && weight[i] < weight[pick])) pick = i;
      }
      len[pick]++;
      k -= uint64_t(1) << (maxBits - len[pick]);
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weight[a] > weight[b]; });
    for (size_t i : order)
      while (len[i] > 1 && k + (uint64_t(1) << (maxBits - len[i])) <= target) {
        k += uint64_t(1) << (maxBits - len[i]);
        len[i]--;
      }
  }
  for (size_t i = 0; i < n; ++i) lengths[used[i]] = uint8_t(len[i]);
}

namespace {

// Canonical codes: shorter codes first, within a length by symbol value.
void canonicalCodes(const uint8_t* len, uint32_t count, uint16_t* codes) {
  uint32_t blCount[16] = {};
  for (uint32_t i = 0; i < count; ++i) blCount[len[i]]++;
  blCount[0] = 0;
  uint32_t nextCode[16] = {};
  uint32_t code = 0;
  for (int b = 1; b < 16; ++b) {
    code = (code + blCount[b - 1]) << 1;
    nextCode[b] = code;
  }
  for (uint32_t i = 0; i < count; ++i) codes[i] = len[i] ? uint16_t(nextCode[len[i]]++) : 0;
}

class BitWriter {
 public:
  void put(uint32_t value, unsigned bits) {
    if (!bits) return;
    acc_ = (acc_ << bits) | (value & ((1u << bits) - 1));
    n_ += bits;
    while (n_ >= 8) {
      n_ -= 8;
      out_.push_back(uint8_t(acc_ >> n_));
    }
    acc_ &= (uint64_t(1) << n_) - 1;
  }
  void alignByte() {
    if (n_) out_.push_back(uint8_t(acc_ << (8 - n_)));
    acc_ = 0;
    n_ = 0;
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
  uint64_t acc_ = 0;
  unsigned n_ = 0;
};

struct Code {
  uint8_t len[kMC > kNC ? kMC : kNC] = {};
  uint16_t code[kMC > kNC ? kMC : kNC] = {};
  uint32_t count = 0;
  void set(const uint8_t* lengths, uint32_t n) {
    count = n;
    std::memcpy(len, lengths, n);
    canonicalCodes(len, n, code);
  }
  void put(BitWriter& w, uint32_t sym) const { w.put(code[sym], len[sym]); }
};

uint64_t costOf(const uint32_t* freq, const uint8_t* len, uint32_t n) {
  uint64_t c = 0;
  for (uint32_t i = 0; i < n; ++i) c += uint64_t(freq[i]) * len[i];
  return c;
}

// One code-length symbol of a table and its extra field.
struct LenSym {
  uint8_t sym, bits;
  uint8_t extra;
};

// Run-length form of a table against the previous lengths (prev == nullptr: all zero).
void tableSymbols(const uint8_t* t, uint32_t size, const uint8_t* prev, std::vector<LenSym>& out) {
  out.clear();
  uint32_t i = 0;
  while (i < size) {
    if (t[i] == 0) {
      uint32_t r = 1;
      while (i + r < size && t[i + r] == 0 && r < 138) ++r;
      if (r >= 11) {
        out.push_back({18, 7, uint8_t(r - 11)});
        i += r;
        continue;
      }
      if (r >= 3) {
        out.push_back({17, 3, uint8_t(r - 3)});
        i += r;
        continue;
      }
    } else if (i > 0 && t[i] == t[i - 1]) {
      uint32_t r = 1;
      while (i + r < size && t[i + r] == t[i - 1] && r < 6) ++r;
      if (r >= 3) {
        out.push_back({16, 2, uint8_t(r - 3)});
        i += r;
        continue;
      }
    }
    uint8_t p = prev ? prev[i] : 0;
    out.push_back({uint8_t((t[i] - p) & 15), 0, 0});
    ++i;
  }
}

// Writes (or with w == nullptr only measures) a table in the chosen form; returns its bits.
uint64_t writeTableBody(BitWriter* w, const std::vector<LenSym>& syms) {
  uint32_t freq[kBC] = {};
  for (const LenSym& s : syms) freq[s.sym]++;
  uint8_t bl[kBC];
  buildCodeLengths(freq, kBC, 15, bl);
  uint64_t bits = 4 * kBC;
  for (const LenSym& s : syms) bits += bl[s.sym] + s.bits;
  if (w) {
    Code bd;
    bd.set(bl, kBC);
    for (uint32_t i = 0; i < kBC; ++i) w->put(bl[i], 4);
    for (const LenSym& s : syms) {
      bd.put(*w, s.sym);
      w->put(s.extra, s.bits);
    }
  }
  return bits;
}

uint64_t tableBits(const uint8_t* t, uint32_t size) {
  std::vector<LenSym> syms;
  tableSymbols(t, size, nullptr, syms);
  return writeTableBody(nullptr, syms) + 2;
}

struct Token {
  uint16_t sym;   // main symbol, or the delta in multimedia mode
  uint16_t sym2;  // distance / repeat-length slot, or the channel in multimedia mode
  uint32_t e1, e2;
  uint8_t n1, n2;
};

struct Stats {
  bool audio = false;
  uint32_t channels = 1;
  uint32_t ld[kNC] = {}, dd[kDC] = {}, rd[kRC] = {};
  uint32_t md[4][kMC] = {};
  uint64_t extraBits = 0;

  void clear() {
    std::memset(ld, 0, sizeof ld);
    std::memset(dd, 0, sizeof dd);
    std::memset(rd, 0, sizeof rd);
    std::memset(md, 0, sizeof md);
    extraBits = 0;
  }
  void add(const Stats& b) {
    for (uint32_t i = 0; i < kNC; ++i) ld[i] += b.ld[i];
    for (uint32_t i = 0; i < kDC; ++i) dd[i] += b.dd[i];
    for (uint32_t i = 0; i < kRC; ++i) rd[i] += b.rd[i];
    for (int c = 0; c < 4; ++c)
      for (uint32_t i = 0; i < kMC; ++i) md[c][i] += b.md[c][i];
    extraBits += b.extraBits;
  }
  // Code lengths of the block (with the table-change symbol always present).
  uint32_t lengths(uint8_t* t) const {
    if (audio) {
      for (uint32_t c = 0; c < channels; ++c) {
        uint32_t f[kMC];
        std::memcpy(f, md[c], sizeof f);
        f[256]++;
        buildCodeLengths(f, kMC, 15, t + kMC * c);
      }
      return kMC * channels;
    }
    uint32_t f[kNC];
    std::memcpy(f, ld, sizeof f);
    f[269]++;
    buildCodeLengths(f, kNC, 15, t);
    buildCodeLengths(dd, kDC, 15, t + kNC);
    buildCodeLengths(rd, kRC, 15, t + kNC + kDC);
    return kLzTableSize;
  }
  uint64_t cost() const {
    uint8_t t[4 * kMC];
    uint32_t size = lengths(t);
    uint64_t c = extraBits + tableBits(t, size);
    if (audio) {
      for (uint32_t ch = 0; ch < channels; ++ch) c += costOf(md[ch], t + kMC * ch, kMC);
    } else {
      c += costOf(ld, t, kNC) + costOf(dd, t + kNC, kDC) + costOf(rd, t + kNC + kDC, kRC);
    }
    return c;
  }
};

uint8_t gLSlot[256];
uint8_t gSDSlot[256];
struct SlotInit {
  SlotInit() {
    for (uint32_t v = 0; v < 256; ++v) {
      uint8_t s = 0;
      while (s + 1 < 28 && kLDecode[s + 1] <= v) ++s;
      gLSlot[v] = s;
      s = 0;
      while (s + 1 < 8 && kSDDecode[s + 1] <= v) ++s;
      gSDSlot[v] = s;
    }
  }
} gSlotInit;

inline uint32_t distSlot(uint32_t d) {  // d = distance - 1
  if (d < 4) return d;
  if (d >= 262144) {
    uint32_t s = 36 + (d - 262144) / 65536;
    return s > 47 ? 47 : s;
  }
  unsigned lg = 31 - unsigned(__builtin_clz(d));
  return 2 * lg + ((d >> (lg - 1)) & 1);
}

inline uint32_t adjNormal(uint32_t d) { return (d >= 0x2000) + (d >= 0x40000); }
inline uint32_t adjRep(uint32_t d) { return (d >= 0x101) + (d >= 0x2000) + (d >= 0x40000); }

constexpr uint32_t kMaxDist = 0xFFFFF;
constexpr uint32_t kWindowMask = 0xFFFFF;
// The hash chains reach twice the window, so positions can be inserted ahead of the parse
// without overwriting links the parse still follows.
constexpr uint32_t kChainMask = 0x1FFFFF;

struct Block {
  Stats stats;
  std::vector<Token> tokens;
  // Multimedia: one delta a byte, the channels taking turns from startChannel; endChannel is
  // the channel whose turn follows the last byte.
  std::vector<uint8_t> deltas;
  uint32_t startChannel = 0, endChannel = 0;
};

struct Cand {
  uint32_t len = 0, dist = 0;
  int type = 0;  // 0 none, 1 normal, 2 repeated distance, 3 last match again, 4 short
  uint32_t k = 0;
  int32_t gain = 0;
};
enum { kNone = 0, kNormal, kRep, kLast, kShort };

inline uint32_t matchLength(const uint8_t* a, const uint8_t* b, uint32_t max) {
  uint32_t l = 0;
  while (l + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + l, 8);
    std::memcpy(&y, b + l, 8);
    if (x != y) return l + unsigned(__builtin_ctzll(x ^ y)) / 8;
    l += 8;
  }
  while (l < max && a[l] == b[l]) ++l;
  return l;
}

}  // namespace

struct ArchiveEncoder::Impl {
  static constexpr size_t kSegment = 32768;
  // The chains link positions with the same first four bytes (by hash); a second table keeps,
  // for every position, the newest earlier one with the same first three bytes.
  static constexpr int kHashBits = 18;
  static constexpr int kHash3Bits = 16;
  // A second set of chains links positions with the same first 10 bytes: the long matches are
  // found there, and the four-byte chains are walked only up to the nearest long match (a
  // shorter match farther away can never be better). Ten bytes keep the long chains short on
  // text, where a word and the start of the next make up most matches.
  static constexpr uint32_t kLevels = 2;
  static constexpr uint32_t kLevelBytes[kLevels] = {4, 10};
  // Bytes past a segment that its parse may look at: a lazy look one byte on plus the longest
  // match, with room for the hash of the last inserted position.
  static constexpr size_t kLookahead = 512;
  // History kept behind the parse position: every distance the format can send.
  static constexpr size_t kKeep = size_t(kWindowMask) + 1 + 1024;
  // The input buffer: the history, the segment being parsed and its look-ahead.
  static constexpr size_t kBufferSize = 4u << 20;
  // A block holding this many tokens (multimedia: bytes) is sent even when the next segment
  // would join it. Both buffers take 16 MB.
  static constexpr size_t kMaxBlockTokens = size_t(1) << 20;
  static constexpr size_t kMaxBlockDeltas = size_t(16) << 20;
  // Positions are 32-bit; the whole coordinate system moves back before they get this large.
  static constexpr size_t kRebaseAt = size_t(1) << 30;
  // Positions whose chains are searched in one go, ahead of the parse (split among threads).
  static constexpr size_t kBatch = 131072;

  EncoderOptions opt;
  // Input bytes [bufBase, avail) are held in buf; hp[p] is the byte at stream position p.
  std::vector<uint8_t> buf;
  size_t bufBase = 0, avail = 0;
  const uint8_t* hp = nullptr;
  std::vector<int32_t> head, prev, head2, head3;
  std::vector<int32_t> headLong[kLevels], prevLong[kLevels];  // [0] unused: head and prev
  // prev2[p & kChainMask], prev3[p & kChainMask]: the newest earlier position with the same
  // first two (three) bytes as p.
  std::vector<int32_t> prev2, prev3;
  size_t inserted = 0;

  // The matches of the hash chain at every position of [batchBase, batchEnd): for each, the
  // (length << 20 | distance) of every candidate that was longer than all before it, in chain
  // order. They depend on the bytes alone, so they are found in parallel.
  static constexpr uint32_t kUnsearched = 0xFFFFFFFFu;
  struct ChainPart {
    size_t first = 0;
    std::vector<uint32_t> offsets, ends, pairs;  // pairs[offsets[i], ends[i]) of position first + i
  };
  std::vector<uint32_t> scratch;
  struct Batch {
    size_t base = 0, end = 0, partSize = 1;
    std::vector<ChainPart> parts;
    std::vector<std::thread> pool;
  };
  Batch batch, ahead;
  // Chains are searched only this far: the end of the file, or short of the look-ahead while
  // more input is to come (a search there would see a cut-off file).
  size_t batchLimit = 0;
  unsigned threads = 1;
  int32_t litCost = 8;  // estimated bits of a literal, from the last block

  // Parse-time mirror of the decoder.
  uint32_t ring[4] = {}, counter = 0, lastDist = 0, lastLen = 0;
  AudioChannel chan[4] = {};
  int32_t channelDelta = 0;
  uint32_t curChannel = 0;

  // Emission-time mirror of the decoder.
  uint8_t prevLengths[4 * kMC] = {};
  bool audio = false, started = false;
  uint32_t emitChannel = 0;
  Code ld, dd, rd, md[4];

  // The file being compressed.
  size_t pos = 0;  // next byte to parse
  BitWriter w;
  Block pending;
  bool havePending = false, pad = false, sinkOk = true;
  uint64_t written = 0;
  ArchiveEncoder::Sink sink;

  ~Impl() { settle(true); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  explicit Impl(const EncoderOptions& o) : opt(o) {
    head.assign(size_t(1) << kHashBits, -1);
    prev.assign(size_t(kChainMask) + 1, -1);
    prev2.assign(size_t(kChainMask) + 1, -1);
    prev3.assign(size_t(kChainMask) + 1, -1);
    for (uint32_t lv = 1; lv < kLevels; ++lv) {
      prevLong[lv].assign(size_t(kChainMask) + 1, -1);
      headLong[lv].assign(size_t(1) << kHashBits, -1);
    }
    head2.assign(65536, -1);
    head3.assign(size_t(1) << kHash3Bits, -1);
    threads = o.threads > 0 ? unsigned(o.threads) : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));

    buf.reserve(kBufferSize);
    hp = buf.data();
  }

  void reset() {
    buf.clear();
    bufBase = avail = pos = 0;
    hp = buf.data();
    std::fill(head.begin(), head.end(), -1);
    std::fill(head2.begin(), head2.end(), -1);
    std::fill(head3.begin(), head3.end(), -1);
    for (uint32_t lv = 1; lv < kLevels; ++lv) std::fill(headLong[lv].begin(), headLong[lv].end(), -1);
    settle(true);
    inserted = 0;
    litCost = 8;
    std::memset(ring, 0, sizeof ring);
    counter = lastDist = lastLen = 0;
    std::memset(chan, 0, sizeof chan);
    channelDelta = 0;
    curChannel = 0;
    std::memset(prevLengths, 0, sizeof prevLengths);
    audio = started = false;
    emitChannel = 0;
  }

  static uint32_t hash4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
  }
  // Hash of the first n bytes (n a multiple of 8).
  static uint32_t hashLong(const uint8_t* p, uint32_t n) {
    uint64_t h = 0;
    for (uint32_t i = 0; i < n; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      if (n - i < 8) v &= (uint64_t(1) << (8 * (n - i))) - 1;
      h = (h ^ v) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    return uint32_t((h * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
  }
  static uint32_t hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHash3Bits);
  }

  void insertUpTo(size_t q) {
    const size_t limit = avail >= 3 ? avail - 2 : 0;
    while (inserted < q) {
      size_t p = inserted++;
      if (p >= limit) continue;
      const uint8_t* b = hp + p;
      if (p + 3 < avail) {
        uint32_t h = hash4(b);
        prev[p & kChainMask] = head[h];
        head[h] = int32_t(p);
      } else {
        prev[p & kChainMask] = -1;
      }
      for (uint32_t lv = 1; lv < kLevels; ++lv) {
        if (p + kLevelBytes[lv] <= avail) {
          int32_t& hd = headLong[lv][hashLong(b, kLevelBytes[lv])];
          prevLong[lv][p & kChainMask] = hd;
          hd = int32_t(p);
        } else {
          prevLong[lv][p & kChainMask] = -1;
        }
      }
      int32_t& h3 = head3[hash3(b)];
      prev3[p & kChainMask] = h3;
      h3 = int32_t(p);
      int32_t& h2 = head2[uint32_t(b[0]) << 8 | b[1]];
      prev2[p & kChainMask] = h2;
      h2 = int32_t(p);
    }
  }

  // Moves every position back by a multiple of the window once they grow large, so that the
  // 32-bit chains serve streams of any length.
  void rebase() {
    if (avail < kRebaseAt || pos < kKeep) return;
    const size_t shift = (pos - kKeep) & ~size_t(kChainMask);
    if (shift == 0 || bufBase < shift) return;
    settle(true);
    auto move = [shift](std::vector<int32_t>& v) {
      for (int32_t& x : v) x = (x < 0 || size_t(x) < shift) ? -1 : int32_t(size_t(x) - shift);
    };
    move(head);
    move(head2);
    move(head3);
    move(prev);
    move(prev2);
    move(prev3);
    for (uint32_t lv = 1; lv < kLevels; ++lv) {
      move(headLong[lv]);
      move(prevLong[lv]);
    }
    bufBase -= shift;
    avail -= shift;
    pos -= shift;
    inserted -= shift;
    hp = buf.data() - bufBase;
  }

  // Appends input, first dropping history that no distance can reach any more.
  size_t append(const uint8_t* data, size_t n) {
    settle(false);
    if (buf.size() + n > kBufferSize && pos > bufBase + kKeep) {
      const size_t drop = pos - kKeep - bufBase;
      buf.erase(buf.begin(), buf.begin() + std::ptrdiff_t(drop));
      bufBase += drop;
    }
    const size_t room = buf.size() < kBufferSize ? kBufferSize - buf.size() : 0;
    const size_t take = std::min(room, n);
    buf.insert(buf.end(), data, data + take);
    avail += take;
    hp = buf.data() - bufBase;
    return take;
  }

  static int32_t gainNormalWith(uint32_t len, uint32_t d, int32_t lit) {
    uint32_t l = len - 3 - adjNormal(d);
    return int32_t(len) * lit - int32_t(7 + kLBits[gLSlot[l]] + 5 + kDBits[distSlot(d - 1)]);
  }
  int32_t gainNormal(uint32_t len, uint32_t d) const { return gainNormalWith(len, d, litCost); }
  int32_t gainRep(uint32_t len, uint32_t d) const {
    uint32_t l = len - 2 - adjRep(d);
    return int32_t(len) * litCost - int32_t(8 + 3 + kLBits[gLSlot[l]]);
  }

  static void consider(Cand& best, const Cand& c) {
    if (c.gain > best.gain) best = c;
  }

  // The improving candidates at p (p inserted, at least three bytes to `end`): every match
  // longer than all nearer ones, nearest first, as (length << 20 | distance). Each chain gives
  // the matches of its length up to the next chain's; a chain is walked only as far as the
  // nearest match found on the longer chain, so the lists join in distance order.
  void walkChain(size_t p, size_t end, std::vector<uint32_t>& out) const {
    const int depth[kLevels] = {opt.shortChain, opt.maxChain};
    const size_t avail = end - p;
    const size_t from = out.size();
    uint32_t bound = kMaxDist;
    uint32_t found[32];
    for (uint32_t lv = kLevels; lv-- > 0;) {
      const uint32_t bytes = kLevelBytes[lv];
      if (avail < bytes) continue;
      const bool top = lv + 1 == kLevels;
      const uint32_t cap = top ? 260 : kLevelBytes[lv + 1] - 1;
      const std::vector<int32_t>& links = lv ? prevLong[lv] : prev;
      if (top) {
        walk(links, p, avail, bytes - 1, bytes, cap, bound, depth[lv], out);
        if (out.size() > from) bound = (out[from] & 0xFFFFF) - 1;
      } else {
        const size_t n = walkInto(links, p, avail, lv ? bytes - 1 : 2, lv ? bytes : 3, cap, bound,
                                  depth[lv], found);
        if (n) {
          out.insert(out.begin() + std::ptrdiff_t(from), found, found + n);
          bound = (found[0] & 0xFFFFF) - 1;
        }
      }
    }
  }

  // Walks one chain from p's link up to depth entries and distance maxDist, writing to out the
  // candidates of at least `least` bytes (and the format's minimum for their distance) that are
  // longer than `seen` and than every nearer one; lengths are cut at cap. Returns their count.
  template <typename Out>
  size_t walkCore(const std::vector<int32_t>& links, size_t p, size_t avail, uint32_t seen,
                  uint32_t least, uint32_t cap, uint32_t maxDist, int depth, Out&& put) const {
    const uint8_t* cur = hp + p;
    int32_t c = links[p & kChainMask];
    size_t n = 0;
    while (c >= 0 && depth-- > 0) {
      const size_t cand = size_t(c);
      const int32_t nc = links[cand & kChainMask];
      if (cand < p) {
        const uint32_t d = uint32_t(p - cand);
        if (d > maxDist) break;
        const uint32_t maxL = uint32_t(std::min<size_t>({avail, 258 + adjNormal(d), cap}));
        if (seen < maxL && hp[cand + seen] == cur[seen]) {
          const uint32_t l = matchLength(cur, hp + cand, maxL);
          if (l > seen) {
            seen = l;
            if (l >= least && l >= 3 + adjNormal(d)) {
              put(l << 20 | d);
              ++n;
            }
            if (l >= maxL || l >= uint32_t(opt.niceLength)) break;
          }
        }
      }
      if (nc >= c) break;
      c = nc;
    }
    return n;
  }
  void walk(const std::vector<int32_t>& links, size_t p, size_t avail, uint32_t seen, uint32_t least,
            uint32_t cap, uint32_t maxDist, int depth, std::vector<uint32_t>& out) const {
    walkCore(links, p, avail, seen, least, cap, maxDist, depth, [&out](uint32_t v) { out.push_back(v); });
  }
  size_t walkInto(const std::vector<int32_t>& links, size_t p, size_t avail, uint32_t seen,
                  uint32_t least, uint32_t cap, uint32_t maxDist, int depth, uint32_t* out) const {
    return walkCore(links, p, avail, seen, least, cap, maxDist, depth, [&out](uint32_t v) { *out++ = v; });
  }

  // Searches the chains of [from, last) on the batch's threads (joined by finishBatch). Each
  // part follows the path a parse would likely take (a match's start and the position after
  // it, then the end of the longer one), so that positions inside matches are not searched;
  // the parse searches any other position it visits itself.
  void startBatch(Batch& b, size_t from, size_t last, size_t end) {
    insertUpTo(last);
    b.base = from;
    b.end = last;
    const size_t n = last - from;
    const unsigned t = n >= 8192 ? threads : 1;
    b.partSize = std::max<size_t>(1, (n + t - 1) / t);
    b.parts.resize(threads);
    // The parse weighs matches by their gain in bits; so does the path, with the literal cost
    // of the last block.
    auto work = [this, end, lit = litCost](ChainPart& part, size_t a, size_t e) {
      part.first = a;
      part.offsets.assign(e - a + 1, kUnsearched);
      part.ends.resize(e - a + 1);
      part.pairs.clear();
      // The best gain of the chain's matches at q, and its length.
      auto search = [&](size_t q, uint32_t& len) -> int32_t {
        len = 0;
        if (q >= e) return 0;
        if (part.offsets[q - a] == kUnsearched) {
          part.offsets[q - a] = uint32_t(part.pairs.size());
          if (end - q >= 3) walkChain(q, end, part.pairs);
          part.ends[q - a] = uint32_t(part.pairs.size());
        }
        int32_t best = 0;
        for (uint32_t k = part.offsets[q - a]; k < part.ends[q - a]; ++k) {
          const uint32_t l = part.pairs[k] >> 20;
          const int32_t gain = gainNormalWith(l, part.pairs[k] & 0xFFFFF, lit);
          if (gain > best) {
            best = gain;
            len = l;
          }
        }
        return best;
      };
      size_t q = a;
      while (q < e) {
        uint32_t l = 0, l1 = 0;
        const int32_t g = search(q, l);
        if (g <= 0) {
          ++q;
          continue;
        }
        const int32_t g1 = l < uint32_t(opt.lazyLength) ? search(q + 1, l1) : 0;
        q = g1 > g ? q + 1 : q + l;
      }
    };
    for (unsigned i = 0; i < threads; ++i) {
      const size_t a = from + b.partSize * i, e = std::min(last, a + b.partSize);
      ChainPart& part = b.parts[i];
      if (a < e) {
        b.pool.emplace_back(work, std::ref(part), a, e);
      } else {
        part.first = a;
        part.offsets.clear();
      }
    }
  }

  static void finishBatch(Batch& b) {
    for (std::thread& th : b.pool) th.join();
    b.pool.clear();
  }

  // Waits for the search running ahead (before the input buffer moves); with forget, its
  // results are dropped too (positions were renumbered).
  void settle(bool forget) {
    finishBatch(ahead);
    if (forget) ahead.base = ahead.end = 0, batch.base = batch.end = 0;
  }

  // Makes the chain matches of [from, to) available; `end` as for bestAt. The next batch is
  // searched while the parse works through this one.
  void prepare(size_t from, size_t to, size_t end) {
    if (from >= batch.base && to <= batch.end) return;
    finishBatch(ahead);
    if (ahead.end > ahead.base && from >= ahead.base && to <= ahead.end) {
      std::swap(batch, ahead);
    } else {
      startBatch(batch, from, std::max(to, std::min(from + kBatch, batchLimit)), end);
      finishBatch(batch);
    }
    ahead.base = ahead.end = 0;
    const size_t next = batch.end, last = std::min(next + kBatch, batchLimit);
    if (last > next && last - next >= 4096) startBatch(ahead, next, last, end);
  }

  Cand bestAt(size_t p, size_t end) {
    Cand best;
    const size_t avail = end - p;
    if (avail < 2) return best;
    const uint8_t* cur = hp + p;
    for (uint32_t k = 1; k <= 4; ++k) {
      uint32_t d = ring[(counter - k) & 3];
      if (!d || d > p) continue;
      uint32_t maxL = uint32_t(std::min<size_t>(avail, 257 + adjRep(d)));
      uint32_t l = matchLength(cur, cur - d, maxL);
      if (k == 1 && d == lastDist && lastLen && l >= lastLen)
        consider(best, Cand{lastLen, d, kLast, 0, int32_t(lastLen) * litCost - 6});
      if (l >= 2 + adjRep(d)) consider(best, Cand{l, d, kRep, k, gainRep(l, d)});
    }
    if (avail >= 3) {
      prepare(p, p + 1, end);
      const ChainPart& part = batch.parts[(p - batch.base) / batch.partSize];
      const size_t i = p - part.first;
      const uint32_t* first;
      const uint32_t* last;
      if (part.offsets[i] != kUnsearched) {
        first = part.pairs.data() + part.offsets[i];
        last = part.pairs.data() + part.ends[i];
      } else {
        scratch.clear();
        walkChain(p, end, scratch);
        first = scratch.data();
        last = first + scratch.size();
      }
      for (const uint32_t* k = first; k < last; ++k) {
        const uint32_t l = *k >> 20, d = *k & 0xFFFFF;
        consider(best, Cand{l, d, kNormal, 0, gainNormal(l, d)});
      }
      // The chains hold four-byte matches; the newest three-byte one is looked at on its own.
      const int32_t c3 = prev3[p & kChainMask];
      if (c3 >= 0 && size_t(c3) < p && p - size_t(c3) <= kMaxDist && size_t(c3) >= bufBase) {
        const uint32_t d = uint32_t(p - size_t(c3));
        const uint32_t maxL = uint32_t(std::min<size_t>(avail, 258 + adjNormal(d)));
        const uint32_t l = matchLength(cur, hp + c3, maxL);
        if (l >= 3 + adjNormal(d)) consider(best, Cand{l, d, kNormal, 0, gainNormal(l, d)});
      }
    }
    if (best.len < 3) {
      // The newest earlier position with the same two bytes: noted when p was inserted, and
      // for the last two bytes of a file (never inserted) the newest of all.
      int32_t c2 = p + 2 < this->avail ? prev2[p & kChainMask] : head2[uint32_t(cur[0]) << 8 | cur[1]];
      if (c2 >= 0 && size_t(c2) < p && p - size_t(c2) <= 256) {
        uint32_t d = uint32_t(p - size_t(c2));
        consider(best, Cand{2, d, kShort, 0, 2 * litCost - int32_t(7 + kSDBits[gSDSlot[d - 1]])});
      }
    }
    return best;
  }

  void literal(Block& b, uint8_t v) {
    b.tokens.push_back(Token{v, 0, 0, 0, 0, 0});
    b.stats.ld[v]++;
  }

  void emitMatch(Block& b, const Cand& c) {
    Token t{};
    const uint32_t d = c.dist;
    switch (c.type) {
      case kNormal: {
        uint32_t l = c.len - 3 - adjNormal(d);
        uint32_t ls = gLSlot[l], ds = distSlot(d - 1);
        t = Token{uint16_t(270 + ls), uint16_t(ds), l - kLDecode[ls], d - 1 - kDDecode[ds], kLBits[ls], kDBits[ds]};
        b.stats.dd[ds]++;
        break;
      }
      case kRep: {
        uint32_t l = c.len - 2 - adjRep(d);
        uint32_t ls = gLSlot[l];
        t = Token{uint16_t(256 + c.k), uint16_t(ls), l - kLDecode[ls], 0, kLBits[ls], 0};
        b.stats.rd[ls]++;
        break;
      }
      case kLast:
        t = Token{256, 0, 0, 0, 0, 0};
        break;
      default: {
        uint32_t ss = gSDSlot[d - 1];
        t = Token{uint16_t(261 + ss), 0, 0, d - 1 - kSDDecode[ss], 0, kSDBits[ss]};
        break;
      }
    }
    b.stats.ld[t.sym]++;
    b.stats.extraBits += t.n1 + t.n2;
    b.tokens.push_back(t);
    ring[counter++ & 3] = d;
    lastDist = d;
    lastLen = c.len;
  }

  // LZ parse from p until at least segEnd (a match may run on to `end`); returns the stop.
  size_t parseLz(size_t p, size_t segEnd, size_t end, Block& b) {
    b.stats.audio = false;
    Cand cur = bestAt(p, end);
    while (p < segEnd) {
      if (cur.type == kNone || cur.gain <= 0) {
        literal(b, hp[p]);
        ++p;
        if (p < segEnd) cur = bestAt(p, end);
        continue;
      }
      if (cur.len < uint32_t(opt.lazyLength) && p + 1 < end) {
        Cand next = bestAt(p + 1, end);
        if (next.gain > cur.gain) {
          literal(b, hp[p]);
          ++p;
          cur = next;
          continue;
        }
      }
      emitMatch(b, cur);
      p += cur.len;
      if (p < segEnd) cur = bestAt(p, end);
    }
    return p;
  }

  // True for a segment that neither LZ nor the multimedia mode can code much below 8 bits a
  // byte: flat byte statistics, flat statistics of the differences a predictor would see, and
  // almost no 4-byte repeats against the newest earlier position of the same hash. Such segments
  // are sent as literals without the match search.
  bool incompressible(size_t p, size_t e) const {
    const size_t n = e - p;
    if (n < 4096) return false;
    const uint8_t* d = hp + p;
    uint32_t hist[5][256] = {};
    for (size_t i = 0; i < n; ++i) hist[0][d[i]]++;
    for (uint32_t lag = 1; lag <= 4; ++lag)
      for (size_t i = lag; i < n; ++i) hist[lag][uint8_t(d[i] - d[i - lag])]++;
    for (int h = 0; h < 5; ++h) {
      double bits = 0;
      const double total = double(h == 0 ? n : n - size_t(h));
      for (uint32_t c : hist[h])
        if (c) bits -= double(c) * std::log2(double(c) / total);
      if (bits < 7.85 * total) return false;
    }
    size_t hits = 0;
    for (size_t i = 0; i + 4 <= n && p + i + 2 < avail; ++i) {
      const int32_t g = prev[(p + i) & kChainMask];
      if (g >= 0 && size_t(g) + kMaxDist >= p + i && size_t(g) >= bufBase && std::memcmp(hp + g, d + i, 4) == 0) ++hits;
    }
    return hits * 512 < n;
  }

  // Fewer than one position in 64 of [p, e) repeats four bytes of the newest earlier position
  // of its hash.
  bool fewRepeats(size_t p, size_t e) const {
    size_t hits = 0;
    for (size_t q = p; q + 4 <= e && q + 3 < avail; ++q) {
      const int32_t g = prev[q & kChainMask];
      if (g >= 0 && size_t(g) < q && size_t(g) + kMaxDist >= q && size_t(g) >= bufBase &&
          std::memcmp(hp + g, hp + q, 4) == 0)
        ++hits;
    }
    return hits * 64 < e - p;
  }

  // Bits a byte of [p, e) as literals, the table included.
  double literalCostPerByte(size_t p, size_t e) const {
    Stats st;
    for (size_t q = p; q < e; ++q) st.ld[hp[q]]++;
    return double(st.cost()) / double(e - p);
  }

  // The channel count (1-4) whose multimedia coding of [p, e) costs least, if below `limit`
  // bits a byte; else 0.
  uint32_t bestAudioChannels(size_t p, size_t e, double limit) {
    uint32_t best = 0;
    for (uint32_t c = 1; c <= 4; ++c) {
      Block trial;
      simulateAudio(p, e, c, trial, false);
      const double perByte = double(trial.stats.cost()) / double(e - p);
      if (perByte < limit) {
        limit = perByte;
        best = c;
      }
    }
    return best;
  }

  void literalRun(size_t p, size_t e, Block& b) {
    b.stats.audio = false;
    b.tokens.reserve(e - p);
    for (size_t q = p; q < e; ++q) literal(b, hp[q]);
    insertUpTo(e);
  }

  // Multimedia coding of [p, e) with c channels, from (and, with commit, into) the predictor
  // state. tokens == false only gathers the statistics.
  void simulateAudio(size_t p, size_t e, uint32_t c, Block& b, bool commit) {
    AudioChannel ch[4];
    std::memcpy(ch, chan, sizeof ch);
    int32_t cd = channelDelta;
    uint32_t cc = curChannel >= c ? 0 : curChannel;
    b.stats.audio = true;
    b.stats.channels = c;
    if (commit) b.deltas.reserve(e - p);
    b.startChannel = cc;
    for (; p < e; ++p) {
      AudioChannel& v = ch[cc];
      int32_t pred = audioPredict(v, cd);
      int32_t byte = hp[p];
      int32_t delta = (pred - byte) & 0xFF;
      audioUpdate(v, cd, delta, byte);
      b.stats.md[cc][delta]++;
      if (commit) b.deltas.push_back(uint8_t(delta));
      if (++cc == c) cc = 0;
    }
    b.endChannel = cc;
    if (commit) {
      std::memcpy(chan, ch, sizeof ch);
      channelDelta = cd;
      curChannel = cc;
    }
  }

  void emitBlock(BitWriter& w, const Block& b) {
    uint8_t t[4 * kMC];
    const uint32_t size = b.stats.lengths(t);
    if (started) {
      if (audio) md[emitChannel].put(w, 256);
      else ld.put(w, 269);
    }
    std::vector<LenSym> absSyms, deltaSyms;
    tableSymbols(t, size, nullptr, absSyms);
    tableSymbols(t, size, prevLengths, deltaSyms);
    const bool keep = writeTableBody(nullptr, deltaSyms) < writeTableBody(nullptr, absSyms);
    w.put(b.stats.audio ? 1 : 0, 1);
    w.put(keep ? 1 : 0, 1);
    if (b.stats.audio) w.put(b.stats.channels - 1, 2);
    writeTableBody(&w, keep ? deltaSyms : absSyms);
    if (!keep) std::memset(prevLengths, 0, sizeof prevLengths);
    std::memcpy(prevLengths, t, size);
    audio = b.stats.audio;
    started = true;
    if (audio) {
      for (uint32_t c = 0; c < b.stats.channels; ++c) md[c].set(t + kMC * c, kMC);
      uint32_t c = b.startChannel;
      for (const uint8_t v : b.deltas) {
        md[c].put(w, v);
        if (++c == b.stats.channels) c = 0;
      }
      emitChannel = b.endChannel;
      return;
    }
    ld.set(t, kNC);
    dd.set(t + kNC, kDC);
    rd.set(t + kNC + kDC, kRC);
    uint64_t litBits = 0, lits = 0;
    for (const Token& k : b.tokens) {
      ld.put(w, k.sym);
      if (k.sym < 256) {
        litBits += ld.len[k.sym];
        ++lits;
      } else if (k.sym >= 270) {
        w.put(k.e1, k.n1);
        dd.put(w, k.sym2);
        w.put(k.e2, k.n2);
      } else if (k.sym >= 257 && k.sym <= 260) {
        rd.put(w, k.sym2);
        w.put(k.e1, k.n1);
      } else if (k.sym >= 261) {
        w.put(k.e2, k.n2);
      }
    }
    if (lits > 64) litCost = int32_t(std::min<uint64_t>(9, std::max<uint64_t>(4, (litBits + lits / 2) / lits)));
  }

  // Hands the finished bytes to the sink.
  void drain() {
    std::vector<uint8_t>& bytes = w.bytes();
    if (bytes.empty()) return;
    if (sinkOk && !sink(bytes.data(), bytes.size())) sinkOk = false;
    written += bytes.size();
    bytes.clear();
  }

  void sendPending() {
    if (!havePending) return;
    emitBlock(w, pending);
    havePending = false;
    pending.tokens.clear();
    pending.deltas.clear();
    drain();
  }

  // Parses one segment from pos; end is the end of the bytes the parse may look at (the end of
  // the file or at least a look-ahead past the segment).
  void segment(size_t end, bool last) {
    size_t p = pos;
    const size_t segEnd = std::min(end, p + kSegment);
    batchLimit = last ? end : end - kLookahead;
    insertUpTo(segEnd);
    Block seg;
    if (incompressible(p, segEnd)) {
      literalRun(p, segEnd, seg);
      p = segEnd;
    } else {
      uint32_t saveRing[4];
      std::memcpy(saveRing, ring, sizeof ring);
      const uint32_t saveCounter = counter, saveLastDist = lastDist, saveLastLen = lastLen;
      // Without repeats (sampled sound, pictures) the match search cannot beat the bytes' own
      // statistics by much; when the multimedia mode codes clearly below them, the search is
      // skipped.
      uint32_t bestChannels = 0;
      size_t stop = segEnd;
      if (opt.multimedia && segEnd - p >= 1024 && fewRepeats(p, segEnd))
        bestChannels = bestAudioChannels(p, segEnd, 0.9 * literalCostPerByte(p, segEnd));
      if (!bestChannels) {
        stop = parseLz(p, segEnd, end, seg);
        if (opt.multimedia && segEnd - p >= 1024) {
          const double lzPerByte = double(seg.stats.cost()) / double(stop - p);
          if (lzPerByte > 3.0) bestChannels = bestAudioChannels(p, segEnd, lzPerByte * 0.98);
        }
      }
      if (bestChannels) {
        std::memcpy(ring, saveRing, sizeof ring);
        counter = saveCounter;
        lastDist = saveLastDist;
        lastLen = saveLastLen;
        seg = Block();
        simulateAudio(p, segEnd, bestChannels, seg, true);
        p = segEnd;
      } else {
        p = stop;
      }
    }
    pos = p;
    const bool fits = pending.stats.audio ? pending.deltas.size() + seg.deltas.size() <= kMaxBlockDeltas
                                          : pending.tokens.size() + seg.tokens.size() <= kMaxBlockTokens;
    if (havePending && fits && pending.stats.audio == seg.stats.audio &&
        pending.stats.channels == seg.stats.channels) {
      Stats merged = pending.stats;
      merged.add(seg.stats);
      if (merged.cost() <= pending.stats.cost() + seg.stats.cost()) {
        pending.stats = merged;
        pending.tokens.insert(pending.tokens.end(), seg.tokens.begin(), seg.tokens.end());
        pending.deltas.insert(pending.deltas.end(), seg.deltas.begin(), seg.deltas.end());
        pending.endChannel = seg.endChannel;
        return;
      }
    }
    sendPending();
    // The block's tokens live in one buffer of the largest block's size, never regrown; the
    // deltas' buffer is taken when the first multimedia block comes.
    if (seg.stats.audio) {
      if (pending.deltas.capacity() < kMaxBlockDeltas) pending.deltas.reserve(kMaxBlockDeltas);
    } else if (pending.tokens.capacity() < kMaxBlockTokens) {
      pending.tokens.reserve(kMaxBlockTokens);
    }
    pending.tokens.assign(seg.tokens.begin(), seg.tokens.end());
    pending.deltas.assign(seg.deltas.begin(), seg.deltas.end());
    pending.stats = seg.stats;
    pending.startChannel = seg.startChannel;
    pending.endChannel = seg.endChannel;
    havePending = true;
  }

  void begin(bool padToBlocks, Sink s) {
    pad = padToBlocks;
    sink = std::move(s);
    sinkOk = true;
    written = 0;
    havePending = false;
    pending.tokens.clear();
    pending.deltas.clear();
    rebase();
  }

  void feed(const uint8_t* data, size_t n) {
    while (n > 0) {
      const size_t took = append(data, n);
      data += took;
      n -= took;
      while (avail - pos >= kSegment + kLookahead) segment(avail, false);
      rebase();
    }
  }

  bool finish() {
    while (pos < avail) segment(avail, true);
    sendPending();
    {
      // The stream ends with one more symbol and two spare bytes: decoders that peek a full
      // code ahead find bytes there, and the decoder's look-ahead at the end of an entry (when
      // enough bytes remain) sees anything but a table change.
      const Code& c = audio ? md[emitChannel] : ld;
      const uint32_t avoid = audio ? 256 : 269;
      for (uint32_t s = 0; s < c.count; ++s)
        if (s != avoid && c.len[s]) {
          c.put(w, s);
          break;
        }
    }
    w.alignByte();
    w.bytes().push_back(0);
    w.bytes().push_back(0);
    if (pad)
      while ((written + w.bytes().size()) % 16) w.bytes().push_back(0);
    drain();
    sink = nullptr;
    return sinkOk;
  }
};

ArchiveEncoder::ArchiveEncoder(const EncoderOptions& options) : impl_(new Impl(options)) {}
ArchiveEncoder::~ArchiveEncoder() = default;
void ArchiveEncoder::reset() { impl_->reset(); }
void ArchiveEncoder::begin(bool padToBlocks, Sink sink) { impl_->begin(padToBlocks, std::move(sink)); }
void ArchiveEncoder::feed(const uint8_t* data, size_t n) { impl_->feed(data, n); }
bool ArchiveEncoder::finish() { return impl_->finish(); }
std::vector<uint8_t> ArchiveEncoder::compress(const uint8_t* data, size_t n, bool padToBlocks) {
  std::vector<uint8_t> out;
  begin(padToBlocks, [&out](const uint8_t* b, size_t k) {
    out.insert(out.end(), b, b + k);
    return true;
  });
  feed(data, n);
  finish();
  return out;
}
