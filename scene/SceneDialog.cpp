/*
 * Fills the scene's dialog controls from sceneSettings and carries the user's changes back into
 * the same record. The first function also refreshes the shader support flag that decides whether
 * the sea box is shown; the second reacts to WM_COMMAND alone. Both change the record in memory
 * and leave storing it to others.
 */
#include <windows.h>

#include "resources/DialogIds.h"
#include "scene/SeaSceneApp.h"
#include "shell/SettingsDialog.h"
#include "text/LanguageTable.h"

// The scene's three controls of the configuration dialog: the underwater effect, the complex
// sea surface (offered only where the ocean's shaders can run) and the graphics detail.

void SeaSceneApp::InitSceneDialogControls(HWND dialog) {
  // Runs first because it sets oceanShadersSupported, read below, and drops SFRender to 1 when the
  // shaders cannot run.
  OceanShadersSupported();

  // The underwater effect's box.
  showSettingsInDialog(dialog, sceneSettingsTable(), sceneSettings);

  HWND detail = GetDlgItem(dialog, IDC_DETAIL_LIST);
  SendMessageA(detail, CB_RESETCONTENT, 0, 0);
  const char* const levels[] = {"min", "average", "max"};
  for (int i = 0; i < 3; ++i) {
    const std::string text = languageTable().lookupText(levels[i]);
    const LRESULT item = SendMessageA(detail, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(detail, CB_SETITEMDATA, item, i);
    // Levels count from 1 and the loop from 0: GrLevel 3 selects the entry added at i = 2, "max".
    if (sceneSettings.GrLevel == i + 1) SendMessageA(detail, CB_SETCURSEL, item, 0);
  }

  HWND complexSea = GetDlgItem(dialog, IDC_COMPLEX_SEA);
  ShowWindow(complexSea, oceanShadersSupported ? SW_SHOW : SW_HIDE);
  if (oceanShadersSupported) {
    if (sceneSettings.SFRender == 1) CheckDlgButton(dialog, IDC_COMPLEX_SEA, BST_UNCHECKED);
    if (sceneSettings.SFRender == 2) CheckDlgButton(dialog, IDC_COMPLEX_SEA, BST_CHECKED);
  }
}

INT_PTR SeaSceneApp::SceneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return 0;
  const int control = LOWORD(wParam);
  toggleSettingOfControl(dialog, control, sceneSettingsTable(), sceneSettings);
  if (control == IDC_COMPLEX_SEA) {
    // Any value but 1 turns into 1, so SFRender leaves here as 1 or 2.
    sceneSettings.SFRender = sceneSettings.SFRender == 1 ? 2 : 1;
    CheckDlgButton(dialog, IDC_COMPLEX_SEA, sceneSettings.SFRender == 2 ? BST_CHECKED : BST_UNCHECKED);
  }
  if (HIWORD(wParam) == CBN_SELENDOK) {
    HWND list = reinterpret_cast<HWND>(lParam);
    const LRESULT selection = SendMessageA(list, CB_GETCURSEL, 0, 0);
    const LRESULT data = SendMessageA(list, CB_GETITEMDATA, selection, 0);
    // With nothing selected the index is -1, the data query fails and GrLevel keeps its value.
    if (data == CB_ERR) return 1;
    if (control == IDC_DETAIL_LIST) sceneSettings.GrLevel = static_cast<int32_t>(selection) + 1;
  }
  return 0;
}
