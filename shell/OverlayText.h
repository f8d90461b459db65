#pragma once
// The texts of the clock and frame-counter overlay and how their characters map onto the
// fifteen glyph pictures. Portable.
#include <string>

// Glyph slots: 0-9 the digits, then colon, dot, A, M, P.
constexpr int kGlyphCount = 15;
constexpr int kGlyphColon = 10;
constexpr int kGlyphDot = 11;
constexpr int kGlyphA = 12;
constexpr int kGlyphM = 13;
constexpr int kGlyphP = 14;

// Overlay geometry on a 4:3 viewport, in fractions of the viewport (x to the right, y
// downwards). Other shapes keep the glyphs' proportions (see PlaceOverlay).
constexpr float kGlyphWidth = 0.037f;
constexpr float kGlyphHeight = 0.048f;
constexpr float kShadowScale = 1.07f;
constexpr float kClockLeft24 = 0.7f;
constexpr float kClockLeft12 = 0.626f;
constexpr float kClockTop = 0.92f;
constexpr float kCounterLeft = 0.01f;
constexpr float kCounterTop = 0.01f;
constexpr float kGlyphAdvance = 0.037f;
// The clock's right and bottom edges (of its glyphs, not their shadows).
constexpr float kClockRight = kClockLeft24 + 8 * kGlyphAdvance;
constexpr float kClockBottom = kClockTop + kGlyphHeight;

// The slow drift that keeps the overlay from burning into a panel: both lines move by whole
// pixels along a circle, once around in kOverlayDriftPeriod seconds, away from their screen
// edges only (the counter right and down, the clock left and up), by at most the amplitude.
constexpr double kOverlayDriftPeriod = 60.0;
struct OverlayDrift {
  int x = 0;
  int y = 0;
};
// The amplitude in pixels for a glyph height: a fifth of it, at least 2.
int OverlayDriftAmplitude(float glyphHeightPixels);
// The drift at a moment (seconds of the local day, or any running time), 0..amplitude each.
OverlayDrift OverlayDriftAt(double seconds, int amplitude);

// One line of the overlay: its first glyph's top-left corner and the glyph size (the advance
// per character is the glyph's width), in fractions of the viewport.
struct OverlayLine {
  float left = 0;
  float top = 0;
  float glyphWidth = 0;
  float glyphHeight = 0;
};
struct OverlayPlacement {
  OverlayLine clock;
  OverlayLine counter;
};

// Where the clock (8 characters in 24-hour form, 10 in 12-hour form) and the counter go on a
// viewport of width x height pixels at a moment (seconds, for the drift). The glyphs are the
// 4:3 layout's glyphs fitted into the viewport: the 4:3 sizes on a 4:3 viewport, and on any
// other shape the same proportions, neither side larger than the 4:3 layout's fraction of that
// side (so they cover no more than they would stretched). The counter keeps its corner at
// (0.01, 0.01); the clock keeps its right edge at kClockRight and its bottom at kClockBottom,
// so both stay in their corners with their shadows on the screen. Then the drift moves them.
OverlayPlacement PlaceOverlay(float width, float height, bool clock24, double seconds);

// The clock for a local time. 24-hour: "HH:MM:SS". 12-hour: ten characters, the hours 1-12
// with a blank first position when the tens digit is 0, then "AM" or "PM" — "12:05:09AM",
// " 1:07:00PM". Hours outside 0-23 are taken modulo 24.
std::string ClockText(int hours, int minutes, int seconds, bool twentyFourHour);

// The frame counter: the number as "%i" formats it.
std::string CounterText(int frames);

// The glyph drawn for a character: c - '0' for '0'-':', 11 (dot) for '.' and every other
// character below '0' except the blank, 12/13/14 for 'A'/'M'/'P'; -1 (nothing drawn) for ' '
// and everything else.
int GlyphSlot(char c);
