/*
 * Carries values between settings and Win32 controls by window messages. The setters show a value
 * and the readers fetch it back, so the control itself holds the state in between. A list entry
 * keeps its value as item data, which frees the reader from texts and positions.
 */
#include <windows.h>
#include <commctrl.h>

#include "shell/SettingsDialog.h"

#include "text/LanguageTable.h"

void setSettingCheck(HWND dialog, int control, bool on) {
  CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED);
}

void setSettingTrackbar(HWND dialog, int control, const SettingRange& range, int32_t position) {
  // The range goes first because a trackbar clamps a new position to its current range.
  SendDlgItemMessageA(dialog, control, TBM_SETRANGE, TRUE, MAKELPARAM(range.low, range.high));
  SendDlgItemMessageA(dialog, control, TBM_SETPOS, TRUE, position);
}

int32_t settingTrackbarPosition(HWND dialog, int control) {
  return static_cast<int32_t>(SendDlgItemMessageA(dialog, control, TBM_GETPOS, 0, 0));
}

void setSettingChoices(HWND dialog, int control, const SettingChoices& choices, int32_t value) {
  HWND list = GetDlgItem(dialog, control);
  if (!list) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  LRESULT chosen = CB_ERR;
  for (const SettingChoice& choice : choices) {
    const std::string text = languageTable().lookupText(choice.textKey);
    const LRESULT item = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // CB_ERR and CB_ERRSPACE are both negative; such an entry is skipped.
    if (item < 0) continue;
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(choice.value));
    if (choice.value == value) chosen = item;
  }
  // CB_ERR is -1 here, which clears the selection.
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

bool chosenSettingValue(HWND dialog, int control, int32_t& value) {
  const LRESULT item = SendDlgItemMessageA(dialog, control, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return false;
  const LRESULT data = SendDlgItemMessageA(dialog, control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  // A choice value of -1 would be indistinguishable from this error.
  if (data == CB_ERR) return false;
  value = static_cast<int32_t>(data);
  return true;
}
