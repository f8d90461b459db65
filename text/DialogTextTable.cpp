/*
 * Pairs the controls of the two dialogs with the language keys whose texts they show, and builds
 * the finished text of an entry. DialogText looks the key up at each call, so a reloaded language
 * table takes effect the next time the entries are applied.
 */
#include "text/DialogTextTable.h"

#include "resources/DialogIds.h"

// Controls 1 and 2 are the Windows identifiers IDOK and IDCANCEL. Punctuation belongs to the key:
// "master_volume" without its colon would not find the line "#master_volume:#".
const DialogTextEntry kConfigDialogTexts[] = {
    {0, "screensaver_configuration", ""},
    {IDC_VIDEO_GROUP, "video_mode_selection", ""},
    {IDC_SOUND_GROUP, "sound_control", ""},
    {IDC_GRAPHICS_GROUP, "graphics", ""},
    {IDC_PRODUCTS_GROUP, "products", ""},
    {IDC_MISC_GROUP, "misc_options", ""},
    {IDC_USE_DESKTOP, "use_desktop_settings", ""},
    {IDC_MUSIC, "enable_music", ""},
    {IDC_VOLUME_LABEL, "master_volume:", ""},
    {IDC_SFX, "enable_sfx", ""},
    // Replaced by the current value as soon as the settings reach the controls.
    {IDC_GAMMA_LABEL, "gamma_control:", " 100%"},
    {IDC_ANTIALIAS_LABEL, "fullscreen_antialiasing", ""},
    {IDC_VISIT_TEXT, "visit_our_official_web-site_for_more_great_3d_screensavers", ""},
    {IDC_RESTORE_DEFAULTS, "restore_defaults", ""},
    {IDC_VISIT, "visit...", ""},
    {1, "ok", ""},
    {2, "cancel", ""},
    {IDC_SHOW_FPS, "show_fps", ""},
    {IDC_SHOW_TIME, "show_time", ""},
    {IDC_CLOCK_24H, "24h_style", ""},
    {IDC_CLOCK_12H, "12h_style", ""},
    {IDC_EXIT_ON_MOVE, "exit_on_mouse_move", ""},
    {IDC_ALL_MONITORS, "all_monitors", ""},
    {IDC_ABOUT, "about", "..."},
    {IDC_UNDERWATER, "enable_underwater_effect", ""},
    {IDC_COMPLEX_SEA, "complex_sea_surface_rendering", ""},
    {IDC_DETAIL_LABEL, "graphics_details", ""},
    {IDC_FRAME_GROUP, "frame_rate", ""},
    {IDC_FRAME_LIMIT_LABEL, "frame_rate_limit", ""},
    {IDC_BATTERY_SAVING, "battery_saving", ""},
};
// Computed here because the header declares the array without its size; a new entry is counted
// automatically.
const size_t kConfigDialogTextCount = sizeof kConfigDialogTexts / sizeof kConfigDialogTexts[0];

const DialogTextEntry kAboutDialogTexts[] = {
    {0, "about", ""},
    {1, "ok", ""},
};
const size_t kAboutDialogTextCount = sizeof kAboutDialogTexts / sizeof kAboutDialogTexts[0];

std::string DialogText(const LanguageTable& table, const DialogTextEntry& entry) {
  // A key that is not found gives an empty text, so the suffix stands alone: "about" would show as
  // "...".
  return table.lookupText(entry.key) + entry.suffix;
}
