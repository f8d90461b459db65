// powernotify: tells a window of another process what the system's power notifications tell
// it, as the system does: the setting (a POWERBROADCAST_SETTING) is written into the window's
// own process and WM_POWERBROADCAST is sent with its address there. Prints one JSON line.
//
//   powernotify [--desktop NAME] CLASS display|monitor|saver VALUE   (PBT_POWERSETTINGCHANGE)
//   powernotify [--desktop NAME] CLASS status                        (PBT_APMPOWERSTATUSCHANGE)
//
// display: the console display state (0 off, 1 on, 2 dimmed); monitor: the monitor's power
// (0 off, 1 on); saver: battery saver (0 off, 1 on). The first visible window of CLASS on the
// desktop receives it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const GUID kConsoleDisplay = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
const GUID kMonitorPower = {0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};
const GUID kBatterySaver = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};

struct Setting {
  GUID guid;
  DWORD length;
  DWORD value;
};

int fail(const char* what, DWORD code = GetLastError()) {
  std::printf("{\"ok\": false, \"error\": \"%s (%lu)\"}\n", what, static_cast<unsigned long>(code));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--desktop") == 0) {
    HDESK d = OpenDesktopA(argv[i + 1], 0, FALSE, GENERIC_ALL);
    if (!d || !SetThreadDesktop(d)) return fail("desktop not available");
    i += 2;
  }
  if (argc - i < 2) return fail("usage: powernotify [--desktop NAME] CLASS display|monitor|saver VALUE | status", 0);
  HWND window = FindWindowA(argv[i], nullptr);
  if (!window) return fail("no window of that class");
  const char* kind = argv[i + 1];
  DWORD_PTR result = 0;
  if (std::strcmp(kind, "status") == 0) {
    const LRESULT sent = SendMessageTimeoutA(window, WM_POWERBROADCAST, 0x000A, 0, SMTO_BLOCK, 5000, &result);
    if (!sent) return fail("not delivered");
    std::printf("{\"ok\": true, \"result\": %lu}\n", static_cast<unsigned long>(result));
    return 0;
  }
  if (argc - i < 3) return fail("no value", 0);
  Setting setting = {};
  if (std::strcmp(kind, "display") == 0) setting.guid = kConsoleDisplay;
  else if (std::strcmp(kind, "monitor") == 0) setting.guid = kMonitorPower;
  else if (std::strcmp(kind, "saver") == 0) setting.guid = kBatterySaver;
  else return fail("unknown setting", 0);
  setting.length = sizeof(DWORD);
  setting.value = static_cast<DWORD>(std::strtoul(argv[i + 2], nullptr, 0));

  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return fail("cannot open the window's process");
  void* remote = VirtualAllocEx(process, nullptr, sizeof setting, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) {
    CloseHandle(process);
    return fail("cannot allocate in the window's process");
  }
  SIZE_T written = 0;
  if (!WriteProcessMemory(process, remote, &setting, sizeof setting, &written) || written != sizeof setting) {
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return fail("cannot write into the window's process");
  }
  const LRESULT sent = SendMessageTimeoutA(window, WM_POWERBROADCAST, 0x8013, reinterpret_cast<LPARAM>(remote),
                                           SMTO_BLOCK, 5000, &result);
  // Sent, not posted: the window has handled it when the call returns.
  if (sent) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  if (!sent) return fail("not delivered");
  std::printf("{\"ok\": true, \"result\": %lu}\n", static_cast<unsigned long>(result));
  return 0;
}
