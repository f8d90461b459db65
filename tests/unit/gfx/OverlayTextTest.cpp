#include "shell/OverlayText.h"

#include <gtest/gtest.h>

TEST(OverlayText, ClockStrings) {
  struct Case {
    int h, m, s;
    bool h24;
    const char* text;
  } cases[] = {
      {0, 5, 9, false, "12:05:09AM"},  // midnight hour
      {12, 30, 0, false, "12:30:00PM"},  // noon hour
      {13, 7, 0, false, " 1:07:00PM"},   // first position empty
      {9, 15, 0, false, " 9:15:00AM"},
      {11, 59, 59, false, "11:59:59AM"},
      {23, 0, 1, false, "11:00:01PM"},
      {10, 0, 0, false, "10:00:00AM"},
      {22, 10, 10, false, "10:10:10PM"},
      {9, 15, 0, true, "09:15:00"},  // leading zero kept
      {0, 0, 0, true, "00:00:00"},
      {23, 59, 59, true, "23:59:59"},
      {12, 0, 0, true, "12:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockText(c.h, c.m, c.s, c.h24), c.text) << c.h << ":" << c.m << ":" << c.s << " 24h=" << c.h24;
  }
}

TEST(OverlayText, CounterAndGlyphSlots) {
  EXPECT_EQ(CounterText(0), "0");
  EXPECT_EQ(CounterText(60), "60");
  EXPECT_EQ(CounterText(1234), "1234");
  EXPECT_EQ(CounterText(-3), "-3");
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(GlyphSlot(c), c - '0');
  EXPECT_EQ(GlyphSlot(':'), kGlyphColon);
  EXPECT_EQ(GlyphSlot('.'), kGlyphDot);
  EXPECT_EQ(GlyphSlot('-'), kGlyphDot);  // any character below '0' but the blank
  EXPECT_EQ(GlyphSlot('A'), kGlyphA);
  EXPECT_EQ(GlyphSlot('M'), kGlyphM);
  EXPECT_EQ(GlyphSlot('P'), kGlyphP);
  EXPECT_EQ(GlyphSlot(' '), -1);
  EXPECT_EQ(GlyphSlot('Z'), -1);
  EXPECT_EQ(kClockLeft12, kClockLeft24 - 2 * kGlyphWidth);
}
