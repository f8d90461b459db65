#include "shell/OverlayText.h"

#include <cstdio>

std::string ClockText(int hours, int minutes, int seconds, bool twentyFourHour) {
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
  if (c == ' ') return -1;
  if (c < '0') return kGlyphDot;
  if (c == 'A') return kGlyphA;
  if (c == 'M') return kGlyphM;
  if (c == 'P') return kGlyphP;
  return -1;
}
