#include <windows.h>

#include "shell/SaverApp.h"

// The configuration dialog (templates 2003 and 235) is not part of this build yet: the
// Configure mode ends without showing anything.
void SaverApp::ShowConfigDialog() {}
