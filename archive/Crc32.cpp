#include "archive/Crc32.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELLMAR_CRC_TABLE_ONLY)
#define VELLMAR_CRC_CLMUL 1
#include <emmintrin.h>
#include <wmmintrin.h>
#else
#define VELLMAR_CRC_CLMUL 0
#endif

namespace crc32 {
namespace {

struct Tables {
  // t[0] is the classic byte table; t[1..7] let update() fold eight bytes per step.
  uint32_t t[8][256];
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
      for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

const uint32_t* table() { return tables().t[0]; }

namespace {

// Eight bytes per step through the tables, the rest byte by byte. c: the running register.
uint32_t updateTables(uint32_t c, const uint8_t* p, size_t n) {
  const Tables& T = tables();
  while (n >= 8) {
    uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = T.t[7][lo & 0xFF] ^ T.t[6][(lo >> 8) & 0xFF] ^ T.t[5][(lo >> 16) & 0xFF] ^ T.t[4][lo >> 24] ^
        T.t[3][p[4]] ^ T.t[2][p[5]] ^ T.t[1][p[6]] ^ T.t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ T.t[0][(c ^ *p++) & 0xFF];
  return c;
}

#if VELLMAR_CRC_CLMUL
// Folding with carry-less multiplication: four 128-bit lanes advance 64 bytes per step
// (each multiplied by x^(512+32) and x^(512-32) modulo the polynomial), are folded into one,
// then reduced to 32 bits by a Barrett reduction. n is a multiple of 16 and at least 64.
// x times the two constants of k (low and high halves) plus the next block.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse2"))) uint32_t updateClmul(uint32_t c, const uint8_t* p, size_t n) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
  auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x0 = fold(x0, k1k2, load(p));
    x1 = fold(x1, k1k2, load(p + 16));
    x2 = fold(x2, k1k2, load(p + 32));
    x3 = fold(x3, k1k2, load(p + 48));
  }
  x0 = fold(x0, k3k4, x1);
  x0 = fold(x0, k3k4, x2);
  x0 = fold(x0, k3k4, x3);
  for (; n >= 16; p += 16, n -= 16) x0 = fold(x0, k3k4, load(p));
  // 128 -> 64 bits, then 64 -> 32 by Barrett reduction.
  __m128i t = _mm_clmulepi64_si128(x0, k3k4, 0x10);
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), t);
  t = _mm_srli_si128(x0, 4);
  x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), k5, 0x00), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
  x0 = _mm_xor_si128(x0, t);
  return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x0, 4)));
}

bool haveClmul() {
  static const bool yes = __builtin_cpu_supports("pclmul");
  return yes;
}
#endif

}  // namespace

uint32_t update(uint32_t crc, const uint8_t* p, size_t n) {
  uint32_t c = ~crc;
#if VELLMAR_CRC_CLMUL
  if (n >= 256 && haveClmul()) {
    const size_t blocks = n & ~size_t(15);
    c = updateClmul(c, p, blocks);
    p += blocks;
    n -= blocks;
  }
#endif
  return ~updateTables(c, p, n);
}

uint32_t updateTableOnly(uint32_t crc, const uint8_t* p, size_t n) { return ~updateTables(~crc, p, n); }

}  // namespace crc32
