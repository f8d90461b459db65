#pragma once
// The sea scene: the program's one application object. It overrides the shell's hooks and owns
// every object of the underwater scene for the whole run.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/MediaArchive.h"
#include "audio/MusicPlayer.h"
#include "models/BottomGrid.h"
#include "models/FadeOverlay.h"
#include "models/LightRays.h"
#include "models/ParticleSystem.h"
#include "models/SceneFog.h"
#include "models/SceneMap.h"
#include "models/SeaBottom.h"
#include "models/CameraTrackSet.h"
#include "scene/Caustics.h"
#include "scene/OceanSurface.h"
#include "scene/SceneSettings.h"
#include "scene/ShotList.h"
#include "scene/SunGlare.h"
#include "scene/UnderwaterDistortion.h"
#include "scene/WaterGradient.h"
#include "resources/ResourceIds.h"
#include "shell/SaverApp.h"

// One screen's part of the scene: the objects it draws with on its device, and those that
// follow its own camera (its shot list, light rays, fade, distortion and sun glare). The map's
// instances, the caustic cycles, the plankton and the scene's clock are the scene's one
// simulation, moved once a loop round and seen by every screen.
struct SeaScreenView {
  SeaBottom seaBottom;
  SeaSurface sea;
  ShotDirector shots;  // the shot list, its cursor and the camera
  SunGlare glare;
  // The water behind everything, and the fog colours of the view's frame.
  water::Backdrop water;
  LightRays rays;
  FadeOverlay fade;
  UnderwaterDistortion distortion;

  // A further screen's device and what of the shared objects lives on it (the main screen's
  // are the shell's device and pools, the caustics' textures, the plankton's buffer and the
  // map's device 0).
  IDirect3DDevice8* device = nullptr;
  DevicePools* pools = nullptr;
  UINT width = 0, height = 0;
  int32_t causticTextures[Caustics::kFrames] = {};
  int32_t planktonBuffer = -1;
  int32_t planktonTexture = -1;
  int32_t mapDevice = 0;
};

class SeaSceneApp : public SaverApp {
 public:
  static constexpr int kSceneArchive = IDR_SCENE_ARCHIVE;
  static constexpr D3DCOLOR kFogColour = kSceneFogColour;
  static constexpr D3DCOLOR kSceneAmbient = 0xFF909090;
  // Scene time runs in units of 0.1 s.
  static constexpr float kSceneUnitsPerMs = 0.01f;

  SeaSceneApp();
  ~SeaSceneApp() override;

  void SetNames() override;
  void ReadSceneSettings() override;
  void WriteSceneSettings() override;
  void RestoreSceneDefaults() override;
  // The scene's controls of the configuration dialog (scene/SceneDialog.cpp).
  void InitSceneDialogControls(HWND dialog) override;
  INT_PTR SceneDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  void StartScene() override;
  void StopScene() override;
  HRESULT InitDeviceState(IDirect3DDevice8* device) override;
  HRESULT CreateSceneObjects(IDirect3DDevice8* device) override;
  HRESULT LoadSceneTextures(IDirect3DDevice8* device) override;
  HRESULT FrameMove(IDirect3DDevice8* device, float elapsedMs) override;
  HRESULT Render(IDirect3DDevice8* device) override;
  HRESULT DeleteSceneObjects() override;
  HRESULT InvalidateDeviceObjects() override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  // The further screens' parts (views): each its own objects on its device; the frame moves
  // its own camera, fade, distortion and glare, and draws the scene without the overlay.
  HRESULT InitScreenState(int screen, IDirect3DDevice8* device) override;
  HRESULT CreateScreenObjects(int screen, IDirect3DDevice8* device) override;
  HRESULT FrameMoveScreen(int screen, IDirect3DDevice8* device, float elapsedMs) override;
  HRESULT RenderScreen(int screen, IDirect3DDevice8* device) override;
  HRESULT InvalidateScreenObjects(int screen) override;
  HRESULT RestoreScreenObjects(int screen, IDirect3DDevice8* device) override;
  HRESULT DeleteScreenObjects(int screen) override;

  // Whether the shader-driven ocean can run on adapter 0 in the current mode; false forces the
  // simple sea surface for this run.
  bool OceanShadersSupported();

  // The size of the picture the scene draws: the back buffer of the presentation parameters, or
  // for a device made elsewhere (a test, a tool) the size of its render target.
  void ScreenSize(IDirect3DDevice8* device, UINT& width, UINT& height);

  // The passes of a frame on the main screen, and on any screen's view.
  void ScenePass(IDirect3DDevice8* device);
  void CapturePass(IDirect3DDevice8* device);
  void ScenePass(SeaScreenView& view, IDirect3DDevice8* device);
  void CapturePass(SeaScreenView& view, IDirect3DDevice8* device);
  void RenderView(SeaScreenView& view, IDirect3DDevice8* device, bool overlay);
  // What follows a screen's camera in a frame: its shot, light rays, view matrix and the ocean's
  // constants.
  void MoveCamera(SeaScreenView& view, IDirect3DDevice8* device, float dt);
  // The device states of the scene for a picture of this size; its view cone, and the aspect.
  ViewCone SetSceneStates(IDirect3DDevice8* device, UINT width, UINT height, float& aspect);
  // A further screen's view (null when it has none).
  SeaScreenView* ScreenView(int screen);

  // Takes an entry out of the scene archive; false (and out empty) when it is missing or damaged.
  bool ExtractSceneEntry(const char* name, std::vector<uint8_t>& out);
  // Where the scene's entries come from: resource 453 of the executable, unless a test or a
  // tool sets other bytes first.
  ArchiveView sceneArchive{nullptr, 0};

  // State.
  SceneSettings sceneSettings;
  bool oceanShadersSupported = false;
  D3DCOLOR fogColour = kFogColour;
  float waveTime = 0.0f;

  // The main screen's view, and its objects by name.
  std::unique_ptr<SeaScreenView> mainView = std::make_unique<SeaScreenView>();
  SeaBottom& seaBottom = mainView->seaBottom;
  CameraTrackSet tracks;
  SceneMap map;
  ShotDirector& shots = mainView->shots;

  SunGlare& glare = mainView->glare;
  // The water behind everything, and the fog colours of the frame's view.
  water::Backdrop& water = mainView->water;

  // The underwater effects.
  Caustics caustics;  // the surface and bottom cycles through the 32 caustic pictures
  SeaSurface& sea = mainView->sea;  // the ocean or the flat sea overhead
  ParticleSystem plankton;
  LightRays& rays = mainView->rays;
  FadeOverlay& fade = mainView->fade;
  UnderwaterDistortion& distortion = mainView->distortion;
  // The further screens' views, by screen.
  std::vector<std::unique_ptr<SeaScreenView>> screenViews;
  // The TextureStore handle of the sea bottom's caustic picture of the moment (-1: none).
  int32_t BottomCausticTexture() const;

  // The music, started once the scene is loaded and stopped first at shutdown.
  MusicPlayer music;
};
