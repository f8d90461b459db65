// SeaBottom::Draw against a recording device: the texture transforms that repeat the caustic
// picture on stage 1 and lay the detail picture on stage 2 are in force while the bottom's
// cells are drawn, and every state and transform they touch is back as it was afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gfx/DevicePools.h"
#include "gfx/TextureStore.h"
#include "models/SeaBottom.h"
#include "tests/win/models/RecordingDevice.h"

namespace {

using testdevice::NamedTexture;
using testdevice::RecordingDevice;

HRESULT NamedCreate(IDirect3DDevice8*, const void* bytes, UINT size, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                    DWORD, DWORD, D3DCOLOR, gfx::ImageInfo*, PALETTEENTRY*, IDirect3DTexture8** out) {
  *out = new NamedTexture(std::string(static_cast<const char*>(bytes), size));
  return D3D_OK;
}

// Keeps the stage states and the bound textures it is given, answers the device caps it is
// told, and at each DrawPrimitive notes what is in force.
class StageDevice : public RecordingDevice {
 public:
  std::map<std::pair<DWORD, DWORD>, DWORD> stages;
  std::map<DWORD, std::string> bound;
  std::map<int, D3DMATRIX> transforms;
  std::vector<std::string> calls;  // the stage, texture and transform calls, and the draws
  DWORD maxTextures = 8, maxStages = 8, textureOps = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X;
  struct AtDraw {
    std::map<std::pair<DWORD, DWORD>, DWORD> stages;
    std::map<DWORD, std::string> bound;
    std::map<int, D3DMATRIX> transforms;
  };
  std::vector<AtDraw> draws;  // what was in force at each DrawPrimitive

  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    stages[{stage, DWORD(type)}] = value;
    calls.push_back("SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type));
    return RecordingDevice::SetTextureStageState(stage, type, value);
  }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    auto it = stages.find({stage, DWORD(type)});
    if (it == stages.end()) return D3DERR_INVALIDCALL;
    *value = it->second;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    const HRESULT hr = RecordingDevice::SetTexture(stage, texture);
    bound[stage] = state.Texture(stage);
    calls.push_back("SetTexture " + std::to_string(stage) + " " + bound[stage]);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) override {
    transforms[t] = *m;
    calls.push_back("SetTransform " + std::to_string(t));
    return RecordingDevice::SetTransform(t, m);
  }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) override {
    auto it = transforms.find(t);
    if (it == transforms.end()) return RecordingDevice::GetTransform(t, m);
    *m = it->second;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override {
    RecordingDevice::GetDeviceCaps(caps);
    caps->MaxSimultaneousTextures = maxTextures;
    caps->MaxTextureBlendStages = maxStages;
    caps->TextureOpCaps = textureOps;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    calls.push_back("DrawPrimitive");
    draws.push_back({stages, bound, transforms});
    return RecordingDevice::DrawPrimitive(type, start, count);
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT low, UINT range, UINT start,
                                                 UINT count) override {
    calls.push_back("DrawIndexedPrimitive");
    draws.push_back({stages, bound, transforms});
    return RecordingDevice::DrawIndexedPrimitive(type, low, range, start, count);
  }
};

// A flat grid of 3 x 3 points one unit apart round the origin.
std::vector<uint8_t> FlatGrid() {
  std::vector<uint8_t> out;
  auto i32 = [&](int32_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  auto f32 = [&](float v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
  i32(3), i32(3), i32(2), i32(2);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) f32(float(i - 1)), f32(0), f32(float(1 - j));
  return out;
}

D3DMATRIX Matrix(float a, float b) {
  return D3DMATRIX{{{a, b, 0, 0, -b, a, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
}

bool Same(const D3DMATRIX& x, const D3DMATRIX& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// A bottom loaded onto its own recording device, with the states the scene had set before.
struct Rig {
  StageDevice* device = new StageDevice;
  DevicePools pools;
  SeaBottom bottom;
  int32_t detail = -1;
  std::map<std::pair<DWORD, DWORD>, DWORD> before;

  explicit Rig(bool withDetail = true) {
    pools.textures.SetCreateFunction(&NamedCreate);
    pools.Attach(nullptr, device, D3DFMT_X8R8G8B8, nullptr);
    const std::vector<uint8_t> grid = FlatGrid();
    bottom.Load(&pools, "", grid.data(), grid.size());
    bottom.texture = pools.textures.Load("ground", 6, "ground");
    detail = pools.textures.Load("detail", 6, "detail");
    bottom.detailTexture = withDetail ? detail : -1;
    // The camera 20 units in front of the grid.
    device->transforms[D3DTS_VIEW] = D3DMATRIX{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 20, 1}}};
    device->transforms[D3DTS_TEXTURE1] = Matrix(1, 0);
    device->transforms[D3DTS_TEXTURE2] = Matrix(1, 0);
    for (DWORD stage : {1u, 2u}) {
      device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
      device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
      device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
      device->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, 0);
    }
    // Stage 2 as a device starts, but for the filters the scene sets on every stage.
    device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(2, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(2, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(2, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(2, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTexture(2, nullptr);
    before = device->stages;
    device->calls.clear();
  }
  ~Rig() {
    pools.ReleaseAll();
    delete device;
  }
};

DWORD At(const StageDevice::AtDraw& d, DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
  auto it = d.stages.find({stage, DWORD(type)});
  return it == d.stages.end() ? 0xFFFFFFFFu : it->second;
}

TEST(SeaBottomDraw, CausticAndDetailAreRepeatedWhileTheCellsAreDrawnAndEverythingIsGivenBackAfter) {
  Rig rig;
  rig.bottom.Draw(rig.device);
  ASSERT_GT(rig.bottom.drawnCells, 0);
  ASSERT_FALSE(rig.device->draws.empty());
  for (const StageDevice::AtDraw& d : rig.device->draws) {
    // Stage 1: the caustic, 16 times across a ground picture, read from its mip levels.
    EXPECT_EQ(At(d, 1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
    EXPECT_TRUE(Same(d.transforms.at(D3DTS_TEXTURE1), Matrix(16, 0)));
    EXPECT_EQ(At(d, 1, D3DTSS_MIPFILTER), DWORD(D3DTEXF_POINT));
    EXPECT_EQ(At(d, 2, D3DTSS_MIPFILTER), DWORD(D3DTEXF_POINT));
    // Stage 2: the detail on the bottom's own coordinates, 25 times over and turned.
    EXPECT_EQ(d.bound.at(2), "detail");
    EXPECT_EQ(At(d, 2, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(At(d, 2, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
    EXPECT_TRUE(Same(d.transforms.at(D3DTS_TEXTURE2), Matrix(24, 7)));
    EXPECT_EQ(At(d, 2, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE2X));
    EXPECT_EQ(At(d, 2, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(At(d, 2, D3DTSS_COLORARG2), DWORD(D3DTA_CURRENT));
    EXPECT_EQ(At(d, 2, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(At(d, 2, D3DTSS_ALPHAARG1), DWORD(D3DTA_CURRENT));
  }
  // Afterwards: what the scene had, for the models and everything drawn after the bottom.
  for (const auto& [key, value] : rig.before) EXPECT_EQ(rig.device->stages.at(key), value) << key.first << " " << key.second;
  EXPECT_TRUE(Same(rig.device->transforms.at(D3DTS_TEXTURE1), Matrix(1, 0)));
  EXPECT_TRUE(Same(rig.device->transforms.at(D3DTS_TEXTURE2), Matrix(1, 0)));
  EXPECT_EQ(rig.device->bound.at(2), "none");
  EXPECT_EQ(rig.device->calls.back(), "SetTexture 2 none");
  // The next frame the same.
  rig.device->draws.clear();
  rig.bottom.Draw(rig.device);
  ASSERT_FALSE(rig.device->draws.empty());
  EXPECT_EQ(rig.device->draws.front().bound.at(2), "detail");
  EXPECT_EQ(rig.device->stages, rig.before);
}

TEST(SeaBottomDraw, WithoutAThirdStageOrADetailPictureOnlyTheCausticIsRepeated) {
  const DWORD both = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X;
  struct Case {
    const char* name;
    DWORD textures, stages, ops;
    bool detail;
  } cases[] = {{"two textures at once", 2, 8, both, true},
               {"two blending stages", 8, 2, both, true},
               {"no MODULATE2X", 8, 8, D3DTEXOPCAPS_MODULATE, true},
               {"no detail picture", 8, 8, both, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.detail);
    rig.device->maxTextures = c.textures, rig.device->maxStages = c.stages, rig.device->textureOps = c.ops;
    rig.bottom.Draw(rig.device);
    ASSERT_FALSE(rig.device->draws.empty());
    const StageDevice::AtDraw& d = rig.device->draws.front();
    EXPECT_EQ(At(d, 1, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_COUNT2));
    EXPECT_TRUE(Same(d.transforms.at(D3DTS_TEXTURE1), Matrix(16, 0)));
    for (const std::string& call : rig.device->calls) {
      EXPECT_NE(call.rfind("SetTextureStageState 2 ", 0), 0u) << call;
      EXPECT_NE(call.rfind("SetTexture 2", 0), 0u) << call;
    }
    EXPECT_EQ(rig.device->stages, rig.before);
    EXPECT_TRUE(Same(rig.device->transforms.at(D3DTS_TEXTURE1), Matrix(1, 0)));
  }
}

TEST(SeaBottomDraw, NothingInViewChangesNoStage) {
  Rig rig;
  // The camera turned away: the grid is behind it.
  rig.device->transforms[D3DTS_VIEW] = D3DMATRIX{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -20, 1}}};
  rig.bottom.Draw(rig.device);
  EXPECT_EQ(rig.bottom.drawnCells, 0);
  for (const std::string& call : rig.device->calls) {
    EXPECT_NE(call.rfind("SetTextureStageState", 0), 0u) << call;
    EXPECT_NE(call.rfind("SetTransform", 0), 0u) << call;
  }
}

}  // namespace
