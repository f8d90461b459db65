#include "shell/CommandLine.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips every non-digit after the letter and reads the leading decimal digits there.
// Returns 0 when no digit follows. Values that do not fit a window handle saturate.
uintptr_t readWindowNumber(const char* p) {
  while (*p && !isDigit(*p)) ++p;
  uintptr_t value = 0;
  const uintptr_t limit = ~static_cast<uintptr_t>(0) / 10;
  while (isDigit(*p)) {
    if (value > limit) return ~static_cast<uintptr_t>(0);
    value = value * 10 + static_cast<uintptr_t>(*p - '0');
    ++p;
  }
  return value;
}

}  // namespace

RunMode ParseCommandLine(const char* text, uintptr_t& commandWindow) {
  commandWindow = 0;
  if (!text) return Configure;
  const char* p = text;
  // The program name: a quoted name is skipped as a unit, otherwise up to the first blank.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ') ++p;
    if (*p == ' ') ++p;
  }
  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return Configure;
  ++p;
  switch (*p) {
    case 'a': case 'A':
      commandWindow = readWindowNumber(p + 1);
      return ChangePassword;
    case 'c': case 'C':
      commandWindow = readWindowNumber(p + 1);
      return Configure;
    case 'p': case 'P':
      commandWindow = readWindowNumber(p + 1);
      return Preview;
    case 't': case 'T':
      return Test;
    default:
      return FullScreen;
  }
}
