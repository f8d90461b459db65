// previewhost: stands in for the screen-saver host's preview. Creates a window with a small
// client area (the size of the preview monitor of the display settings), starts the saver with
// "/p <window number>", watches for the saver's child window, destroys its own window and
// waits for the saver process to end. Reports each step as one JSON object on stdout.
//
//   previewhost SAVER [SHOW_SECONDS [END_SECONDS]]
//
// Exit code 0 when a child window of the saver appeared while the host window existed and the
// saver ended after the host window was destroyed; 1 otherwise; 2 on bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kClientWidth = 152;
const int kClientHeight = 112;

LRESULT CALLBACK hostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(h, msg, wp, lp);
}

struct ChildSearch {
    DWORD pid;
    HWND found;
    int count;
};

BOOL CALLBACK findChild(HWND h, LPARAM lp) {
    ChildSearch* s = reinterpret_cast<ChildSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == s->pid) {
        if (!s->found) s->found = h;
        ++s->count;
    }
    return TRUE;
}

// Serves the host's own messages for a while (the saver sends messages to its parent).
void pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    MSG m;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::puts("{\"event\": \"error\", \"error\": \"usage: previewhost SAVER [SHOW [END]]\"}");
        return 2;
    }
    const char* saver = argv[1];
    double showSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    double endSeconds = argc > 3 ? std::atof(argv[3]) : 10.0;

    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = hostProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "VellmarPreviewHost";
    RegisterClassA(&wc);
    RECT r = {0, 0, kClientWidth, kClientHeight};
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "Vellmar preview host", style, 200, 150,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
    if (!host) {
        std::printf("{\"event\": \"error\", \"error\": \"CreateWindow %lu\"}\n",
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    unsigned long long hostNumber =
        static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(host));
    std::printf("{\"event\": \"host\", \"hwnd\": %llu, \"client\": [%d, %d]}\n", hostNumber,
                kClientWidth, kClientHeight);

    std::string cmd = std::string("\"") + saver + "\" /p " + std::to_string(hostNumber);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("{\"event\": \"error\", \"error\": \"CreateProcess %lu\"}\n",
                    static_cast<unsigned long>(GetLastError()));
        DestroyWindow(host);
        return 1;
    }
    std::printf("{\"event\": \"started\", \"pid\": %lu}\n", static_cast<unsigned long>(pi.dwProcessId));
    std::fflush(stdout);

    // Watch for the child window while the saver runs.
    ChildSearch s = {pi.dwProcessId, nullptr, 0};
    DWORD showEnd = GetTickCount() + static_cast<DWORD>(showSeconds * 1000.0);
    bool endedEarly = false;
    while (static_cast<LONG>(showEnd - GetTickCount()) > 0) {
        pump(50);
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            endedEarly = true;
            break;
        }
    }
    s.found = nullptr;
    s.count = 0;
    EnumChildWindows(host, findChild, reinterpret_cast<LPARAM>(&s));
    bool childSeen = s.found != nullptr;
    if (childSeen) {
        RECT cr = {0, 0, 0, 0};
        GetClientRect(s.found, &cr);
        char cls[256] = "";
        GetClassNameA(s.found, cls, sizeof cls);
        std::printf("{\"event\": \"child\", \"hwnd\": %llu, \"class\": \"%s\", \"count\": %d, "
                    "\"parent_is_host\": %s, \"style\": %lu, \"visible\": %s, "
                    "\"client\": [%ld, %ld]}\n",
                    static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(s.found)), cls,
                    s.count, GetParent(s.found) == host ? "true" : "false",
                    static_cast<unsigned long>(GetWindowLongA(s.found, GWL_STYLE)),
                    IsWindowVisible(s.found) ? "true" : "false", cr.right - cr.left,
                    cr.bottom - cr.top);
    } else {
        std::puts("{\"event\": \"no-child\"}");
    }
    bool runningAtDestroy = !endedEarly && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;
    std::printf("{\"event\": \"destroy\", \"saver_running\": %s}\n",
                runningAtDestroy ? "true" : "false");
    std::fflush(stdout);

    DWORD before = GetTickCount();
    DestroyWindow(host);
    DWORD endLimit = static_cast<DWORD>(endSeconds * 1000.0);
    bool ended = false;
    while (GetTickCount() - before < endLimit) {
        pump(20);
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (ended) {
        std::printf("{\"event\": \"ended\", \"ms_after_destroy\": %lu, \"exit_code\": %lu}\n",
                    static_cast<unsigned long>(GetTickCount() - before),
                    static_cast<unsigned long>(code));
    } else {
        std::puts("{\"event\": \"still-running\"}");
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return childSeen && runningAtDestroy && ended ? 0 : 1;
}
