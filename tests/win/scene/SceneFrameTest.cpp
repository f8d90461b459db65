// The sea scene's frames against a recording device: what each part of the picture is drawn
// with (states, pictures, light, fog, transforms, as in force at each draw, whichever code set
// them) and in which order the parts go over each other; what the frame update moves; the
// shots it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SceneContent.h"
#include "SceneRecordingDevice.h"
#include "gfx/GeometryPool.h"
#include "gfx/TextureStore.h"
#include "scene/SeaSceneApp.h"
#include "scene/ViewMatrices.h"
#include "scene/WaterGradient.h"
#include "shell/OverlayText.h"

namespace {

using testdevice::Describe;
using testdevice::DeviceState;
using testdevice::DrawCall;
using testdevice::NamedTexture;
using testdevice::SameMatrix;
using testdevice::SceneRecordingDevice;

HRESULT NamedCreate(IDirect3DDevice8*, const void* bytes, UINT size, UINT, UINT, UINT, DWORD,
                    D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, gfx::ImageInfo*, PALETTEENTRY*,
                    IDirect3DTexture8** out) {
  *out = new NamedTexture(std::string(static_cast<const char*>(bytes), size));
  return D3D_OK;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string CausticName(int frame) {
  char name[16];
  std::snprintf(name, sizeof name, "caust%02d", frame);
  return name;
}

void ExpectViewOfCamera(const DeviceState& s, const CameraState& cam) {
  gfx::Matrix4 expected;
  ASSERT_EQ(LookAtViewMatrix(&expected, cam.position, cam.position + LookDirection(cam.yaw, cam.pitch),
                             {0, 1, 0}),
            0);
  const D3DMATRIX view = s.Transform(D3DTS_VIEW);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&view._11)[i], (&expected.m[0][0])[i], 1e-5f) << i;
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
    device_->draws.clear();
    device_->frame.clear();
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

// ---- What a frame draws with what ----

// The parts of the picture, told apart by the buffer drawn from (the glare by its picture).
enum class Part { Water, Sea, Glare, Bottom, Model, Ray, Plankton, Overlay, Unknown };

const char* PartName(Part p) {
  static const char* const names[] = {"water", "sea", "glare", "bottom", "model", "ray", "plankton", "overlay", "unknown"};
  return names[static_cast<int>(p)];
}

struct Frame {
  std::vector<DrawCall> draws;
  std::vector<Part> parts;
  std::vector<std::string> log;    // the device's frame calls
  std::vector<std::string> locks;  // buffer locks while rendering
  std::string surfaceCaustic, bottomCaustic;  // the caustic pictures of the moment
  CameraState camera;                         // as the update before the frame left it
  int bottomCells = 0, bottomCalls = 0;       // the sea bottom's figures of the frame
  int drawnInstances = 0;                     // the map's
  int activeRays = 0;
};

// The scene with every picture it draws, a model with an opaque box (rock) and an alpha box
// (weed) for the placed rock, the school (group 1, its own fog) and the shark, the overlay's
// quad and glyphs, and the shots in list order (the camera track first). Two frames are
// rendered, each after an update of 0.6 s (which moves the surface's caustic cycle on and not
// yet the bottom's): the first after the first update, the second with the states the first
// left behind.
class SceneDrawTest : public SceneFrameTest {
 protected:
  void SetUp() override {
    SceneFrameTest::SetUp();
    scenecontent::Entries e = Content();
    e["Meshes\\rock.emd"] = scenecontent::BoxesModel({"rock.jpg", "weed.tga"});
    e["Texture\\weed.tga"] = Bytes("weed");
    e["Texture\\Rays.BMP"] = Bytes("rays");
    e["Texture\\Plankton.jpg"] = Bytes("plankton");
    for (int i = 0; i < Caustics::kFrames; ++i) {
      char name[32];
      Caustics::EntryName(i, name);
      e[name] = Bytes(CausticName(i));
    }
    app_->shots.random = [] { return 0; };
    Load(e);
    ASSERT_NE(app_->shots.Playing(), nullptr);
    ASSERT_EQ(app_->shots.Playing()->kind, TrackShot);

    TextureStore& store = app_->pools->textures;
    for (int i = 0; i < kGlyphCount; ++i) {
      const std::string name = "glyph" + std::to_string(i);
      app_->digitGlyphs[i] = store.Load(name.data(), static_cast<UINT>(name.size()), name.c_str());
    }
    app_->overlayQuad = app_->pools->geometry.CreateVertexBuffer(kScreenVertexFormat, 4);
    app_->settings.ShowTime = 1;
    app_->settings.ShowFPS = 1;
    app_->framesLastSecond = 42;

    for (int f = 0; f < 2; ++f) {
      app_->FrameMove(device_, 60.0f);
      device_->draws.clear();
      device_->frame.clear();
      device_->locks.clear();
      Frame frame;
      frame.surfaceCaustic = CausticName(app_->caustics.surface.frame);
      frame.bottomCaustic = CausticName(app_->caustics.bottom.frame);
      frame.camera = app_->shots.camera;
      app_->Render(device_);
      frame.draws = device_->draws;
      frame.bottomCells = app_->seaBottom.drawnCells;
      frame.bottomCalls = app_->seaBottom.drawCalls;
      frame.drawnInstances = app_->map.drawnInstances;
      frame.activeRays = app_->rays.ActiveCount();
      for (const DrawCall& d : frame.draws) frame.parts.push_back(Classify(d));
      frame.log = device_->frame;
      frame.locks = device_->locks;
      frames_.push_back(std::move(frame));
    }
  }

  Part Classify(const DrawCall& d) const {
    const GeometryPool& pool = app_->pools->geometry;
    if (d.state.stream != nullptr && d.state.stream == pool.VertexBuffer(app_->seaBottom.vertexBuffer)) return Part::Bottom;
    if (d.kind == DrawCall::kIndexedPrimitive) return Part::Model;
    if (d.state.stream == nullptr) return Part::Unknown;
    if (d.state.stream == pool.VertexBuffer(app_->water.Buffer())) return Part::Water;
    if (d.state.stream == pool.VertexBuffer(app_->sea.flat.Buffer())) return Part::Sea;
    if (d.state.stream == pool.VertexBuffer(app_->seaBottom.vertexBuffer)) return Part::Bottom;
    if (d.state.stream == pool.VertexBuffer(app_->plankton.VertexBuffer())) return Part::Plankton;
    if (d.state.stream == pool.VertexBuffer(app_->overlayQuad)) return Part::Overlay;
    for (int i = 0; i < app_->rays.RayCount(); ++i) {
      if (d.state.stream == pool.VertexBuffer(app_->rays.Ray(i).vertexBuffer)) return Part::Ray;
    }
    if (d.state.Texture(0) == "sun") return Part::Glare;
    return Part::Unknown;
  }
  // The draws of one part in frame f.
  std::vector<const DrawCall*> Of(int f, Part p) const {
    std::vector<const DrawCall*> out;
    for (size_t i = 0; i < frames_[f].draws.size(); ++i)
      if (frames_[f].parts[i] == p) out.push_back(&frames_[f].draws[i]);
    return out;
  }
  // The map instance a model draw belongs to: the one whose height the world matrix scales
  // the 2-unit box to.
  int InstanceOf(const DrawCall& d) const {
    const D3DMATRIX w = d.state.Transform(D3DTS_WORLD);
    const float scale = std::sqrt(w._11 * w._11 + w._12 * w._12 + w._13 * w._13);
    for (int i = 0; i < app_->map.instanceCount(); ++i) {
      if (std::fabs(app_->map.instances()[i].height / 2.0f - scale) < 1e-3f) return i;
    }
    return -1;
  }
  // Whether a model draw draws the model's alpha mesh (the weed box).
  bool AlphaMesh(const DrawCall& d) const {
    const Model& model = app_->map.slot(0).model;
    for (int i = 0; i < model.MeshCount(); ++i) {
      if (d.state.indices == app_->pools->geometry.IndexBuffer(model.Mesh(i).indexBuffer))
        return model.Mesh(i).alpha;
    }
    ADD_FAILURE() << "a model draw of no mesh of the map's model: " << Describe(d);
    return false;
  }

  std::vector<Frame> frames_;
};

// Linear table fog from the scene's fog start to 150, into the water's colour behind what is
// drawn.
void ExpectSceneFog(const DeviceState& s, uint32_t colour) {
  EXPECT_EQ(s.Rs(D3DRS_FOGENABLE), DWORD(TRUE));
  EXPECT_EQ(s.Rs(D3DRS_FOGTABLEMODE), DWORD(D3DFOG_LINEAR));
  EXPECT_EQ(s.Rs(D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_NONE));
  EXPECT_EQ(s.RsFloat(D3DRS_FOGSTART), kSceneFogStart);
  EXPECT_EQ(s.RsFloat(D3DRS_FOGEND), 150.0f);
  EXPECT_EQ(s.Rs(D3DRS_FOGCOLOR), colour);
}

// The camera of a frame as the water's colours see it.
water::ViewPose PoseOf(const CameraState& cam) {
  return {cam.position, LookDirection(cam.yaw, cam.pitch)};
}

// Lit by the scene's one directional light through its material, with its ambient.
void ExpectSceneLight(const DeviceState& s) {
  EXPECT_EQ(s.Rs(D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(s.Rs(D3DRS_AMBIENT), 0xFF909090u);
  const D3DMATERIAL8& m = s.material;
  EXPECT_FLOAT_EQ(m.Diffuse.r, 0.9f);
  EXPECT_FLOAT_EQ(m.Diffuse.a, 0.9f);
  EXPECT_FLOAT_EQ(m.Ambient.g, 0.75f);
  EXPECT_FLOAT_EQ(m.Specular.b, 1.0f);
  EXPECT_FLOAT_EQ(m.Emissive.r, 0.0f);
  EXPECT_FLOAT_EQ(m.Power, 250.0f);
  EXPECT_TRUE(s.LightOn(0));
  ASSERT_EQ(s.lights.count(0), 1u);
  const D3DLIGHT8& l = s.lights.at(0);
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
  EXPECT_EQ(s.lightsOn.size(), 1u);
}

// Stage 0: the picture times the vertex colour, repeated across; stage 1: that times the
// caustic picture, through the same texture coordinates, repeated across.
void ExpectPictureTimesCaustic(const DeviceState& s) {
  EXPECT_EQ(s.Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(s.Tss(0, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
  EXPECT_EQ(s.Tss(0, D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));
  EXPECT_EQ(s.Tss(0, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(s.Tss(0, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(s.Tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(s.Tss(1, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
  EXPECT_EQ(s.Tss(1, D3DTSS_COLORARG2), DWORD(D3DTA_CURRENT));
  EXPECT_EQ(s.Tss(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
  EXPECT_EQ(s.Tss(1, D3DTSS_TEXCOORDINDEX), 0u);
  EXPECT_EQ(s.Tss(1, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(s.Tss(1, D3DTSS_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
}

// Added onto what is there: the source weighted by its alpha, the destination kept.
void ExpectAdditive(const DeviceState& s) {
  EXPECT_EQ(s.Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(s.Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(s.Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
}

bool IsIdentity(const D3DMATRIX& m) { return SameMatrix(m, testdevice::IdentityMatrix()); }


TEST_F(SceneDrawTest, EveryFrameIsOneClearedSceneAndEveryDrawHasTheSceneFixedStates) {
  EXPECT_FALSE(app_->oceanShadersSupported);  // no Direct3D object to ask: the flat sea
  EXPECT_EQ(app_->sceneSettings.SFRender, 1);
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = frames_[f];
    // Cleared to the fog colour before anything is drawn; every draw inside the scene.
    std::vector<std::string> log;
    for (const std::string& line : frame.log)
      if (line != "Draw" || log.empty() || log.back() != "Draw") log.push_back(line);
    EXPECT_EQ(log, (std::vector<std::string>{"BeginScene", "Clear 3 FF0F88C8 1 0", "Draw",
                                             "EndScene", "Present"}));
    ASSERT_FALSE(frame.draws.empty());
    for (size_t i = 0; i < frame.draws.size(); ++i) {
      const DeviceState& s = frame.draws[i].state;
      SCOPED_TRACE(std::string(PartName(frame.parts[i])) + ": " + Describe(frame.draws[i]));
      EXPECT_NE(frame.parts[i], Part::Unknown);
      for (DWORD stage = 0; stage < 4; ++stage) {  // 2 and 3: the ocean's sky and colour ramp
        EXPECT_EQ(s.Tss(stage, D3DTSS_MINFILTER), DWORD(D3DTEXF_LINEAR)) << "stage " << stage;
        EXPECT_EQ(s.Tss(stage, D3DTSS_MAGFILTER), DWORD(D3DTEXF_LINEAR)) << "stage " << stage;
      }
      EXPECT_EQ(s.Rs(D3DRS_DITHERENABLE), DWORD(TRUE));
      EXPECT_EQ(s.Rs(D3DRS_SPECULARENABLE), DWORD(FALSE));
      EXPECT_EQ(s.Rs(D3DRS_SHADEMODE), DWORD(D3DSHADE_GOURAUD));
      EXPECT_EQ(s.pixelShader, 0u);
      // Only the light rays are seen from both sides.
      EXPECT_EQ(s.Rs(D3DRS_CULLMODE), DWORD(frame.parts[i] == Part::Ray ? D3DCULL_NONE : D3DCULL_CCW));
      if (frame.parts[i] == Part::Overlay) continue;  // screen vertices: no transforms
      ExpectViewOfCamera(s, frame.camera);
      const D3DMATRIX p = s.Transform(D3DTS_PROJECTION);
      EXPECT_NEAR(p._11, 1.5398650f, 1e-5f);
      EXPECT_NEAR(p._22, 1.5398650f, 1e-5f);
      EXPECT_NEAR(p._33, 100.0f / 99.95f, 1e-6f);
      EXPECT_EQ(p._34, 1.0f);
      EXPECT_NEAR(p._43, -0.05f * 100.0f / 99.95f, 1e-6f);
      EXPECT_EQ(p._44, 1.0f);
      EXPECT_EQ(p._12, 0.0f);
      EXPECT_EQ(s.vertexShader, DWORD(kMeshVertexFormat));
      // The scene's own parts are placed in the world as they are; models bring their own
      // world and give the scene's back.
      if (frame.parts[i] != Part::Model) {
        EXPECT_TRUE(IsIdentity(s.Transform(D3DTS_WORLD)));
      }
    }
  }
}

TEST_F(SceneDrawTest, TheWaterTheSeaThenTheSunGlareGoFirstWithoutDepthUnderEverythingElse) {
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = frames_[f];
    // Nothing writes or tests depth before the bottom and the models, which cover all three.
    ASSERT_EQ(frame.parts.size() > 1 ? frame.parts[1] : Part::Unknown, Part::Sea);
    const auto firstOther = std::find_if(frame.parts.begin() + 1, frame.parts.end(),
                                         [](Part p) { return p != Part::Sea && p != Part::Glare; });
    EXPECT_EQ(std::count(firstOther, frame.parts.end(), Part::Sea), 0);
    EXPECT_EQ(std::count(firstOther, frame.parts.end(), Part::Glare), 0);

    // The water behind everything, first: the dome around the camera in its vertex colours
    // alone, unlit, unfogged, without depth; the picture's stage given back after it.
    ASSERT_EQ(frame.parts.front(), Part::Water);
    EXPECT_EQ(Of(f, Part::Water).size(), 1u);
    const DrawCall& w = frame.draws.front();
    EXPECT_EQ(w.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(w.start, 0u);
    EXPECT_EQ(w.primitives, UINT(water::kDomeTriangles));
    EXPECT_EQ(w.state.Rs(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(w.state.Rs(D3DRS_FOGENABLE), DWORD(FALSE));
    EXPECT_EQ(w.state.Rs(D3DRS_ZENABLE), DWORD(FALSE));
    EXPECT_EQ(w.state.Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(w.state.Texture(0), "none");
    EXPECT_EQ(w.state.Texture(1), "none");
    EXPECT_EQ(w.state.Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
    EXPECT_EQ(w.state.Tss(0, D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));
    // Its buffer was rewritten once, discarding the last frame's contents.
    const std::string domeBuffer = testdevice::BufferName(w.state.stream);
    EXPECT_EQ(std::count(frame.locks.begin(), frame.locks.end(),
                         "Lock " + domeBuffer + " " + std::to_string(D3DLOCK_DISCARD)),
              1);

    // The flat sea overhead: unlit, fogged into the water where its square ends ahead, the
    // surface's caustic picture of the moment.
    const std::vector<const DrawCall*> sea = Of(f, Part::Sea);
    ASSERT_EQ(sea.size(), 1u);
    const DrawCall& d = *sea[0];
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d.start, 0u);
    EXPECT_EQ(d.primitives, UINT(FlatSea::kVertexCount / 3));
    EXPECT_EQ(d.state.stride, sizeof(MeshVertex));
    EXPECT_EQ(d.state.Rs(D3DRS_LIGHTING), DWORD(FALSE));
    const water::ViewPose pose = PoseOf(frame.camera);
    ExpectSceneFog(d.state, water::ColourToward(pose.eye, water::SurfaceFogPoint(pose, FlatSea::kHalfSize)));
    EXPECT_EQ(d.state.Rs(D3DRS_ZENABLE), DWORD(FALSE));
    EXPECT_EQ(d.state.Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(d.state.Texture(0), frame.surfaceCaustic);
    EXPECT_EQ(d.state.Texture(1), "none");
    EXPECT_EQ(d.state.Tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(d.state.Tss(0, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(d.state.Tss(0, D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));

    // The glare: two quads of one buffer with the sun picture, added on, unfogged, unlit.
    const std::vector<const DrawCall*> glare = Of(f, Part::Glare);
    ASSERT_EQ(glare.size(), 2u);
    for (int q = 0; q < 2; ++q) {
      const DrawCall& g = *glare[q];
      SCOPED_TRACE(Describe(g));
      EXPECT_EQ(g.kind, DrawCall::kPrimitive);
      EXPECT_EQ(g.type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(g.start, 4u * q);
      EXPECT_EQ(g.primitives, 2u);
      EXPECT_EQ(g.state.stream, glare[0]->state.stream);
      EXPECT_EQ(g.state.stride, sizeof(MeshVertex));
      ExpectAdditive(g.state);
      EXPECT_EQ(g.state.Rs(D3DRS_ZENABLE), DWORD(FALSE));
      EXPECT_EQ(g.state.Rs(D3DRS_ZWRITEENABLE), DWORD(FALSE));
      EXPECT_EQ(g.state.Rs(D3DRS_FOGENABLE), DWORD(FALSE));
      EXPECT_EQ(g.state.Rs(D3DRS_LIGHTING), DWORD(FALSE));
      EXPECT_EQ(g.state.Texture(1), "none");
      if (f == 0) {
        // The first frame's glare, drawn before any model, weighs the sun by the vertex alpha.
        EXPECT_EQ(g.state.Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG2));
        EXPECT_EQ(g.state.Tss(0, D3DTSS_ALPHAARG2), DWORD(D3DTA_DIFFUSE));
      }
    }
    // Its buffer was rewritten once, discarding the last frame's contents.
    const std::string buffer = testdevice::BufferName(glare[0]->state.stream);
    std::vector<std::string> glareLocks;
    for (const std::string& l : frame.locks)
      if (l.rfind("Lock " + buffer + " ", 0) == 0) glareLocks.push_back(l);
    EXPECT_EQ(glareLocks, std::vector<std::string>{"Lock " + buffer + " " + std::to_string(D3DLOCK_DISCARD)});
  }
}

TEST_F(SceneDrawTest, TheSeaBottomIsLitFoggedAndZTestedWithTheGroundAndTheCausticOfTheMoment) {
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = frames_[f];
    EXPECT_NE(frame.surfaceCaustic, frame.bottomCaustic);  // the two cycles are told apart
    const std::vector<const DrawCall*> bottom = Of(f, Part::Bottom);
    // Every visible cell in one call, by the cells' vertex numbers written for the frame.
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_GT(frame.bottomCells, 0);
    EXPECT_EQ(frame.bottomCalls, 1);
    const std::string numbers = testdevice::BufferName(bottom[0]->state.indices);
    EXPECT_EQ(std::count(frame.locks.begin(), frame.locks.end(), "Lock " + numbers + " " + std::to_string(D3DLOCK_DISCARD)), 1);
    if (f == 1) {
      // The numbers of the last frame: six for each cell, its own vertices, cell after cell
      // upwards, all within the range the call gives.
      const auto* held = dynamic_cast<const testdevice::MemoryIndexBuffer*>(bottom[0]->state.indices);
      ASSERT_NE(held, nullptr);
      ASSERT_GE(held->data().size(), size_t(12 * frame.bottomCells));
      const uint16_t* n = reinterpret_cast<const uint16_t*>(held->data().data());
      int lastCell = -1;
      for (int c = 0; c < frame.bottomCells; ++c) {
        ASSERT_EQ(n[6 * c] % 6, 0) << c;
        EXPECT_GT(n[6 * c] / 6, lastCell) << c;
        lastCell = n[6 * c] / 6;
        for (int k = 0; k < 6; ++k) {
          EXPECT_EQ(n[6 * c + k], n[6 * c] + k) << c;
          EXPECT_GE(n[6 * c + k], bottom[0]->minIndex);
          EXPECT_LT(n[6 * c + k], bottom[0]->minIndex + bottom[0]->vertices);
        }
      }
    }
    const water::ViewPose pose = PoseOf(frame.camera);
    const uint32_t fog = water::ColourToward(pose.eye, water::BottomFogPoint(pose, app_->seaBottom.grid()));
    UINT triangles = 0;
    for (const DrawCall* d : bottom) {
      SCOPED_TRACE(Describe(*d));
      triangles += d->primitives;
      EXPECT_EQ(d->kind, DrawCall::kIndexedPrimitive);
      EXPECT_EQ(d->type, D3DPT_TRIANGLELIST);
      EXPECT_EQ(d->start, 0u);
      EXPECT_EQ(d->minIndex % 6, 0u);  // from the first vertex of a cell
      EXPECT_EQ(d->vertices % 6, 0u);
      EXPECT_EQ(d->state.stride, sizeof(MeshVertex));
      ExpectSceneLight(d->state);
      // Into the water where the bottom ends ahead, also after the school's own fog of the
      // frame before.
      ExpectSceneFog(d->state, fog);
      EXPECT_EQ(d->state.Rs(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
      EXPECT_EQ(d->state.Rs(D3DRS_ZWRITEENABLE), DWORD(TRUE));
      EXPECT_EQ(d->state.Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
      EXPECT_EQ(d->state.Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
      EXPECT_EQ(d->state.Texture(0), "ground");
      EXPECT_EQ(d->state.Texture(1), frame.bottomCaustic);
      ExpectPictureTimesCaustic(d->state);
    }
    EXPECT_EQ(triangles, 2u * frame.bottomCells);
  }
}

TEST_F(SceneDrawTest, MapModelsAreLitTheSecondGroupUnderTheCausticAlphaMeshesTestedAndBlended) {
  const MapInstance* instances = app_->map.instances();
  ASSERT_EQ(app_->map.instanceCount(), 3);
  ASSERT_EQ(instances[0].group, 0);  // the rock
  ASSERT_EQ(instances[1].group, 1);  // the school, with its own fog
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = frames_[f];
    const std::vector<const DrawCall*> models = Of(f, Part::Model);
    int drawn[3][2] = {};  // per instance: opaque and alpha mesh draws
    for (const DrawCall* d : models) {
      const int instance = InstanceOf(*d);
      const bool alpha = AlphaMesh(*d);
      SCOPED_TRACE("instance " + std::to_string(instance) + (alpha ? " alpha" : " opaque") + ": " +
                   Describe(*d));
      ASSERT_GE(instance, 0);
      drawn[instance][alpha] += 1;
      const DeviceState& s = d->state;
      EXPECT_EQ(d->type, D3DPT_TRIANGLELIST);
      EXPECT_EQ(s.stride, sizeof(MeshVertex));
      ExpectSceneLight(s);
      EXPECT_EQ(s.Rs(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
      EXPECT_EQ(s.Texture(0), alpha ? "weed" : "rock");
      if (alpha) {
        EXPECT_EQ(s.Rs(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
        EXPECT_EQ(s.Rs(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATEREQUAL));
        EXPECT_EQ(s.Rs(D3DRS_ALPHAREF), 50u);
        EXPECT_EQ(s.Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        EXPECT_EQ(s.Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(s.Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
      } else {
        EXPECT_EQ(s.Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
        EXPECT_EQ(s.Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        EXPECT_EQ(s.Rs(D3DRS_ZWRITEENABLE), DWORD(TRUE));
      }
      if (instances[instance].group == 1) {
        EXPECT_EQ(s.Texture(1), frame.bottomCaustic);
        ExpectPictureTimesCaustic(s);
        // Its own fog band (it swims within the band's end), darker than the scene's.
        EXPECT_EQ(s.Rs(D3DRS_FOGENABLE), DWORD(TRUE));
        EXPECT_EQ(s.RsFloat(D3DRS_FOGSTART), instances[instance].fogStart);
        EXPECT_EQ(s.RsFloat(D3DRS_FOGEND), instances[instance].fogEnd);
        EXPECT_NE(s.Rs(D3DRS_FOGCOLOR), 0xFF0F88C8u);
      } else {
        EXPECT_EQ(s.Texture(1), "none");
        // Into the water behind it, in the direction from the camera to it.
        const MapInstance& rock = instances[instance];
        ExpectSceneFog(s, water::ColourToward(frame.camera.position, rock.position));
      }
    }
    // The rock and the school are in view, each drawn with both boxes; the shark waits for its shot.
    for (int instance : {0, 1}) {
      EXPECT_EQ(drawn[instance][0], 1) << "instance " << instance;
      EXPECT_EQ(drawn[instance][1], 1) << "instance " << instance;
    }
    EXPECT_EQ(drawn[2][0] + drawn[2][1], 0);
    EXPECT_EQ(frame.drawnInstances, 2);
    // Blended model meshes go over the bottom.
    const auto lastBottom = std::find(frame.parts.rbegin(), frame.parts.rend(), Part::Bottom);
    const auto firstModel = std::find(frame.parts.begin(), frame.parts.end(), Part::Model);
    EXPECT_LT(frame.parts.rend() - lastBottom - 1, firstModel - frame.parts.begin());
  }
}

TEST_F(SceneDrawTest, RaysAndPlanktonAddLightOverTheSceneAndTheOverlayIsDrawnLastWithoutDepth) {
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = frames_[f];
    // Rays and plankton after every bottom and model draw, the overlay after everything.
    const auto isScene = [](Part p) { return p == Part::Bottom || p == Part::Model; };
    const auto isLight = [](Part p) { return p == Part::Ray || p == Part::Plankton; };
    const size_t lastScene =
        frame.parts.rend() - std::find_if(frame.parts.rbegin(), frame.parts.rend(), isScene) - 1;
    const size_t firstLight = std::find_if(frame.parts.begin(), frame.parts.end(), isLight) - frame.parts.begin();
    const size_t firstOverlay =
        std::find(frame.parts.begin(), frame.parts.end(), Part::Overlay) - frame.parts.begin();
    EXPECT_LT(lastScene, firstLight);
    EXPECT_LT(firstLight, firstOverlay);
    EXPECT_EQ(size_t(std::count(frame.parts.begin() + firstOverlay, frame.parts.end(), Part::Overlay)),
              frame.parts.size() - firstOverlay);

    const std::vector<const DrawCall*> rays = Of(f, Part::Ray), plankton = Of(f, Part::Plankton);
    EXPECT_EQ(rays.size(), size_t(frame.activeRays));
    ASSERT_FALSE(rays.empty());
    ASSERT_EQ(plankton.size(), 1u);
    std::vector<const DrawCall*> light = rays;
    light.push_back(plankton[0]);
    for (const DrawCall* d : light) {
      const DeviceState& s = d->state;
      SCOPED_TRACE(Describe(*d));
      const bool ray = d != plankton[0];
      EXPECT_EQ(d->type, ray ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST);
      if (ray) {
        EXPECT_EQ(d->primitives, 2u);
      }
      EXPECT_EQ(s.stride, sizeof(MeshVertex));
      EXPECT_EQ(s.Texture(0), ray ? "rays" : "plankton");
      EXPECT_EQ(s.Texture(1), "none");
      ExpectAdditive(s);
      // Hidden behind the scene but not hiding anything; unlit and unfogged.
      EXPECT_EQ(s.Rs(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
      EXPECT_EQ(s.Rs(D3DRS_ZWRITEENABLE), DWORD(FALSE));
      EXPECT_EQ(s.Rs(D3DRS_LIGHTING), DWORD(FALSE));
      EXPECT_EQ(s.Rs(D3DRS_FOGENABLE), DWORD(FALSE));
      EXPECT_EQ(s.Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
    }

    // The overlay: clock and counter over the finished picture, each glyph a darkening shadow
    // and then the glyph added on, no depth, no fog, the glyph picture alone.
    const std::vector<const DrawCall*> overlay = Of(f, Part::Overlay);
    ASSERT_FALSE(overlay.empty());
    ASSERT_EQ(overlay.size() % 2, 0u);
    for (size_t i = 0; i < overlay.size(); ++i) {
      const DeviceState& s = overlay[i]->state;
      SCOPED_TRACE(Describe(*overlay[i]));
      EXPECT_EQ(overlay[i]->type, D3DPT_TRIANGLESTRIP);
      EXPECT_EQ(overlay[i]->primitives, 2u);
      EXPECT_EQ(s.vertexShader, DWORD(kScreenVertexFormat));
      EXPECT_EQ(s.Rs(D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
      EXPECT_EQ(s.Rs(D3DRS_FOGENABLE), DWORD(FALSE));
      EXPECT_EQ(s.Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
      EXPECT_EQ(s.Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
      EXPECT_EQ(s.Texture(0).rfind("glyph", 0), 0u);
      EXPECT_EQ(s.Texture(1), "none");
      if (i % 2 == 0) {
        EXPECT_EQ(s.Rs(D3DRS_SRCBLEND), DWORD(D3DBLEND_ZERO));
        EXPECT_EQ(s.Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCCOLOR));
      } else {
        ExpectAdditive(s);
        EXPECT_EQ(s.Texture(0), overlay[i - 1]->state.Texture(0));
      }
    }
  }
}

// Two rocks ahead of the camera, at the same distance, one above its height and one below: each
// fogs into the water behind it, the one above into lighter water than the one below, and the
// map gives the bottom's fog colour back after them.
TEST_F(SceneFrameTest, EachModelFogsIntoTheWaterInItsDirectionLighterAboveDarkerBelow) {
  scenecontent::Entries e = Content();
  scenefiles::Instance above, below;
  above.x = 100, above.y = 60, above.z = 90, above.height = 6;
  below.x = 100, below.y = 5, below.z = 90, below.height = 4;
  e["Data\\Map.emp"] = scenefiles::MapFile({{"Meshes\\rock.emd", "Meshes\\rock.esa"}}, {above, below});
  app_->shots.random = [] { return 0; };
  Load(e);
  app_->FrameMove(device_, 60.0f);
  device_->draws.clear();
  app_->Render(device_);
  const CameraState& cam = app_->shots.camera;
  ASSERT_NEAR(cam.position.y, 30.0f, 1.0f);  // between the two
  uint32_t colour[2] = {0, 0};
  int drawn[2] = {0, 0};
  const DrawCall* afterMap = nullptr;
  bool seenModel = false;
  const IDirect3DVertexBuffer8* bottom = app_->pools->geometry.VertexBuffer(app_->seaBottom.vertexBuffer);
  for (const DrawCall& d : device_->draws) {
    if (d.kind != DrawCall::kIndexedPrimitive || d.state.stream == bottom) {
      if (seenModel && !afterMap) afterMap = &d;
      continue;
    }
    seenModel = true;
    const D3DMATRIX w = d.state.Transform(D3DTS_WORLD);
    // The 2-unit box scaled to the height of 6 or of 4.
    const int which = std::sqrt(w._11 * w._11 + w._12 * w._12 + w._13 * w._13) > 2.5f ? 0 : 1;
    drawn[which] += 1;
    colour[which] = d.state.Rs(D3DRS_FOGCOLOR);
    EXPECT_EQ(d.state.Rs(D3DRS_FOGENABLE), DWORD(TRUE));
  }
  ASSERT_EQ(drawn[0], 1);
  ASSERT_EQ(drawn[1], 1);
  EXPECT_EQ(colour[0], water::ColourToward(cam.position, {100, 60, 90}));
  EXPECT_EQ(colour[1], water::ColourToward(cam.position, {100, 5, 90}));
  for (int shift : {16, 8, 0}) {
    EXPECT_GT((colour[0] >> shift) & 0xFF, (colour[1] >> shift) & 0xFF) << "channel at " << shift;
  }
  // Blue over green over red in both: deep water, not grey.
  for (uint32_t c : colour) {
    EXPECT_GT(c & 0xFF, (c >> 8) & 0xFF);
    EXPECT_GT((c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  ASSERT_NE(afterMap, nullptr);
  const water::ViewPose pose = PoseOf(cam);
  EXPECT_EQ(afterMap->state.Rs(D3DRS_FOGCOLOR),
            water::ColourToward(pose.eye, water::BottomFogPoint(pose, app_->seaBottom.grid())));
}

// ---- The frame update ----

TEST_F(SceneFrameTest, FrameMoveAdvancesTheSceneAndSetsTheViewOfTheCamera) {
  Load(Content());
  // The only shot: the camera track (the shark's shot is a follow shot; two candidates).
  ASSERT_EQ(app_->shots.list.count, 2);
  const float glare = app_->glare.Angle();
  const CameraState before = app_->shots.camera;
  const float fishDistance = app_->map.instances()[1].distance;
  const D3DMATRIX unset{};
  device_->SetTransform(D3DTS_VIEW, &unset);
  app_->FrameMove(device_, 0.0f);
  // No time: nothing moves, the view is still set.
  EXPECT_EQ(app_->glare.Angle(), glare);
  EXPECT_EQ(app_->map.instances()[1].distance, fishDistance);
  EXPECT_EQ(app_->shots.camera.distance, before.distance);
  ExpectViewOfCamera(device_->state, app_->shots.camera);

  app_->FrameMove(device_, 250.0f);  // 2.5 scene units
  EXPECT_FLOAT_EQ(app_->glare.Angle(), glare + 2.5f);
  EXPECT_GT(app_->map.instances()[1].distance, fishDistance);  // the school swims
  // The view is the look-at of the camera as it stands after this frame's update.
  ExpectViewOfCamera(device_->state, app_->shots.camera);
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
