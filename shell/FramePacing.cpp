/*
 * Works out a frame rate from the settings and the power state, and times frames on a grid of
 * slots at that rate. A caller starts the pacer with the rate, waits for msUntilDue() and reports
 * each frame with frameStarted(), which moves the grid on.
 */
#include "shell/FramePacing.h"

DisplayState DisplayStateOfValue(uint32_t value) {
  if (value == 0) return DisplayState::Off;
  if (value == 2) return DisplayState::Dimmed;
  return DisplayState::On;
}

int32_t DisplayRefreshRate(uint32_t reported) {
  if (reported <= 1 || reported > 1000) return kDefaultDisplayRate;
  return static_cast<int32_t>(reported);
}

int32_t PacedFrameRate(int32_t frameLimit, int32_t displayRate, bool batterySaving, const PowerState& power) {
  int32_t rate = 0;
  switch (frameLimit) {
    case kFrameLimitNone:
      rate = 0;
      break;
    case kFrameLimitDisplay:
      rate = displayRate > 0 ? displayRate : kDefaultDisplayRate;
      break;
    case kFrameLimit30:
      rate = kFrameLimit30;
      break;
    default:
      rate = kFrameLimit60;
      break;
  }
  // Rate 0 means unlimited, so it needs its own test: it would pass the comparison as a low rate.
  if (power.onBattery && batterySaving && (rate == 0 || rate > kBatteryFrameRate)) rate = kBatteryFrameRate;
  if (power.display == DisplayState::Dimmed) {
    const int32_t full = rate > 0 ? rate : (displayRate > 0 ? displayRate : kDefaultDisplayRate);
    rate = full / 2 > 0 ? full / 2 : 1;
  }
  return rate;
}

void FramePacer::start(int32_t rate, uint32_t now) {
  rate_ = rate > 0 ? rate : 0;
  origin_ = now;
  next_ = 0;
}

// Divides by rate_, so callers rule out 0 first. The product is 64-bit because index * 1000 can
// outgrow 32 bits. At 60 frames a second slots 0 to 3 fall at 0, 16, 33 and 50 ms.
uint32_t FramePacer::slotTime(uint32_t index) const {
  return origin_ + static_cast<uint32_t>(static_cast<uint64_t>(index) * 1000u / static_cast<uint32_t>(rate_));
}

uint32_t FramePacer::msUntilDue(uint32_t now) const {
  if (rate_ == 0) return 0;
  // Read as signed, a slot already passed comes out negative, also across the counter's wrap.
  const int32_t ahead = static_cast<int32_t>(slotTime(next_) - now);
  return ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
}

void FramePacer::frameStarted(uint32_t now) {
  if (rate_ == 0) return;
  next_ += 1;
  // At 60 with origin 1000 and next_ 1, a frame at 1040 finds slot 2 due at 1033, so the grid
  // restarts at 1040 and the next frame is due at 1056.
  if (static_cast<int32_t>(now - slotTime(next_)) >= 0) {
    // Behind by a whole slot: the next frame comes one slot after this one.
    origin_ = now;
    next_ = 1;
    return;
  }
  // A whole second of slots: move the grid's start on, keeping the index small.
  if (next_ >= static_cast<uint32_t>(rate_)) {
    // rate_ slots last exactly 1000 ms, so moving both values leaves every slot time unchanged.
    origin_ += 1000;
    next_ -= static_cast<uint32_t>(rate_);
  }
}
