// The sea scene's device state, frame update and passes against a recording device: which
// states, light, material and projection the device gets, the order of the passes, states and
// draws of a frame, and what the frame update moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SceneContent.h"
#include "SceneRecordingDevice.h"
#include "gfx/GeometryPool.h"
#include "scene/SeaSceneApp.h"
#include "scene/ViewMatrices.h"
#include "gfx/TextureStore.h"

namespace {

using testdevice::NamedTexture;
using testdevice::SceneRecordingDevice;

HRESULT NamedCreate(IDirect3DDevice8*, const void* bytes, UINT size, UINT, UINT, UINT, DWORD,
                    D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, gfx::ImageInfo*, PALETTEENTRY*,
                    IDirect3DTexture8** out) {
  *out = new NamedTexture(std::string(static_cast<const char*>(bytes), size));
  return D3D_OK;
}

std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

DWORD Bits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Each expected line occurs in `calls`, in this order (other lines may come between).
void ExpectInOrder(const std::vector<std::string>& calls, const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& line : expected) {
    size_t i = at;
    while (i < calls.size() && calls[i] != line) ++i;
    ASSERT_LT(i, calls.size()) << "missing, or out of order: \"" << line << "\" after line " << at;
    at = i + 1;
  }
}

size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

class SceneFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = new SceneRecordingDevice;
    app_ = std::make_unique<SeaSceneApp>();
    app_->pools = std::make_unique<DevicePools>();
    app_->pools->geometry.AttachDevice(device_);
    app_->pools->textures.SetCreateFunction(&NamedCreate);
    app_->pools->textures.Init(nullptr, device_, D3DFMT_X8R8G8B8, nullptr);
    app_->SetNames();
    app_->sceneSettings = SceneSettings{1, 3, 1};
    app_->device = device_;
  }
  void TearDown() override {
    app_->DeleteSceneObjects();
    app_->pools->ReleaseAll();
    app_->device = nullptr;
    app_.reset();
  }
  void Load(const scenecontent::Entries& entries) {
    archive_ = scenecontent::Pack(entries);
    app_->sceneArchive = {archive_.data(), archive_.size()};
    app_->InitDeviceState(device_);
    app_->CreateSceneObjects(device_);
    app_->LoadSceneTextures(device_);
    device_->calls.clear();
  }
  scenecontent::Entries Content() {
    return scenecontent::Scene({{"Texture\\ground03.jpg", Bytes("ground")},
                                {"Texture\\Sun.jpg", Bytes("sun")},
                                {"Texture\\rock.jpg", Bytes("rock")}});
  }

  SceneRecordingDevice* device_ = nullptr;
  std::unique_ptr<SeaSceneApp> app_;
  std::vector<uint8_t> archive_;
};

TEST_F(SceneFrameTest, InitDeviceStateSetsTheFixedStatesLightMaterialAndProjection) {
  app_->InitDeviceState(device_);
  using D = SceneRecordingDevice;
  ExpectInOrder(device_->calls,
                {D::RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D::RS(D3DRS_DESTBLEND, D3DBLEND_ONE),
                 D::TSS(1, D3DTSS_TEXCOORDINDEX, 0), D::RS(D3DRS_FOGSTART, Bits(kSceneFogStart)),
                 D::RS(D3DRS_FOGEND, Bits(150.0f)), D::RS(D3DRS_FOGVERTEXMODE, D3DFOG_NONE),
                 D::RS(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), D::RS(D3DRS_FOGCOLOR, 0xFF0F88C8),
                 D::TSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D::TSS(1, D3DTSS_COLORARG2, D3DTA_CURRENT),
                 D::RS(D3DRS_ALPHAREF, 64), "SetMaterial", "SetLight 0", "LightEnable 0 1",
                 "SetTransform WORLD", "SetTransform PROJECTION"});
  struct Stage {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  } stages[] = {
      {0, D3DTSS_COLOROP, D3DTOP_MODULATE},     {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
      {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},   {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
      {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},   {0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
      {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},     {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
      {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},      {1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
      {3, D3DTSS_MINFILTER, D3DTEXF_LINEAR},    {2, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
  };
  for (const Stage& s : stages) {
    EXPECT_EQ((device_->stageStates[{s.stage, s.type}]), s.value) << s.stage << " " << s.type;
  }
  struct State {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_DITHERENABLE, TRUE},
                {D3DRS_SPECULARENABLE, FALSE},        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
                {D3DRS_ZENABLE, TRUE},                {D3DRS_LIGHTING, FALSE}};
  for (const State& s : states) EXPECT_EQ(device_->renderStates[s.state], s.value) << s.state;

  const D3DMATERIAL8& m = device_->material;
  EXPECT_FLOAT_EQ(m.Diffuse.r, 0.9f);
  EXPECT_FLOAT_EQ(m.Diffuse.a, 0.9f);
  EXPECT_FLOAT_EQ(m.Ambient.g, 0.75f);
  EXPECT_FLOAT_EQ(m.Specular.b, 1.0f);
  EXPECT_FLOAT_EQ(m.Emissive.r, 0.0f);
  EXPECT_FLOAT_EQ(m.Power, 250.0f);
  const D3DLIGHT8& l = device_->lights[0];
  EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(l.Diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(l.Diffuse.a, 0.0f);
  EXPECT_FLOAT_EQ(l.Specular.g, 0.91f);
  EXPECT_FLOAT_EQ(l.Ambient.b, 0.25f);
  EXPECT_FLOAT_EQ(l.Direction.x, -0.25f);
  EXPECT_FLOAT_EQ(l.Direction.y, -0.5f);
  EXPECT_FLOAT_EQ(l.Direction.z, 0.1f);
  EXPECT_FLOAT_EQ(l.Range, 500.0f);
  EXPECT_FLOAT_EQ(l.Attenuation0, 1.0f);
  EXPECT_FLOAT_EQ(l.Attenuation1, 0.005f);
  EXPECT_FLOAT_EQ(l.Attenuation2, 0.0001f);
  EXPECT_FLOAT_EQ(l.Phi, 0.0f);
  const D3DMATRIX& p = device_->transforms[D3DTS_PROJECTION];
  EXPECT_NEAR(p._11, 1.5398650f, 1e-5f);
  EXPECT_NEAR(p._22, 1.5398650f, 1e-5f);
  EXPECT_NEAR(p._33, 100.0f / 99.95f, 1e-6f);
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_NEAR(p._43, -0.05f * 100.0f / 99.95f, 1e-6f);
  EXPECT_EQ(p._44, 1.0f);
  EXPECT_EQ(p._12, 0.0f);
  const D3DMATRIX& w = device_->transforms[D3DTS_WORLD];
  EXPECT_EQ(w._11, 1.0f);
  EXPECT_EQ(w._41, 0.0f);
  // No Direct3D object to ask: the complex ocean is off for the run.
  EXPECT_FALSE(app_->oceanShadersSupported);
  EXPECT_EQ(app_->sceneSettings.SFRender, 1);
}

TEST_F(SceneFrameTest, RenderClearsDrawsTheScenePassInOrderAndPresents) {
  Load(Content());
  app_->FrameMove(device_, 100.0f);
  device_->calls.clear();
  device_->locks.clear();
  app_->Render(device_);
  const auto& calls = device_->calls;
  using D = SceneRecordingDevice;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "BeginScene");
  EXPECT_EQ(calls.back(), "Present");
  EXPECT_EQ(calls[calls.size() - 2], "EndScene");
  ExpectInOrder(calls, {
      "BeginScene", "Clear 3 FF0F88C8 1 0",
      // Sea surface state.
      "SetVertexShader 152", D::RS(D3DRS_LIGHTING, 0), D::RS(D3DRS_FOGENABLE, 1),
      D::RS(D3DRS_ZENABLE, 0), D::RS(D3DRS_ALPHABLENDENABLE, 0),
      // Sun glare: two quads with the sun picture, additive, no depth.
      D::RS(D3DRS_FOGENABLE, 0), D::RS(D3DRS_ZENABLE, 0), D::RS(D3DRS_ZWRITEENABLE, 0),
      D::RS(D3DRS_ALPHABLENDENABLE, 1), "SetTexture 0 sun", "DrawPrimitive TRIANGLESTRIP 0 2",
      "DrawPrimitive TRIANGLESTRIP 4 2",
      // Sea bottom, lit and fogged.
      D::RS(D3DRS_ALPHABLENDENABLE, 0), D::RS(D3DRS_ZWRITEENABLE, 1), D::RS(D3DRS_LIGHTING, 1),
      D::RS(D3DRS_FOGENABLE, 1), D::RS(D3DRS_AMBIENT, 0xFF909090), "SetTexture 1 none",
      D::RS(D3DRS_ZENABLE, 1), "SetTexture 0 ground", "SetVertexShader 152",
      // Scene map: group 0 without a stage-1 picture, then group 1.
      "GetTransform VIEW", "SetTexture 1 none", "SetTexture 0 rock", "SetTexture 1 none",
      // Light rays and plankton state, then the overlay's.
      "SetTexture 1 none", D::RS(D3DRS_FOGENABLE, 0), D::RS(D3DRS_LIGHTING, 0),
      D::RS(D3DRS_ALPHABLENDENABLE, 1), D::RS(D3DRS_ZWRITEENABLE, 0),
      D::RS(D3DRS_ALPHABLENDENABLE, 0), D::RS(D3DRS_ZWRITEENABLE, 1), "EndScene", "Present"});
  // The glare's buffer was rewritten once, discarding the last frame's contents.
  auto* glare = static_cast<testdevice::MemoryVertexBuffer*>(
      app_->pools->geometry.VertexBuffer(app_->glare.Buffer()));
  ASSERT_NE(glare, nullptr);
  size_t glareLocks = 0;
  for (const std::string& l : device_->locks) glareLocks += l.rfind("Lock " + glare->name() + " ", 0) == 0;
  EXPECT_EQ(glareLocks, 1u);
  EXPECT_EQ(Count(device_->locks, "Lock " + glare->name() + " " + std::to_string(D3DLOCK_DISCARD)), 1u);
  // The bottom drew cells (whole rows at once), the map its visible instances.
  EXPECT_GT(Count(calls, "DrawPrimitive TRIANGLELIST"), 0u);
  EXPECT_GT(app_->seaBottom.drawnCells, 0);
  EXPECT_LE(app_->seaBottom.drawCalls, app_->seaBottom.drawnCells);
  EXPECT_GE(app_->map.drawnInstances, 1);
}

TEST_F(SceneFrameTest, FrameMoveAdvancesTheSceneAndSetsTheViewOfTheCamera) {
  Load(Content());
  // The only shot: the camera track (the shark's shot is a follow shot; two candidates).
  ASSERT_EQ(app_->shots.list.count, 2);
  const float glare = app_->glare.Angle();
  const CameraState before = app_->shots.camera;
  const float fishDistance = app_->map.instances()[1].distance;
  app_->FrameMove(device_, 0.0f);
  // No time: nothing moves, the view is still set.
  EXPECT_EQ(app_->glare.Angle(), glare);
  EXPECT_EQ(app_->map.instances()[1].distance, fishDistance);
  EXPECT_EQ(app_->shots.camera.distance, before.distance);
  EXPECT_EQ(Count(device_->calls, "SetTransform VIEW"), 1u);

  device_->calls.clear();
  app_->FrameMove(device_, 250.0f);  // 2.5 scene units
  EXPECT_FLOAT_EQ(app_->glare.Angle(), glare + 2.5f);
  EXPECT_GT(app_->map.instances()[1].distance, fishDistance);  // the school swims
  EXPECT_EQ(Count(device_->calls, "SetTransform VIEW"), 1u);
  // The view is the look-at of the camera as it stands after this frame's update.
  const CameraState& cam = app_->shots.camera;
  gfx::Matrix4 expected;
  ASSERT_EQ(LookAtViewMatrix(&expected, cam.position, cam.position + LookDirection(cam.yaw, cam.pitch),
                             {0, 1, 0}),
            0);
  const D3DMATRIX& view = device_->transforms[D3DTS_VIEW];
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR((&view._11)[i], (&expected.m[0][0])[i], 1e-5f) << i;
  }
  // The glare angle wraps above 360.
  app_->glare.SetAngle(359.5f);
  app_->FrameMove(device_, 100.0f);
  EXPECT_NEAR(app_->glare.Angle(), 0.5f, 1e-4f);
}

TEST_F(SceneFrameTest, TheFollowShotWatchesTheSharkWhereItSwamThisFrame) {
  Load(Content());
  // Play the shark's shot.
  ShotDirector& shots = app_->shots;
  int shark = -1;
  for (int i = 0; i < shots.list.count; ++i)
    if (shots.list.shots[i].kind == FollowShot) shark = i;
  ASSERT_GE(shark, 0);
  std::swap(shots.list.shots[0], shots.list.shots[shark]);
  shots.list.cursor = 0;
  MapInstance& m = app_->map.instances()[shots.list.shots[0].index];
  m.active = true;
  app_->FrameMove(device_, 300.0f);
  // The map moved the shark first; the camera stands at node 0's standpoint, looking at it.
  EXPECT_GT(m.distance, 0.0f);
  const CameraState& cam = app_->shots.camera;
  EXPECT_NEAR(cam.position.x, 100.0f, 1e-4f);
  EXPECT_NEAR(cam.position.z, 40.0f, 1e-4f);
  const gfx::Vec3 look = LookDirection(cam.yaw, cam.pitch);
  const gfx::Vec3 toShark = gfx::Normalised(m.trackPosition - cam.position);
  EXPECT_NEAR(gfx::Dot(look, toShark), 1.0f, 1e-4f);
}

TEST_F(SceneFrameTest, ShotChangesHappenInsideFrameMoveAndTheFirstShotIsPlaced) {
  Load(Content());
  // Whatever shot plays first, frames of 0.5 s end it within the longest shot.
  // Over several changes (across lists of two shots), no shot plays twice in a row and no
  // list is left empty.
  for (int change = 0; change < 4; ++change) {
    const int changesBefore = app_->shots.shotChanges;
    ASSERT_NE(app_->shots.Playing(), nullptr);
    const Shot before = *app_->shots.Playing();
    for (int i = 0; i < 400 && app_->shots.shotChanges == changesBefore; ++i) {
      app_->FrameMove(device_, 500.0f);
    }
    ASSERT_GT(app_->shots.shotChanges, changesBefore) << "change " << change;
    ASSERT_NE(app_->shots.Playing(), nullptr);
    const Shot after = *app_->shots.Playing();
    EXPECT_FALSE(after.kind == before.kind && after.index == before.index) << "change " << change;
    EXPECT_EQ(app_->shots.list.count, 2);
  }
}

}  // namespace
