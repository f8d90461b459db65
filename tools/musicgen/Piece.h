// What the two tracks play: the events of each voice, in seconds, and the curves that shape
// the mix over time. The composition is in Piece.cpp, the sound of each voice in MusicGen.cpp.
#pragma once

#include <vector>

#include "tools/musicgen/Synth.h"

namespace musicgen {

// A chord held by soft pad voices, each note three detuned oscillators.
struct Chord {
  double start = 0, length = 0;
  std::vector<int> notes;  // MIDI, root first
  double level = 1;
  bool sub = true;  // a sine an octave under the root
};

struct LeadNote {
  double start, length;
  int note;
  double velocity;
};

// How the melodic voice sounds in a phrase.
enum class Timbre {
  Glass,   // a breathy, flute-like tone
  Low,     // a darker, horn-like tone in the middle register
  Bright,  // more overtones, quicker to speak
  Pure,    // almost a sine, slow to swell
};

// One phrase of the melodic voice: its notes glide into each other and share one breath.
struct Phrase {
  Timbre timbre;
  double level, pan;
  std::vector<LeadNote> notes;
};

// A struck sound: a bell, a pluck, a soft kick, a brushed shaker, a water drop or a bubble.
// `value` is a MIDI note for pitched sounds, a frequency in Hz for drops and bubbles.
struct Hit {
  double start;
  double value;
  double level, pan;
  double decay = 2.2;  // bells: seconds to fall by 1/e
  double index = 1.6;  // bells: how much metal in the tone (FM depth)
};

// A whale-like call: a slow glide up to a peak and down again (MIDI notes).
struct Call {
  double start, length;
  double from, peak, to;
  double level, pan;
};

struct Score {
  double period = 0;  // the loop's length; 0: a track played once
  std::vector<Chord> chords;
  std::vector<Phrase> phrases;
  std::vector<Hit> bells, plucks, kicks, shakers, drops, bubbles;
  std::vector<Call> calls;
  // The mix over time: the pads' low-pass cutoff (Hz) and brightness (0 dark .. 1 open), the
  // level of the distant surf, and the master gain.
  Curve padCutoff, padBrightness, surf, master;
};

// The loop's length in frames: 80 bars of 4 s less 256 frames (6 ms), a whole number of the
// codec's long blocks of 1024 frames, so that the encoder's blocks fall on the same frames of
// the music in every round (see LoopEncoding in VorbisWriter.h).
constexpr long kLoopFrames = 13781L * 1024;

// The loop: 80 bars of 4 beats at 60 beats a minute, kLoopFrames long, in five sections.
Score loopScore();
// The opening: it shares the mix settings of the loop's end, into which it is faded (see
// handOver in MusicGen.cpp).
Score introScore(const Score& loop);

}  // namespace musicgen
