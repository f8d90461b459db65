#include "shell/SaverSettings.h"

#include <iterator>

#include "resources/DialogIds.h"
#include "shell/FramePacing.h"

namespace {

using S = SaverSettings;
constexpr StoredKind kBoolean = StoredKind::Boolean, kNumber = StoredKind::Number, kByte = StoredKind::Byte,
                     kChoice = StoredKind::Choice;

// The frame-rate limits in the order the dialog's list offers them.
constexpr SettingChoice kFrameLimits[] = {
    {kFrameLimit30, "frame_limit_30"},
    {kFrameLimit60, "frame_limit_60"},
    {kFrameLimitDisplay, "frame_limit_display"},
    {kFrameLimitNone, "frame_limit_none"},
};

// In the order the values are read. DigClock_24H has no check box of its own (two radio
// buttons show it) and SFX no key in the default-settings text. FrameLimit and BatterySaving
// came later and follow the others in every order, and AllMonitors came after them.
constexpr SettingRow<S> kRows[] = {
    {&S::ShowFPS, "ShowFPS", "ShowFPS", kBoolean, IDC_SHOW_FPS},
    {&S::DigClock_24H, "DigClock_24H", "DigClock_24H", kBoolean},
    {&S::GmCntrl, "GmCntrl", "GammControl", kByte, IDC_GAMMA, {10, 200}},
    {&S::ShowTime, "ShowTime", "ShowTime", kBoolean, IDC_SHOW_TIME},
    {&S::ExitOnMouseMove, "ExitOnMouseMove", "ExitOnMouseMove", kBoolean, IDC_EXIT_ON_MOVE},
    {&S::SFX, "SFX", nullptr, kBoolean, IDC_SFX},
    {&S::Music, "Music", "Music", kBoolean, IDC_MUSIC},
    {&S::MusicVolume, "MusicVolume", "MusicVolume", kNumber, IDC_VOLUME, {1, 100}},
    {&S::UseDesktopSettings, "UseDesktopSettings", "UseDktpSet", kBoolean, IDC_USE_DESKTOP},
    {&S::Height, "Height", "MH", kNumber},
    {&S::Width, "Width", "MW", kNumber},
    {&S::BitCount, "BitCount", "MBitCount", kNumber},
    {&S::FSAA, "FSAA", "FSAA", kNumber},
    {&S::FrameLimit, "FrameLimit", "FrameLimit", kChoice, IDC_FRAME_LIMIT, {}, {kFrameLimits, std::size(kFrameLimits)}},
    {&S::BatterySaving, "BatterySaving", "BatterySaving", kBoolean, IDC_BATTERY_SAVING},
    {&S::AllMonitors, "AllMonitors", "AllMonitors", kBoolean, IDC_ALL_MONITORS},
};

// The booleans first, then the numbers.
constexpr const char* kWriteOrder[] = {
    "ShowFPS", "DigClock_24H", "ShowTime", "ExitOnMouseMove", "SFX", "Music", "UseDesktopSettings",
    "GmCntrl", "Height", "Width", "BitCount", "FSAA", "MusicVolume", "FrameLimit", "BatterySaving",
    "AllMonitors", nullptr};

// By key: DigClock_24H, ExitOnMouseMove, FSAA, GammControl, MBitCount, MH, MW, Music,
// MusicVolume, ShowFPS, ShowTime, UseDktpSet; then the later FrameLimit, BatterySaving and
// AllMonitors.
constexpr const char* kDefaultsOrder[] = {
    "DigClock_24H", "ExitOnMouseMove", "FSAA", "GmCntrl", "BitCount", "Height", "Width", "Music",
    "MusicVolume", "ShowFPS", "ShowTime", "UseDesktopSettings", "FrameLimit", "BatterySaving", "AllMonitors",
    nullptr};

static_assert(isSettingsOrder(kRows, kWriteOrder, false), "the write order names every value once");
static_assert(isSettingsOrder(kRows, kDefaultsOrder, true), "the defaults order names every keyed value once");

constexpr SettingsTable<S> kTable{kRows, std::size(kRows), kWriteOrder, kDefaultsOrder};

}  // namespace

const SettingsTable<SaverSettings>& saverSettingsTable() { return kTable; }
