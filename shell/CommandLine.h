#pragma once
// Run modes of a screen saver and the command-line grammar that selects them.
#include <cstdint>

enum RunMode : int32_t {
  Configure = 0,
  Preview = 1,
  FullScreen = 2,
  Test = 3,
  ChangePassword = 4,
};

// Parses the whole process command line (program name included). commandWindow receives the
// window number after /a, /c or /p, or 0 when there is none.
RunMode ParseCommandLine(const char* text, uintptr_t& commandWindow);
