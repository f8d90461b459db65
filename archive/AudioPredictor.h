#pragma once
// The adaptive predictor of the multimedia mode, shared by the unpacker and the packer: each
// channel predicts its next byte from its last byte and past deltas with five weights that
// follow the smallest of eleven error sums every 32 bytes.
#include <cstdint>
#include <cstring>

struct AudioChannel {
  int32_t k1, k2, k3, k4, k5;
  int32_t d1, d2, d3, d4;
  int32_t lastDelta;
  uint32_t dif[11];
  uint32_t byteCount;
  int32_t lastByte;
};

// Advances the channel's history and returns the predicted byte (0-255).
inline int32_t audioPredict(AudioChannel& v, int32_t channelDelta) {
  v.byteCount++;
  v.d4 = v.d3;
  v.d3 = v.d2;
  v.d2 = v.lastDelta - v.d1;
  v.d1 = v.lastDelta;
  int32_t sum = 8 * v.lastByte + v.k1 * v.d1 + v.k2 * v.d2 + v.k3 * v.d3 + v.k4 * v.d4 +
                v.k5 * channelDelta;
  // Arithmetic shift right by three, written as floor division.
  int32_t q = sum >= 0 ? sum / 8 : -((-sum + 7) / 8);
  return q & 0xFF;
}

// Completes one byte: `delta` is the coded value (0-255), `out` = (prediction - delta) & 0xFF.
inline void audioUpdate(AudioChannel& v, int32_t& channelDelta, int32_t delta, int32_t out) {
  int32_t e = int32_t(int8_t(uint8_t(delta))) * 8;
  auto ad = [](int32_t x) { return uint32_t(x < 0 ? -x : x); };
  v.dif[0] += ad(e);
  v.dif[1] += ad(e - v.d1);
  v.dif[2] += ad(e + v.d1);
  v.dif[3] += ad(e - v.d2);
  v.dif[4] += ad(e + v.d2);
  v.dif[5] += ad(e - v.d3);
  v.dif[6] += ad(e + v.d3);
  v.dif[7] += ad(e - v.d4);
  v.dif[8] += ad(e + v.d4);
  v.dif[9] += ad(e - channelDelta);
  v.dif[10] += ad(e + channelDelta);
  v.lastDelta = channelDelta = int8_t(uint8_t(out - v.lastByte));
  v.lastByte = out;
  if ((v.byteCount & 0x1F) == 0) {
    uint32_t minDif = v.dif[0], minIdx = 0;
    for (uint32_t i = 1; i < 11; ++i)
      if (v.dif[i] < minDif) {
        minDif = v.dif[i];
        minIdx = i;
      }
    std::memset(v.dif, 0, sizeof v.dif);
    switch (minIdx) {
      case 1: if (v.k1 >= -16) v.k1--; break;
      case 2: if (v.k1 < 16) v.k1++; break;
      case 3: if (v.k2 >= -16) v.k2--; break;
      case 4: if (v.k2 < 16) v.k2++; break;
      case 5: if (v.k3 >= -16) v.k3--; break;
      case 6: if (v.k3 < 16) v.k3++; break;
      case 7: if (v.k4 >= -16) v.k4--; break;
      case 8: if (v.k4 < 16) v.k4++; break;
      case 9: if (v.k5 >= -16) v.k5--; break;
      case 10: if (v.k5 < 16) v.k5++; break;
      default: break;
    }
  }
}
