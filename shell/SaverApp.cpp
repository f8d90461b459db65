/*
 * Builds the application object, supplies the default behaviour of the scene hooks and carries a
 * run from the command line to its end. Startup has to come before Run: it sets the names, loads
 * the language, parses the mode, enumerates the adapters and creates the saver windows, and it
 * leaves its verdict in canRun. Run does nothing when canRun is false; otherwise it opens a dialog
 * or reads the settings, settles the display mode and enters the loop. The drawing hooks here
 * produce a blue picture, with the overlay on the main screen only, until a scene overrides them.
 */
#include <windows.h>
#include <commctrl.h>

#include "shell/SaverApp.h"

#include <cstring>
#include <string>

#include "gfx/Matrix.h"
#include "shell/LoadingScreen.h"
#include "shell/Overlay.h"
#include "shell/SettingsStore.h"
#include "shell/DefaultSettings.h"
#include "text/LanguageResource.h"
#include "text/LanguageTable.h"

SaverApp* g_saverApp = nullptr;

SaverApp::SaverApp() : SaverApp(std::vector<DefaultsRecord>{}) {}

SaverApp::SaverApp(const std::vector<DefaultsRecord>& sceneDefaults) {
  catalog.Reset();
  // The logger starts enabled and closed (its own constructor).
  // The factory defaults come from the default-settings text; the record is kept for
  // "Restore Defaults" and is the starting point of the live settings.
  applyDefaultSettings(defaultSettings, sceneDefaults);
  // The live settings are a separate copy, so later changes to them leave the factory record
  // intact.
  settings = defaultSettings;
  g_saverApp = this;
  previewBitmap = nullptr;
  mouseMoveBudget = 30;
  device = nullptr;
  overlayColour[0] = overlayColour[1] = overlayColour[2] = 255;
  for (int32_t& glyph : digitGlyphs) glyph = -1;
  frameParity = 1;
  catalog.SetLog(&logger);
  displayFunctions = SystemDisplayFunctions();
}

SaverApp::~SaverApp() {
  // Cleared only while it still points here, so destroying this object cannot wipe a pointer that
  // a later one has set.
  if (g_saverApp == this) g_saverApp = nullptr;
}

// A null text gives an empty name, and one longer than 29 characters is cut. strncpy writes no
// terminator when the source fills the space, hence the explicit last byte.
void SaverApp::SetName(char (&field)[30], const char* text) {
  std::strncpy(field, text ? text : "", sizeof field - 1);
  field[sizeof field - 1] = '\0';
}

// ---- The shell's own hooks ----

void SaverApp::SetNames() {
  SetName(windowTitle, "D3D SS");
  SetName(windowClass, "KV D3D SS");
  sfxOffered = true;
}

void SaverApp::ReadSceneSettings() {}
void SaverApp::WriteSceneSettings() {}
void SaverApp::RestoreSceneDefaults() {}
void SaverApp::InitSceneDialogControls(HWND) {}
INT_PTR SaverApp::SceneDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A scene that overrides this should still pass on the messages it does not handle, because the
// system's default processing happens here.
LRESULT SaverApp::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void SaverApp::StartScene() {}
void SaverApp::StopScene() {}

namespace {

// The cast below reinterprets the matrix in place without converting it, so a change in the size
// of either type has to stop the build.
static_assert(sizeof(D3DMATRIX) == sizeof(gfx::Matrix4), "one layout for both matrix types");

const D3DMATRIX* AsD3D(const gfx::Matrix4& m) { return reinterpret_cast<const D3DMATRIX*>(&m); }

}  // namespace

HRESULT SaverApp::InitDeviceState(IDirect3DDevice8* dev) {
  if (!dev) return E_FAIL;
  // These factors add the source, scaled by its alpha, to what is already there: at alpha 0.5 half
  // the colour is added. Blending and the alpha test are only configured here, not enabled; code
  // that draws with them has to switch them on.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_ALPHAREF, 32);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  dev->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  // With lighting off, vertex colours are used as they are, and the material set below takes
  // effect only once a scene enables lighting.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DMATERIAL8 material;
  std::memset(&material, 0, sizeof material);
  material.Diffuse = material.Ambient = material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Power = 50.0f;
  dev->SetMaterial(&material);

  gfx::Matrix4 world;
  dev->SetTransform(D3DTS_WORLD, AsD3D(*gfx::MatrixIdentity(&world)));
  // A back buffer size of 0 falls back to 4 by 3, which keeps the division below defined. 1920 x
  // 1080 gives an aspect of about 1.78; the field of view is 45 degrees in radians.
  const float width = presentParams.BackBufferWidth ? float(presentParams.BackBufferWidth) : 4.0f;
  const float height = presentParams.BackBufferHeight ? float(presentParams.BackBufferHeight) : 3.0f;
  gfx::Matrix4 projection;
  gfx::MatrixPerspectiveFovLH(&projection, 0.7853982f, width / height, 1.0f, 1000.0f);
  dev->SetTransform(D3DTS_PROJECTION, AsD3D(projection));
  return 0;
}

HRESULT SaverApp::ShowLoadingScreen(IDirect3DDevice8* dev) {
  if (!dev || !pools) return E_FAIL;
  // The leading :: is needed because the member function of the same name hides the free one.
  return ::ShowLoadingScreen(pools.get(), nullptr, overlayQuad, frameParity, LogTo(logger));
}

HRESULT SaverApp::CreateSceneObjects(IDirect3DDevice8*) { return 0; }
HRESULT SaverApp::LoadSceneTextures(IDirect3DDevice8*) { return 0; }

HRESULT SaverApp::FrameMove(IDirect3DDevice8* dev, float) {
  if (!dev) return E_FAIL;
  // Eye at (0, 0, -1) looking at the origin with y up.
  const gfx::Vec3 eye{0.0f, 0.0f, -1.0f}, at{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
  gfx::Matrix4 view;
  dev->SetTransform(D3DTS_VIEW, AsD3D(*gfx::MatrixLookAtLH(&view, &eye, &at, &up)));
  return 0;
}

// The overlay's state is gathered anew for each frame, so a changed setting or frame count shows
// in the next picture. The overlay has to be drawn before EndScene, and the scene ended before
// Present.
HRESULT SaverApp::Render(IDirect3DDevice8* dev) {
  if (!dev) return E_FAIL;
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  ::DrawOverlay(dev, OverlayStateOf(*this));
  dev->EndScene();
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

HRESULT SaverApp::DeleteSceneObjects() { return 0; }

// The qualified call bypasses virtual dispatch: a scene's own InitDeviceState does not run for a
// further screen, so a scene that needs other states there overrides this hook. FrameMoveScreen
// works the same way.
HRESULT SaverApp::InitScreenState(int, IDirect3DDevice8* dev) { return SaverApp::InitDeviceState(dev); }
HRESULT SaverApp::CreateScreenObjects(int, IDirect3DDevice8*) { return 0; }
HRESULT SaverApp::FrameMoveScreen(int, IDirect3DDevice8* dev, float elapsedMs) {
  return SaverApp::FrameMove(dev, elapsedMs);
}
HRESULT SaverApp::RenderScreen(int, IDirect3DDevice8* dev) {
  if (!dev) return E_FAIL;
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  dev->EndScene();
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}
HRESULT SaverApp::InvalidateScreenObjects(int) { return 0; }
HRESULT SaverApp::RestoreScreenObjects(int, IDirect3DDevice8*) { return 0; }
HRESULT SaverApp::DeleteScreenObjects(int) { return 0; }

bool SaverApp::DrawsOnEveryMonitor() const { return settings.AllMonitors != 0; }
HRESULT SaverApp::InvalidateDeviceObjects() { return 0; }
HRESULT SaverApp::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }

// ---- Entry and run modes ----

void SaverApp::Startup(HINSTANCE inst, const char* commandLine) {
  // Called here and not in the constructor, where a virtual call would not reach the scene's
  // override. The window class is needed by the search for a running saver below.
  SetNames();

  INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);

  // Has to come before the dialog title is looked up.
  loadLanguage();

  instance = inst;
  uintptr_t window = 0;
  mode = ParseCommandLine(commandLine ? commandLine : GetCommandLineA(), window);
  commandWindow = reinterpret_cast<HWND>(window);

  canRun = SUCCEEDED(catalog.Enumerate(direct3DCreate));

  // Looks for a saver that is already running. This has to happen before CreateSaverWindows, or
  // the search could find this run's own window.
  if (FindWindowA(windowClass, nullptr)) canRun = false;
  // The configuration dialog's title comes from the interface texts.
  const std::string dialogTitle = languageTable().lookupText("screensaver_configuration");
  // An empty title is not searched for, since any untitled window could match it and block the
  // run.
  if (!dialogTitle.empty() && FindWindowA(nullptr, dialogTitle.c_str())) canRun = false;
  if (!canRun) return;

  monitorCount = EnumerateMonitors(monitors, displayFunctions);

  if (mode == Preview || mode == FullScreen || mode == Test) {
    if (FAILED(CreateSaverWindows())) logger.Write("Cannot create Saver Window!");
    logger.Write("Create Saver Window complete.");
  }

  if (mode == Preview && mainWindow) {
    previewPump = true;
    // Puts a message in the queue so that the first GetMessageA has something to return. The loop
    // itself never clears previewPump; that is left to code reached through a dispatched message.
    PostMessageA(mainWindow, WM_USER, 0, 0);
    MSG msg;
    while (previewPump) {
      // The result has three outcomes: -1 is an error but counts as true, so it needs its own
      // test, or the loop would go on with a stale message.
      const BOOL got = GetMessageA(&msg, mainWindow, 0, 0);
      if (got == 0) {  // WM_QUIT
        // GetMessageA has already taken WM_QUIT off the queue, so it is posted again for the next
        // message loop on this thread.
        PostQuitMessage(0);
        break;
      }
      if (got == -1) break;  // the window is gone
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

int SaverApp::Run() {
  if (!canRun) return 0;
  switch (mode) {
    case Configure:
      ShowConfigDialog();
      break;
    case ChangePassword:
      ChangeScreenSaverPassword();
      break;
    case Preview:
    case FullScreen:
    case Test:
      // The stored settings replace the defaults first, since the mode selection below works from
      // them.
      ReadSettings(settings);
      ReadSceneSettings();
      catalog.SelectMode(settings.Width, settings.Height, settings.BitCount, settings.FSAA);
      // The selection may differ from what was asked for, so the mode actually chosen is copied
      // back and the rest of the run sees the real size, depth and antialiasing.
      settings.Width = static_cast<int32_t>(catalog.selection.width);
      settings.Height = static_cast<int32_t>(catalog.selection.height);
      settings.BitCount = BitCountOfFormat(catalog.selection.format);
      settings.FSAA = catalog.selection.multiSample;
      // A preview without a usable host window has nothing to run and ends here; the other
      // modes go on and report the missing window at device creation.
      if (mode == Preview && !mainWindow) break;
      RunLoop();
      // A run that ended by its window's close (the test window's close box) has not shut
      // down yet: the device and what it holds are released here, as after a close request.
      if (device) Shutdown();
      // Destroyed only after Shutdown, because the device uses this window as its focus window.
      // The IsWindow test covers a run in which closing the window has already destroyed it.
      if (mainWindow && IsWindow(mainWindow)) DestroyWindow(mainWindow);
      mainWindow = nullptr;
      break;
  }
  return 0;
}
