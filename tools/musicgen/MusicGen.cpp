// The saver's two music tracks, synthesised and encoded to Ogg Vorbis:
//   music455.ogg  the opening, 21 s, played once
//   music456.ogg  the loop, 160 s, whose end joins its start
// Slow pads of soft chords under a low-pass "underwater" filter, sparse bell notes, noise
// swells like distant surf, and a long reverb. Deterministic (fixed seeds).
//
// The loop is seamless by construction: every event repeats with the loop's period, every
// modulation completes whole cycles in it, and the noise is a function of the time within the
// period. Two periods are rendered through the reverb and the second is kept, so the tails
// that cross the seam are there at both ends.
//
// Usage: musicgen OUTDIR [--wav]   (--wav also writes the tracks as 16-bit WAV files)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/musicgen/VorbisWriter.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLoopSeconds = 160.0;
constexpr double kIntroSeconds = 21.0;
constexpr float kQuality = 0.2f;
constexpr double kPeak = 0.70;  // -3.1 dBFS before encoding, leaving room for the codec

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A soft periodic wave: a few harmonics falling off as 1/n^2, in a table.
struct WaveTable {
  static constexpr int kSize = 4096;
  std::vector<float> table;
  WaveTable() : table(kSize + 1) {
    for (int i = 0; i <= kSize; ++i) {
      const double x = 2.0 * kPi * i / kSize;
      double v = 0;
      for (int h = 1; h <= 7; ++h) v += std::sin(h * x) / (h * h);
      table[i] = static_cast<float>(v * 0.7);
    }
  }
  float at(double phase) const {  // phase in cycles
    double p = phase - std::floor(phase);
    const double pos = p * kSize;
    const int i = static_cast<int>(pos);
    const double f = pos - i;
    return static_cast<float>(table[i] + (table[i + 1] - table[i]) * f);
  }
};

struct SineTable {
  static constexpr int kSize = 8192;
  std::vector<float> table;
  SineTable() : table(kSize + 1) {
    for (int i = 0; i <= kSize; ++i) table[i] = static_cast<float>(std::sin(2.0 * kPi * i / kSize));
  }
  float at(double phase) const {
    double p = phase - std::floor(phase);
    const double pos = p * kSize;
    const int i = static_cast<int>(pos);
    const double f = pos - i;
    return static_cast<float>(table[i] + (table[i + 1] - table[i]) * f);
  }
};

const WaveTable& wave() {
  static WaveTable w;
  return w;
}
const SineTable& sine() {
  static SineTable s;
  return s;
}

// A chord held by soft pad voices.
struct PadEvent {
  double start = 0, length = 0;  // seconds
  std::vector<int> notes;
  double level = 1;
  // Frequency and stereo gains of each note.
  std::vector<double> hz;
  std::vector<float> gainL, gainR;
};

PadEvent pad(double start, double length, const std::vector<int>& notes, double level) {
  PadEvent e;
  e.start = start;
  e.length = length;
  e.notes = notes;
  e.level = level;
  for (size_t i = 0; i < notes.size(); ++i) {
    e.hz.push_back(midiHz(notes[i]));
    const double pan = 0.2 + 0.6 * ((i * 37) % 5) / 4.0;
    e.gainL.push_back(static_cast<float>(std::sqrt(1 - pan)));
    e.gainR.push_back(static_cast<float>(std::sqrt(pan)));
  }
  return e;
}

// A bell-like note: two-operator FM with an inharmonic ratio and an exponential decay.
struct BellEvent {
  double start;
  int note;
  double level;
  double pan;  // 0 left .. 1 right
};

uint64_t mixBits(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// White noise in [-1, 1] as a function of the sample index and a seed.
float noiseAt(uint64_t index, uint64_t seed) {
  return static_cast<float>((mixBits(index * 2654435761ull + seed) >> 11) * (2.0 / 9007199254740992.0) - 1.0);
}

struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  double next() {  // [0, 1)
    s = mixBits(s);
    return (s >> 11) * (1.0 / 9007199254740992.0);
  }
};

// Freeverb-style reverb: parallel damped combs into series all-passes, per channel.
class Reverb {
 public:
  Reverb(double feedback, double damping) : feedback_(feedback), damping_(damping) {
    static const int kCombs[8] = {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};
    static const int kPasses[4] = {225, 556, 441, 341};
    for (int c = 0; c < 2; ++c) {
      const int spread = c == 0 ? 0 : 37;
      for (int i = 0; i < 8; ++i) combs_[c][i].init(static_cast<int>((kCombs[i] + spread) * 1.6));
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

// One-pole low-pass.
struct LowPass {
  double a = 0, y = 0;
  explicit LowPass(double hz) { a = 1.0 - std::exp(-2.0 * kPi * hz / kRate); }
  float run(float x) {
    y += a * (x - y);
    return static_cast<float>(y);
  }
};

// State-variable filter (low-pass output) whose cutoff moves sample by sample.
struct Svf {
  double low = 0, band = 0;
  float run(float x, double hz, double q) {
    const double f = 2.0 * sine().at(0.5 * hz / kRate);
    low += f * band;
    const double high = x - low - q * band;
    band += f * high;
    return static_cast<float>(low);
  }
};

// Smooth attack / release envelope over [0, length].
double padEnvelope(double t, double length, double attack, double release) {
  if (t <= 0 || t >= length) return 0;
  double e = 1;
  if (t < attack) e = 0.5 - 0.5 * std::cos(kPi * t / attack);
  if (t > length - release) e = std::min(e, 0.5 - 0.5 * std::cos(kPi * (length - t) / release));
  return e;
}

struct Score {
  double period = 0;  // 0: no repetition
  std::vector<PadEvent> pads;
  std::vector<BellEvent> bells;
};

struct Voices {
  double surfLevel = 1;
  double surfPeriod = 11.428571428571429;  // 14 swells in the loop
  double surfCutoffPeriod = 26.666666666666668;  // 6 cycles in the loop
};

// Renders [from, to) seconds of the score (events repeated at its period, copies 0..copies-1)
// through filters and reverb into interleaved stereo, keeping only [keepFrom, to). Events are
// evaluated from their own start, so a later `from` only leaves out the filters' and the
// reverb's memory of what came before it.
std::vector<float> render(const Score& score, int copies, double from, double to, double keepFrom,
                          const Voices& voices, double (*master)(double)) {
  const size_t total = static_cast<size_t>(std::llround(to * kRate));
  const size_t first = static_cast<size_t>(std::llround(from * kRate));
  const size_t keepStart = static_cast<size_t>(std::llround(keepFrom * kRate));
  const size_t periodFrames = score.period > 0 ? static_cast<size_t>(std::llround(score.period * kRate)) : 0;
  std::vector<float> out((total - keepStart) * 2);

  struct ActivePad {
    const PadEvent* e;
    double start;
  };
  struct ActiveBell {
    const BellEvent* e;
    double start;
  };
  std::vector<ActivePad> pads;
  std::vector<ActiveBell> bells;
  for (int k = 0; k < copies; ++k) {
    const double shift = k * score.period;
    for (const PadEvent& e : score.pads) pads.push_back({&e, e.start + shift});
    for (const BellEvent& e : score.bells) bells.push_back({&e, e.start + shift});
  }
  // In start order, so each sample looks only at the events that can sound.
  std::sort(pads.begin(), pads.end(), [](const ActivePad& a, const ActivePad& b) { return a.start < b.start; });
  std::sort(bells.begin(), bells.end(), [](const ActiveBell& a, const ActiveBell& b) { return a.start < b.start; });
  double longestPad = 0;
  for (const PadEvent& e : score.pads) longestPad = std::max(longestPad, e.length);
  size_t firstPad = 0, firstBell = 0;

  Reverb reverb(0.86, 0.45);
  LowPass padL(850), padR(850), toneL(2400), toneR(2400);
  Svf surfL, surfR;
  const double detune[3] = {-0.0042, 0.0, 0.0047};
  const double bellLength = 9.0;

  for (size_t n = first; n < total; ++n) {
    const double t = n / kRate;
    // Time within the period: modulations and noise repeat with it.
    const size_t inPeriod = periodFrames ? n % periodFrames : n;
    const double tp = inPeriod / kRate;

    float padOutL = 0, padOutR = 0;
    while (firstPad < pads.size() && pads[firstPad].start + longestPad < t) ++firstPad;
    while (firstBell < bells.size() && bells[firstBell].start + bellLength < t) ++firstBell;
    for (size_t p = firstPad; p < pads.size() && pads[p].start < t; ++p) {
      const ActivePad& a = pads[p];
      const double local = t - a.start;
      if (local <= 0 || local >= a.e->length) continue;
      const double env = padEnvelope(local, a.e->length, 5.0, 7.0) * a.e->level;
      for (size_t i = 0; i < a.e->notes.size(); ++i) {
        const double hz = a.e->hz[i];
        float v = 0;
        for (double d : detune) v += wave().at(hz * (1 + d) * local + d * 31.0);
        // Slow swell per voice, whole cycles over the event.
        const double breathe =
            0.8 + 0.2 * sine().at((local / a.e->length) * (2 + i % 3) + i / (2 * kPi));
        const float s = static_cast<float>(v * env * breathe / 3.0);
        padOutL += s * a.e->gainL[i];
        padOutR += s * a.e->gainR[i];
      }
      // A soft sine an octave under the chord's root.
      const float sub = static_cast<float>(sine().at(a.e->hz[0] * 0.5 * local) * env * 0.55);
      padOutL += sub;
      padOutR += sub;
    }

    float bellL = 0, bellR = 0;
    for (size_t b = firstBell; b < bells.size() && bells[b].start < t; ++b) {
      const ActiveBell& a = bells[b];
      const double local = t - a.start;
      if (local <= 0 || local >= bellLength) continue;
      const double hz = midiHz(a.e->note);
      const double decay = std::exp(-local / 2.2);
      const double attack = std::min(1.0, local / 0.012);
      const double fade = std::min(1.0, (bellLength - local) / 1.0);  // reaches 0 at the end
      const double index = 1.6 * std::exp(-local / 0.9);
      const double mod = sine().at(hz * 1.41 * local) * index;
      const double v = sine().at(hz * local + mod / (2 * kPi)) * decay * attack * fade * a.e->level;
      bellL += static_cast<float>(v * std::sqrt(1 - a.e->pan));
      bellR += static_cast<float>(v * std::sqrt(a.e->pan));
    }

    // Surf: noise through a moving low-pass, swelling and ebbing.
    const double rise = 0.5 - 0.5 * sine().at(tp / voices.surfPeriod + 0.25);
    const double swell = rise * rise;
    const double cutoff = 260 + 380 * (0.5 - 0.5 * sine().at(tp / voices.surfCutoffPeriod + 0.25));
    const float nL = surfL.run(noiseAt(inPeriod, 11), cutoff, 0.9);
    const float nR = surfR.run(noiseAt(inPeriod, 23), cutoff * 1.07, 0.9);
    const double surf = (0.08 + 0.32 * swell) * voices.surfLevel;

    const double m = master(t);
    const float dryL = padL.run(padOutL) * 0.28f + bellL * 0.16f + nL * static_cast<float>(surf);
    const float dryR = padR.run(padOutR) * 0.28f + bellR * 0.16f + nR * static_cast<float>(surf);
    float wetL, wetR;
    reverb.process((dryL + dryR) * 0.5f * 0.12f + (bellL + bellR) * 0.03f, wetL, wetR);
    const float l = toneL.run(dryL * 0.62f + wetL * 0.9f) * static_cast<float>(m);
    const float r = toneR.run(dryR * 0.62f + wetR * 0.9f) * static_cast<float>(m);
    if (n >= keepStart) {
      out[(n - keepStart) * 2] = l;
      out[(n - keepStart) * 2 + 1] = r;
    }
  }
  return out;
}

double unity(double) { return 1.0; }

// The opening fades in from silence; its end is handed to the loop (see handOver).
double introMaster(double t) {
  if (t < 6.0) return 0.5 - 0.5 * std::cos(kPi * t / 6.0);
  return 1.0;
}

// Where the loop track begins within its period: the frame near the period's start (within 3 s
// either way, so the harmony of the hand-over stays) where both channels are closest to zero
// and flattest. The opening stops at that point (see handOver), and a codec smears a large cut;
// a cut at almost nothing leaves almost nothing to smear. The period itself is unchanged, so
// the loop still joins its start.
void rotateToQuietStart(std::vector<float>& loop) {
  const long frames = static_cast<long>(loop.size() / 2);
  const long reach = static_cast<long>(3.0 * kRate);
  long best = 0;
  double bestCost = 1e30;
  for (long k = -reach; k < reach; ++k) {
    const long f = (k + frames) % frames, p = (f + frames - 1) % frames;
    const double cost = std::fabs(loop[2 * f]) + std::fabs(loop[2 * f + 1]) +
                        std::fabs(loop[2 * f] - loop[2 * p]) + std::fabs(loop[2 * f + 1] - loop[2 * p + 1]);
    if (cost < bestCost) {
      bestCost = cost;
      best = f;
    }
  }
  std::rotate(loop.begin(), loop.begin() + 2 * best, loop.end());
}

// The player starts the loop 1024 frames (4096 bytes) before the opening ends, and the two
// sound together from there. So the opening turns, over its last seconds, into the loop's own
// end, placed so that its frame (end - 1024) is where the loop begins again; its last 1024
// frames are silence. What is heard is then one continuous signal: the opening, melting into
// the loop's last seconds, and the loop from its first sample on, with nothing doubled.
void handOver(std::vector<float>& intro, const std::vector<float>& loop, double seconds) {
  constexpr size_t kLead = 1024;
  const size_t frames = intro.size() / 2;
  const size_t loopFrames = loop.size() / 2;
  const size_t joint = frames - kLead;  // the loop's frame 0 falls here
  const size_t fade = static_cast<size_t>(seconds * kRate);
  for (size_t n = joint - fade; n < joint; ++n) {
    const double x = static_cast<double>(n - (joint - fade)) / fade;
    const double toLoop = std::sin(0.5 * kPi * x), fromIntro = std::cos(0.5 * kPi * x);
    const size_t m = (n + loopFrames - joint % loopFrames) % loopFrames;  // loop frame (n - joint)
    for (int c = 0; c < 2; ++c)
      intro[2 * n + c] = static_cast<float>(intro[2 * n + c] * fromIntro + loop[2 * m + c] * toLoop);
  }
  for (size_t n = joint; n < frames; ++n) intro[2 * n] = intro[2 * n + 1] = 0.0f;
}

// Chords (MIDI notes, root first), D major: calm, without tension.
const std::vector<std::vector<int>> kLoopChords = {
    {50, 57, 64, 66, 69},  // D add9
    {47, 54, 57, 62, 66},  // Bm7
    {43, 50, 54, 59, 62},  // Gmaj7
    {40, 47, 55, 59, 66},  // Em9
    {42, 50, 57, 62, 64},  // D/F#
    {43, 47, 55, 62, 69},  // Gmaj9
    {47, 52, 57, 62, 66},  // Bm11
    {45, 52, 59, 64, 69},  // Asus2
};
const int kBellNotes[] = {74, 76, 78, 81, 83, 86, 88};  // D major pentatonic, high

Score loopScore() {
  Score s;
  s.period = kLoopSeconds;
  const double span = kLoopSeconds / kLoopChords.size();  // 20 s
  for (size_t i = 0; i < kLoopChords.size(); ++i)
    s.pads.push_back(pad(i * span - 4.0, span + 9.0, kLoopChords[i], 1.0));
  Rng rng(0x5EA);
  double t = 2.5;
  while (t < kLoopSeconds - 1.0) {
    const int note = kBellNotes[static_cast<int>(rng.next() * 7)];
    s.bells.push_back({t, note, 0.55 + 0.35 * rng.next(), 0.15 + 0.7 * rng.next()});
    if (rng.next() < 0.3)  // now and then an answer a fifth or an octave lower
      s.bells.push_back({t + 0.9 + rng.next() * 0.6, note - (rng.next() < 0.5 ? 7 : 12), 0.35, 1 - s.bells.back().pan});
    t += 4.5 + rng.next() * 6.0;
  }
  return s;
}

Score introScore() {
  Score s;
  s.pads.push_back(pad(-1.0, 12.0, {50, 57, 64, 66, 69}, 0.9));   // D add9
  s.pads.push_back(pad(6.5, 10.5, {43, 50, 54, 59, 62}, 0.95));   // Gmaj7
  s.pads.push_back(pad(12.5, 11.0, {45, 52, 59, 64, 69}, 1.0));   // Asus2, which the loop resolves
  s.bells.push_back({3.0, 81, 0.6, 0.3});
  s.bells.push_back({6.8, 78, 0.5, 0.7});
  s.bells.push_back({10.2, 86, 0.45, 0.4});
  s.bells.push_back({12.4, 83, 0.4, 0.65});
  s.bells.push_back({15.5, 76, 0.5, 0.35});
  return s;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

std::vector<uint8_t> wav(const std::vector<float>& s) {
  std::vector<uint8_t> b;
  const uint32_t data = static_cast<uint32_t>(s.size() * 2);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put32(b, 36 + data);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, 2);
  put32(b, 44100);
  put32(b, 44100 * 4);
  put16(b, 4);
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, data);
  for (float v : s) {
    const long x = std::lround(std::max(-1.0f, std::min(1.0f, v)) * 32767.0f);
    put16(b, static_cast<uint32_t>(x) & 0xFFFF);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: musicgen OUTDIR [--wav]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool wantWav = argc > 2 && std::strcmp(argv[2], "--wav") == 0;

  Voices voices;
  const Score loop = loopScore();
  // Copies 0..2 cover every event that sounds in the second period; 30 s of pre-roll are far
  // longer than the reverb's decay, so the kept period starts as it ends.
  std::vector<float> loopPcm =
      render(loop, 3, kLoopSeconds - 30.0, 2 * kLoopSeconds, kLoopSeconds, voices, unity);
  rotateToQuietStart(loopPcm);
  std::vector<float> introPcm = render(introScore(), 1, 0.0, kIntroSeconds, 0.0, voices, introMaster);
  handOver(introPcm, loopPcm, 7.0);

  float peak = 0;
  for (float v : loopPcm) peak = std::max(peak, std::fabs(v));
  for (float v : introPcm) peak = std::max(peak, std::fabs(v));
  const float gain = peak > 0 ? static_cast<float>(kPeak / peak) : 1.0f;
  for (float& v : loopPcm) v *= gain;
  for (float& v : introPcm) v *= gain;

  const struct {
    const char* name;
    const std::vector<float>* pcm;
  } tracks[] = {{"music455", &introPcm}, {"music456", &loopPcm}};
  for (const auto& t : tracks) {
    const std::vector<uint8_t> ogg = encodeVorbis(t.pcm->data(), t.pcm->size() / 2, 2, 44100, kQuality);
    if (ogg.empty() || !writeFile(dir + "/" + t.name + ".ogg", ogg)) {
      std::fprintf(stderr, "musicgen: cannot write %s.ogg\n", t.name);
      return 1;
    }
    if (wantWav && !writeFile(dir + "/" + t.name + ".wav", wav(*t.pcm))) {
      std::fprintf(stderr, "musicgen: cannot write %s.wav\n", t.name);
      return 1;
    }
  }
  return 0;
}
