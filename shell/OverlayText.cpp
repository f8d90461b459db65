/*
 * Formats the clock and frame counter as text, maps characters to glyph slots and computes where
 * both lines stand on a viewport. The functions share no state. PlaceOverlay fixes the glyph size
 * first, because the drift's amplitude depends on its pixel height and the clock's left edge on
 * its width.
 */
#include "shell/OverlayText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string ClockText(int hours, int minutes, int seconds, bool twentyFourHour) {
  // The remainder keeps its sign, so -1 stays -1, and adding 24 and reducing again gives 23.
  hours = ((hours % 24) + 24) % 24;
  char text[16];
  if (twentyFourHour) {
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hours, minutes % 100, seconds % 100);
    return text;
  }
  bool am = true;
  if (hours >= 12) {
    am = false;
    if (hours != 12) hours -= 12;
  }
  if (hours == 0) hours = 12;
  std::snprintf(text, sizeof(text), "%c%d:%02d:%02d%cM", hours / 10 == 0 ? ' ' : '1', hours % 10,
                minutes % 100, seconds % 100, am ? 'A' : 'P');
  return text;
}

std::string CounterText(int frames) {
  char text[16];
  std::snprintf(text, sizeof(text), "%i", frames);
  return text;
}

int GlyphSlot(char c) {
  if (c >= '0' && c <= ':') return c - '0';
  // Has to precede the next test: the blank also sorts below '0' and would otherwise be drawn as a
  // dot.
  if (c == ' ') return -1;
  if (c < '0') return kGlyphDot;
  if (c == 'A') return kGlyphA;
  if (c == 'M') return kGlyphM;
  if (c == 'P') return kGlyphP;
  return -1;
}

int OverlayDriftAmplitude(float glyphHeightPixels) {
  const int a = static_cast<int>(std::lround(glyphHeightPixels * 0.2f));
  return std::max(a, 2);
}

OverlayDrift OverlayDriftAt(double seconds, int amplitude) {
  const double kTwoPi = 6.283185307179586;
  const double turn = std::fmod(seconds, kOverlayDriftPeriod) / kOverlayDriftPeriod;
  const double angle = kTwoPi * (turn < 0 ? turn + 1.0 : turn);
  OverlayDrift d;
  // Each term runs from 0 to the amplitude: with 10, second 0 gives (0, 5) and second 15 gives (5,
  // 0).
  d.x = static_cast<int>(std::lround(amplitude * (1.0 - std::cos(angle)) / 2.0));
  d.y = static_cast<int>(std::lround(amplitude * (1.0 - std::sin(angle)) / 2.0));
  return d;
}

OverlayPlacement PlaceOverlay(float width, float height, bool clock24, double seconds) {
  OverlayPlacement p;
  // Written as negations so that NaN is caught as well as zero; the divisions below need positive
  // sizes.
  if (!(width > 0) || !(height > 0)) return p;
  // The glyph in pixels: the 4:3 layout's glyph on the largest 4:3 area the viewport holds.
  const float glyphW = kGlyphWidth * std::min(width, height * 4.0f / 3.0f);
  const float glyphH = kGlyphHeight * std::min(height, width * 3.0f / 4.0f);
  const OverlayDrift drift = OverlayDriftAt(seconds, OverlayDriftAmplitude(glyphH));
  const float characters = clock24 ? 8.0f : 10.0f;

  p.counter.glyphWidth = p.clock.glyphWidth = glyphW / width;
  p.counter.glyphHeight = p.clock.glyphHeight = glyphH / height;
  p.counter.left = kCounterLeft + static_cast<float>(drift.x) / width;
  p.counter.top = kCounterTop + static_cast<float>(drift.y) / height;
  // Measured back from the right edge: on 4:3 in 24-hour form without drift, 0.996 - 8 * 0.037
  // gives 0.7, kClockLeft24.
  p.clock.left = kClockRight - (characters * glyphW + static_cast<float>(drift.x)) / width;
  p.clock.top = kClockBottom - (glyphH + static_cast<float>(drift.y)) / height;
  return p;
}
