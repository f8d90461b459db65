#pragma once
// What the configuration dialog decides without a window: which antialiasing type an entry of
// its list stands for, which controls the settings enable, and which trackbar notifications
// carry a new position.
#include <cstdint>
#include <string_view>

#include "shell/ModeList.h"
#include "shell/SaverSettings.h"

// The multisample type of the entry-th entry of the antialiasing list, which lists the offered
// types in the order of kMultiSampleTypes: the entry-th offered type (entry 0 is the first
// offered one, "none" on every device). `current` when fewer types are offered.
int32_t MultiSampleTypeOfEntry(const bool offered[kMultiSampleTypeCount], int entry, int32_t current);

// The volume trackbar and its label serve both music and effects.
constexpr bool VolumeControlsEnabled(const SaverSettings& s) { return s.Music != 0 || s.SFX != 0; }
// The 12/24-hour choice matters only while the clock is shown.
constexpr bool ClockStyleEnabled(const SaverSettings& s) { return s.ShowTime != 0; }
// With the desktop's own mode the list still shows the choice but cannot change it.
constexpr bool ModeListEnabled(const SaverSettings& s) { return s.UseDesktopSettings == 0; }

// Trackbar notification codes (WM_HSCROLL's low word of wParam).
enum : int {
  kTrackLineUp = 0,
  kTrackLineDown = 1,
  kTrackPageUp = 2,
  kTrackPageDown = 3,
  kTrackThumbPosition = 4,
  kTrackThumbTrack = 5,
  kTrackTop = 6,
  kTrackBottom = 7,
  kTrackEndTrack = 8,
};
// Every code a trackbar sends after its position may have moved: arrow keys and the mouse
// wheel (line steps), Page Up/Down and clicks beside the thumb, Home/End, drags, and the end
// of any of these. So the stored value is always the one the trackbar shows.
constexpr bool TrackbarCodeTakesPosition(int code) { return code >= kTrackLineUp && code <= kTrackEndTrack; }

// The gamma setting a trackbar position gives (its low 8 bits).
constexpr uint8_t GammaOfPosition(intptr_t position) { return static_cast<uint8_t>(position & 0xFF); }


// "Visit..." opens only what is a web address (http or https, lower-cased as every value of
// the default-settings text): a replaced text cannot make the button start a program or open
// a local file.
bool IsWebAddress(std::string_view url);
