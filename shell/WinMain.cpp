#include <windows.h>

#include "shell/SaverApp.h"

// The one application object of the process. Until the sea scene takes its place the shell's
// own hooks run: a blue frame with the overlay.
static SaverApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  theApp.Startup(instance);
  return theApp.Run();
}
