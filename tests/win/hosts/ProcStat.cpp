// procstat NAME: handle and GUI object counts of every running process whose executable is
// NAME (case-insensitive), as one JSON line: {"processes":[{"pid":..,"handles":..,"gdi":..,
// "user":..}]}. Used by the soak run to watch for leaks.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: procstat NAME\n");
    return 2;
  }
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) {
    std::printf("{\"processes\":[],\"error\":\"no snapshot\"}\n");
    return 1;
  }
  PROCESSENTRY32 e;
  e.dwSize = sizeof e;
  std::printf("{\"processes\":[");
  bool first = true;
  for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
    if (lstrcmpiA(e.szExeFile, argv[1]) != 0) continue;
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, e.th32ProcessID);
    DWORD handles = 0, gdi = 0, user = 0;
    if (p) {
      GetProcessHandleCount(p, &handles);
      gdi = GetGuiResources(p, GR_GDIOBJECTS);
      user = GetGuiResources(p, GR_USEROBJECTS);
      CloseHandle(p);
    }
    std::printf("%s{\"pid\":%lu,\"handles\":%lu,\"gdi\":%lu,\"user\":%lu}", first ? "" : ",",
                static_cast<unsigned long>(e.th32ProcessID), static_cast<unsigned long>(handles),
                static_cast<unsigned long>(gdi), static_cast<unsigned long>(user));
    first = false;
  }
  std::printf("]}\n");
  CloseHandle(snap);
  return 0;
}
