// A stand-in for the system's MPR.DLL: PwdChangePasswordA records its arguments, one line
// ("change <provider> <window> <flags> <reserved>") in the file named by the environment
// variable VELLMAR_PASSWORD_LOG, and reports success.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND window,
                                                                 DWORD flags, LPVOID reserved) {
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("VELLMAR_PASSWORD_LOG", path, sizeof path);
  if (n == 0 || n >= sizeof path) return 0;
  FILE* f = std::fopen(path, "a");
  if (!f) return 0;
  std::fprintf(f, "change %s %lu %lu %s\n", provider ? provider : "(null)",
               static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)),
               static_cast<unsigned long>(flags), reserved ? "set" : "null");
  std::fclose(f);
  return 0;
}
