// Building blocks of the music generator: wave tables, noise and random numbers that depend
// only on their seeds, filters, a ping-pong delay, a reverb, and automation curves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace musicgen {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// One period of a wave in a table, read with linear interpolation; phase in cycles.
class WaveTable {
 public:
  static constexpr int kSize = 4096;
  // harmonics[h - 1] is the amplitude of harmonic h.
  explicit WaveTable(const std::vector<double>& harmonics) : table_(kSize + 1) {
    double peak = 0;
    std::vector<double> v(kSize + 1);
    for (int i = 0; i <= kSize; ++i) {
      const double x = 2.0 * kPi * i / kSize;
      for (size_t h = 0; h < harmonics.size(); ++h) v[i] += harmonics[h] * std::sin((h + 1) * x);
      peak = std::max(peak, std::fabs(v[i]));
    }
    for (int i = 0; i <= kSize; ++i) table_[i] = static_cast<float>(v[i] / peak);
  }
  float at(double phase) const {
    const double p = (phase - std::floor(phase)) * kSize;
    const int i = static_cast<int>(p);
    const float f = static_cast<float>(p - i);
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }

 private:
  std::vector<float> table_;
};

inline const WaveTable& sineWave() {
  static const WaveTable w({1.0});
  return w;
}
// A pad's dark timbre: a few harmonics falling off as 1/n^2.
inline const WaveTable& softWave() {
  static const WaveTable w([] {
    std::vector<double> h;
    for (int n = 1; n <= 7; ++n) h.push_back(1.0 / (n * n));
    return h;
  }());
  return w;
}
// Its open timbre: a band-limited, rounded saw (1/n, tapering off above the 12th harmonic).
inline const WaveTable& brightWave() {
  static const WaveTable w([] {
    std::vector<double> h;
    for (int n = 1; n <= 24; ++n) h.push_back((1.0 / n) * (n <= 12 ? 1.0 : std::exp(-(n - 12) / 4.0)));
    return h;
  }());
  return w;
}

inline uint64_t mixBits(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// White noise in [-1, 1] as a function of the sample index and a seed.
inline float noiseAt(uint64_t index, uint64_t seed) {
  return static_cast<float>((mixBits(index * 2654435761ull + seed) >> 11) * (2.0 / 9007199254740992.0) - 1.0);
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  double next() {  // [0, 1)
    s_ = mixBits(s_);
    return (s_ >> 11) * (1.0 / 9007199254740992.0);
  }
  double range(double lo, double hi) { return lo + (hi - lo) * next(); }
  int below(int n) { return std::min(n - 1, static_cast<int>(next() * n)); }

 private:
  uint64_t s_;
};

// One-pole low-pass; also gives the high-pass remainder.
struct OnePole {
  double a = 1, y = 0;
  OnePole() = default;
  explicit OnePole(double hz) { setHz(hz); }
  void setHz(double hz) { a = 1.0 - std::exp(-2.0 * kPi * hz / kRate); }
  float run(float x) {
    y += a * (x - y);
    return static_cast<float>(y);
  }
  float highPass(float x) { return x - run(x); }
};

// Chamberlin state-variable filter whose cutoff may move sample by sample (stable well below
// a sixth of the sampling rate, where it is used). q is the damping: 2 is soft, 0.5 resonant.
struct Svf {
  double low = 0, band = 0;
  void step(float x, double hz, double q) {
    const double f = 2.0 * std::sin(kPi * std::min(hz, 7000.0) / kRate);
    low += f * band;
    const double high = x - low - q * band;
    band += f * high;
  }
  float lowPass(float x, double hz, double q) {
    step(x, hz, q);
    return static_cast<float>(low);
  }
  float bandPass(float x, double hz, double q) {
    step(x, hz, q);
    return static_cast<float>(band);
  }
};

// A second-order Butterworth-style low-pass (RBJ), fixed cutoff; two in a row fall off at
// 24 dB an octave.
struct LowPass2 {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  LowPass2() = default;
  LowPass2(double hz, double q) {
    const double w = 2 * kPi * hz / kRate, c = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = (1 - c) / 2 / a0;
    b1 = (1 - c) / a0;
    b2 = b0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }
  float run(float x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
  }
};

// A stereo echo that bounces between the channels, each repeat darker than the one before.
class PingPong {
 public:
  PingPong(double seconds, double feedback, double damping)
      : left_(static_cast<size_t>(seconds * kRate)), right_(left_.size()), feedback_(feedback),
        dampL_(damping), dampR_(damping) {}
  void process(float in, float& outL, float& outR) {
    const float l = left_[i_], r = right_[i_];
    left_[i_] = in + dampL_.run(r) * static_cast<float>(feedback_);
    right_[i_] = dampR_.run(l) * static_cast<float>(feedback_);
    if (++i_ == left_.size()) i_ = 0;
    outL = l;
    outR = r;
  }

 private:
  std::vector<float> left_, right_;
  size_t i_ = 0;
  double feedback_;
  OnePole dampL_, dampR_;
};

// Freeverb-style reverb: parallel damped combs into series all-passes, per channel.
class Reverb {
 public:
  Reverb(double feedback, double damping, double size) : feedback_(feedback), damping_(damping) {
    static const int kCombs[8] = {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};
    static const int kPasses[4] = {225, 556, 441, 341};
    for (int c = 0; c < 2; ++c) {
      const int spread = c == 0 ? 0 : 37;
      for (int i = 0; i < 8; ++i) combs_[c][i].init(static_cast<int>((kCombs[i] + spread) * size));
      for (int i = 0; i < 4; ++i) passes_[c][i].init(kPasses[i] + spread);
    }
  }
  void process(float in, float& outL, float& outR) {
    float out[2];
    for (int c = 0; c < 2; ++c) {
      float acc = 0;
      for (auto& comb : combs_[c]) acc += comb.run(in, static_cast<float>(feedback_), static_cast<float>(damping_));
      for (auto& pass : passes_[c]) acc = pass.run(acc);
      out[c] = acc;
    }
    outL = out[0];
    outR = out[1];
  }

 private:
  struct Comb {
    std::vector<float> buf;
    size_t i = 0;
    float store = 0;
    void init(int n) { buf.assign(n, 0.0f); }
    float run(float in, float fb, float damp) {
      const float y = buf[i];
      store = y * (1 - damp) + store * damp;
      buf[i] = in + store * fb;
      if (++i == buf.size()) i = 0;
      return y;
    }
  };
  struct AllPass {
    std::vector<float> buf;
    size_t i = 0;
    void init(int n) { buf.assign(n, 0.0f); }
    float run(float in) {
      const float b = buf[i];
      const float y = b - in;
      buf[i] = in + b * 0.5f;
      if (++i == buf.size()) i = 0;
      return y;
    }
  };
  double feedback_, damping_;
  Comb combs_[2][8];
  AllPass passes_[2][4];
};

// A value that moves smoothly between keys (time in seconds, value), easing in and out of
// each. With a period, the curve repeats: after its last key it moves back to its first.
class Curve {
 public:
  Curve() = default;
  Curve(double period, std::vector<std::pair<double, double>> keys) : period_(period), keys_(std::move(keys)) {}
  double at(double t) const {
    if (keys_.empty()) return 0;
    if (keys_.size() == 1) return keys_[0].second;
    if (period_ > 0) t -= period_ * std::floor(t / period_);
    size_t k = 0;
    while (k < keys_.size() && keys_[k].first <= t) ++k;
    std::pair<double, double> a, b;
    if (k == 0 || k == keys_.size()) {
      if (period_ <= 0) return k == 0 ? keys_.front().second : keys_.back().second;
      a = keys_.back();
      b = keys_.front();
      b.first += period_;
      if (k == 0) t += period_;
    } else {
      a = keys_[k - 1];
      b = keys_[k];
    }
    const double x = (t - a.first) / (b.first - a.first);
    return a.second + (b.second - a.second) * (0.5 - 0.5 * std::cos(kPi * x));
  }

 private:
  double period_ = 0;
  std::vector<std::pair<double, double>> keys_;
};

}  // namespace musicgen
