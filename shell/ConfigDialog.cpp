#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>

#include "resources/DialogIds.h"
#include "shell/ConfigDialogRules.h"
#include "shell/SaverApp.h"
#include "shell/SettingsDialog.h"
#include "shell/SettingsStore.h"
#include "shell/DefaultSettings.h"
#include "text/DialogTexts.h"
#include "text/LanguageTable.h"

// The configuration dialog (template 2003) and its about box (template 235). Both dialog
// procedures are plain functions that reach the application object through g_saverApp.

namespace {

void ScaleDialogPicture(HWND dialog, int control, int bitmapId);
void ReleaseDialogPicture(HWND dialog, int control);

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_saverApp) return FALSE;
  return g_saverApp->ConfigDialogMessage(dialog, message, wParam, lParam);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetAboutDialogTexts(dialog);
      ScaleDialogPicture(dialog, IDC_PICTURE, IDB_ABOUT_PICTURE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ReleaseDialogPicture(dialog, IDC_PICTURE);
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void setCheck(HWND dialog, int control, bool on) {
  CheckDlgButton(dialog, control, on ? BST_CHECKED : BST_UNCHECKED);
}

void enable(HWND dialog, int control, bool on) {
  if (HWND w = GetDlgItem(dialog, control)) EnableWindow(w, on ? TRUE : FALSE);
}

// The controls whose use depends on the settings: the clock style on the clock, the volume on
// music or effects, the mode list on the desktop's mode.
void enableDependentControls(HWND dialog, const SaverSettings& s) {
  enable(dialog, IDC_CLOCK_24H, ClockStyleEnabled(s));
  enable(dialog, IDC_CLOCK_12H, ClockStyleEnabled(s));
  enable(dialog, IDC_MODE_LIST, ModeListEnabled(s));
  enable(dialog, IDC_VOLUME_LABEL, VolumeControlsEnabled(s));
  enable(dialog, IDC_VOLUME, VolumeControlsEnabled(s));
}

// The item data of a drop-down list's chosen entry; false when no entry is chosen.
bool chosenItemData(LPARAM list, LRESULT& data) {
  HWND combo = reinterpret_cast<HWND>(list);
  const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return false;
  data = SendMessageA(combo, CB_GETITEMDATA, item, 0);
  return true;
}

void setTrackbarPage(HWND dialog, int control, int page) {
  SendDlgItemMessageA(dialog, control, TBM_SETPAGESIZE, 0, page);
}

void openWithShell(HWND owner, const char* url) {
  // A failure to open the page is not reported.
  ShellExecuteA(owner, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

// The dialogs' pictures are drawn for 96 DPI. At a higher DPI the controls grow with the
// dialog's font; the picture is then scaled to match with the halftone filter (a plain
// stretch would break its gradients into bands), so the frame around it stays even.
void ScaleDialogPicture(HWND dialog, int control, int bitmapId) {
  const int dpi = DialogDpi(dialog);
  if (dpi == 96) return;
  HWND picture = GetDlgItem(dialog, control);
  HINSTANCE module = GetModuleHandleA(nullptr);
  HBITMAP source = static_cast<HBITMAP>(
      LoadImageA(module, MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!picture || !source) {
    if (source) DeleteObject(source);
    return;
  }
  BITMAP info;
  GetObjectA(source, sizeof info, &info);
  const int width = MulDiv(info.bmWidth, dpi, 96), height = MulDiv(info.bmHeight, dpi, 96);
  HDC screen = GetDC(dialog);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HBITMAP scaled = CreateCompatibleBitmap(screen, width, height);
  if (from && to && scaled) {
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, scaled);
    SetStretchBltMode(to, HALFTONE);
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(scaled)));
    // The template's own picture belongs to the control until it is replaced; the scaled
    // one is released when the dialog ends.
    if (previous) DeleteObject(previous);
    scaled = nullptr;
  }
  if (scaled) DeleteObject(scaled);
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  ReleaseDC(dialog, screen);
  DeleteObject(source);
}

void ReleaseDialogPicture(HWND dialog, int control) {
  HWND picture = GetDlgItem(dialog, control);
  if (!picture) return;
  HGDIOBJ current = reinterpret_cast<HGDIOBJ>(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, 0));
  if (current) DeleteObject(current);
}

}  // namespace

void SaverApp::ShowConfigDialog() {
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURATION), mainWindow, ConfigDialogProc, 0);
}

void SaverApp::SelectModeIntoSettings(HWND dialog) {
  catalog.SelectMode(settings.Width, settings.Height, settings.BitCount, settings.FSAA);
  if (catalog.adapterCount > 0) {
    settings.Width = static_cast<int32_t>(catalog.selection.width);
    settings.Height = static_cast<int32_t>(catalog.selection.height);
    settings.BitCount = BitCountOfFormat(catalog.selection.format);
    settings.FSAA = catalog.selection.multiSample;
  }
  catalog.FillModeLists(dialog);
}

void SaverApp::SetGammaLabel(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_GAMMA_LABEL,
                  languageTable().percentLabel("gamma_control:", settings.GmCntrl).c_str());
}

void SaverApp::SetShellDialogControls(HWND dialog) {
  SetConfigDialogTexts(dialog);

  // The check boxes and trackbars of one value each; the two radio buttons of the clock style.
  showSettingsInDialog(dialog, saverSettingsTable(), settings);
  setTrackbarPage(dialog, IDC_GAMMA, 1);
  setTrackbarPage(dialog, IDC_VOLUME, 10);
  setCheck(dialog, IDC_CLOCK_24H, settings.DigClock_24H != 0);
  setCheck(dialog, IDC_CLOCK_12H, settings.DigClock_24H == 0);
  SetGammaLabel(dialog);

  // The box shows the stored value; a scene without effects turns them off.
  if (!sfxOffered) {
    settings.SFX = 0;
    ShowWindow(GetDlgItem(dialog, IDC_SFX), SW_HIDE);
  }
  enableDependentControls(dialog, settings);
}

void SaverApp::RestoreDefaults(HWND dialog) {
  RestoreSceneDefaults();
  restoreDefaults(saverSettingsTable(), defaultSettings, settings);
  SelectModeIntoSettings(dialog);
  InitSceneDialogControls(dialog);
  SetShellDialogControls(dialog);
}

void SaverApp::ShowAboutBox() {
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), mainWindow, AboutDialogProc, 0);
}

INT_PTR SaverApp::ConfigDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      mainWindow = dialog;
      ReadSettings(settings);
      ReadSceneSettings();
      logger.Write("Read settings from reg complete.");
      SelectModeIntoSettings(dialog);
      logger.Write("Video mode controls init complete.");
      InitSceneDialogControls(dialog);
      logger.Write("Dialog controls init complete.");
      SetShellDialogControls(dialog);
      ScaleDialogPicture(dialog, IDC_PICTURE, IDB_CONFIG_PICTURE);
      logger.Write("Def Dialog controls init complete.");
      logger.Write("Create Config Window complete.");
      break;

    case WM_HSCROLL:
      // Every code that can follow a move of either trackbar (line and page steps, Home/End,
      // drags and their end), so what is stored is always what the trackbars show.
      if (TrackbarCodeTakesPosition(LOWORD(wParam))) {
        takeTrackbarPositions(dialog, saverSettingsTable(), settings);
        SetGammaLabel(dialog);
      }
      break;

    case WM_COMMAND: {
      const int control = LOWORD(wParam);
      const int code = HIWORD(wParam);
      // A check box of one value flips it; the controls that depend on it follow. A list of
      // one value takes the confirmed choice.
      if (toggleSettingOfControl(dialog, control, saverSettingsTable(), settings)) {
        enableDependentControls(dialog, settings);
        break;
      }
      if (code == CBN_SELENDOK && chooseSettingOfControl(dialog, control, saverSettingsTable(), settings)) break;
      switch (control) {
        case IDC_CLOCK_24H:
          settings.DigClock_24H = 1;
          break;
        case IDC_CLOCK_12H:
          settings.DigClock_24H = 0;
          break;
        case IDC_ABOUT:
          ShowAboutBox();
          break;
        case IDC_VISIT:
          if (IsWebAddress(mainWebSiteUrl())) openWithShell(dialog, mainWebSiteUrl().c_str());
          break;
        case IDC_RESTORE_DEFAULTS:
          RestoreDefaults(dialog);
          break;
        case IDOK:
          WriteSettings(settings);
          WriteSceneSettings();
          logger.Write("Write settings to reg complete.");
          logger.Close();
          ReleaseDialogPicture(dialog, IDC_PICTURE);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          logger.Close();
          ReleaseDialogPicture(dialog, IDC_PICTURE);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_MODE_LIST:
          if (code == CBN_SELENDOK) {
            LRESULT data = 0;
            if (!chosenItemData(lParam, data) || catalog.adapterCount == 0) return TRUE;
            DeviceInfo& dev = catalog.current();
            if (data >= 0 && static_cast<uint32_t>(data) < dev.modeCount) {
              dev.currentMode = static_cast<int32_t>(data);
              catalog.ApplySelection();
              settings.Width = static_cast<int32_t>(catalog.selection.width);
              settings.Height = static_cast<int32_t>(catalog.selection.height);
              settings.BitCount = BitCountOfFormat(catalog.selection.format);
            }
          }
          break;
        case IDC_ANTIALIAS_LIST:
          if (code == CBN_SELENDOK) {
            LRESULT data = 0;
            if (!chosenItemData(lParam, data) || catalog.adapterCount == 0) return TRUE;
            DeviceInfo& dev = catalog.current();
            bool offered[kMultiSampleTypeCount];
            for (int j = 0; j < kMultiSampleTypeCount; ++j) offered[j] = dev.multiSampleOk[j] != FALSE;
            dev.currentMultiSample =
                MultiSampleTypeOfEntry(offered, static_cast<int>(data), dev.currentMultiSample);
            catalog.ApplySelection();
            settings.FSAA = catalog.selection.multiSample;
          }
          break;
        default:
          break;
      }
      break;
    }

    default:
      break;
  }
  // The scene sees every message too, the shell's commands included, and handles its own
  // controls; its answer is the dialog procedure's.
  return SceneDialogProc(dialog, message, wParam, lParam);
}
