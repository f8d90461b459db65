/*
 * Loads, moves and draws an undersea scene on the main screen and on further screens.
 * CreateSceneObjects and LoadSceneTextures fill the main scene from the archive; FrameMove then
 * advances it once a round, while FrameMoveScreen moves one further screen's view. Both end in
 * MoveCamera, and both render entries lead through RenderView to ScenePass. The map's instances,
 * the caustic frames and the plankton are shared between screens, whereas each view has its own
 * camera, shots and device objects. CreateScreenObjects therefore needs the main scene to exist
 * first.
 */
#include <windows.h>
#include <d3d8.h>

#include "scene/SeaSceneApp.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ArchivePassword.h"
#include "archive/MediaResource.h"
#include "base/FloatBits.h"
#include "gfx/DevicePools.h"
#include "scene/UnderwaterEffects.h"
#include "scene/ViewMatrices.h"
#include "shell/Overlay.h"
#include "shell/SettingsStore.h"

namespace {

// Views a Matrix4 as a D3DMATRIX without copying. Both must have the same layout of 16 floats, and
// the result lives only as long as the argument.
const D3DMATRIX& AsD3D(const gfx::Matrix4& m) { return reinterpret_cast<const D3DMATRIX&>(m); }

// The scene's fixed device states, set at the start of a run and again after every Reset, in
// this order. stage -1: a render state; otherwise a texture stage state of that stage.
struct FixedState {
  int stage;
  // A D3DRS_ or D3DTSS_ number; the stage decides which of the two enumerations it is read as.
  DWORD state;
  // Direct3D takes float states as their raw bits in a DWORD, which is why the fog distances go
  // through FloatBits.
  DWORD value;
};
// The blend factors, source alpha and one, make blended drawing additive: it brightens what is
// behind and does not cover it. Blending itself is switched in ScenePass, part by part. Stage 1
// reads coordinate set 0, so the caustic picture shares the coordinates of the first picture.
const FixedState kFixedStates[] = {
    {-1, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {-1, D3DRS_DESTBLEND, D3DBLEND_ONE},
    {1, D3DTSS_TEXCOORDINDEX, 0},
    // The scene's fog, the same the scene map sets back after an instance with a fog of its
    // own, so that the first frame (and the first after a Reset) is fogged as every other.
    {-1, D3DRS_FOGSTART, FloatBits(kSceneFogStart)},
    {-1, D3DRS_FOGEND, FloatBits(kSceneFogEnd)},
    {-1, D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {-1, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
    {-1, D3DRS_FOGCOLOR, kSceneFogColour},
    // Stage 0: picture x lit colour, alpha from the vertices.
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
    {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
    // Stage 1: the caustic picture over it.
    {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {1, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {1, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
    {1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
    {2, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {2, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {3, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {3, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
    {-1, D3DRS_ALPHAREF, 64},
    {-1, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {-1, D3DRS_DITHERENABLE, TRUE},
    {-1, D3DRS_SPECULARENABLE, FALSE},
    {-1, D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {-1, D3DRS_ZENABLE, TRUE},
    {-1, D3DRS_LIGHTING, FALSE},
};

// Setting a render target makes its whole surface the viewport: only the part in use is drawn.
void SetTargetViewport(IDirect3DDevice8* dev, const gfx::TargetPlan& plan) {
  // Has to follow SetRenderTarget, which would overwrite it. Clear is limited to this rectangle as
  // well.
  const D3DVIEWPORT8 viewport = {0, 0, plan.usedWidth, plan.usedHeight, 0.0f, 1.0f};
  dev->SetViewport(&viewport);
}

// One line for a debugger (and Wine's debugstr channel) naming the shot that starts now.
void ReportShot(const char* what, const Shot* shot) {
  if (!shot) return;
  char line[64];
  wsprintfA(line, "%s: %s %d\n", what, shot->kind == FollowShot ? "follow" : "track",
            static_cast<int>(shot->index));
  OutputDebugStringA(line);
}

}  // namespace

// The map keeps a pointer to the tracks and a callback into this object, so the object must stay
// at one address while the map is in use. ScenePass replaces the callback with one for the view it
// draws.
SeaSceneApp::SeaSceneApp() : SaverApp({DefaultsRecord(sceneSettingsTable(), sceneDefaults())}) {
  map.tracks = &tracks;
  map.fogColourAt = [this](gfx::Vec3 at) { return water.Toward(at); };
}

SeaSceneApp::~SeaSceneApp() { map.Release(); }

// ---- Names and settings ----

void SeaSceneApp::SetNames() {
  SetName(windowTitle, "Vellmar SS");
  SetName(windowClass, "KV D3D SS");
  overlayColour[0] = 0;
  overlayColour[1] = 255;
  overlayColour[2] = 0;
  sfxOffered = false;
  // Besides the names, the shot list and the caustic, glare and wave state are put back to their
  // start here.
  shots.list.count = 0;
  caustics.Reset();
  glare.Reset();
  waveTime = 0.0f;
}

// The defaults go in first and the stored values over them, so a value the store does not give
// keeps its default. The reverse order would wipe out what was stored.
void SeaSceneApp::ReadSceneSettings() {
  restoreDefaults(sceneSettingsTable(), sceneDefaults(), sceneSettings);
  ReadStoredSceneSettings(sceneSettings);
}

void SeaSceneApp::WriteSceneSettings() { WriteStoredSceneSettings(sceneSettings); }

// Changes the record in memory only; WriteSceneSettings has to follow for the defaults to reach
// the store.
void SeaSceneApp::RestoreSceneDefaults() { restoreDefaults(sceneSettingsTable(), sceneDefaults(), sceneSettings); }

// Asks the default adapter's hardware device for four things: bump environment mapping, V8U8
// textures, vertex shaders 1.1 and pixel shaders 1.4. One missing item is enough for false, and so
// is a missing d3d object or a failed caps query. The answer is returned and also kept in
// oceanShadersSupported.
bool SeaSceneApp::OceanShadersSupported() {
  bool supported = false;
  IDirect3D8* d3d = catalog.d3d;
  D3DCAPS8 caps;
  if (d3d && SUCCEEDED(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) {
    supported = true;
    if (!(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP)) supported = false;
    if (FAILED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType,
                                      catalog.selection.format, 0, D3DRTYPE_TEXTURE,
                                      D3DFMT_V8U8))) {
      supported = false;
    }
    // The version words hold the major number above the minor one, so they compare as plain
    // numbers: vertex shaders 2.0 pass this test, and pixel shaders 1.3 fail the next.
    if (caps.VertexShaderVersion < D3DVS_VERSION(1, 1)) supported = false;
    if (caps.PixelShaderVersion < D3DPS_VERSION(1, 4)) supported = false;
  }
  oceanShadersSupported = supported;
  // A side effect to keep in mind: an SFRender of 2 becomes 1, so whatever reads the setting
  // afterwards gets the flat sea. A later positive answer does not bring the 2 back.
  if (!supported) sceneSettings.SFRender = 1;
  return supported;
}

// ---- Music ----

void SeaSceneApp::StartScene() {
  // Clamped before the narrowing cast: 300 becomes 100, where a bare cast to uint8_t would give
  // 44.
  const int32_t volume = settings.MusicVolume < 0 ? 0 : settings.MusicVolume > 100 ? 100 : settings.MusicVolume;
  music.setVolume(static_cast<uint8_t>(volume));
  music.start(mainWindow, settings.Music != 0, settings.SFX != 0);
  // Quiet while the display is off.
  pauseSound = [this](bool paused) { music.pause(paused); };
}

void SeaSceneApp::StopScene() {
  // Puts the volume back and removes the library's file; a player that never started (Music
  // off) or stopped already does nothing.
  pauseSound = nullptr;
  // By now the pause callback is gone, so a display change can no longer reach the player through
  // it.
  music.stop();
}

// ---- Device state ----

HRESULT SeaSceneApp::InitDeviceState(IDirect3DDevice8* dev) {
  // Comes before the device check, so the support flag and the fog colour are set even when there
  // is no device.
  OceanShadersSupported();
  fogColour = kFogColour;
  if (!dev) return 0;
  // The picture's aspect widens the view; the culls and the glare follow it.
  UINT width = 0, height = 0;
  ScreenSize(dev, width, height);
  float aspect = 1.0f;
  // The cone is taken from the projection just set, so the map and the sea bottom cull by what the
  // picture really shows. A cone left from a narrower picture would drop objects still visible at
  // the edges.
  const ViewCone cone = SetSceneStates(dev, width, height, aspect);
  map.viewCone = cone;
  seaBottom.viewCone = cone;
  glare.SetAspect(aspect);
  return 0;
}

// Sets the states, material, light, world matrix and projection that a device loses in a Reset. It
// touches only the device and its arguments, so main and further screens can share it. The caller
// has to hand the returned cone and the aspect on to the objects that depend on them.
ViewCone SeaSceneApp::SetSceneStates(IDirect3DDevice8* dev, UINT width, UINT height, float& aspect) {
  for (const FixedState& f : kFixedStates) {
    if (f.stage < 0)
      dev->SetRenderState(static_cast<D3DRENDERSTATETYPE>(f.state), f.value);
    else
      dev->SetTextureStageState(static_cast<DWORD>(f.stage), static_cast<D3DTEXTURESTAGESTATETYPE>(f.state), f.value);
  }

  D3DMATERIAL8 material;
  // Zeroing first leaves the fields not named below, such as Emissive, at zero.
  std::memset(&material, 0, sizeof material);
  material.Diffuse = {0.9f, 0.9f, 0.9f, 0.9f};
  material.Ambient = {0.75f, 0.75f, 0.75f, 0.75f};
  material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Power = 250.0f;
  dev->SetMaterial(&material);

  D3DLIGHT8 light;
  std::memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
  light.Specular = {0.91f, 0.91f, 0.91f, 0.0f};
  light.Ambient = {0.25f, 0.25f, 0.25f, 0.0f};
  // Y points up in this scene, so the light falls downward at a slant.
  light.Direction = {-0.25f, -0.5f, 0.1f};
  light.Range = 500.0f;
  light.Attenuation0 = 1.0f;
  light.Attenuation1 = 0.005f;
  light.Attenuation2 = 0.0001f;
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);

  gfx::Matrix4 identity;
  gfx::MatrixIdentity(&identity);
  dev->SetTransform(D3DTS_WORLD, &AsD3D(identity));
  aspect = PictureAspect(width, height);
  const gfx::Matrix4 projection = SceneProjection(aspect);
  dev->SetTransform(D3DTS_PROJECTION, &AsD3D(projection));
  // These two elements are the projection's horizontal and vertical scales, which fix its opening
  // angles. A scale of 1 means 45 degrees to each side, a larger one a narrower view.
  return ViewCone::OfProjection(projection.m[0][0], projection.m[1][1]);
}


// Prefers the present parameters and asks the device only when one side is zero. Without a device,
// or when the queries fail, the sizes stay as the parameters gave them, which can be zero.
void SeaSceneApp::ScreenSize(IDirect3DDevice8* dev, UINT& width, UINT& height) {
  width = presentParams.BackBufferWidth;
  height = presentParams.BackBufferHeight;
  if ((width > 0 && height > 0) || !dev) return;
  // A device made elsewhere (a test, a tool): the size of what it draws into.
  IDirect3DSurface8* target = nullptr;
  D3DSURFACE_DESC desc = {};
  if (SUCCEEDED(dev->GetRenderTarget(&target)) && target) {
    if (SUCCEEDED(target->GetDesc(&desc))) width = desc.Width, height = desc.Height;
    // GetRenderTarget adds a reference, so the surface is released whether or not GetDesc worked.
    target->Release();
  }
}

// ---- Scene objects ----

bool SeaSceneApp::ExtractSceneEntry(const char* name, std::vector<uint8_t>& out) {
  // Emptied first, so that bytes of an earlier entry cannot be mistaken for this one's.
  out.clear();
  return extractEntry(sceneArchive, name, kArchivePassword, out);
}

// Builds the main scene in order of dependence: the archive, then sea bottom, map and tracks, then
// the placing of the instances, then the first shot, whose camera position gives the rays their
// start. A data entry that cannot be extracted is skipped and the rest goes on; the result
// returned is that of sea.Build alone.
HRESULT SeaSceneApp::CreateSceneObjects(IDirect3DDevice8* dev) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Tests and figures may hand in a generator of their own first.
  if (!shots.random) shots.random = [] { return std::rand() & 0x7FFF; };
  // An archive already open is kept, as is a random generator already set.
  if (!sceneArchive.data) sceneArchive = openMediaResource(kSceneArchive);
  const DetailLevelValues detail = detailLevelValues(sceneSettings.GrLevel);

  std::vector<uint8_t> bytes;
  std::string why;  // what a loader refused, written to the log once
  auto note = [this, &why](const char* entry) {
    if (!why.empty()) logger.Write((std::string(entry) + ": " + why).c_str());
  };
  if (ExtractSceneEntry("Data\\Sea_Bottom.eld", bytes)) {
    seaBottom.Load(pools.get(), "", bytes.data(), bytes.size(), &why);
    note("Data\\Sea_Bottom.eld");
  }
  bytes = {};

  // Load receives only the pools and the map's own bytes; what else the map works with sits in
  // these fields, so they are filled first.
  map.animationDistance = detail.animationDistance;
  map.tracks = &tracks;
  map.archive = sceneArchive;
  map.password = kArchivePassword;
  if (ExtractSceneEntry("Data\\Map.emp", bytes)) {
    map.Load(pools.get(), "", bytes.data(), bytes.size(), &why);
    note("Data\\Map.emp");
  }
  bytes = {};

  if (ExtractSceneEntry("Data\\Cam_Track1.evd", bytes)) {
    tracks.LoadTracks("", bytes.data(), bytes.size(), &why);
    note("Data\\Cam_Track1.evd");
  }
  bytes = {};

  // Needs both the map's instances and the tracks, so it follows their loading, and it comes
  // before Begin, which is given the same instances.
  PlaceInstances(map.instances(), map.instanceCount(), tracks);
  shots.onCapture = [this] {
    // The old view into the fade overlay's texture; the dissolve restarts at full strength.
    CapturePass(device);
    fade.Reset();
  };
  shots.onStarted = [this](gfx::Vec3 start) {
    // A new shot can begin far from the old one, so the rays start afresh at its first position.
    rays.Start(start.x, start.y, start.z);
    ReportShot("shot change", shots.Playing());
  };
  // Begin runs with both callbacks attached, and has to run before the camera position is read
  // below.
  shots.Begin(tracks, map.instances(), map.instanceCount());
  ReportShot("first shot", shots.Playing());

  const gfx::Vec3& eye = shots.camera.position;
  rays.SetRespawn(true);
  rays.SetRayCount(underwater::RayCount(sceneSettings.GrLevel));
  rays.CreateBuffers(pools.get());
  // The buffers exist now, so the rays are started at the first camera position whether or not
  // Begin reported a start.
  rays.Start(eye.x, eye.y, eye.z);
  plankton.Create(pools.get(), underwater::PlanktonCapacity(sceneSettings.GrLevel));
  underwater::FillPlankton(plankton, true);
  const D3DFORMAT displayFormat = catalog.selection.format, depthFormat = catalog.selection.depthFormat;
  UINT width = 0, height = 0;
  ScreenSize(dev, width, height);
  // FrameMove, RenderView and the restoring after a Reset test the same setting, so UEFF should
  // not change while these objects exist.
  if (sceneSettings.UEFF) distortion.Create(pools.get(), width, height, displayFormat, depthFormat);
  fade.Create(pools.get(), displayFormat, depthFormat, width, height);
  // Alpha 0 keeps the overlay out of the picture: FrameMove and RenderView skip it until a capture
  // calls Reset.
  fade.SetAlpha(0.0f);
  fade.SetSpeed(30.0f);
  fade.SetDirection(0);

  glare.Create(pools.get());
  water.Create(pools.get());

  // The complex ocean surface when SFRender is 2 and its programs run, the flat sea otherwise.
  return sea.Build(pools.get(), sceneArchive, kArchivePassword, sceneSettings.SFRender, &logger);
}

HRESULT SeaSceneApp::LoadSceneTextures(IDirect3DDevice8*) {
  // Without pools there is nowhere to put a texture, so the whole step fails. A single missing
  // picture does not: its handle is -1 and loading goes on.
  if (!pools) return E_FAIL;
  TextureStore& store = pools->textures;
  std::vector<uint8_t> bytes;
  auto load = [&](const char* name) {
    if (!ExtractSceneEntry(name, bytes)) return -1;
    const int handle = store.Load(bytes.data(), static_cast<UINT>(bytes.size()), name);
    bytes = {};
    return handle;
  };
  seaBottom.texture = load("Texture\\ground03.jpg");
  seaBottom.detailTexture = load("Texture\\SandDetail.jpg");
  plankton.SetTexture(load("Texture\\Plankton.jpg"));
  rays.SetTexture(load("Texture\\Rays.BMP"));
  // Handles are stored by frame number, because ScenePass uses the current frame directly as the
  // index.
  for (int i = 0; i < Caustics::kFrames; ++i) {
    char name[32];
    Caustics::EntryName(i, name);
    caustics.textures[i] = load(name);
  }
  glare.SetTexture(load("Texture\\Sun.jpg"));
  // The ocean's ramp, height and sky pictures straight into its textures, then its bump map.
  sea.LoadTextures(device, sceneArchive, kArchivePassword);
  return 0;
}

int32_t SeaSceneApp::BottomCausticTexture() const {
  return caustics.BottomTexture();
}

// ---- Frame ----

HRESULT SeaSceneApp::FrameMove(IDirect3DDevice8* dev, float elapsedMs) {
  // The one scene moves here, once a round, and with it the main screen's view (in the order
  // the main screen has always had); further screens' views move in FrameMoveScreen.
  const float dt = elapsedMs * kSceneUnitsPerMs;
  if (fade.Alpha() > 0.0f) fade.Update(dt);
  // The map, the caustics and the plankton are shared, so they advance here and not in
  // FrameMoveScreen. Advancing them there too would make them run twice as fast with one further
  // screen.
  map.Update(dt);
  if (sceneSettings.UEFF) distortion.Update(dt);
  glare.Update(dt);
  caustics.Update(dt);
  underwater::FillPlankton(plankton, false);
  plankton.Update(dt);
  // Follows map.Update, so that the shots see the instances as they stand in this frame.
  MoveCamera(*mainView, dev, dt);
  return 0;
}

// Needs a view made by CreateScreenObjects and fails without one. The shared objects are not moved
// here, so FrameMove has to run in the same round.
HRESULT SeaSceneApp::FrameMoveScreen(int screen, IDirect3DDevice8* dev, float elapsedMs) {
  SeaScreenView* view = ScreenView(screen);
  if (!view) return E_FAIL;
  const float dt = elapsedMs * kSceneUnitsPerMs;
  if (view->fade.Alpha() > 0.0f) view->fade.Update(dt);
  if (sceneSettings.UEFF) view->distortion.Update(dt);
  view->glare.Update(dt);
  MoveCamera(*view, dev, dt);
  return 0;
}

// Moves one view: the shots settle the camera, then the rays, the view matrix and the sea follow
// its new position. A capture made from inside shots.Update still meets the previous view matrix
// on the device, since D3DTS_VIEW is replaced only afterwards.
void SeaSceneApp::MoveCamera(SeaScreenView& view, IDirect3DDevice8* dev, float dt) {
  view.shots.Update(dt, tracks, map.instances(), map.instanceCount());
  const CameraState& cam = view.shots.camera;
  view.rays.Update(dt, cam.position.x, cam.position.y, cam.position.z);
  // The view matrix depends on the direction from the eye to this point, not on the distance.
  const gfx::Vec3 at = cam.position + LookDirection(cam.yaw, cam.pitch);
  gfx::Matrix4 viewMatrix;
  LookAtViewMatrix(&viewMatrix, cam.position, at, {0.0f, 1.0f, 0.0f});
  if (dev) dev->SetTransform(D3DTS_VIEW, &AsD3D(viewMatrix));
  const float camera[3] = {cam.position.x, cam.position.y, cam.position.z};
  view.sea.FrameMove(dev, dt, camera);
}

HRESULT SeaSceneApp::Render(IDirect3DDevice8* dev) {
  if (!dev) return 0;
  RenderView(*mainView, dev, true);
  return 0;
}

// A screen without a device or a view is passed over with success, whereas FrameMoveScreen reports
// a missing view as E_FAIL.
HRESULT SeaSceneApp::RenderScreen(int screen, IDirect3DDevice8* dev) {
  SeaScreenView* view = ScreenView(screen);
  if (!dev || !view) return 0;
  // The overlay is the main screen's alone.
  RenderView(*view, dev, false);
  return 0;
}

// Draws and presents one whole frame. The fade is drawn before the distortion, so a dissolve is
// distorted together with the scene; the overlay comes after it and stays straight.
void SeaSceneApp::RenderView(SeaScreenView& view, IDirect3DDevice8* dev, bool overlay) {
  dev->BeginScene();
  // With the underwater effect the scene goes into the distortion's texture first.
  UnderwaterDistortion& distortion = view.distortion;
  IDirect3DSurface8 *savedTarget = nullptr, *savedDepth = nullptr, *distortionTarget = nullptr;
  // The order of the tests matters: Texture() is used only once the distortion is known to be
  // enabled. If its surface cannot be had, the scene goes straight to the current target without
  // the effect.
  const bool distorted = sceneSettings.UEFF && distortion.Enabled() &&
                         SUCCEEDED(distortion.Texture()->GetSurfaceLevel(0, &distortionTarget));
  if (distorted) {
    // Both getters add a reference, which is dropped after the targets are put back. Without a
    // depth buffer savedDepth stays null, hence the checks below.
    dev->GetRenderTarget(&savedTarget);
    dev->GetDepthStencilSurface(&savedDepth);
    dev->SetRenderTarget(distortionTarget, distortion.DepthSurface());
    SetTargetViewport(dev, distortion.Plan());
  }
  // Follows the switch of targets, so it clears the surface the scene is about to be drawn into.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, fogColour, 1.0f, 0);
  ScenePass(view, dev);
  if (view.fade.Alpha() > 0.0f) view.fade.Draw(dev);
  if (distorted) {
    dev->SetRenderTarget(savedTarget, savedDepth);
    if (savedTarget) savedTarget->Release();
    if (savedDepth) savedDepth->Release();
    distortionTarget->Release();
    // Possible only now: Direct3D must not read a texture while it is still the render target.
    distortion.Draw(dev);
  }
  // ScenePass turns blending on and depth writes off for its last parts. Both are put back here
  // for the overlay and for the next frame.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  if (overlay) ::DrawOverlay(dev, OverlayStateOf(*this));
  dev->EndScene();
  dev->Present(nullptr, nullptr, nullptr, nullptr);
}

void SeaSceneApp::CapturePass(IDirect3DDevice8* dev) { CapturePass(*mainView, dev); }

// Draws the view into the fade's texture with a BeginScene and EndScene of its own, so it must not
// be called inside another pair. No distortion is applied here: RenderView distorts the fade along
// with the scene, and doing it twice would bend the old picture twice.
void SeaSceneApp::CapturePass(SeaScreenView& view, IDirect3DDevice8* dev) {
  FadeOverlay& fade = view.fade;
  if (!dev || !fade.Valid()) return;
  IDirect3DSurface8 *savedTarget = nullptr, *savedDepth = nullptr, *target = nullptr;
  // Leaving before BeginScene means that a failure leaves neither an open scene nor a changed
  // target behind.
  if (FAILED(fade.Texture()->GetSurfaceLevel(0, &target))) return;
  dev->BeginScene();
  dev->GetRenderTarget(&savedTarget);
  dev->GetDepthStencilSurface(&savedDepth);
  dev->SetRenderTarget(target, fade.DepthSurface());
  SetTargetViewport(dev, fade.Plan());
  dev->SetVertexShader(kMeshVertexFormat);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, fogColour, 1.0f, 0);
  ScenePass(view, dev);
  // The saved surfaces go back first and lose their extra references afterwards, so they stay
  // alive until the device holds them again.
  dev->SetRenderTarget(savedTarget, savedDepth);
  if (savedTarget) savedTarget->Release();
  if (savedDepth) savedDepth->Release();
  target->Release();
  dev->EndScene();
}

void SeaSceneApp::ScenePass(IDirect3DDevice8* dev) { ScenePass(*mainView, dev); }

// Draws one view in layers: water, sea surface, glare, then the lit bottom and map, and last the
// blended rays and plankton. Each layer relies on the states set just before it, so moving a layer
// means moving its states too. Target, viewport and view matrix must already be set.
void SeaSceneApp::ScenePass(SeaScreenView& view, IDirect3DDevice8* dev) {
  const bool main = &view == mainView.get();
  DevicePools* viewPools = main ? pools.get() : view.pools;
  // The caustic pictures of the moment, as this device holds them.
  const int32_t* causticTextures = main ? caustics.textures : view.causticTextures;
  // The frame numbers are shared but the handles are not, since a texture belongs to one device.
  // At frame 5 the main screen reads caustics.textures[5] and a further screen its own
  // causticTextures[5].
  const int32_t surfaceCaustic = causticTextures[caustics.surface.frame];
  const int32_t bottomCaustic = causticTextures[caustics.bottom.frame];
  const CameraState& cam = view.shots.camera;

  dev->SetVertexShader(kMeshVertexFormat);
  // The water behind everything; each part fogs into its colour where the part lies.
  view.water.Draw(dev);
  // The device has a single fog colour, so it is set for the surface here and again for the bottom
  // below.
  dev->SetRenderState(D3DRS_FOGCOLOR, view.water.SurfaceFog(view.sea.HalfSize()));
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  view.sea.Draw(dev, surfaceCaustic);

  // Fog is off for the glare, as it is for the rays and plankton later: with additive blending it
  // would add the fog colour across the whole shape.
  dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  view.glare.Draw(dev, cam.yaw, cam.pitch);

  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_AMBIENT, kSceneAmbient);
  TextureStore& store = viewPools->textures;
  // Stage 1 multiplies this picture over the one in stage 0, which lays the caustics over the
  // bottom and the map.
  store.Bind(1, bottomCaustic);
  const D3DCOLOR bottomFog = view.water.BottomFog(view.seaBottom.grid());
  dev->SetRenderState(D3DRS_FOGCOLOR, bottomFog);
  view.seaBottom.Draw(dev);
  // One map serves all screens, so its fog colour, fog callback and caustic texture are set anew
  // in each pass. Values left from another screen would bring in that screen's water and a handle
  // from its device.
  map.fogColour = bottomFog;
  map.fogColourAt = [water = &view.water](gfx::Vec3 at) { return water->Toward(at); };

  map.secondPassTexture = bottomCaustic;
  map.Draw(dev, view.mapDevice);

  // Takes the caustic picture off stage 1, so that it does not carry over to the rays and
  // plankton.
  store.Bind(1, -1);
  dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  view.rays.Draw(dev);
  // The plankton is moved once for all screens; a further screen adds only its own pools, buffer
  // and texture for the drawing.
  if (main)
    plankton.Draw(cam.yaw, cam.pitch, dev);
  else
    plankton.Draw(cam.yaw, cam.pitch, dev, view.pools, view.planktonBuffer, view.planktonTexture);
}

// Direct3D refuses a Reset while render targets in the default pool are held, so the two objects
// that own such targets give them up first.
HRESULT SeaSceneApp::InvalidateDeviceObjects() {
  fade.InvalidateDeviceObjects();
  distortion.InvalidateDeviceObjects();
  return 0;
}

HRESULT SeaSceneApp::RestoreDeviceObjects(IDirect3DDevice8* dev) {
  // The back buffer may have another size after the Reset: the targets follow it.
  UINT width = 0, height = 0;
  ScreenSize(dev, width, height);
  fade.RestoreDeviceObjects(width, height);
  // Mirrors CreateSceneObjects: with the effect off no distortion was created, so there is none to
  // restore.
  if (sceneSettings.UEFF) distortion.RestoreDeviceObjects(width, height);
  map.RestoreDeviceObjects();
  return 0;
}

HRESULT SeaSceneApp::DeleteSceneObjects() {
  sea.Release(device);
  map.Release();
  fade.Release();
  distortion.Release();
  return 0;
}

// ---- Further screens ----

SeaScreenView* SeaSceneApp::ScreenView(int screen) {
  // Null has two causes: an index out of range, or a slot not filled. Creating screen 2 first
  // makes three slots, of which 0 and 1 stay empty.
  if (screen < 0 || screen >= static_cast<int>(screenViews.size())) return nullptr;
  return screenViews[static_cast<size_t>(screen)].get();
}

HRESULT SeaSceneApp::InitScreenState(int screen, IDirect3DDevice8* dev) {
  // The index is checked against the shell's screens, since the view itself may not exist yet.
  if (!dev || screen < 0 || screen >= static_cast<int>(screens.size())) return E_FAIL;
  const D3DPRESENT_PARAMETERS& params = screens[static_cast<size_t>(screen)].presentParams;
  float aspect = 1.0f;
  const ViewCone cone = SetSceneStates(dev, params.BackBufferWidth, params.BackBufferHeight, aspect);
  // Before its objects exist only the states are set; CreateScreenObjects sets them again.
  if (SeaScreenView* view = ScreenView(screen)) {
    map.SetViewCone(view->mapDevice, cone);
    view->seaBottom.viewCone = cone;
    view->glare.SetAspect(aspect);
  }
  return 0;
}

// Gives a further screen its own device-bound objects and shares the rest. CreateSceneObjects must
// have run before: the archive, the tracks, the map and the random source are used as it left
// them.
HRESULT SeaSceneApp::CreateScreenObjects(int screen, IDirect3DDevice8* dev) {
  if (!dev || screen < 0 || screen >= static_cast<int>(screens.size())) return E_FAIL;
  SaverScreen& shellScreen = screens[static_cast<size_t>(screen)];
  if (screenViews.size() <= static_cast<size_t>(screen)) screenViews.resize(static_cast<size_t>(screen) + 1);
  screenViews[static_cast<size_t>(screen)] = std::make_unique<SeaScreenView>();
  SeaScreenView& view = *screenViews[static_cast<size_t>(screen)];
  view.device = dev;
  view.pools = shellScreen.pools.get();
  view.width = shellScreen.presentParams.BackBufferWidth;
  view.height = shellScreen.presentParams.BackBufferHeight;
  DevicePools* viewPools = view.pools;
  if (!viewPools) return E_FAIL;

  std::vector<uint8_t> bytes;
  if (ExtractSceneEntry("Data\\Sea_Bottom.eld", bytes))
    view.seaBottom.Load(viewPools, "", bytes.data(), bytes.size(), nullptr);
  bytes = {};
  // The map's models again, on this device; the instances stay the scene's.
  view.mapDevice = map.AddDevice(viewPools, map.viewCone);

  // Its own shot list, from the same random source, starting with a shot no screen before it
  // plays.
  Shot playing[kMaxMonitors];
  // For screen 1 the list holds the main screen's shot and then screen 0's; a screen without a
  // view or a shot adds nothing. The loop stops at kMaxMonitors, the size of the array.
  int playingCount = 0;
  if (const Shot* shot = shots.Playing()) playing[playingCount++] = *shot;
  for (int s = 0; s < screen && playingCount < kMaxMonitors; ++s) {
    const SeaScreenView* other = ScreenView(s);
    const Shot* shot = other ? other->shots.Playing() : nullptr;
    if (shot) playing[playingCount++] = *shot;
  }
  view.shots.random = shots.random;
  // The callbacks below keep this pointer. It stays valid when screenViews grows, because the
  // vector holds unique_ptrs and the view itself does not move.
  SeaScreenView* target = &view;
  view.shots.onCapture = [this, target] {
    CapturePass(*target, target->device);
    target->fade.Reset();
  };
  view.shots.onStarted = [target](gfx::Vec3 start) { target->rays.Start(start.x, start.y, start.z); };
  view.shots.Begin(tracks, map.instances(), map.instanceCount(), playing, playingCount);

  const gfx::Vec3& eye = view.shots.camera.position;
  view.rays.SetRespawn(true);
  view.rays.SetRayCount(underwater::RayCount(sceneSettings.GrLevel));
  view.rays.CreateBuffers(viewPools);
  view.rays.Start(eye.x, eye.y, eye.z);
  view.planktonBuffer = plankton.CreateBuffer(viewPools);
  // Taken from this screen's own parameters, since its formats can differ from those of the main
  // display.
  const D3DFORMAT displayFormat = shellScreen.presentParams.BackBufferFormat;
  const D3DFORMAT depthFormat = shellScreen.presentParams.AutoDepthStencilFormat;
  if (sceneSettings.UEFF) view.distortion.Create(viewPools, view.width, view.height, displayFormat, depthFormat);
  view.fade.Create(viewPools, displayFormat, depthFormat, view.width, view.height);
  view.fade.SetAlpha(0.0f);
  view.fade.SetSpeed(30.0f);
  view.fade.SetDirection(0);
  view.glare.Create(viewPools);
  view.water.Create(viewPools);
  // The main screen's choice of sea, unless this device cannot draw the ocean.
  int sfRender = sceneSettings.SFRender;
  view.sea.Build(viewPools, sceneArchive, kArchivePassword, sfRender, &logger);

  TextureStore& store = viewPools->textures;
  auto load = [&](const char* name) {
    if (!ExtractSceneEntry(name, bytes)) return -1;
    const int handle = store.Load(bytes.data(), static_cast<UINT>(bytes.size()), name);
    bytes = {};
    return handle;
  };
  view.seaBottom.texture = load("Texture\\ground03.jpg");
  view.seaBottom.detailTexture = load("Texture\\SandDetail.jpg");
  view.planktonTexture = load("Texture\\Plankton.jpg");
  view.rays.SetTexture(load("Texture\\Rays.BMP"));
  for (int i = 0; i < Caustics::kFrames; ++i) {
    char name[32];
    Caustics::EntryName(i, name);
    view.causticTextures[i] = load(name);
  }
  view.glare.SetTexture(load("Texture\\Sun.jpg"));
  view.sea.LoadTextures(dev, sceneArchive, kArchivePassword);
  // The states again, now with the view's cone and aspect.
  return InitScreenState(screen, dev);
}

HRESULT SeaSceneApp::InvalidateScreenObjects(int screen) {
  SeaScreenView* view = ScreenView(screen);
  // Without a view there is nothing to give up, so this counts as success.
  if (!view) return 0;
  view->fade.InvalidateDeviceObjects();
  view->distortion.InvalidateDeviceObjects();
  return 0;
}

HRESULT SeaSceneApp::RestoreScreenObjects(int screen, IDirect3DDevice8*) {
  SeaScreenView* view = ScreenView(screen);
  if (!view) return 0;
  // The size is the one kept from CreateScreenObjects.
  view->fade.RestoreDeviceObjects(view->width, view->height);
  if (sceneSettings.UEFF) view->distortion.RestoreDeviceObjects(view->width, view->height);
  map.RestoreDeviceObjects(view->mapDevice);
  return 0;
}

// The releases need the device and map device stored in the view, so the view is destroyed last.
// Its slot remains as null, and the other screens keep their indices.
HRESULT SeaSceneApp::DeleteScreenObjects(int screen) {
  SeaScreenView* view = ScreenView(screen);
  if (!view) return 0;
  view->sea.Release(view->device);
  map.ReleaseDevice(view->mapDevice);
  view->fade.Release();
  view->distortion.Release();
  screenViews[static_cast<size_t>(screen)].reset();
  return 0;
}
