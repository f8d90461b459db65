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

// Overlay geometry in fractions of the viewport (x to the right, y downwards).
constexpr float kGlyphWidth = 0.037f;
constexpr float kGlyphHeight = 0.048f;
constexpr float kShadowScale = 1.07f;
constexpr float kClockLeft24 = 0.7f;
constexpr float kClockLeft12 = 0.626f;
constexpr float kClockTop = 0.92f;
constexpr float kCounterLeft = 0.01f;
constexpr float kCounterTop = 0.01f;
constexpr float kGlyphAdvance = 0.037f;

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
