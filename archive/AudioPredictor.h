#pragma once
// The adaptive predictor of the multimedia mode, shared by the unpacker and the packer: each
// channel predicts its next byte from its last byte and past deltas with five weights that
// follow the smallest of eleven error sums every 32 bytes.
//
// The error sums compare the coded error E with 0 and with plus and minus each of D1-D4 and
// the channel delta. Where the target has SSE2 (every x86-64 build) the deltas and weights
// are kept as 16-bit lanes: the four weighted deltas of the prediction are one multiply-add,
// and the sums are two vectors of eight 16-bit lanes, |E - x| and |E + x| for x = D1, D2,
// D3, D4, channel delta, 0, 0, 0, so one byte updates all of them with a few vector
// operations; 16 bits suffice since |E| <= 1024 and |x| <= 255, so 32 terms stay below
// 65536. Elsewhere (the i686 build, which may not assume SSE2) eleven scalar sums serve, as
// generic vector code would be far slower there. VELLMAR_AUDIO_SCALAR forces the scalar form.
#include <cstdint>

#if defined(__SSE2__) && !defined(VELLMAR_AUDIO_SCALAR)
#define VELLMAR_AUDIO_LANES 1
#include <emmintrin.h>
#else
#define VELLMAR_AUDIO_LANES 0
#endif

struct AudioChannel {
#if VELLMAR_AUDIO_LANES
  // Lanes 0-3: D1..D4; lanes 4-7 stay 0.
  alignas(16) int16_t d[8];
  // Lanes 0-4: K1..K5; lanes 5-7 stay 0.
  alignas(16) int16_t k[8];
  // Lanes 0-4: the sums against -D1..-D4 and the channel delta resp. against +D1...;
  // lane 5 of difMinus: the sum of |E| (Dif[0]).
  alignas(16) uint16_t difMinus[8];
  alignas(16) uint16_t difPlus[8];
#else
  int32_t k[5];  // weights K1..K5
  int32_t d[4];  // past deltas D1..D4
  uint32_t dif[11];  // Dif[0..10]
#endif
  int32_t lastDelta;
  int32_t lastByte;
  uint32_t byteCount;
};

// Advances the channel's history and returns the predicted byte (0-255).
inline int32_t audioPredict(AudioChannel& v, int32_t channelDelta) {
  v.byteCount++;
#if VELLMAR_AUDIO_LANES
  const int32_t last = v.lastDelta;
  const int32_t d2 = last - v.d[0];
  // D1..D4 <- last, last - D1, D2, D3: lanes 0, 0, 1, 2 of the old deltas, then the first two.
  __m128i x = _mm_shufflelo_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(v.d)), 0x90);
  x = _mm_insert_epi16(_mm_insert_epi16(x, last, 0), d2, 1);
  _mm_store_si128(reinterpret_cast<__m128i*>(v.d), x);
  // K1*D1 + K2*D2 and K3*D3 + K4*D4 in the two low 32-bit lanes (lane 4 of x is 0).
  __m128i m = _mm_madd_epi16(x, _mm_load_si128(reinterpret_cast<const __m128i*>(v.k)));
  m = _mm_add_epi32(m, _mm_srli_epi64(m, 32));
  const int32_t sum = 8 * v.lastByte + _mm_cvtsi128_si32(m) + v.k[4] * channelDelta;
#else
  v.d[3] = v.d[2];
  v.d[2] = v.d[1];
  v.d[1] = v.lastDelta - v.d[0];
  v.d[0] = v.lastDelta;
  const int32_t sum = 8 * v.lastByte + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                      v.k[3] * v.d[3] + v.k[4] * channelDelta;
#endif
  // The sum shifted right arithmetically by three, modulo 256: bits 3-10 of its two's
  // complement, which a logical shift of the unsigned value gives as well.
  return int32_t((uint32_t(sum) >> 3) & 0xFF);
}

// Every 32nd byte of a channel: the smallest of Dif[0..10], the first one on ties, selects
// the weight change (index 0: none; 2j+1 lowers, 2j+2 raises weight j, which stays within
// -17..16), and the sums start again from 0.
inline void audioAdapt(AudioChannel& v) {
  uint32_t dif[11];
#if VELLMAR_AUDIO_LANES
  dif[0] = v.difMinus[5];
  for (uint32_t j = 0; j < 5; ++j) {
    dif[2 * j + 1] = v.difMinus[j];
    dif[2 * j + 2] = v.difPlus[j];
  }
  for (uint32_t j = 0; j < 8; ++j) v.difMinus[j] = v.difPlus[j] = 0;
#else
  for (uint32_t i = 0; i < 11; ++i) {
    dif[i] = v.dif[i];
    v.dif[i] = 0;
  }
#endif
  uint32_t minDif = dif[0], minIdx = 0;
  for (uint32_t i = 1; i < 11; ++i)
    if (dif[i] < minDif) {
      minDif = dif[i];
      minIdx = i;
    }
  if (minIdx) {
    auto& k = v.k[(minIdx - 1) / 2];
    if (minIdx & 1) {
      if (k >= -16) k--;
    } else if (k < 16) {
      k++;
    }
  }
}

// Completes one byte: `delta` is the coded value (0-255), `out` = (prediction - delta) & 0xFF.
inline void audioUpdate(AudioChannel& v, int32_t& channelDelta, int32_t delta, int32_t out) {
#if VELLMAR_AUDIO_LANES
  const __m128i x = _mm_insert_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(v.d)), channelDelta, 4);
  const __m128i e = _mm_set1_epi16(int16_t(int8_t(uint8_t(delta)) * 8));
  const __m128i minus = _mm_sub_epi16(e, x), plus = _mm_add_epi16(e, x);
  const __m128i zero = _mm_setzero_si128();
  __m128i* const dm = reinterpret_cast<__m128i*>(v.difMinus);
  __m128i* const dp = reinterpret_cast<__m128i*>(v.difPlus);
  _mm_store_si128(dm, _mm_add_epi16(_mm_load_si128(dm), _mm_max_epi16(minus, _mm_sub_epi16(zero, minus))));
  _mm_store_si128(dp, _mm_add_epi16(_mm_load_si128(dp), _mm_max_epi16(plus, _mm_sub_epi16(zero, plus))));
#else
  const int32_t e = int32_t(int8_t(uint8_t(delta))) * 8;
  auto ad = [](int32_t x) { return uint32_t(x < 0 ? -x : x); };
  v.dif[0] += ad(e);
  for (int j = 0; j < 4; ++j) {
    v.dif[2 * j + 1] += ad(e - v.d[j]);
    v.dif[2 * j + 2] += ad(e + v.d[j]);
  }
  v.dif[9] += ad(e - channelDelta);
  v.dif[10] += ad(e + channelDelta);
#endif
  v.lastDelta = channelDelta = int8_t(uint8_t(out - v.lastByte));
  v.lastByte = out;
  if ((v.byteCount & 0x1F) == 0) audioAdapt(v);
}
