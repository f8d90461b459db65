#include "shell/FramePacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The loop over the pacer with a clock that only moves when a frame costs time or the loop
// waits: the times at which frames start over `ms` milliseconds from `start`.
std::vector<uint32_t> FrameTimes(int32_t rate, uint32_t start, uint32_t frameCost, uint32_t ms, int* waits = nullptr) {
  FramePacer pacer;
  pacer.start(rate, start);
  std::vector<uint32_t> times;
  uint32_t now = start;
  int waited = 0;
  while (now - start < ms) {
    const uint32_t wait = pacer.msUntilDue(now);
    if (wait > 0) {
      now += wait;
      ++waited;
      continue;
    }
    pacer.frameStarted(now);
    times.push_back(now);
    now += frameCost;
  }
  if (waits) *waits = waited;
  return times;
}

}  // namespace

TEST(FramePacing, RateForTheLimitDisplayAndPower) {
  const PowerState mains{DisplayState::On, false};
  const PowerState battery{DisplayState::On, true};
  const PowerState dimmed{DisplayState::Dimmed, false};
  const PowerState dimmedOnBattery{DisplayState::Dimmed, true};
  const struct {
    int32_t limit, display;
    bool saving;
    PowerState power;
    int32_t rate;
  } cases[] = {
      {60, 75, true, mains, 60},        {30, 75, true, mains, 30},
      {1, 75, true, mains, 75},         {1, 144, false, mains, 144},
      {0, 75, true, mains, 0},          // no limit: no pacing at all
      {45, 75, true, mains, 60},        // not a limit: the default
      {60, 60, true, battery, 30},      {1, 144, true, battery, 30},
      {0, 60, true, battery, 30},       {30, 60, true, battery, 30},
      {60, 60, false, battery, 60},     {0, 60, false, battery, 0},   // battery saving off
      {60, 60, true, dimmed, 30},       {30, 60, true, dimmed, 15},
      {1, 75, true, dimmed, 37},        {0, 75, true, dimmed, 37},   // half the display's rate
      {60, 60, true, dimmedOnBattery, 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PacedFrameRate(c.limit, c.display, c.saving, c.power), c.rate)
        << "limit " << c.limit << ", display " << c.display << " Hz, saving " << c.saving << ", battery "
        << c.power.onBattery << ", dimmed " << (c.power.display == DisplayState::Dimmed);
  }
}

TEST(FramePacing, ReportedStatesAndRates) {
  EXPECT_EQ(DisplayStateOfValue(0), DisplayState::Off);
  EXPECT_EQ(DisplayStateOfValue(1), DisplayState::On);
  EXPECT_EQ(DisplayStateOfValue(2), DisplayState::Dimmed);
  EXPECT_EQ(DisplayStateOfValue(7), DisplayState::On);
  EXPECT_EQ(DisplayRefreshRate(0), 60);  // the hardware's default
  EXPECT_EQ(DisplayRefreshRate(1), 60);
  EXPECT_EQ(DisplayRefreshRate(75), 75);
  EXPECT_EQ(DisplayRefreshRate(0xFFFFFFFF), 60);
  EXPECT_TRUE(RunsOnBattery(0, 0));
  EXPECT_TRUE(RunsOnBattery(1, 1));     // battery saver on mains power
  EXPECT_FALSE(RunsOnBattery(1, 0));
  EXPECT_FALSE(RunsOnBattery(255, 0));  // unknown
}

// Fast frames come exactly at their slots, the rate exact over every second, whatever the
// millisecond clock's reading at the start (far into it and across its wrap).
TEST(FramePacing, FastFramesComeAtTheirSlots) {
  for (uint32_t start : {0u, 1u << 27, 0xFFFFFFFFu - 500}) {
    for (int32_t rate : {30, 60, 75, 144}) {
      SCOPED_TRACE(::testing::Message() << rate << " fps from " << start);
      const std::vector<uint32_t> t = FrameTimes(rate, start, 3, 3000);
      ASSERT_EQ(t.size(), static_cast<size_t>(3 * rate));
      for (size_t k = 0; k < t.size(); ++k) {
        const uint32_t slot = start + static_cast<uint32_t>((k % rate) * 1000 / rate) + static_cast<uint32_t>(k / rate) * 1000;
        EXPECT_EQ(t[k], slot) << "frame " << k;
      }
    }
  }
}

// A frame slower than its slot starts the next at once; frames are never drawn back to back
// to catch up, and the pace returns as soon as frames are fast again.
TEST(FramePacing, SlowFramesAreNotCaughtUp) {
  FramePacer pacer;
  pacer.start(60, 1000);
  EXPECT_EQ(pacer.msUntilDue(1000), 0u);
  pacer.frameStarted(1000);
  EXPECT_EQ(pacer.msUntilDue(1010), 6u);  // the slot at 1016
  pacer.frameStarted(1016);
  // That frame took 100 ms: the next starts late, at once, and the one after it comes a slot
  // later, not five frames back to back.
  EXPECT_EQ(pacer.msUntilDue(1116), 0u);
  pacer.frameStarted(1116);
  EXPECT_EQ(pacer.msUntilDue(1116), 16u);
  EXPECT_EQ(pacer.msUntilDue(1120), 12u);
  pacer.frameStarted(1132);
  EXPECT_EQ(pacer.msUntilDue(1135), 14u);
}

// Without a limit no frame ever waits, fast or slow; with one, slow frames do not wait either.
TEST(FramePacing, NoLimitAndSlowFramesNeverWait) {
  int waits = -1;
  const std::vector<uint32_t> slow = FrameTimes(0, 0, 20, 2000, &waits);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(slow.size(), 100u);
  FrameTimes(0, 0, 1, 500, &waits);
  EXPECT_EQ(waits, 0);
  const std::vector<uint32_t> late = FrameTimes(30, 0, 40, 2000, &waits);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(late.size(), 50u);
}

TEST(FramePacing, ANewRateStartsANewGrid) {
  FramePacer pacer;
  pacer.start(60, 0);
  pacer.frameStarted(0);
  pacer.start(30, 5);
  EXPECT_EQ(pacer.rate(), 30);
  EXPECT_EQ(pacer.msUntilDue(5), 0u);
  pacer.frameStarted(5);
  EXPECT_EQ(pacer.msUntilDue(5), 33u);
  pacer.start(-3, 9);
  EXPECT_EQ(pacer.rate(), 0);
  EXPECT_EQ(pacer.msUntilDue(9), 0u);
}
