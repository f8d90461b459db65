#include <windows.h>
#include <commctrl.h>

#include "shell/SettingsDialog.h"

void setSettingCheck(HWND dialog, int control, bool on) {
  CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED);
}

void setSettingTrackbar(HWND dialog, int control, const SettingRange& range, int32_t position) {
  SendDlgItemMessageA(dialog, control, TBM_SETRANGE, TRUE, MAKELPARAM(range.low, range.high));
  SendDlgItemMessageA(dialog, control, TBM_SETPOS, TRUE, position);
}

int32_t settingTrackbarPosition(HWND dialog, int control) {
  return static_cast<int32_t>(SendDlgItemMessageA(dialog, control, TBM_GETPOS, 0, 0));
}
