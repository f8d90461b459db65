/*
 * Writes the language texts onto the live dialogs and, once per process, closes up the bottom of
 * the configuration dialog. SetConfigDialogTexts sets the texts first and then runs layoutStep,
 * which moves three buttons and shortens the dialog by one common step taken from DialogDpi. The
 * pending flag is shared by all calls, so the step cannot add up when the texts are set again.
 */
#include "text/DialogTexts.h"

#include <windows.h>

#include "resources/DialogIds.h"
#include "text/DialogTextTable.h"
#include "text/LanguageTable.h"

namespace {

// Set at start, cleared once the step has run: the bottom row moves only once per process.
bool g_layoutStepPending = true;

void setText(HWND dialog, const DialogTextEntry& entry) {
  const std::string text = DialogText(languageTable(), entry);
  // A control the dialog does not have gives a null handle, and its entry is skipped.
  HWND target = entry.control == 0 ? dialog : GetDlgItem(dialog, entry.control);
  if (target) SetWindowTextA(target, text.c_str());
}

void moveUp(HWND dialog, int control, int step) {
  HWND button = GetDlgItem(dialog, control);
  if (!button) return;
  RECT r;
  GetWindowRect(button, &r);
  POINT topLeft = {r.left, r.top};
  // GetWindowRect gives screen coordinates, but SetWindowPos places a child window in its parent's
  // client coordinates.
  ScreenToClient(dialog, &topLeft);
  ShowWindow(button, SW_HIDE);
  SetWindowPos(button, nullptr, topLeft.x, topLeft.y - step, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  ShowWindow(button, SW_SHOW);
}

void layoutStep(HWND dialog) {
  // Buttons and lower edge move by the same amount, so the gap between them stays; at 120 DPI the
  // step is 55 pixels.
  const int step = LayoutStepPixels(DialogDpi(dialog));
  moveUp(dialog, IDOK, step);
  moveUp(dialog, IDCANCEL, step);
  moveUp(dialog, IDC_RESTORE_DEFAULTS, step);
  RECT r;
  GetWindowRect(dialog, &r);
  // Must be read before the resize below, whose SWP_HIDEWINDOW clears the visible state.
  const bool wasVisible = IsWindowVisible(dialog) != FALSE;
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - step,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // A dialog still being created is shown by the dialog manager once its initialisation
  // returns; showing it here would only flash it early.
  if (wasVisible) ShowWindow(dialog, SW_SHOW);
}

}  // namespace

int DialogDpi(HWND dialog) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up at run time, once, because older Windows versions do not export this function and a
  // direct import would keep the program from starting there.
  static const GetDpiForWindowFn getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow) {
    const UINT dpi = getDpiForWindow(dialog);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  HDC dc = GetDC(dialog);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(dialog, dc);
  return dpi > 0 ? dpi : 96;
}

void SetConfigDialogTexts(HWND dialog) {
  for (size_t i = 0; i < kConfigDialogTextCount; ++i) setText(dialog, kConfigDialogTexts[i]);
  if (g_layoutStepPending) {
    layoutStep(dialog);
    g_layoutStepPending = false;
  }
}

void SetAboutDialogTexts(HWND dialog) {
  for (size_t i = 0; i < kAboutDialogTextCount; ++i) setText(dialog, kAboutDialogTexts[i]);
  const auto& lines = languageTable().aboutLines();
  // Line i goes to control IDC_ABOUT_LINE_FIRST + i, so these identifiers must stay consecutive.
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    SetDlgItemTextA(dialog, IDC_ABOUT_LINE_FIRST + i, lines[static_cast<size_t>(i)].c_str());
  }
}
