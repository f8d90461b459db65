// The shell alone with its own hooks (the empty frame with the overlay), as the sea saver is
// built otherwise: the baseline of the scene's benchmarks.
#include <windows.h>

#include "shell/SaverApp.h"

static SaverApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  theApp.Startup(instance);
  return theApp.Run();
}
