#include <windows.h>
#include <mmsystem.h>

#include "shell/SaverApp.h"

#include "gfx/DevicePools.h"
#include "resources/ResourceIds.h"
#include "shell/FrameClock.h"
#include "shell/GammaRamp.h"
#include "shell/LoadingScreen.h"

namespace {
const UINT_PTR kPreviewTimer = 1;
const UINT_PTR kFrameCountTimer = 7;
}  // namespace

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_saverApp) return DefWindowProcA(window, message, wParam, lParam);
  return g_saverApp->HandleMessage(window, message, wParam, lParam);
}

HRESULT SaverApp::CreateSaverWindows() {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = SaverWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SAVER));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = windowClass;
  RegisterClassA(&wc);

  switch (mode) {
    case Preview: {
      RECT rc = {0, 0, 0, 0};
      if (!commandWindow || !GetClientRect(commandWindow, &rc)) break;
      const DWORD style = WS_CHILD | WS_VISIBLE;
      AdjustWindowRect(&rc, style, FALSE);
      mainWindow = CreateWindowA(windowClass, windowTitle, style, rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, commandWindow, nullptr,
                                 instance, nullptr);
      break;
    }
    case FullScreen: {
      // The main monitor's window first: it is mainWindow, and owns the others.
      const int main = MainMonitor(monitors, monitorCount);
      for (int n = -1; main >= 0 && n < monitorCount; ++n) {
        const int i = n < 0 ? main : n;
        if (n == main) continue;
        MonitorInfo& m = monitors[i];
        if (!m.monitor) continue;
        HWND w = CreateWindowExA(WS_EX_TOPMOST, windowClass, windowTitle, WS_POPUP | WS_VISIBLE,
                                 m.rect.left, m.rect.top, m.rect.right - m.rect.left,
                                 m.rect.bottom - m.rect.top, mainWindow, nullptr, instance, nullptr);
        if (!w) return E_FAIL;
        m.window = w;
        if (!mainWindow) mainWindow = w;
      }
      break;
    }
    case Test: {
      RECT rc = {50, 50, 650, 450};
      const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      AdjustWindowRect(&rc, style, FALSE);
      mainWindow = CreateWindowA(windowClass, windowTitle, style, rc.left, rc.top,
                                 rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, instance,
                                 nullptr);
      break;
    }
    default:
      break;
  }
  if (!mainWindow) return E_FAIL;
  SetCursor(nullptr);
  return 0;
}

HRESULT SaverApp::RunLoop() {
  // Whatever way the loop ends (shutdown, a preview whose host went away, a failed device),
  // what the run holds of the system goes back.
  struct GiveBack {
    SaverApp& app;
    ~GiveBack() {
      app.loopRunning = false;
      app.ReleaseSystemState();
    }
  } giveBack{*this};

  PreparePasswordCheck();

  if (mode != Preview) {
    const int result = CreateSaverDevice(mainWindow);
    if (result == 1) {
      MessageBoxA(mainWindow, "Cant get Desktop DisplayMode.", "Error!", MB_ICONERROR);
      return 0;
    }
    if (result == 2) {
      MessageBoxA(mainWindow, "Could not find any compatible Direct3D\ndevices.", "Error!",
                  MB_ICONERROR);
      return 0;
    }
    // The other monitors' devices, then the clock glyphs (drawn on the main screen only),
    // the scene, and each further screen's part of it.
    CreateScreenDevices();
    if (!device) return 0;  // the run ended while the devices were reset
    LoadDigitTextures(pools.get(), digitGlyphs, LogTo(logger));
    CreateSceneObjects(device);
    LoadSceneTextures(device);
    for (int s = 0; s < static_cast<int>(screens.size()); ++s) {
      if (screens[s].device) CreateScreenObjects(s, screens[s].device);
    }
    StartScene();
    lastFrameTime = runFunctions.clock();
    // The display's state and the power source from here on; the pace and the timer period.
    loopRunning = true;
    StartPowerWatch();
  }

  SetTimer(mainWindow, kFrameCountTimer, 1000, nullptr);

  // Each round serves one message, or else draws a frame once its slot has come, or else waits
  // for the slot's time or the next message, whichever comes first. No round sleeps a fixed time.
  stopRequested = false;
  MSG msg = {};
  while (!stopRequested && msg.message != WM_QUIT) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    // A preview only serves messages (its window is painted from a bitmap); while the display
    // is off nothing is drawn.
    if (mode == Preview || !device || DisplayDark()) {
      WaitForMessages(INFINITE);
      continue;
    }
    const uint32_t now = runFunctions.clock();
    const uint32_t untilDue = pacer.msUntilDue(now);
    if (untilDue > 0) {
      WaitForMessages(untilDue);
      continue;
    }
    pacer.frameStarted(now);
    // A lost device: wake for the next message, or to ask the device again.
    if (FrameStep(now) == S_FALSE) WaitForMessages(100);
  }
  return 0;
}

HRESULT SaverApp::FrameStep() { return FrameStep(runFunctions.clock()); }

HRESULT SaverApp::FrameStep(uint32_t now) {
  if (!device) return E_FAIL;
  // One reading per frame: the time between frames is counted once and none is lost.
  const float elapsed = FrameElapsedMs(now, lastFrameTime);
  lastFrameTime = now;
  HRESULT level = device->TestCooperativeLevel();
  if (level == D3DERR_DEVICENOTRESET) {
    level = ResetDevice();
    if (!device) return E_FAIL;  // the run ended
    // The time the device was away is not animated: the scene goes on where it stopped.
    if (level == D3D_OK) lastFrameTime = runFunctions.clock();
  }
  const bool mainDraws = level == D3D_OK;
  // Each further screen recovers on its own; one that cannot draws nothing this round.
  bool draws[kMaxMonitors] = {};
  bool anyDraws = mainDraws;
  for (int s = 0; s < static_cast<int>(screens.size()) && s < kMaxMonitors; ++s) {
    IDirect3DDevice8* dev = screens[s].device;
    if (!dev) continue;
    HRESULT screenLevel = dev->TestCooperativeLevel();
    if (screenLevel == D3DERR_DEVICENOTRESET) screenLevel = ResetScreen(s);
    draws[s] = screenLevel == D3D_OK && screens[s].device;
    anyDraws = anyDraws || draws[s];
  }
  if (!anyDraws) return S_FALSE;
  // The one scene moves once a round; each screen that draws shows it.
  FrameMove(mainDraws ? device : nullptr, elapsed);
  if (mainDraws) {
    Render(device);
    frameParity = 1 - frameParity;
  }
  for (int s = 0; s < static_cast<int>(screens.size()) && s < kMaxMonitors; ++s) {
    if (!draws[s] || !screens[s].device) continue;
    FrameMoveScreen(s, screens[s].device, elapsed);
    RenderScreen(s, screens[s].device);
  }
  frameCounter += 1;
  return 0;
}

LRESULT SaverApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (mode == Preview) previewBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_PREVIEW));
      break;
    case WM_DESTROY:
    case WM_CLOSE:
      stopRequested = true;
      return 1;
    case WM_PAINT:
      if (mode == Preview) {
        PaintPreview(window);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (mode == FullScreen) return 1;
      break;
    case WM_MOUSEMOVE:
      if (mode != Preview && settings.ExitOnMouseMove) {
        mouseMoveBudget -= 1;
        if (mouseMoveBudget < 0) return RequestClose();
      }
      break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (mode != Test) return RequestClose();
      break;
    case WM_ACTIVATEAPP:
      if (!wParam && mode != Test) return RequestClose();
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMSUSPEND && !verifyPassword) return RequestClose();
      if (mode != Preview) HandlePowerBroadcast(wParam, lParam);
      break;
    case WM_DISPLAYCHANGE:
      if (mode != Preview) {
        ReadDisplayRate();
        UpdatePacing();
      }
      break;
    case WM_SYSCOMMAND:
      if (mode == FullScreen && (wParam == SC_CLOSE || wParam == SC_SCREENSAVE ||
                                 wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW))
        return RequestClose();
      break;
    case WM_TIMER:
      if (wParam == kPreviewTimer) {
        previewPump = false;
        KillTimer(mainWindow, kPreviewTimer);
      } else if (wParam == kFrameCountTimer) {
        framesLastSecond = frameCounter;
        frameCounter = 0;
      }
      break;
    case WM_USER:
      SetTimer(mainWindow, kPreviewTimer, 500, nullptr);
      break;
    default:
      break;
  }
  return MsgProc(window, message, wParam, lParam);
}

int SaverApp::RequestClose() {
  if (mode != FullScreen && mode != Test) return 0;
  if (shutdownDone) return 1;
  if (isWin9x && mode == FullScreen && verifyPassword) {
    if (frameParity == 0 && device) device->Present(nullptr, nullptr, nullptr, nullptr);
    if (!verifyPassword(mainWindow)) {
      SetCursor(nullptr);
      mouseMoveBudget = 0;
      frameParity = 1;
      lastFrameTime = runFunctions.clock();
      return 0;
    }
  }
  Shutdown();
  return 1;
}

void SaverApp::Shutdown() {
  if (shutdownDone) return;
  shutdownDone = true;
  StopScene();
  // Screen by screen, the further ones first (the reverse of their making): each device's own
  // gamma ramp back, its scene objects, its pools, then the device.
  for (int s = static_cast<int>(screens.size()) - 1; s >= 0; --s) ReleaseScreen(s);
  ReleaseMainDevice();
  catalog.ReleaseDirect3D();
  KillTimer(mainWindow, kFrameCountTimer);
  if (passwordModule) FreeLibrary(passwordModule);
  passwordModule = nullptr;
  verifyPassword = nullptr;
  ReleaseSystemState();
  stopRequested = true;
  logger.Close();
}

void SaverApp::ReleaseSystemState() {
  for (HANDLE& notification : powerNotifications) {
    if (notification && runFunctions.unregisterPowerSettingNotification)
      runFunctions.unregisterPowerSettingNotification(notification);
    notification = nullptr;
  }
  if (saverRunningFlagSet) {
    BOOL previous = FALSE;
    if (runFunctions.systemParametersInfo)
      runFunctions.systemParametersInfo(SPI_SCREENSAVERRUNNING, FALSE, &previous, 0);
    saverRunningFlagSet = false;
  }
  HoldTimerPeriod(false);
}
