// Measures of a decoded track (16-bit interleaved stereo at 44100 Hz) that is played as a loop,
// so every window wraps around its end: the short-term loudness and its range, and how alike
// two stretches of it sound.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace music_analysis {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

// A biquad in direct form I.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The two stages of the K weighting of loudness meters, for 44100 Hz: a high shelf (+4 dB
// above about 1.7 kHz) and a high-pass at about 38 Hz.
inline Biquad kShelf() {
  const double g = 3.999843853973347, q = 0.7071752369554196, f = 1681.974450955533;
  const double a = std::pow(10.0, g / 40), w = 2 * kPi * f / kRate, c = std::cos(w);
  const double alpha = std::sin(w) / (2 * q), s = 2 * std::sqrt(a) * alpha;
  const double a0 = (a + 1) - (a - 1) * c + s;
  return {a * ((a + 1) + (a - 1) * c + s) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
          a * ((a + 1) + (a - 1) * c - s) / a0, 2 * ((a - 1) - (a + 1) * c) / a0, ((a + 1) - (a - 1) * c - s) / a0};
}
inline Biquad kHighPass() {
  const double q = 0.5003270373238773, f = 38.13547087602444;
  const double w = 2 * kPi * f / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// Short-term loudness (LUFS) of `window`-second windows every `hop` seconds of the looped track.
inline std::vector<double> shortTermLoudness(const std::vector<int16_t>& pcm, double window = 3.0, double hop = 1.0) {
  const long frames = static_cast<long>(pcm.size() / 2);
  const long block = static_cast<long>(hop * kRate), blocks = frames / block;
  std::vector<double> power(blocks, 0.0);  // K-weighted power summed over both channels
  for (int c = 0; c < 2; ++c) {
    Biquad shelf = kShelf(), high = kHighPass();
    // Twice round the loop: the second pass starts with the filters' memory of the end.
    for (int pass = 0; pass < 2; ++pass)
      for (long f = 0; f < blocks * block; ++f) {
        const double y = high.run(shelf.run(pcm[2 * f + c] / 32768.0));
        if (pass == 1) power[f / block] += y * y / block;
      }
  }
  const long per = std::max(1L, std::lround(window / hop));
  std::vector<double> loudness(blocks);
  for (long b = 0; b < blocks; ++b) {
    double p = 0;
    for (long k = 0; k < per; ++k) p += power[(b + k) % blocks] / per;
    loudness[b] = -0.691 + 10 * std::log10(std::max(p, 1e-12));
  }
  return loudness;
}

// The loudness range (LU) of short-term values: from their 10th to their 95th percentile, after
// leaving out silence (below -70 LUFS) and what lies 20 LU under the level of the rest.
inline double loudnessRange(std::vector<double> st) {
  st.erase(std::remove_if(st.begin(), st.end(), [](double l) { return l < -70; }), st.end());
  if (st.empty()) return 0;
  double mean = 0;
  for (double l : st) mean += std::pow(10.0, l / 10) / st.size();
  const double gate = 10 * std::log10(mean) - 20;
  st.erase(std::remove_if(st.begin(), st.end(), [&](double l) { return l < gate; }), st.end());
  std::sort(st.begin(), st.end());
  auto at = [&](double q) { return st[static_cast<size_t>(std::lround(q * (st.size() - 1)))]; };
  return at(0.95) - at(0.10);
}

inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * kPi / len);
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> z = 1;
      for (size_t k = 0; k < len / 2; ++k, z *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * z;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// What each quarter of a second of the track sounds like, heard over the second around it (so
// that a copy of a stretch that starts between two frames still matches it): its chroma (the
// energy of each of the 12 pitch classes from 110 Hz to 4 kHz, as shares) and its level in 8
// octave-wide bands from 40 Hz up. Each feature is then standardised over the whole track, so
// that what every frame shares (the key, the overall balance) counts for nothing and what sets
// a frame apart counts.
constexpr double kFingerprintFrame = 0.25;  // seconds
inline std::vector<std::vector<double>> fingerprints(const std::vector<int16_t>& pcm) {
  constexpr size_t kFft = 8192;
  static const double kBands[9] = {40, 100, 200, 400, 800, 1600, 3200, 6400, 16000};
  const long hop = std::lround(kFingerprintFrame * kRate), frames = static_cast<long>(pcm.size() / 2);
  const long count = frames / hop;
  // The energies of each quarter: 12 pitch classes, their sum, 8 bands.
  std::vector<std::vector<double>> energy(count, std::vector<double>(21, 0.0));
  std::vector<std::complex<double>> a(kFft);
  for (long q = 0; q < count; ++q) {
    const long centre = q * hop + hop / 2;
    for (size_t i = 0; i < kFft; ++i) {
      const long f = ((centre - static_cast<long>(kFft / 2) + static_cast<long>(i)) % frames + frames) % frames;
      a[i] = (0.5 - 0.5 * std::cos(2 * kPi * i / kFft)) * (pcm[2 * f] + pcm[2 * f + 1]) / 65536.0;
    }
    fft(a);
    std::vector<double>& e = energy[q];
    for (size_t i = 1; i < kFft / 2; ++i) {
      const double hz = i * kRate / kFft, p = std::norm(a[i]);
      if (hz >= 110 && hz <= 4000) {
        e[static_cast<int>(std::lround(12 * std::log2(hz / 440.0) + 69)) % 12] += p;
        e[12] += p;
      }
      for (int b = 0; b < 8; ++b)
        if (hz >= kBands[b] && hz < kBands[b + 1]) e[13 + b] += p;
    }
  }
  std::vector<std::vector<double>> out(count, std::vector<double>(20, 0.0));
  for (long k = 0; k < count; ++k) {
    std::vector<double> e(21, 0.0);
    for (long q = k - 2; q <= k + 1; ++q)
      for (int d = 0; d < 21; ++d) e[d] += energy[(q + count) % count][d];
    for (int c = 0; c < 12; ++c) out[k][c] = std::sqrt(e[c] / std::max(e[12], 1e-30));
    for (int b = 0; b < 8; ++b) out[k][12 + b] = 10 * std::log10(e[13 + b] + 1e-12);
  }
  for (size_t d = 0; d < 20 && count > 1; ++d) {
    double mean = 0, var = 0;
    for (const auto& v : out) mean += v[d] / count;
    for (const auto& v : out) var += (v[d] - mean) * (v[d] - mean) / count;
    const double sd = std::sqrt(var) + 1e-9;
    for (auto& v : out) v[d] = (v[d] - mean) / sd;
  }
  return out;
}

struct Pair {
  double similarity = -1;
  long a = 0, b = 0;  // the first frames of the two windows
};

// The two most alike windows of `length` frames, among windows starting at every frame of the
// looped track and at least `separation` frames apart (so that they do not overlap): the cosine
// of their standardised fingerprints, frame against frame. 1 is a stretch heard twice.
inline Pair closestWindows(const std::vector<std::vector<double>>& fp, long length, long separation) {
  const long n = static_cast<long>(fp.size());
  std::vector<double> dot(n * n);
  for (long i = 0; i < n; ++i)
    for (long j = i; j < n; ++j) {
      double s = 0;
      for (size_t d = 0; d < fp[i].size(); ++d) s += fp[i][d] * fp[j][d];
      dot[i * n + j] = dot[j * n + i] = s;
    }
  std::vector<double> norm(n, 0.0);
  for (long i = 0; i < n; ++i)
    for (long k = 0; k < length; ++k) norm[i] += dot[((i + k) % n) * (n + 1)];
  Pair best;
  for (long lag = separation; lag <= n - separation; ++lag) {
    // Windows (i, i + lag) for every i, as a running sum along the diagonal.
    double s = 0;
    for (long k = 0; k < length; ++k) s += dot[(k % n) * n + (k + lag) % n];
    for (long i = 0; i < n; ++i) {
      const double sim = s / std::sqrt(norm[i] * norm[(i + lag) % n] + 1e-30);
      if (sim > best.similarity) best = {sim, i, (i + lag) % n};
      s += dot[((i + length) % n) * n + (i + length + lag) % n] - dot[i * n + (i + lag) % n];
    }
  }
  return best;
}

}  // namespace music_analysis
