// The composition: D major at 60 beats a minute, a bar of 4 beats lasting 4 s.
//
// The loop (80 bars, 320 s) moves through five sections:
//   bars  0-11  Shallows  pads and the glass-flute voice with its first theme, bells, bubbles
//   bars 12-29  Current   a plucked pulse under a soft kick and shaker; the theme returns higher
//   bars 30-45  Deep      no pulse; dark, low pads in long chords, a horn-like voice, whale calls
//   bars 46-65  Sunlit    the pads open, a celesta arpeggio, kick and water drops, a new theme
//   bars 66-79  Settling  the pulse slows and stops, the first theme stretched, back to the
//                         Shallows' sound, ending on A sus2, which the loop's first chord resolves
// Every random choice draws from a generator with its own fixed seed.
#include "tools/musicgen/Piece.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace musicgen {

namespace {

constexpr double kBar = 4.0;

double bar(double b) { return b * kBar; }

struct ChartEntry {
  int bar, bars;
  std::vector<int> notes;
  bool sub = true;
};

// The loop's chords (MIDI, root first). Each swells in a little before its bar and fades out
// under the next one.
const std::vector<ChartEntry>& chart() {
  static const std::vector<ChartEntry> c = {
      // Shallows
      {0, 2, {50, 57, 64, 66, 69}},   // D add9
      {2, 2, {47, 54, 57, 62, 64}},   // Bm7 add11
      {4, 2, {43, 50, 57, 59, 66}},   // Gmaj9
      {6, 2, {45, 52, 57, 59, 64}},   // A sus2
      {8, 2, {42, 50, 57, 62, 66}},   // D/F#
      {10, 2, {40, 47, 55, 59, 66}},  // Em9
      // Current
      {12, 2, {43, 50, 54, 59, 62}},  // Gmaj7
      {14, 2, {45, 52, 57, 61, 64}},  // A
      {16, 2, {47, 54, 57, 62, 66}},  // Bm7
      {18, 2, {42, 49, 57, 61, 64}},  // F#m7
      {20, 2, {43, 50, 57, 59, 66}},  // Gmaj9
      {22, 2, {42, 50, 57, 64, 66}},  // D/F# add9
      {24, 2, {40, 47, 55, 62, 66}},  // Em9
      {26, 2, {45, 52, 57, 62, 64}},  // A sus4
      {28, 2, {45, 52, 57, 61, 64}},  // A
      // Deep
      {30, 4, {35, 47, 54, 61, 62}, false},  // Bm9, low
      {34, 4, {43, 50, 54, 59, 61}},         // Gmaj7#11
      {38, 4, {40, 52, 55, 59, 66}},         // Em9
      {42, 2, {42, 49, 52, 57, 59}},         // F#m11
      {44, 2, {45, 52, 57, 59, 64}},         // A sus2
      // Sunlit
      {46, 2, {50, 57, 61, 64, 66}},  // Dmaj9
      {48, 2, {49, 57, 61, 64, 69}},  // A/C#
      {50, 2, {47, 54, 57, 62, 66}},  // Bm7
      {52, 2, {43, 50, 57, 59, 66}},  // Gmaj9
      {54, 2, {42, 50, 57, 62, 66}},  // D/F#
      {56, 2, {40, 47, 55, 59, 62}},  // Em7
      {58, 2, {43, 50, 54, 59, 62}},  // Gmaj7
      {60, 1, {45, 52, 57, 62, 64}},  // A sus4
      {61, 1, {45, 52, 57, 61, 64}},  // A
      {62, 2, {47, 54, 57, 62, 64}},  // Bm7 add11
      {64, 2, {43, 50, 57, 59, 66}},  // Gmaj9
      // Settling
      {66, 2, {50, 57, 64, 66, 69}},  // D add9
      {68, 2, {47, 54, 57, 61, 62}},  // Bm9
      {70, 2, {43, 50, 54, 59, 62}},  // Gmaj7
      {72, 2, {40, 47, 55, 59, 66}},  // Em9
      {74, 2, {43, 50, 52, 57, 59}},  // G6/9
      {76, 4, {45, 52, 57, 59, 64}},  // A sus2, resolved by the D add9 at bar 0
  };
  return c;
}

const std::vector<int>& chordAt(double t) {
  const double b = t / kBar;
  for (const ChartEntry& e : chart())
    if (b >= e.bar && b < e.bar + e.bars) return e.notes;
  return chart().back().notes;
}

// The chord's notes and their octaves within [lo, hi], low to high.
std::vector<int> chordTones(double t, int lo, int hi) {
  std::set<int> tones;
  for (int n : chordAt(t))
    for (int o = -24; o <= 36; o += 12)
      if (n + o >= lo && n + o <= hi) tones.insert(n + o);
  return std::vector<int>(tones.begin(), tones.end());
}

// 0 outside [from, to); inside, from 0.15 up to 1 over `in` seconds, and down again to 0.15
// over the last `out` seconds.
double ramp(double t, double from, double to, double in, double out) {
  if (t < from || t >= to) return 0;
  return std::min({1.0, (t - from) / in + 0.15, (to - t) / out + 0.15});
}

Phrase phrase(Timbre timbre, double level, double pan, std::initializer_list<LeadNote> notes) {
  Phrase p{timbre, level, pan, notes};
  return p;
}

// Notes of the melodic voice: start (s), length (s), MIDI note, velocity.
void melodies(Score& s) {
  // Shallows: the first theme, over Gmaj9, A sus2, D/F# and Em9.
  s.phrases.push_back(phrase(Timbre::Glass, 1.0, 0.45,
                             {{16.0, 1.0, 74, 0.8}, {17.0, 1.0, 76, 0.85}, {18.0, 2.5, 78, 1.0},
                              {20.5, 0.5, 76, 0.75}, {21.0, 2.2, 71, 0.85}}));
  s.phrases.push_back(phrase(Timbre::Glass, 1.0, 0.5,
                             {{25.0, 1.0, 76, 0.8}, {26.0, 1.0, 78, 0.85}, {27.0, 3.0, 81, 1.0},
                              {30.0, 2.0, 76, 0.8}}));
  s.phrases.push_back(phrase(Timbre::Glass, 1.0, 0.55,
                             {{33.0, 1.5, 78, 0.9}, {34.5, 0.5, 76, 0.7}, {35.0, 1.0, 74, 0.8},
                              {36.0, 3.0, 69, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Glass, 1.0, 0.45,
                             {{41.0, 1.0, 71, 0.8}, {42.0, 1.0, 74, 0.85}, {43.0, 1.0, 78, 0.9},
                              {44.0, 3.8, 76, 1.0}}));
  // Current: the theme again over the pulse, higher and with more motion.
  s.phrases.push_back(phrase(Timbre::Glass, 0.9, 0.4,
                             {{80.5, 1.5, 74, 0.85}, {82.0, 0.5, 76, 0.7}, {82.5, 1.5, 78, 0.9},
                              {84.0, 2.0, 81, 1.0}, {86.0, 1.8, 83, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Glass, 0.9, 0.5,
                             {{88.5, 1.0, 81, 0.9}, {89.5, 1.0, 78, 0.8}, {90.5, 3.3, 76, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Glass, 0.9, 0.45,
                             {{97.0, 1.0, 74, 0.8}, {98.0, 1.0, 76, 0.8}, {99.0, 1.0, 78, 0.85},
                              {100.0, 1.0, 79, 0.9}, {101.0, 2.8, 78, 1.0}}));
  s.phrases.push_back(phrase(Timbre::Glass, 0.9, 0.55,
                             {{105.0, 2.0, 76, 0.9}, {107.0, 1.0, 74, 0.8}, {108.0, 3.5, 76, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Glass, 0.85, 0.5,
                             {{112.5, 1.0, 78, 0.85}, {113.5, 1.0, 76, 0.8}, {114.5, 1.5, 73, 0.85},
                              {116.0, 3.6, 69, 0.9}}));
  // Deep: a slow, low voice.
  s.phrases.push_back(phrase(Timbre::Low, 1.0, 0.6,
                             {{126.0, 3.0, 66, 0.9}, {129.0, 1.0, 64, 0.75}, {130.0, 4.0, 62, 0.9},
                              {134.0, 1.8, 61, 0.8}}));
  s.phrases.push_back(phrase(Timbre::Low, 1.0, 0.4,
                             {{138.0, 4.0, 59, 0.85}, {142.0, 2.0, 61, 0.8}, {144.0, 4.5, 66, 1.0}}));
  s.phrases.push_back(phrase(Timbre::Low, 1.0, 0.55,
                             {{154.0, 2.0, 67, 0.9}, {156.0, 2.0, 66, 0.85}, {158.0, 5.5, 59, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Low, 0.95, 0.45, {{170.0, 2.0, 61, 0.8}, {172.0, 5.5, 64, 0.9}}));
  // Sunlit: a second theme, brighter, in longer lines.
  s.phrases.push_back(phrase(Timbre::Bright, 0.85, 0.45,
                             {{200.0, 0.5, 78, 0.8}, {200.5, 0.5, 81, 0.85}, {201.0, 2.0, 83, 1.0},
                              {203.0, 1.0, 81, 0.8}, {204.0, 1.0, 78, 0.8}, {205.0, 2.8, 74, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.85, 0.55,
                             {{208.0, 0.5, 74, 0.75}, {208.5, 0.5, 76, 0.8}, {209.0, 1.5, 78, 0.9},
                              {210.5, 0.5, 81, 0.8}, {211.0, 3.0, 83, 1.0}, {214.0, 1.8, 81, 0.85}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.85, 0.5,
                             {{216.5, 1.0, 78, 0.85}, {217.5, 1.0, 76, 0.8}, {218.5, 1.0, 74, 0.8},
                              {219.5, 0.5, 76, 0.75}, {220.0, 3.8, 78, 0.95}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.85, 0.45,
                             {{224.5, 1.0, 79, 0.85}, {225.5, 1.0, 78, 0.8}, {226.5, 1.0, 76, 0.8},
                              {227.5, 0.5, 74, 0.75}, {228.0, 2.0, 76, 0.85}, {230.0, 1.8, 71, 0.8}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.8, 0.55,
                             {{232.5, 1.5, 86, 0.9}, {234.0, 0.5, 83, 0.75}, {234.5, 1.5, 81, 0.85},
                              {236.0, 2.0, 78, 0.85}, {238.0, 1.8, 79, 0.8}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.85, 0.5,
                             {{240.0, 2.0, 81, 0.95}, {242.0, 1.0, 78, 0.8}, {243.0, 1.0, 76, 0.8},
                              {244.0, 1.0, 73, 0.85}, {245.0, 2.8, 76, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.85, 0.45,
                             {{249.0, 1.0, 74, 0.8}, {250.0, 1.0, 76, 0.85}, {251.0, 1.0, 78, 0.9},
                              {252.0, 3.8, 81, 1.0}}));
  s.phrases.push_back(phrase(Timbre::Bright, 0.8, 0.5,
                             {{257.0, 1.5, 83, 0.9}, {258.5, 0.5, 81, 0.75}, {259.0, 4.5, 78, 0.9}}));
  // Settling: the first theme's outline, slow, almost a sine.
  s.phrases.push_back(phrase(Timbre::Pure, 0.9, 0.5,
                             {{273.0, 2.0, 78, 0.9}, {275.0, 2.0, 76, 0.85}, {277.0, 3.0, 74, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Pure, 0.9, 0.45,
                             {{281.0, 2.0, 71, 0.85}, {283.0, 2.0, 74, 0.85}, {285.0, 3.8, 78, 0.95}}));
  s.phrases.push_back(phrase(Timbre::Pure, 0.85, 0.55, {{290.0, 2.0, 76, 0.85}, {292.0, 5.0, 74, 0.9}}));
  s.phrases.push_back(phrase(Timbre::Pure, 0.75, 0.5, {{300.0, 2.0, 76, 0.8}, {302.5, 4.5, 69, 0.85}}));
}

// An arpeggio through the chord's tones in [lo, hi], one step every `step` seconds, a bar of
// each of `patterns` in turn (indices into the tones, wrapping), with `accents` as the step
// velocities; a weak step is left out with the chance `rests`.
void arpeggio(std::vector<Hit>& out, Rng& rng, double from, double to, double step, double fadeIn,
              double fadeOut, const std::vector<std::vector<int>>& patterns, const std::vector<double>& accents,
              double rests, int lo, int hi, double level, double decay, double index) {
  int i = 0;
  for (double t = from; t < to - 1e-9; t += step, ++i) {
    if (accents[i % accents.size()] < 0.6 && rng.next() < rests) continue;
    const std::vector<int> tones = chordTones(t, lo, hi);
    const std::vector<int>& pattern = patterns[(i / static_cast<int>(kBar / step)) % patterns.size()];
    const int note = tones[pattern[i % pattern.size()] % tones.size()];
    const double v = accents[i % accents.size()] * ramp(t, from, to, fadeIn, fadeOut) * rng.range(0.85, 1.1);
    const double pan = 0.5 + 0.28 * std::sin(0.37 * i) + rng.range(-0.05, 0.05);
    out.push_back({t + rng.range(-0.006, 0.006), static_cast<double>(note), v * level, pan, decay, index});
  }
}

void pulses(Score& s) {
  Rng rng(0x9011);
  // Current: a muted plucked pulse in eighths.
  arpeggio(s.plucks, rng, bar(12), bar(30), 0.5, 8.0, 8.0,
           {{0, 2, 1, 3, 2, 4, 3, 1}, {0, 3, 2, 4, 1, 3, 2, 5}, {0, 2, 1, 3, 2, 4, 3, 1}, {4, 3, 2, 1, 0, 2, 1, 3}},
           {1.0, 0.45, 0.7, 0.5, 0.85, 0.45, 0.65, 0.5}, 0.15, 62, 78, 0.8, 0, 0);
  // Sunlit: a celesta climbing and falling through two octaves.
  arpeggio(s.bells, rng, bar(46), bar(64), 0.5, 8.0, 8.0, {{0, 1, 2, 3, 4, 3, 2, 1}, {1, 2, 4, 3, 5, 4, 2, 3}},
           {0.9, 0.5, 0.7, 0.55, 0.8, 0.5, 0.7, 0.55}, 0.25, 69, 88, 0.32, 0.7, 0.7);
  // Settling: the pulse in quarters, low, slowing the music down before it stops.
  arpeggio(s.plucks, rng, bar(66), bar(72), 1.0, 2.0, 14.0, {{0, 2, 1, 2}}, {1.0, 0.6, 0.8, 0.6}, 0.0, 50, 66, 0.75, 0, 0);
}

void drums(Score& s) {
  Rng rng(0xD4);
  // Current: a heartbeat kick (beats 1 and 3.5) and a brushed shaker in swung sixteenths.
  for (int b = 14; b < 29; ++b) {
    const double t = bar(b), in = b < 16 ? 0.6 : 1.0;
    s.kicks.push_back({t, 0, 0.85 * in, 0.5});
    s.kicks.push_back({t + 2.5, 0, 0.5 * in, 0.5});
  }
  const double shake[4] = {0.35, 0.12, 0.55, 0.18};
  for (int b = 16; b < 28; ++b)
    for (int k = 0; k < 16; ++k) {
      const double t = bar(b) + 0.25 * k + (k % 2 ? 0.035 : 0.0);
      const double fade = b == 16 ? 0.5 + k / 32.0 : b == 27 ? 1.0 - k / 24.0 : 1.0;
      s.shakers.push_back({t, 0, shake[k % 4] * fade * rng.range(0.8, 1.2), k % 4 < 2 ? 0.6 : 0.68});
    }
  // Sunlit: a half-time kick, water drops on the off-beats and a lighter shaker.
  for (int b = 48; b < 64; ++b) {
    const double t = bar(b), in = b < 50 ? 0.6 : b >= 62 ? 0.7 : 1.0;
    s.kicks.push_back({t, 0, 0.8 * in, 0.5});
    s.kicks.push_back({t + 2.0, 0, 0.45 * in, 0.5});
    if (b % 2) s.kicks.push_back({t + 3.5, 0, 0.25 * in, 0.5});
    static const double kDrops[] = {780, 920, 1040, 1240, 1380};
    s.drops.push_back({t + 1.5, kDrops[rng.below(5)], 0.5 * in * rng.range(0.8, 1.1), rng.range(0.25, 0.45)});
    s.drops.push_back({t + 3.25, kDrops[rng.below(5)], 0.4 * in * rng.range(0.8, 1.1), rng.range(0.55, 0.75)});
    if (b >= 50)
      for (int k = 0; k < 8; ++k)
        s.shakers.push_back({t + 0.5 * k + 0.25, 0, (k % 2 ? 0.3 : 0.2) * in * rng.range(0.85, 1.15), 0.38});
  }
}

// Bells now and then, on the chord's tones in [lo, hi], sometimes answered a fifth or an
// octave lower.
void bells(Score& s, Rng& rng, double from, double to, double gapLo, double gapHi, int lo, int hi, double level) {
  for (double t = from + rng.range(0.0, gapLo); t < to; t += rng.range(gapLo, gapHi)) {
    const std::vector<int> tones = chordTones(t, lo, hi);
    const int note = tones[rng.below(static_cast<int>(tones.size()))];
    const double pan = rng.range(0.15, 0.85);
    s.bells.push_back({t, static_cast<double>(note), level * rng.range(0.6, 1.0), pan});
    if (rng.next() < 0.3)
      s.bells.push_back({t + rng.range(0.9, 1.5), static_cast<double>(note - (rng.next() < 0.5 ? 7 : 12)),
                         level * 0.6, 1 - pan});
  }
}

// A cluster of small bubbles rising past, over about a second.
void bubbles(Score& s, Rng& rng, double t, int count, double level) {
  for (int i = 0; i < count; ++i)
    s.bubbles.push_back({t + rng.range(0.0, 1.4), rng.range(500, 1700), level * rng.range(0.4, 1.0), rng.range(0.2, 0.8)});
}

void colour(Score& s) {
  Rng rng(0xBE11);
  bells(s, rng, 2.0, bar(12), 4.5, 9.0, 74, 90, 0.6);
  bells(s, rng, bar(12), bar(30), 8.0, 14.0, 76, 90, 0.45);
  bells(s, rng, bar(30), bar(46), 7.0, 12.0, 62, 79, 0.5);
  bells(s, rng, bar(66), bar(78), 5.0, 9.0, 74, 90, 0.55);
  // The Sunlit theme's phrase ends are echoed an octave up.
  for (double t : {207.9, 215.9, 223.9, 231.9, 247.9, 255.9})
    s.bells.push_back({t + 0.3, static_cast<double>(chordTones(t, 78, 90).front()), 0.35, t > 230 ? 0.7 : 0.3});

  Rng bubble(0xB0B);
  for (double t : {9.0, 29.0, 46.5, 124.0, 133.5, 149.0, 163.0, 176.0, 278.0, 297.0, 309.0})
    bubbles(s, bubble, t, 4 + bubble.below(5), 0.45);

  // Deep: whale calls far away, and one more as the music settles.
  s.calls.push_back({bar(30) + 2.0, 6.5, 57, 62, 55, 0.8, 0.3});
  s.calls.push_back({bar(35) + 1.0, 7.5, 52, 59, 57, 0.7, 0.7});
  s.calls.push_back({bar(40), 6.0, 62, 66, 61, 0.75, 0.45});
  s.calls.push_back({bar(43) + 2.0, 5.0, 55, 57, 50, 0.55, 0.6});
  s.calls.push_back({bar(73) + 1.0, 6.0, 57, 61, 54, 0.4, 0.35});
}

std::vector<std::pair<double, double>> keys(std::initializer_list<std::pair<double, double>> barKeys) {
  std::vector<std::pair<double, double>> k;
  for (auto [b, v] : barKeys) k.push_back({bar(b), v});
  return k;
}

}  // namespace

Score loopScore() {
  Score s;
  s.period = kLoopFrames / kRate;
  for (const ChartEntry& e : chart()) {
    Chord c;
    c.start = bar(e.bar) - 3.0;
    c.length = bar(e.bars) + 6.5;
    c.notes = e.notes;
    c.sub = e.sub;
    s.chords.push_back(c);
  }
  melodies(s);
  pulses(s);
  drums(s);
  colour(s);
  // The mix, section by section (keys at bars); each curve moves back to its first value over
  // the last bars, so that the loop's end sounds as its start.
  s.padCutoff = Curve(s.period, keys({{0, 950}, {10, 1000}, {13, 1300}, {28, 1350}, {31, 560}, {44, 620},
                                     {47, 1900}, {63, 2100}, {67, 1150}, {76, 950}}));
  s.padBrightness = Curve(s.period, keys({{0, 0.3}, {13, 0.45}, {28, 0.5}, {31, 0.12}, {44, 0.15}, {47, 0.75},
                                         {63, 0.85}, {67, 0.4}, {76, 0.3}}));
  s.surf = Curve(s.period, keys({{0, 0.9}, {12, 0.6}, {28, 0.6}, {31, 1.1}, {44, 1.0}, {47, 0.5}, {63, 0.5},
                                {67, 0.9}, {76, 0.9}}));
  s.master = Curve(s.period, keys({{0, 0.85}, {11, 0.9}, {14, 1.0}, {28, 1.0}, {31, 0.42}, {43, 0.45}, {47, 1.3},
                                  {63, 1.35}, {66, 0.85}, {76, 0.8}}));
  return s;
}

Score introScore(const Score& loop) {
  Score s;
  auto chord = [&](double start, double length, std::vector<int> notes, double level) {
    Chord c;
    c.start = start;
    c.length = length;
    c.notes = std::move(notes);
    c.level = level;
    s.chords.push_back(c);
  };
  chord(-1.0, 13.0, {50, 57, 64, 66, 69}, 0.9);   // D add9
  chord(8.0, 11.5, {43, 50, 54, 59, 62}, 0.95);   // Gmaj7
  chord(14.5, 12.0, {45, 52, 57, 59, 64}, 1.0);   // A sus2, as the loop's end
  s.bells = {{3.0, 81, 0.6, 0.3}, {6.8, 78, 0.5, 0.7}, {11.8, 86, 0.45, 0.4}, {15.5, 76, 0.5, 0.35}};
  // A first hint of the theme.
  s.phrases.push_back(phrase(Timbre::Glass, 0.9, 0.5,
                             {{9.0, 1.0, 74, 0.75}, {10.0, 1.0, 76, 0.8}, {11.0, 2.5, 78, 0.95},
                              {13.5, 0.5, 76, 0.7}, {14.0, 2.4, 71, 0.8}}));
  Rng rng(0x1A7);
  bubbles(s, rng, 4.0, 5, 0.4);
  // The mix as at the loop's end, faded in from silence.
  const double end = loop.period - 1.0;
  s.padCutoff = Curve(0, {{0, loop.padCutoff.at(end)}});
  s.padBrightness = Curve(0, {{0, loop.padBrightness.at(end)}});
  s.surf = Curve(0, {{0, loop.surf.at(end)}});
  s.master = Curve(0, {{0, 0}, {6.0, loop.master.at(end)}});
  return s;
}

}  // namespace musicgen
