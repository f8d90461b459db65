// The saver's two music tracks, synthesised and encoded to Ogg Vorbis:
//   music455.ogg  the opening, 24 s, played once
//   music456.ogg  the loop, 320 s in five sections (see Piece.cpp), whose end joins its start
// Pads of soft chords through a moving low-pass, a melodic voice, bells, a plucked pulse and
// soft percussion in some sections, whale calls, bubbles and noise swells like distant surf,
// through a ping-pong echo and a long reverb. Deterministic (fixed seeds).
//
// The loop is seamless by construction: every event repeats with the loop's period, every
// curve of the mix is periodic, and the noise is a function of the time within the period.
// The period is rendered after 30 s of pre-roll (the end of the period before it) through the
// echo and the reverb, so the tails that cross the seam are there at both ends. It stays
// seamless once encoded too: the stream is a slice of one period out of a longer run of the
// encoder (see LoopEncoding), and the opening turns into the loop as it will be decoded.
//
// Usage: musicgen OUTDIR [--wav]   (--wav also writes the tracks as 16-bit WAV files)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/musicgen/Piece.h"
#include "tools/musicgen/Synth.h"
#include "tools/musicgen/VorbisWriter.h"

namespace {

using namespace musicgen;

constexpr double kIntroSeconds = 24.0;
constexpr float kQuality = 0.15f;      // the loop
constexpr float kIntroQuality = 0.5f;  // the opening (see the hand-over in main)
constexpr double kPeak = 0.70;  // -3.1 dBFS before encoding, leaving room for the codec
constexpr size_t kStartsTried = 24;  // loop starts tried for the hand-over, at most
constexpr double kCleanJoin = 0.8;    // a join's step at most this share of the music's steps

// The frames being rendered, [first, total) in absolute frames; the loop's period in frames.
struct Region {
  long first = 0, total = 0;
  long periodFrames = 0;
  long frames() const { return total - first; }
};

// Where the voices are mixed before the echo, the reverb and the master. The pads have a bus
// of their own for their moving low-pass; the echo and the reverb are fed in mono.
struct Buses {
  std::vector<float> padL, padR, dryL, dryR, echo, reverb;
  explicit Buses(long n) : padL(n), padR(n), dryL(n), dryR(n), echo(n), reverb(n) {}
};

// How much of a voice goes straight out, into the echo and into the reverb, and where.
struct Sends {
  float dry, echo, reverb;
  double pan;  // 0 left .. 1 right
};

// Plays one event of `length` seconds from `start`: voice(t) is its sample at t seconds into
// it, called frame by frame from the event's start on (so a voice may keep state, such as a
// filter's, even where the region begins later).
template <class Voice>
void play(Buses& b, const Region& r, double start, double length, const Sends& s, Voice&& voice) {
  const long a = static_cast<long>(std::ceil(start * kRate));
  const long e = std::min(r.total, static_cast<long>(std::ceil((start + length) * kRate)));
  if (e <= r.first || a >= r.total) return;
  const float gl = static_cast<float>(std::sqrt(1 - s.pan)), gr = static_cast<float>(std::sqrt(s.pan));
  for (long n = a; n < e; ++n) {
    const float v = voice(n / kRate - start);
    if (n < r.first) continue;
    const long i = n - r.first;
    b.dryL[i] += v * s.dry * gl;
    b.dryR[i] += v * s.dry * gr;
    b.echo[i] += v * s.echo;
    b.reverb[i] += v * s.reverb;
  }
}

// Raised-cosine attack and release over [0, length].
double envelope(double t, double length, double attack, double release) {
  if (t <= 0 || t >= length) return 0;
  double e = 1;
  if (t < attack) e = 0.5 - 0.5 * std::cos(kPi * t / attack);
  if (t > length - release) e = std::min(e, 0.5 - 0.5 * std::cos(kPi * (length - t) / release));
  return e;
}

// A rise from 0 to 1 over `seconds`, without a corner: the codec hears no sudden onset in it
// and keeps its long blocks (see LoopEncoding).
double onset(double t, double seconds) { return t >= seconds ? 1.0 : 0.5 - 0.5 * std::cos(kPi * t / seconds); }

double smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

float sine(double phase) { return sineWave().at(phase); }

// The mix's curves sampled every kControl frames over the region.
constexpr long kControl = 64;
struct Controls {
  std::vector<float> cutoff, brightness, surf, master;
  Controls(const Score& s, const Region& r) {
    for (long n = r.first; n < r.total + kControl; n += kControl) {
      const double t = n / kRate;
      cutoff.push_back(static_cast<float>(s.padCutoff.at(t)));
      brightness.push_back(static_cast<float>(s.padBrightness.at(t)));
      surf.push_back(static_cast<float>(s.surf.at(t)));
      master.push_back(static_cast<float>(s.master.at(t)));
    }
  }
};

void playChord(Buses& b, const Region& r, const Controls& c, const Chord& e, double start) {
  const long a = std::max(r.first, static_cast<long>(std::ceil(start * kRate)));
  const long end = std::min(r.total, static_cast<long>(std::ceil((start + e.length) * kRate)));
  if (end <= a) return;
  static const double kDetune[3] = {-0.0042, 0.0, 0.0047};
  const size_t count = e.notes.size();
  std::vector<double> hz(count);
  std::vector<float> gl(count), gr(count);
  for (size_t i = 0; i < count; ++i) {
    hz[i] = midiHz(e.notes[i]);
    const double pan = 0.2 + 0.6 * ((i * 37) % 5) / 4.0;
    gl[i] = static_cast<float>(std::sqrt(1 - pan));
    gr[i] = static_cast<float>(std::sqrt(pan));
  }
  const WaveTable &soft = softWave(), &bright = brightWave();
  for (long n = a; n < end; ++n) {
    const double t = n / kRate - start;
    const double env = envelope(t, e.length, 4.5, 6.0) * e.level;
    const float open = c.brightness[(n - r.first) / kControl];
    float l = 0, rr = 0;
    for (size_t i = 0; i < count; ++i) {
      // Each voice breathes and opens on its own slow cycle, whole cycles over the event.
      const double x = t / e.length;
      const double breathe = 0.8 + 0.2 * sine(x * (2 + i % 3) + i * 0.16);
      const float mix = std::clamp(open + 0.15f * sine(x * (1 + i % 2) + i * 0.29 + 0.5), 0.0f, 1.0f);
      float v = 0;
      for (double d : kDetune) {
        const double phase = hz[i] * (1 + d) * t + d * 31.0;
        const float s = soft.at(phase);
        v += s + (bright.at(phase) - s) * mix;
      }
      const float s = static_cast<float>(v * env * breathe / 3.0);
      l += s * gl[i];
      rr += s * gr[i];
    }
    if (e.sub) {
      const float sub = static_cast<float>(sine(hz[0] * 0.5 * t) * env * 0.55);
      l += sub;
      rr += sub;
    }
    b.padL[n - r.first] += l;
    b.padR[n - r.first] += rr;
  }
}

struct LeadSound {
  double attack, release;  // seconds to reach about 2/3 of the way
  double h2, h3, h4;       // overtones
  double breath;           // band-passed noise that follows the tone
  double vibrato, vibratoHz;  // depth in semitones, rate
  double cutoff;           // a one-pole low-pass, Hz
};

LeadSound leadSound(Timbre t) {
  switch (t) {
    case Timbre::Glass: return {0.10, 0.45, 0.18, 0.06, 0.0, 0.35, 0.13, 4.8, 3200};
    case Timbre::Low: return {0.25, 0.70, 0.40, 0.22, 0.08, 0.10, 0.08, 4.0, 1400};
    case Timbre::Bright: return {0.06, 0.40, 0.30, 0.14, 0.06, 0.20, 0.14, 5.0, 4200};
    case Timbre::Pure: return {0.30, 0.80, 0.06, 0.0, 0.0, 0.15, 0.09, 4.4, 2500};
  }
  return {};
}

// The melodic voice: one oscillator through a phrase, gliding from note to note, its level
// following the notes with a breath's attack and release, vibrato growing on held notes.
void playPhrase(Buses& b, const Region& r, const Phrase& p, double start, uint64_t seed) {
  const LeadSound sound = leadSound(p.timbre);
  const double first = p.notes.front().start;
  const double last = p.notes.back().start + p.notes.back().length;
  const double attack = 1 - std::exp(-1 / (sound.attack * kRate));
  const double release = 1 - std::exp(-1 / (sound.release * kRate));
  const double glide = 1 - std::exp(-1 / (0.06 * kRate));
  const double norm = 1.0 / (1 + sound.h2 + sound.h3 + sound.h4);
  size_t k = 0;
  double amp = 0, pitch = p.notes.front().note, phase = 0;
  long frame = 0;
  Svf breath;
  OnePole tone(sound.cutoff);
  play(b, r, start + first, last - first + 4 * sound.release + 1.0, {0.24f, 0.16f, 0.26f, p.pan},
       [&](double t) {
         t += first;
         while (k + 1 < p.notes.size() && p.notes[k + 1].start <= t) ++k;
         const LeadNote& note = p.notes[k];
         const bool on = t >= note.start && t < note.start + note.length;
         const double target = on ? note.velocity : 0.0;
         amp += (target - amp) * (target > amp ? attack : release);
         pitch += (note.note - pitch) * glide;
         const double held = smooth((t - note.start - 0.3) / 0.6);
         const double hz = midiHz(pitch + sound.vibrato * held * std::sin(2 * kPi * sound.vibratoHz * t));
         phase += hz / kRate;
         phase -= std::floor(phase);
         double v = sine(phase) + sound.h2 * sine(2 * phase) + sound.h3 * sine(3 * phase) +
                    sound.h4 * sine(4 * phase);
         v *= norm;
         const float air = breath.bandPass(noiseAt(static_cast<uint64_t>(frame++), seed), std::min(2 * hz, 5000.0), 1.0);
         return tone.run(static_cast<float>(amp * (v + sound.breath * air))) * static_cast<float>(p.level);
       });
}

void playBell(Buses& b, const Region& r, const Hit& h, double start) {
  const double hz = midiHz(h.value);
  const double length = std::min(12.0, 4 * h.decay + 1.0);
  play(b, r, start, length, {0.2f, 0.15f, 0.36f, h.pan}, [&](double t) {
    const double decay = std::exp(-t / h.decay);
    const double attack = onset(t, 0.015);
    const double fade = std::min(1.0, (length - t) / 1.0);
    const double mod = sine(hz * 1.41 * t) * h.index * std::exp(-t / (0.4 * h.decay));
    return static_cast<float>(sine(hz * t + mod / (2 * kPi)) * decay * attack * fade * h.level);
  });
}

// A muted, kalimba-like pluck, struck softly.
void playPluck(Buses& b, const Region& r, const Hit& h, double start) {
  const double hz = midiHz(h.value);
  play(b, r, start, 3.0, {0.38f, 0.36f, 0.24f, h.pan}, [&](double t) {
    const double fade = std::min(1.0, (3.0 - t) / 0.5);
    const double body = sine(hz * t) * std::exp(-t / 0.55) + 0.08 * sine(2 * hz * t) * std::exp(-t / 0.25) +
                        0.2 * sine(3.9 * hz * t) * std::exp(-t / 0.07);
    return static_cast<float>(body * onset(t, 0.012) * fade * h.level);
  });
}

// A soft, low kick: a sine falling from 95 Hz to 50 Hz.
void playKick(Buses& b, const Region& r, const Hit& h, double start) {
  play(b, r, start, 1.5, {1.0f, 0.0f, 0.06f, h.pan}, [&](double t) {
    const double phase = 50 * t + 45 * 0.045 * (1 - std::exp(-t / 0.045));
    const double v = sine(phase) + 0.35 * sine(2 * phase);
    return static_cast<float>(v * std::exp(-t / 0.32) * onset(t, 0.01) * std::min(1.0, (1.5 - t) / 0.2) * h.level);
  });
}

// A brushed shaker: noise through a band-pass, short.
void playShaker(Buses& b, const Region& r, const Hit& h, double start, uint64_t seed) {
  Svf band;
  play(b, r, start, 0.3, {0.75f, 0.0f, 0.4f, h.pan}, [&](double t) {
    const float n = band.bandPass(noiseAt(static_cast<uint64_t>(t * kRate), seed), 3000, 1.1);
    return n * static_cast<float>(onset(t, 0.04) * std::exp(-t / 0.06) * std::min(1.0, (0.3 - t) / 0.05) * h.level);
  });
}

// A water drop or a bubble: a short sine whose pitch rises as it dies away.
void playDrop(Buses& b, const Region& r, const Hit& h, double start, double rise, double attack, double decay,
              const Sends& s) {
  const double length = decay * 7;
  play(b, r, start, length, s, [&](double t) {
    const double phase = h.value * (t + 0.5 * rise * t * t);
    return static_cast<float>(sine(phase) * std::exp(-t / decay) * onset(t, attack) *
                              std::min(1.0, (length - t) / decay) * h.level);
  });
}

// A distant whale-like call.
void playCall(Buses& b, const Region& r, const Call& c, double start) {
  double phase = 0;
  OnePole tone(900);
  play(b, r, start, c.length, {0.1f, 0.13f, 0.68f, c.pan}, [&](double t) {
    const double x = t / c.length;
    const double pitch = x < 0.4 ? c.from + (c.peak - c.from) * smooth(x / 0.4)
                                 : c.peak + (c.to - c.peak) * smooth((x - 0.4) / 0.6);
    phase += midiHz(pitch + 0.05 * std::sin(2 * kPi * 3.0 * t)) / kRate;
    phase -= std::floor(phase);
    const double v = sine(phase) + 0.45 * sine(2 * phase) + 0.2 * sine(3 * phase);
    const double env = envelope(t, c.length, 1.2, 1.8) * (0.85 + 0.15 * std::sin(2 * kPi * 0.7 * t));
    return tone.run(static_cast<float>(v * env * c.level / 1.65));
  });
}

// Renders [from, to) seconds of the score (events repeated at its period, copies
// 0..copies-1) into interleaved stereo, keeping [keepFrom, to). A later `from` only leaves
// out the echo's, the reverb's and the filters' memory of what came before it.
std::vector<float> render(const Score& score, int copies, double from, double to, double keepFrom) {
  Region r;
  r.first = std::lround(from * kRate);
  r.total = std::lround(to * kRate);
  r.periodFrames = std::lround(score.period * kRate);
  const long keep = std::lround(keepFrom * kRate);
  Buses b(r.frames());
  const Controls c(score, r);

  for (int k = 0; k < copies; ++k) {
    const double shift = k * score.period;
    for (const Chord& e : score.chords) playChord(b, r, c, e, e.start + shift);
    uint64_t seed = 1;
    for (const Phrase& p : score.phrases) playPhrase(b, r, p, shift, seed++);
    for (const Hit& h : score.bells) playBell(b, r, h, h.start + shift);
    for (const Hit& h : score.plucks) playPluck(b, r, h, h.start + shift);
    for (const Hit& h : score.kicks) playKick(b, r, h, h.start + shift);
    for (const Hit& h : score.shakers) playShaker(b, r, h, h.start + shift, seed++);
    for (const Hit& h : score.drops) playDrop(b, r, h, h.start + shift, 6.0, 0.01, 0.03, {0.5f, 0.42f, 0.6f, h.pan});
    for (const Hit& h : score.bubbles) playDrop(b, r, h, h.start + shift, 9.0, 0.008, 0.02, {0.12f, 0.05f, 0.25f, h.pan});
    for (const Call& e : score.calls) playCall(b, r, e, e.start + shift);
  }

  Reverb reverb(0.86, 0.45, 1.6);
  PingPong echo(0.75, 0.42, 2200);
  Svf padL, padR, surfL, surfR;
  OnePole toneL(3800), toneR(3800), lowCutL(25), lowCutR(25);
  // Little is left above 7 kHz under water, and what is left would cost the codec's bits.
  LowPass2 topL[2] = {{7000, 0.54}, {7000, 1.31}}, topR[2] = {{7000, 0.54}, {7000, 1.31}};
  Svf surfL2, surfR2;
  std::vector<float> out((r.total - keep) * 2);
  const double cycle = score.period > 0 ? score.period : 320.0;
  for (long n = r.first; n < r.total; ++n) {
    const long i = n - r.first, ci = i / kControl;
    // Time within the period: the surf's swells and noise repeat with it.
    const long inPeriod = r.periodFrames ? n % r.periodFrames : n;
    const double tp = inPeriod / kRate;

    const float pl = padL.lowPass(b.padL[i], c.cutoff[ci], 1.3) * 0.28f;
    const float pr = padR.lowPass(b.padR[i], c.cutoff[ci], 1.3) * 0.28f;
    // Surf: noise through a moving low-pass, swelling and ebbing, 28 swells and 12 sweeps of
    // its cutoff in the loop's period (or in 320 s).
    const double rise = 0.5 - 0.5 * sine(tp * 28 / cycle + 0.25);
    const double cutoff = 260 + 380 * (0.5 - 0.5 * sine(tp * 12 / cycle + 0.25));
    const float surf = static_cast<float>((0.11 + 0.45 * rise * rise) * c.surf[ci]);
    const float nl = surfL2.lowPass(surfL.lowPass(noiseAt(static_cast<uint64_t>(inPeriod), 11), cutoff, 0.9), cutoff * 1.5, 1.4) * surf;
    const float nr = surfR2.lowPass(surfR.lowPass(noiseAt(static_cast<uint64_t>(inPeriod), 23), cutoff * 1.07, 0.9), cutoff * 1.6, 1.4) * surf;

    float el, er, wl, wr;
    echo.process(b.echo[i], el, er);
    reverb.process(0.1f * (b.reverb[i] + 0.5f * (pl + pr) + 0.3f * (el + er) + 0.5f * (nl + nr)), wl, wr);
    const float m = c.master[ci];
    const float l = topL[1].run(topL[0].run(lowCutL.highPass(toneL.run(pl * 0.62f + b.dryL[i] + el * 0.5f + nl + wl * 0.9f)))) * m;
    const float rr = topR[1].run(topR[0].run(lowCutR.highPass(toneR.run(pr * 0.62f + b.dryR[i] + er * 0.5f + nr + wr * 0.9f)))) * m;
    if (n >= keep) {
      out[(n - keep) * 2] = l;
      out[(n - keep) * 2 + 1] = rr;
    }
  }
  return out;
}

// Where the loop track may begin within its period: frames near the period's start (within
// `reach` seconds either way, so the harmony of the hand-over stays), those where both channels
// are closest to zero and flattest first. The opening stops at that point (see handOver), and a
// codec smears a large cut; a cut at almost nothing leaves almost nothing to smear. The period
// itself is unchanged, so the loop still joins its start.
std::vector<long> quietStarts(const std::vector<float>& loop, double reach) {
  const long frames = static_cast<long>(loop.size() / 2), r = std::lround(reach * kRate);
  std::vector<std::pair<double, long>> costs;
  for (long k = -r; k < r; ++k) {
    const long f = (k + frames) % frames, p = (f + frames - 1) % frames;
    costs.push_back({std::fabs(loop[2 * f]) + std::fabs(loop[2 * f + 1]) + std::fabs(loop[2 * f] - loop[2 * p]) +
                         std::fabs(loop[2 * f + 1] - loop[2 * p + 1]),
                     f});
  }
  std::sort(costs.begin(), costs.end());
  std::vector<long> starts;
  for (const auto& c : costs) starts.push_back(c.second);
  return starts;
}

// Largest step between neighbouring samples of one channel in frames [from, to) of a signal
// that wraps around (the loop played again).
int largestStep(const std::vector<int16_t>& pcm, long from, long to, int channel) {
  const long frames = static_cast<long>(pcm.size() / 2);
  int best = 0;
  for (long f = from; f < to; ++f) {
    const long a = ((f % frames) + frames) % frames, b = (((f + 1) % frames) + frames) % frames;
    best = std::max(best, std::abs(pcm[2 * a + channel] - pcm[2 * b + channel]));
  }
  return best;
}

// How a join sounds once decoded: the largest step across it (within `reach` frames either
// way) against the largest step of the music around it (within `around` frames further), the
// worse channel; below 1, nothing stands out of the music.
double joinStep(const std::vector<int16_t>& pcm, long at, long reach, long around) {
  double worst = 0;
  for (int c = 0; c < 2; ++c) {
    const int join = largestStep(pcm, at - reach, at + reach, c);
    const int music = std::max(largestStep(pcm, at - reach - around, at - reach, c),
                               largestStep(pcm, at + reach, at + reach + around - 1, c));
    worst = std::max(worst, join / std::max(1.0, static_cast<double>(music)));
  }
  return worst;
}

// The opening's hand-over as the player plays it: the loop from 1024 frames before the
// opening's end, the two summed from there. The codec's error of the opening's last block,
// where its music stops, is not the loop's, and how well they meet is only known by encoding.
double handOverStep(const std::vector<int16_t>& intro, const std::vector<int16_t>& loopStart) {
  const long joint = static_cast<long>(intro.size() / 2) - 1024;
  std::vector<int16_t> heard(intro.begin(), intro.begin() + 2 * joint);
  heard.insert(heard.end(), loopStart.begin(), loopStart.end());
  for (long i = 0; i < 2048; ++i)
    heard[2 * joint + i] = static_cast<int16_t>(std::clamp(heard[2 * joint + i] + intro[2 * joint + i], -32768, 32767));
  return joinStep(heard, joint, 2048, 44100 - 2048);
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

  const Score loop = loopScore();
  // Copies 0..2 cover every event that sounds in the second period; 30 s of pre-roll are far
  // longer than the echo's and the reverb's decay, so the kept period starts as it ends.
  std::vector<float> period = render(loop, 3, loop.period - 30.0, 2 * loop.period, loop.period);
  std::vector<float> opening = render(introScore(loop), 1, 0.0, kIntroSeconds, 0.0);
  float peak = 0;
  for (float v : period) peak = std::max(peak, std::fabs(v));
  for (float v : opening) peak = std::max(peak, std::fabs(v));
  const float gain = peak > 0 ? static_cast<float>(kPeak / peak) : 1.0f;
  for (float& v : period) v *= gain;
  for (float& v : opening) v *= gain;

  // The loop, encoded in one run from 8 s before the quietest start round once and 5 s
  // further: the stream can begin where that run repeats itself exactly (see LoopEncoding).
  const long frames = static_cast<long>(period.size() / 2);
  const std::vector<long> quiet = quietStarts(period, 3.0);
  const LoopEncoding encoding(period.data(), frames, 2, 44100, kQuality, quiet.front(), std::lround(8 * kRate),
                              std::lround(5 * kRate));
  const std::vector<size_t> clean = encoding.starts();
  const std::set<long> joinable(clean.begin(), clean.end());
  std::vector<long> starts;
  for (long s : quiet)
    if (joinable.count(s)) starts.push_back(s);
  if (starts.empty()) {
    std::fprintf(stderr,
                 "musicgen: the loop's encoding does not repeat itself; an onset too sudden may have made the "
                 "encoder switch to short blocks\n");
    return 1;
  }

  // Of those, the quietest are tried for the opening's hand-over, until one is clean. The
  // opening turns into the loop as the player will decode it, codec error and all, and is
  // encoded finer than the loop: then what the opening plays last is, nearly to the sample, what
  // would have come before the loop's first frame.
  struct Take {
    double score = 1e30;
    long start = 0;
    std::vector<float> intro;
    std::vector<uint8_t> introOgg;
  } best;
  for (size_t i = 0; i < std::min(starts.size(), kStartsTried) && best.score > kCleanJoin; ++i) {
    Take t;
    t.start = starts[i];
    const std::vector<int16_t> decoded = encoding.decoded(static_cast<size_t>(t.start));
    std::vector<float> heardLoop(decoded.size());
    for (size_t k = 0; k < decoded.size(); ++k) heardLoop[k] = decoded[k] / 32768.0f;
    t.intro = opening;
    handOver(t.intro, heardLoop, 7.0);
    t.introOgg = encodeVorbis(t.intro.data(), t.intro.size() / 2, 2, 44100, kIntroQuality);
    const std::vector<int16_t> introPcm = decodeVorbis(t.introOgg);
    if (introPcm.size() != t.intro.size() || decoded.size() != period.size()) {
      std::fprintf(stderr, "musicgen: the encoded tracks do not decode to their lengths\n");
      return 1;
    }
    t.score = handOverStep(introPcm, std::vector<int16_t>(decoded.begin(), decoded.begin() + 2 * 44100));
    if (t.score < best.score) best = std::move(t);
  }
  std::vector<float> loopPcm = period;
  std::rotate(loopPcm.begin(), loopPcm.begin() + 2 * best.start, loopPcm.end());
  const std::vector<uint8_t> loopOgg = encoding.stream(best.start);
  const std::vector<int16_t> loopDecoded = decodeVorbis(loopOgg);
  const double seam = loopDecoded.size() == loopPcm.size() ? joinStep(loopDecoded, frames, 64, 22050 - 64) : 1e30;
  if (seam > 1.0) {
    std::fprintf(stderr, "musicgen: the loop's end does not join its start\n");
    return 1;
  }

  const struct {
    const char* name;
    const std::vector<float>* pcm;
    const std::vector<uint8_t>* ogg;
  } tracks[] = {{"music455", &best.intro, &best.introOgg}, {"music456", &loopPcm, &loopOgg}};
  for (const auto& t : tracks) {
    if (t.ogg->empty() || !writeFile(dir + "/" + t.name + ".ogg", *t.ogg)) {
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
