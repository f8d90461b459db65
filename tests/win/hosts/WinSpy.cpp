// winspy: the end-to-end harness's eyes and hands inside Wine. Lists the windows of a desktop
// as JSON (top-level windows with their children, styles, rectangles and texts), posts
// messages to a window, reports the foreground window, and opens a window of its own that
// takes the activation away from whatever was in front.
//
//   winspy [--desktop NAME] list
//   winspy [--desktop NAME] post HWND MSG [WPARAM [LPARAM]]   (numbers in C notation)
//   winspy [--desktop NAME] foreground
//   winspy [--desktop NAME] intrude SECONDS
//   winspy [--desktop NAME] hittest HWND X Y                   (screen point; WM_NCHITTEST)
//   winspy [--desktop NAME] watch CLASS SECONDS
//   winspy [--desktop NAME] dialog HWND                        (controls of a dialog)
//   winspy [--desktop NAME] click HWND ID [post]               (a click on a button)
//   winspy [--desktop NAME] key HWND ID VK [TIMES]             (key presses on a control)
//   winspy [--desktop NAME] select HWND ID INDEX               (a choice in a drop-down list)
//   winspy displays                                            (display devices, monitors, adapters)
//
// watch polls for a top-level window of CLASS every millisecond and prints one JSON line per
// state it passes through (style, rectangles, title), so a test sees how a window was created
// even when it changes a moment later; it ends SECONDS after it started or when the window is
// gone again.
//
// dialog describes every control of a dialog as its user sees it: text, check mark, enabled and
// visible states, rectangle in the dialog's client coordinates (physical pixels), trackbar
// position and range, drop-down entries and selection; with the dialog's DPI. click, key and
// select do what a user's input does to a control (the control then notifies the dialog
// itself) and return once the dialog has handled it; `click ... post` returns at once instead,
// for a button that opens a modal box.
//
// displays describes the displays as the program sees them: every display device
// (EnumDisplayDevicesA) with its state flags and current mode (EnumDisplaySettingsA), every
// monitor (EnumDisplayMonitors) with its device name, rectangle and primary flag, and every
// Direct3D 8 adapter with the device name of its monitor (GetAdapterMonitor) and its current
// mode and mode count.
//
// Every command prints one JSON object on stdout and returns 0 when it did what was asked.
#include <windows.h>
#include <mmsystem.h>
#include <commctrl.h>
#include <d3d8.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string jsonString(const char* s) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (*p < 0x20 || *p >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", *p);
                out += buf;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    return out + "\"";
}

unsigned long long handleValue(HWND h) {
    return static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h));
}

std::string describe(HWND h) {
    // Nothing here waits for the window's thread: a window of a busy program is described as
    // it is at this moment. GetWindowTextA of another process's window reads the text that the
    // system keeps for it (the text of a message box's static control is read this way).
    const LONG style = GetWindowLongA(h, GWL_STYLE);
    const LONG exstyle = GetWindowLongA(h, GWL_EXSTYLE);
    RECT wr = {0, 0, 0, 0};
    RECT cr = {0, 0, 0, 0};
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    char cls[256] = "";
    char text[1024] = "";
    GetClassNameA(h, cls, sizeof cls);
    GetWindowTextA(h, text, sizeof text);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "\"hwnd\": %llu, \"pid\": %lu, \"style\": %lu, \"exstyle\": %lu, "
                  "\"visible\": %s, \"enabled\": %s, \"owner\": %llu, \"parent\": %llu, "
                  "\"id\": %ld, \"rect\": [%ld, %ld, %ld, %ld], \"client\": [%ld, %ld]",
                  handleValue(h), static_cast<unsigned long>(pid),
                  static_cast<unsigned long>(style), static_cast<unsigned long>(exstyle),
                  IsWindowVisible(h) ? "true" : "false", IsWindowEnabled(h) ? "true" : "false",
                  handleValue(GetWindow(h, GW_OWNER)), handleValue(GetAncestor(h, GA_PARENT)),
                  static_cast<long>(GetWindowLongPtrA(h, GWLP_ID)), wr.left, wr.top, wr.right,
                  wr.bottom, cr.right - cr.left, cr.bottom - cr.top);
    return "\"class\": " + jsonString(cls) + ", \"title\": " + jsonString(text) + ", " + buf;
}

BOOL CALLBACK collect(HWND h, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

int list() {
    std::vector<HWND> tops;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&tops));
    std::string out = "{\"ok\": true, \"foreground\": " +
                      std::to_string(handleValue(GetForegroundWindow())) + ", \"windows\": [";
    bool firstTop = true;
    for (HWND top : tops) {
        out += firstTop ? "\n  {" : ",\n  {";
        firstTop = false;
        out += describe(top) + ", \"children\": [";
        std::vector<HWND> kids;
        EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&kids));
        bool firstKid = true;
        for (HWND k : kids) {
            out += firstKid ? "{" : ", {";
            firstKid = false;
            out += describe(k) + "}";
        }
        out += "]}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

unsigned long long number(const char* s) { return std::strtoull(s, nullptr, 0); }

int post(int argc, char** argv) {
    if (argc < 2) {
        std::puts("{\"ok\": false, \"error\": \"post HWND MSG [WPARAM [LPARAM]]\"}");
        return 2;
    }
    HWND h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(number(argv[0])));
    UINT msg = static_cast<UINT>(number(argv[1]));
    WPARAM wp = argc > 2 ? static_cast<WPARAM>(number(argv[2])) : 0;
    LPARAM lp = argc > 3 ? static_cast<LPARAM>(number(argv[3])) : 0;
    BOOL ok = IsWindow(h) && PostMessageA(h, msg, wp, lp);
    std::printf("{\"ok\": %s, \"error\": %lu}\n", ok ? "true" : "false",
                ok ? 0ul : static_cast<unsigned long>(GetLastError()));
    return ok ? 0 : 1;
}

// Which part of a window a screen point is over, as the window itself answers it (HTCLOSE for
// its close box): lets a test click the close box where the window says it is.
int hittest(int argc, char** argv) {
    if (argc < 3) {
        std::puts("{\"ok\": false, \"error\": \"hittest HWND X Y\"}");
        return 2;
    }
    HWND h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(number(argv[0])));
    int x = std::atoi(argv[1]);
    int y = std::atoi(argv[2]);
    DWORD_PTR hit = 0;
    BOOL ok = IsWindow(h) &&
              SendMessageTimeoutA(h, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
    std::printf("{\"ok\": %s, \"hit\": %ld}\n", ok ? "true" : "false",
                static_cast<long>(static_cast<LRESULT>(hit)));
    return ok ? 0 : 1;
}

int watch(int argc, char** argv) {
    if (argc < 2) {
        std::puts("{\"ok\": false, \"error\": \"watch CLASS SECONDS\"}");
        return 2;
    }
    const char* cls = argv[0];
    DWORD limit = static_cast<DWORD>(std::atof(argv[1]) * 1000.0);
    DWORD start = GetTickCount();
    std::puts("{\"event\": \"watching\"}");
    std::fflush(stdout);
    timeBeginPeriod(1);
    std::string last;
    bool seen = false;
    while (GetTickCount() - start < limit) {
        HWND h = FindWindowA(cls, nullptr);
        if (h) {
            seen = true;
            std::string now = describe(h);
            if (now != last) {
                std::printf("{\"event\": \"state\", \"ms\": %lu, %s}\n",
                            static_cast<unsigned long>(GetTickCount() - start), now.c_str());
                std::fflush(stdout);
                last = now;
            }
        } else if (seen) {
            std::printf("{\"event\": \"gone\", \"ms\": %lu}\n",
                        static_cast<unsigned long>(GetTickCount() - start));
            break;
        }
        Sleep(1);
    }
    timeEndPeriod(1);
    std::fflush(stdout);
    return seen ? 0 : 1;
}

HWND handleArg(const char* s) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(number(s))); }

LRESULT ask(HWND h, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(h, msg, wp, lp, SMTO_ABORTIFHUNG, 2000, &result)) return -1;
    return static_cast<LRESULT>(result);
}

// Rectangles of another program's windows in physical pixels, whatever its DPI awareness.
void usePhysicalPixels() {
    using SetContextFn = HANDLE(WINAPI*)(HANDLE);
    auto set = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "SetThreadDpiAwarenessContext")));
    if (set) set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per monitor, v2
}

int dialogDpi(HWND h) {
    using GetDpiFn = UINT(WINAPI*)(HWND);
    auto get = reinterpret_cast<GetDpiFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (get) return static_cast<int>(get(h));
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

int dialog(int argc, char** argv) {
    if (argc < 1) {
        std::puts("{\"ok\": false, \"error\": \"dialog HWND\"}");
        return 2;
    }
    usePhysicalPixels();
    HWND d = handleArg(argv[0]);
    if (!IsWindow(d)) {
        std::puts("{\"ok\": false, \"error\": \"no such window\"}");
        return 1;
    }
    std::vector<HWND> kids;
    EnumChildWindows(d, collect, reinterpret_cast<LPARAM>(&kids));
    RECT wr, cr;
    GetWindowRect(d, &wr);
    GetClientRect(d, &cr);
    char title[512] = "";
    GetWindowTextA(d, title, sizeof title);
    char head[256];
    std::snprintf(head, sizeof head,
                  "\"ok\": true, \"dpi\": %d, \"visible\": %s, \"rect\": [%ld, %ld, %ld, %ld], "
                  "\"client\": [%ld, %ld]",
                  dialogDpi(d), IsWindowVisible(d) ? "true" : "false", wr.left, wr.top, wr.right,
                  wr.bottom, cr.right, cr.bottom);
    std::string out = std::string("{") + head + ", \"title\": " + jsonString(title) + ", \"controls\": [";
    bool first = true;
    for (HWND k : kids) {
        if (GetAncestor(k, GA_PARENT) != d) continue;  // a combo box's own edit or list
        char cls[128] = "", text[1024] = "";
        GetClassNameA(k, cls, sizeof cls);
        GetWindowTextA(k, text, sizeof text);
        RECT r;
        GetWindowRect(k, &r);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "\"id\": %ld, \"visible\": %s, \"enabled\": %s, \"rect\": [%ld, %ld, %ld, %ld]",
                      static_cast<long>(GetDlgCtrlID(k)), IsWindowVisible(k) ? "true" : "false",
                      IsWindowEnabled(k) ? "true" : "false", r.left, r.top, r.right, r.bottom);
        out += first ? "\n  {" : ",\n  {";
        first = false;
        out += std::string("\"class\": ") + jsonString(cls) + ", \"text\": " + jsonString(text) + ", " + buf;
        const LONG style = GetWindowLongA(k, GWL_STYLE);
        if (lstrcmpiA(cls, "Button") == 0) {
            const LONG kind = style & BS_TYPEMASK;
            if (kind != BS_GROUPBOX && kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON) {
                out += ", \"check\": " + std::to_string(ask(k, BM_GETCHECK));
            }
        } else if (lstrcmpiA(cls, TRACKBAR_CLASSA) == 0) {
            out += ", \"pos\": " + std::to_string(ask(k, TBM_GETPOS)) +
                   ", \"min\": " + std::to_string(ask(k, TBM_GETRANGEMIN)) +
                   ", \"max\": " + std::to_string(ask(k, TBM_GETRANGEMAX)) +
                   ", \"page\": " + std::to_string(ask(k, TBM_GETPAGESIZE));
        } else if (lstrcmpiA(cls, "ComboBox") == 0) {
            const LRESULT count = ask(k, CB_GETCOUNT);
            out += ", \"sel\": " + std::to_string(ask(k, CB_GETCURSEL)) + ", \"items\": [";
            for (LRESULT i = 0; i < count; ++i) {
                // The entry's text crosses the process boundary as UTF-16 (the 8-bit form
                // does not survive it in Wine).
                wchar_t wide[256] = L"";
                char item[512] = "";
                DWORD_PTR len = 0;
                if (SendMessageTimeoutW(k, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0,
                                        SMTO_ABORTIFHUNG, 2000, &len) &&
                    len < 256) {
                    DWORD_PTR got = 0;
                    SendMessageTimeoutW(k, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, 2000, &got);
                    WideCharToMultiByte(CP_ACP, 0, wide, -1, item, sizeof item, nullptr, nullptr);
                }
                out += (i ? ", " : "") + jsonString(item);
            }
            out += "], \"data\": [";
            for (LRESULT i = 0; i < count; ++i) {
                out += (i ? ", " : "") + std::to_string(ask(k, CB_GETITEMDATA, static_cast<WPARAM>(i)));
            }
            out += "]";
        }
        out += "}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

HWND controlArg(int argc, char** argv, int need, const char* usage) {
    if (argc < need) {
        std::printf("{\"ok\": false, \"error\": \"%s\"}\n", usage);
        return nullptr;
    }
    HWND c = GetDlgItem(handleArg(argv[0]), static_cast<int>(number(argv[1])));
    if (!c) std::puts("{\"ok\": false, \"error\": \"no such control\"}");
    return c;
}

int reply(bool ok) {
    std::printf("{\"ok\": %s}\n", ok ? "true" : "false");
    return ok ? 0 : 1;
}

int click(int argc, char** argv) {
    HWND c = controlArg(argc, argv, 2, "click HWND ID [post]");
    if (!c) return 1;
    if (argc > 2 && std::strcmp(argv[2], "post") == 0) return reply(PostMessageA(c, BM_CLICK, 0, 0) != FALSE);
    DWORD_PTR result = 0;
    return reply(SendMessageTimeoutA(c, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0);
}

int key(int argc, char** argv) {
    HWND c = controlArg(argc, argv, 3, "key HWND ID VK [TIMES]");
    if (!c) return 1;
    const WPARAM vk = static_cast<WPARAM>(number(argv[2]));
    const int times = argc > 3 ? std::atoi(argv[3]) : 1;
    bool ok = true;
    for (int i = 0; i < times; ++i) {
        ok = ask(c, WM_KEYDOWN, vk, 1) != -1 && ok;
        ok = ask(c, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u)) != -1 && ok;
    }
    return reply(ok);
}

int choose(int argc, char** argv) {
    HWND c = controlArg(argc, argv, 3, "select HWND ID INDEX");
    if (!c) return 1;
    // What a choice in the open list does: the selection moves, and the list reports the
    // choice as made (CBN_SELENDOK) to its dialog.
    const LRESULT sel = ask(c, CB_SETCURSEL, static_cast<WPARAM>(number(argv[2])));
    DWORD_PTR result = 0;
    const bool ok = sel != CB_ERR &&
                    SendMessageTimeoutA(handleArg(argv[0]), WM_COMMAND,
                                        MAKEWPARAM(GetDlgCtrlID(c), CBN_SELENDOK),
                                        reinterpret_cast<LPARAM>(c), SMTO_ABORTIFHUNG, 5000, &result);
    return reply(ok);
}

LRESULT CALLBACK intruderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// Opens a window of its own, brings it to the front and keeps it there for a while: the
// window that was active before loses the activation as it would to another program.
int intrude(int argc, char** argv) {
    double seconds = argc > 0 ? std::atof(argv[0]) : 3.0;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = intruderProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "VellmarE2EIntruder";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "Vellmar e2e intruder",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                             nullptr, inst, nullptr);
    if (!w) {
        std::printf("{\"ok\": false, \"error\": %lu}\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    SetForegroundWindow(w);
    SetActiveWindow(w);
    SetFocus(w);
    std::printf("{\"ok\": true, \"hwnd\": %llu, \"foreground\": %s}\n", handleValue(w),
                GetForegroundWindow() == w ? "true" : "false");
    std::fflush(stdout);
    DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
    MSG m;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return 0;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    DestroyWindow(w);
    return 0;
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
    MONITORINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    char buf[256];
    std::snprintf(buf, sizeof buf, "{\"device\": %s, \"rect\": [%ld, %ld, %ld, %ld], \"primary\": %s}",
                  jsonString(info.szDevice).c_str(), r.left, r.top, r.right, r.bottom,
                  (info.dwFlags & MONITORINFOF_PRIMARY) ? "true" : "false");
    auto& list = *reinterpret_cast<std::vector<std::string>*>(out);
    list.push_back(buf);
    return TRUE;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

int displays() {
    std::vector<std::string> devices, monitors, adapters;
    for (DWORD i = 0;; ++i) {
        DISPLAY_DEVICEA dd;
        std::memset(&dd, 0, sizeof dd);
        dd.cb = sizeof dd;
        if (!EnumDisplayDevicesA(nullptr, i, &dd, 0)) break;
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof mode);
        mode.dmSize = sizeof mode;
        const bool current = EnumDisplaySettingsA(dd.DeviceName, ENUM_CURRENT_SETTINGS, &mode) != FALSE;
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "{\"name\": %s, \"string\": %s, \"flags\": %lu, \"current\": %s, "
                      "\"mode\": [%lu, %lu, %lu], \"position\": [%ld, %ld]}",
                      jsonString(dd.DeviceName).c_str(), jsonString(dd.DeviceString).c_str(),
                      static_cast<unsigned long>(dd.StateFlags), current ? "true" : "false",
                      static_cast<unsigned long>(mode.dmPelsWidth), static_cast<unsigned long>(mode.dmPelsHeight),
                      static_cast<unsigned long>(mode.dmBitsPerPel), mode.dmPosition.x, mode.dmPosition.y);
        devices.push_back(buf);
    }
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    using CreateFn = IDirect3D8*(WINAPI*)(UINT);
    HMODULE d3d8 = LoadLibraryA("d3d8.dll");
    const CreateFn create = d3d8 ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(
                                       GetProcAddress(d3d8, "Direct3DCreate8")))
                                 : nullptr;
    IDirect3D8* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (d3d) {
        for (UINT a = 0; a < d3d->GetAdapterCount(); ++a) {
            MONITORINFOEXA info;
            std::memset(&info, 0, sizeof info);
            info.cbSize = sizeof info;
            HMONITOR monitor = d3d->GetAdapterMonitor(a);
            if (!monitor || !GetMonitorInfoA(monitor, &info)) info.szDevice[0] = '\0';
            D3DDISPLAYMODE mode;
            std::memset(&mode, 0, sizeof mode);
            d3d->GetAdapterDisplayMode(a, &mode);
            char buf[256];
            std::snprintf(buf, sizeof buf,
                          "{\"monitor\": %s, \"mode\": [%u, %u, %d], \"modes\": %u}",
                          jsonString(info.szDevice).c_str(), mode.Width, mode.Height,
                          static_cast<int>(mode.Format), d3d->GetAdapterModeCount(a));
            adapters.push_back(buf);
        }
        d3d->Release();
    }
    std::printf("{\"ok\": true, \"direct3d\": %s, \"devices\": [%s], \"monitors\": [%s], \"adapters\": [%s]}\n",
                d3d ? "true" : "false", joined(devices).c_str(), joined(monitors).c_str(), joined(adapters).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--desktop") == 0) {
        // Windows of a Wine virtual desktop are visible only from a thread on that desktop.
        HDESK d = OpenDesktopA(argv[i + 1], 0, FALSE, GENERIC_ALL);
        if (!d || !SetThreadDesktop(d)) {
            std::printf("{\"ok\": false, \"error\": \"desktop %s not available (%lu)\"}\n",
                        argv[i + 1], static_cast<unsigned long>(GetLastError()));
            return 3;
        }
        i += 2;
    }
    if (i >= argc) {
        std::puts("{\"ok\": false, \"error\": \"usage: winspy [--desktop NAME] "
                  "list|post|foreground|intrude|hittest|watch|dialog|click|key|select|displays\"}");
        return 2;
    }
    const char* cmd = argv[i++];
    if (std::strcmp(cmd, "list") == 0) return list();
    if (std::strcmp(cmd, "post") == 0) return post(argc - i, argv + i);
    if (std::strcmp(cmd, "foreground") == 0) {
        std::printf("{\"ok\": true, \"foreground\": %llu}\n", handleValue(GetForegroundWindow()));
        return 0;
    }
    if (std::strcmp(cmd, "intrude") == 0) return intrude(argc - i, argv + i);
    if (std::strcmp(cmd, "hittest") == 0) return hittest(argc - i, argv + i);
    if (std::strcmp(cmd, "watch") == 0) return watch(argc - i, argv + i);
    if (std::strcmp(cmd, "dialog") == 0) return dialog(argc - i, argv + i);
    if (std::strcmp(cmd, "click") == 0) return click(argc - i, argv + i);
    if (std::strcmp(cmd, "key") == 0) return key(argc - i, argv + i);
    if (std::strcmp(cmd, "select") == 0) return choose(argc - i, argv + i);
    if (std::strcmp(cmd, "displays") == 0) return displays();
    std::printf("{\"ok\": false, \"error\": \"unknown command %s\"}\n", cmd);
    return 2;
}
