#pragma once
// How fast the loop draws. The FrameLimit setting names a rate (30 or 60 frames a second, the
// display's refresh rate, or none); the machine's state lowers it: on battery (with the
// BatterySaving setting on) at most 30, with the display dimmed half of it, and with the
// display off nothing is drawn at all. Frames are paced to slots: the loop waits until the
// next slot's time instead of sleeping a fixed time, and the animation is driven by the time
// that really passed, so the scene moves the same distance a second at every rate. Portable.
#include <cstdint>

// The stored FrameLimit values.
constexpr int32_t kFrameLimitNone = 0;
constexpr int32_t kFrameLimitDisplay = 1;
constexpr int32_t kFrameLimit30 = 30;
constexpr int32_t kFrameLimit60 = 60;
// Where the system reports no refresh rate (0 or 1: the hardware's default).
constexpr int32_t kDefaultDisplayRate = 60;
// The most frames a second on battery with BatterySaving on.
constexpr int32_t kBatteryFrameRate = 30;

// The display's state as the system's power notifications report it (the console display
// state's values: 0 off, 1 on, 2 dimmed; the monitor power state knows only 0 and 1).
enum class DisplayState : uint8_t { Off = 0, On = 1, Dimmed = 2 };

// A notification's value as a display state; a value no state has counts as on.
DisplayState DisplayStateOfValue(uint32_t value);

// What the system reports of its power: the display, and whether the machine runs on
// battery or in battery saver.
struct PowerState {
  DisplayState display = DisplayState::On;
  bool onBattery = false;
};

// The system's power status bytes (ACLineStatus 0: on battery; 1 on mains, 255 unknown;
// SystemStatusFlag 1: battery saver on, from Windows 10 on) as "runs on battery".
constexpr bool RunsOnBattery(uint8_t acLineStatus, uint8_t systemStatusFlag) {
  return acLineStatus == 0 || systemStatusFlag == 1;
}

// The refresh rate of a display as the system reports it, in Hz: 0 and 1 stand for the
// hardware's default, which is taken as 60.
int32_t DisplayRefreshRate(uint32_t reported);

// The rate frames are paced to, in frames a second, for the FrameLimit setting (a value no
// limit has counts as the default 60), the display's refresh rate, the BatterySaving setting
// and the power state: 0 for no pacing at all (frames as fast as they come). On battery with
// BatterySaving on, at most 30; dimmed, half of that (half the display's rate where nothing
// else limits), at least 1. With the display off nothing is drawn, whatever this says.
int32_t PacedFrameRate(int32_t frameLimit, int32_t displayRate, bool batterySaving, const PowerState& power);

// The slots of a paced loop on a 32-bit millisecond clock (differences wrap-safe): slot k of
// a grid is due floor(k * 1000 / rate) ms after the grid's start, so the rate is exact on
// average although single waits are whole milliseconds. A frame that comes after the next slot
// has passed already (the frame took longer than its slot) starts a new grid from itself: the
// loop never draws frames back to back to catch up. Without a rate every frame is due at once.
class FramePacer {
 public:
  // A new grid at `now` with `rate` frames a second (0: none); its first frame is due at once.
  void start(int32_t rate, uint32_t now);
  int32_t rate() const { return rate_; }
  // Milliseconds from `now` until the next frame is due; 0 when it is due.
  uint32_t msUntilDue(uint32_t now) const;
  // A frame starts at `now`, at or after its slot: the next slot is the one after it.
  void frameStarted(uint32_t now);

 private:
  uint32_t slotTime(uint32_t index) const;

  int32_t rate_ = 0;
  uint32_t origin_ = 0;
  uint32_t next_ = 0;  // the index of the next slot in the grid
};
