#pragma once
// Ogg Vorbis encoding of 16-bit-range float PCM with Debian's libvorbis (build-time programs
// and native tests only). Deterministic: the same samples give the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes `frames` frames of interleaved samples in [-1, 1] (`channels` 1 or 2) at `rate` with
// the variable-bit-rate quality `quality` (-0.1 to 1.0). Empty on failure.
std::vector<uint8_t> encodeVorbis(const float* samples, size_t frames, int channels, long rate,
                                  float quality);
