#include <windows.h>

#include "scene/SeaSceneApp.h"

// The one application object of the process: the sea scene.
static SeaSceneApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  theApp.Startup(instance);
  return theApp.Run();
}
