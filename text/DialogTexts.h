#pragma once
// Putting the interface texts onto the two dialogs (Windows).
#include <windows.h>

// Sets the configuration dialog's title and control texts from the language table, in the
// order of kConfigDialogTexts. The first time in the process it also runs the layout step:
// OK, Cancel and "Restore Defaults" move up and the dialog becomes shorter by
// LayoutStepPixels(the dialog's DPI). Later calls ("Restore Defaults") set the texts only.
void SetConfigDialogTexts(HWND dialog);

// Sets the about box's title, its OK button and its seven lines (1129 to 1135).
void SetAboutDialogTexts(HWND dialog);

// The DPI the dialog is laid out for: the window's own where the system tells it, else the
// screen's logical pixels per inch.
int DialogDpi(HWND dialog);
