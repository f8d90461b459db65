// A stand-in for the system's PASSWORD.CPL: VerifyScreenSavePwd answers no the first time and
// yes after that. Each load and call is appended, one line each, to the file named by the
// environment variable VELLMAR_PASSWORD_LOG ("load", "verify <window>"), so a test sees
// whether the saver loaded it and how often it asked.
#include <windows.h>

#include <cstdio>

namespace {

int g_calls = 0;

void Record(const char* line) {
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("VELLMAR_PASSWORD_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  std::fprintf(f, "%s\n", line);
  std::fclose(f);
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
  char line[64];
  std::snprintf(line, sizeof line, "verify %lu", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  Record(line);
  // A password dialog shows the pointer; the saver must hide it again when it goes on.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return ++g_calls >= 2;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_calls = 0;
    Record("load");
  }
  return TRUE;
}
