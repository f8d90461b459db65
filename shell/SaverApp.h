#pragma once
// The screen-saver framework: process entry, run modes, saver windows, the main loop with its
// frame timing, device creation and the ordered shutdown. A scene derives from SaverApp and
// overrides the hooks; exactly one application object exists per process.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/DevicePools.h"
#include "shell/AdapterCatalog.h"
#include "shell/CommandLine.h"
#include "shell/D3D8Compat.h"
#include "shell/DefaultSettings.h"
#include "shell/FramePacing.h"
#include "shell/Logger.h"
#include "shell/Monitors.h"
#include "shell/SaverSettings.h"

class SaverApp;

// A screen of a full-screen run beside the main one: another monitor's window with a device,
// pools and presentation parameters of its own (the main screen's are SaverApp's device, pools
// and presentParams). Every device is made by the one Direct3D object of the catalog with the
// main window as its focus window. A screen without a device (it could not be made, or its
// Reset failed three times in a row) shows its window's black background for the rest of the run.
struct SaverScreen {
  int32_t monitor = -1;  // index into monitors
  HWND window = nullptr;
  UINT adapter = 0;
  IDirect3DDevice8* device = nullptr;
  std::unique_ptr<DevicePools> pools;
  D3DPRESENT_PARAMETERS presentParams = {};
  int resetFailures = 0;
  // What the device's last Release returned: 0 when nothing else held it.
  ULONG referencesLeft = 0;
};

// The platform functions of a run that tests replace with stand-ins (before Startup): the
// frame clock, the timer period, the system's saver flag, the version query, the wait for
// messages or a slot's time, and the power functions. The power-setting notification
// functions are looked up at run time and are null where the system has none (before Vista);
// without the power status query the machine counts as running on mains.
struct RunFunctions {
  DWORD(WINAPI* clock)();                                      // timeGetTime
  UINT(WINAPI* beginTimerPeriod)(UINT);                        // timeBeginPeriod
  UINT(WINAPI* endTimerPeriod)(UINT);                          // timeEndPeriod
  BOOL(WINAPI* systemParametersInfo)(UINT, UINT, PVOID, UINT);  // SystemParametersInfoA
  BOOL(WINAPI* getVersion)(LPOSVERSIONINFOA);                  // GetVersionExA
  // MsgWaitForMultipleObjectsEx: the loop waits for its next slot or for the next message.
  DWORD(WINAPI* waitForMessages)(DWORD, const HANDLE*, DWORD, DWORD, DWORD);
  HANDLE(WINAPI* registerPowerSettingNotification)(HANDLE, LPCGUID, DWORD);
  BOOL(WINAPI* unregisterPowerSettingNotification)(HANDLE);
  BOOL(WINAPI* getSystemPowerStatus)(LPSYSTEM_POWER_STATUS);
};

RunFunctions SystemRunFunctions();

// The process-wide pointer to the application object, set by its constructor.
extern SaverApp* g_saverApp;

class SaverApp {
 public:
  SaverApp();
  // A scene hands in its records of factory defaults with their tables: the default-settings
  // text fills them, in the given order, before the shell's own (applyDefaultsFromFile).
  explicit SaverApp(const std::vector<DefaultsRecord>& sceneDefaults);
  virtual ~SaverApp();
  SaverApp(const SaverApp&) = delete;
  SaverApp& operator=(const SaverApp&) = delete;

  // Hooks, in slot order. The shell's own versions are the defaults a scene replaces.
  virtual void SetNames();
  virtual void ReadSceneSettings();
  virtual void WriteSceneSettings();
  virtual void RestoreSceneDefaults();
  virtual void InitSceneDialogControls(HWND dialog);
  virtual INT_PTR SceneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void StartScene();
  virtual void StopScene();
  virtual HRESULT InitDeviceState(IDirect3DDevice8* device);
  virtual HRESULT ShowLoadingScreen(IDirect3DDevice8* device);
  virtual HRESULT CreateSceneObjects(IDirect3DDevice8* device);
  virtual HRESULT LoadSceneTextures(IDirect3DDevice8* device);
  virtual HRESULT FrameMove(IDirect3DDevice8* device, float elapsedMs);
  virtual HRESULT Render(IDirect3DDevice8* device);
  virtual HRESULT DeleteSceneObjects();
  // Around a Reset of the device (a lost device, or new presentation parameters): everything
  // the scene holds in the default pool goes before, and is made again after; the device's
  // states are set again by InitDeviceState, which runs after RestoreDeviceObjects.
  virtual HRESULT InvalidateDeviceObjects();
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);

  // The same life cycle for each further screen (index into screens), on its own device: its
  // states once it is made (and after each Reset), its objects after the main screen's
  // CreateSceneObjects and LoadSceneTextures, its part of a frame, its Reset, and its end
  // (before its pools are emptied and its device released). A loop round moves the one scene
  // once (FrameMove) and draws it on every screen whose device draws: Render on the main
  // screen, then FrameMoveScreen and RenderScreen on each further one, with the same elapsed
  // time. RenderScreen keeps Render's contract but draws no overlay. The shell's versions clear
  // to the shell's blue and present.
  virtual HRESULT InitScreenState(int screen, IDirect3DDevice8* device);
  virtual HRESULT CreateScreenObjects(int screen, IDirect3DDevice8* device);
  virtual HRESULT FrameMoveScreen(int screen, IDirect3DDevice8* device, float elapsedMs);
  virtual HRESULT RenderScreen(int screen, IDirect3DDevice8* device);
  virtual HRESULT InvalidateScreenObjects(int screen);
  virtual HRESULT RestoreScreenObjects(int screen, IDirect3DDevice8* device);
  virtual HRESULT DeleteScreenObjects(int screen);

  // Entry and run modes. commandLine null: the process command line.
  void Startup(HINSTANCE instance, const char* commandLine = nullptr);
  int Run();

  // Windows, loop and shutdown.
  HRESULT CreateSaverWindows();
  HRESULT RunLoop();
  // One frame when the device draws, with the frame clock read now (or given: the reading the
  // loop paced the frame by). S_FALSE while the device is lost (the loop then waits for a
  // message or a tenth of a second instead of spinning); a device that can be reset is reset
  // here first.
  HRESULT FrameStep();
  HRESULT FrameStep(uint32_t now);
  // Invalidate, Reset with the run's presentation parameters, restore, device states and the
  // gamma ramp again, and the device's window shown again if the loss minimised it.
  // D3DERR_DEVICELOST while the device cannot be reset yet; after three failures of any other
  // kind in a row the run ends, in the shutdown order.
  HRESULT ResetDevice();
  static constexpr int kMaxResetFailures = 3;
  int resetFailures = 0;
  // The same for a further screen; its third failure in a row makes that screen black (its
  // objects, pools and device released) while the run goes on.
  HRESULT ResetScreen(int screen);
  int RequestClose();
  void Shutdown();
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Device creation: 0, 1 (desktop mode unreadable) or 2 (no device).
  int CreateSaverDevice(HWND window);
  // Full-screen runs on every monitor: a device for each further monitor with a window, on the
  // adapter whose monitor it is (IDirect3D8::GetAdapterMonitor) in that adapter's desktop mode,
  // with the run's antialiasing and the safe-mode fallback. A monitor without an adapter of its
  // own or whose device cannot be made gets no screen device and stays black. Once every
  // device exists, the ones made before the last are reset (a full-screen device can lose the
  // surfaces of those made before it) and the loading screen is shown again. The number of
  // further screens with a device.
  int CreateScreenDevices();
  // Whether this run draws on every monitor (the setting), or on the main one only.
  bool DrawsOnEveryMonitor() const;

  // Preview, monitors and the screen-saver password.
  void PreparePasswordCheck();
  void ChangeScreenSaverPassword();
  void PaintPreview(HWND window);

  // The configuration dialog of the Configure mode and its about box.
  void ShowConfigDialog();
  INT_PTR ConfigDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void SetShellDialogControls(HWND dialog);
  void RestoreDefaults(HWND dialog);
  void ShowAboutBox();

  // How the run reaches the platform; tests may replace these before Startup.
  Direct3DCreate8Fn direct3DCreate = nullptr;
  DisplayFunctions displayFunctions{};
  RunFunctions runFunctions = SystemRunFunctions();

  // State.
  bool stopRequested = false;
  bool canRun = false;
  HWND commandWindow = nullptr;
  RunMode mode = Configure;
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  MonitorInfo monitors[kMaxMonitors] = {};
  int32_t monitorCount = 0;
  HMODULE passwordModule = nullptr;
  bool previewPump = false;
  bool isWin9x = false;
  char windowTitle[30] = {};
  char windowClass[30] = {};
  BOOL(WINAPI* verifyPassword)(HWND) = nullptr;
  SaverSettings settings;
  bool sfxOffered = true;
  AdapterCatalog catalog;
  IDirect3DDevice8* device = nullptr;
  // The geometry pool and texture store of the device; made with the device, emptied before it
  // is released.
  std::unique_ptr<DevicePools> pools;
  // The adapter of the main device: the one whose monitor is the main monitor (0 when none is).
  UINT mainAdapter = 0;
  // The further screens of a full-screen run on every monitor, in the monitors' order.
  std::vector<SaverScreen> screens;
  uint8_t overlayColour[3] = {255, 255, 255};
  int32_t digitGlyphs[15];
  int32_t overlayQuad = -1;
  int32_t frameParity = 1;
  int32_t framesLastSecond = 0;
  int32_t frameCounter = 0;
  // The frame clock's reading at the last frame (milliseconds, wraps after 49.7 days).
  uint32_t lastFrameTime = 0;
  HBITMAP previewBitmap = nullptr;
  int32_t mouseMoveBudget = 30;
  D3DPRESENT_PARAMETERS presentParams = {};
  Logger logger;

  // Set by the first Shutdown: releasing the device can deliver another close request (the
  // window loses activation) while the first one is still being handled.
  bool shutdownDone = false;

  // The factory defaults, kept for "Restore Defaults".
  SaverSettings defaultSettings;

  // What the run holds of the system, each given back on every way out of the run: the 1 ms
  // timer period, the power-setting notifications, and on Windows 9x the flag that a
  // password-protected saver runs (it keeps Alt+Tab and Ctrl+Alt+Del from leaving the saver
  // past the password dialog).
  bool timerPeriodHeld = false;
  bool saverRunningFlagSet = false;
  // Takes the 1 ms period (true) or gives it back (false); nothing when it is so already.
  void HoldTimerPeriod(bool hold);
  void ReleaseSystemState();

  // What the device's last Release returned in Shutdown: 0 when nothing else held it.
  ULONG deviceReferencesLeft = 0;

  // ---- Pacing and power ----
  // Frames are paced to slots of the rate PacedFrameRate gives for the settings, the main
  // display's refresh rate and the power state (shell/FramePacing.h); a loop round draws
  // every device of the run once. While the display is off nothing is drawn, the sound is
  // paused and the 1 ms timer period is given back; the period is held only while paced
  // frames are drawn (a wait for a slot needs it, frames without a limit and a preview do not).
  FramePacer pacer;
  PowerState power;
  // True while RunLoop's loop serves messages and draws; the period is never taken outside it
  // (a message that comes while the device is released at the end changes nothing).
  bool loopRunning = false;
  int32_t displayRate = kDefaultDisplayRate;
  // Pauses (true) and resumes (false) what the scene plays; set by a scene that plays sound,
  // from its StartScene, and cleared in its StopScene.
  std::function<void(bool paused)> pauseSound;
  bool soundPaused = false;
  // The power-setting notifications the run registered for its main window.
  static constexpr int kMaxPowerNotifications = 2;
  HANDLE powerNotifications[kMaxPowerNotifications] = {};
  // Registers the notifications of the display state (Windows 8 on: off, on, dimmed; Vista
  // and 7: the monitor's power, off and on) and of battery saver (Windows 10 on), reads the
  // power source and the display's refresh rate, and paces the loop.
  void StartPowerWatch();
  // Whether the system reports running on battery or in battery saver; the display's refresh
  // rate, read again.
  bool ReadOnBattery();
  void ReadDisplayRate();
  // A new power state: drawing stops or goes on (where the scene was, with no jump in the
  // animation), the sound pauses or resumes, the period is given back or taken, the pace follows.
  void ApplyPowerState(const PowerState& next);
  // The pace and the timer period for the current settings and power state.
  void UpdatePacing();
  // WM_POWERBROADCAST beyond the suspend notice: power-setting changes and power status
  // changes. True when the message was one of them.
  bool HandlePowerBroadcast(WPARAM wParam, LPARAM lParam);
  bool DisplayDark() const { return power.display == DisplayState::Off; }
  // Waits until a message arrives or `ms` pass (INFINITE: until a message).
  void WaitForMessages(DWORD ms);

 protected:
  // SelectMode with the settings' mode, the selection copied back, the dialog's lists filled.
  void SelectModeIntoSettings(HWND dialog);
  void SetGammaLabel(HWND dialog);
  // The gamma ramp of the GmCntrl setting on the device (set again after each Reset).
  void ApplyGammaRamp();
  void ApplyGammaRamp(IDirect3DDevice8* device);
  // A full-screen device on `adapter` for params (its size and format set by the caller) with
  // the main window as focus window: the run's depth format and antialiasing where the adapter
  // takes them, else D16 and none; when that device cannot be made, the safe mode (640 x 480
  // R5G6B5, D16, no antialiasing, software vertex processing). Null when neither can be made.
  IDirect3DDevice8* CreateFullScreenDevice(UINT adapter, HWND focusWindow, D3DPRESENT_PARAMETERS& params);
  // The presentation parameters beyond the caller's size, format and window: one back buffer,
  // discard, an automatic depth surface (the run's format where the adapter matches it, else
  // D16) and, full screen, the run's antialiasing where the adapter takes it.
  void PrepareParameters(UINT adapter, bool windowed, D3DPRESENT_PARAMETERS& params);
  // A windowed device on `adapter` presenting into params.hDeviceWindow at params' size and
  // format (a further monitor where no full-screen device can be had); null when none.
  IDirect3DDevice8* CreateWindowedDevice(UINT adapter, HWND focusWindow, D3DPRESENT_PARAMETERS& params);
  // Hardware vertex processing where the adapter transforms from system memory with vertex
  // shaders of 1.0 or later, else software.
  DWORD VertexProcessingOf(UINT adapter);
  // Invalidate, Reset, restore and the states again for the main screen (screen -1) or a
  // further one; the device's window shown again if the loss minimised it.
  HRESULT ResetWith(int screen, IDirect3DDevice8* device, DevicePools& devicePools,
                    D3DPRESENT_PARAMETERS& params);
  // A further screen's end, as the shutdown order has it: identity gamma ramp, its scene
  // objects, its pools, then its device (the release count kept in the screen).
  void ReleaseScreen(int screen);
  // The main screen's end: identity gamma ramp, its texture store, DeleteSceneObjects, its
  // pools, then its device (deviceReferencesLeft).
  void ReleaseMainDevice();

  // Copies a name into one of the 29-character name fields.
  static void SetName(char (&field)[30], const char* text);
};

// The window procedure of every saver window.
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
