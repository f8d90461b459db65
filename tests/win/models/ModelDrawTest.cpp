// Model::Draw against a recording device: the order of transforms, texture binds, state
// changes, buffer binds and draws, and when it skins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/GeometryPool.h"
#include "gfx/DevicePools.h"
#include "models/Model.h"
#include "gfx/TextureStore.h"
#include "tests/unit/models/ModelFiles.h"
#include "tests/win/models/RecordingDevice.h"

namespace {

using testdevice::NamedTexture;
using testdevice::RecordingDevice;

// Textures named by their bytes: the source hands out the entry name as the picture.
HRESULT NamedCreate(IDirect3DDevice8*, const void* bytes, UINT size, UINT, UINT, UINT, DWORD,
                    D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, gfx::ImageInfo*, PALETTEENTRY*,
                    IDirect3DTexture8** out) {
  *out = new NamedTexture(std::string(static_cast<const char*>(bytes), size));
  return D3D_OK;
}

bool NameAsPicture(void*, const char* name, std::vector<uint8_t>& out) {
  out.assign(name, name + std::strlen(name));
  return true;
}

EmdMesh Triangle(int32_t material, bool faces = true) {
  EmdMesh m;
  m.material = material;
  m.vertices = {0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1};
  if (faces) m.positionIndices = {0, 1, 2};
  return m;
}

class ModelDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = new RecordingDevice;
    pools_.geometry.AttachDevice(device_);
    pools_.textures.SetCreateFunction(&NamedCreate);
    pools_.textures.Init(nullptr, device_, D3DFMT_X8R8G8B8, nullptr);
    // The camera 50 units in front of the model, looking along +z.
    D3DMATRIX view = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 50, 1}}};
    device_->transforms[D3DTS_VIEW] = view;
    device_->transforms[D3DTS_WORLD] = D3DMATRIX{{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1}}};
  }
  void TearDown() override {
    pools_.ReleaseAll();
    delete device_;
  }
  void Load(Model& m, const std::vector<uint8_t>& file) {
    ASSERT_EQ(m.Load("test.emd", file.data(), file.size(), &pools_), kModelOk);
    m.LoadTextures(&NameAsPicture, nullptr);
    m.SetAnimationDistance(85);
    device_->calls.clear();
    device_->locks.clear();
  }
  std::vector<std::string> Draws() const {
    std::vector<std::string> out;
    for (const std::string& c : device_->calls) {
      if (c.rfind("DrawIndexedPrimitive", 0) == 0) out.push_back(c);
    }
    return out;
  }
  RecordingDevice* device_ = nullptr;
  DevicePools pools_;
};

std::string N(DWORD v) { return std::to_string(v); }

const std::vector<std::string> kAlphaOn = {
    "SetTextureStageState 0 ALPHAOP " + N(D3DTOP_SELECTARG1),
    "SetTextureStageState 0 ALPHAARG1 " + N(D3DTA_TEXTURE),
    "SetRenderState ALPHABLENDENABLE 1",
    "SetRenderState ALPHATESTENABLE 1",
    "SetRenderState DESTBLEND " + N(D3DBLEND_INVSRCALPHA),
    "SetRenderState ALPHAREF 50",
};
const std::vector<std::string> kAlphaOff = {
    "SetTextureStageState 0 ALPHAOP " + N(D3DTOP_MODULATE),
    "SetTextureStageState 0 ALPHAARG2 " + N(D3DTA_DIFFUSE),
    "SetRenderState ALPHATESTENABLE 0",
    "SetRenderState ALPHABLENDENABLE 0",
    "SetRenderState DESTBLEND " + N(D3DBLEND_ONE),
    "SetTransform WORLD",
};

TEST_F(ModelDrawTest, OpaqueMeshesThenAlphaMeshesWithOneBindPerMaterialChange) {
  Model m;
  // Meshes: wood, wood, leaf (alpha), none, wood without faces.
  Load(m, WriteEmd({"wood.jpg", "leaf.tga"},
                   {Triangle(0), Triangle(0), Triangle(1), Triangle(-1), Triangle(0, false)}));
  const D3DMATRIX before = device_->transforms[D3DTS_WORLD];
  m.Draw(device_);
  std::vector<std::string> expected = {
      "GetTransform WORLD",
      "GetTransform VIEW",
      "SetTransform WORLD",
      "SetTexture 0 Texture\\wood.jpg",
      "SetIndices ib0 0",
      "SetStreamSource 0 vb0 36",
      "DrawIndexedPrimitive TRIANGLELIST 0 3 0 1",
      "SetIndices ib1 0",  // the same material: no second bind
      "SetStreamSource 0 vb1 36",
      "DrawIndexedPrimitive TRIANGLELIST 0 3 0 1",
      "SetTexture 0 none",
      "SetIndices ib3 0",
      "SetStreamSource 0 vb3 36",
      "DrawIndexedPrimitive TRIANGLELIST 0 3 0 1",
      "SetTexture 0 Texture\\wood.jpg",  // bound again for the mesh without faces, not drawn
  };
  expected.insert(expected.end(), kAlphaOn.begin(), kAlphaOn.end());
  expected.insert(expected.end(), {"SetTexture 0 Texture\\leaf.tga", "SetIndices ib2 0",
                                   "SetStreamSource 0 vb2 36",
                                   "DrawIndexedPrimitive TRIANGLELIST 0 3 0 1"});
  expected.insert(expected.end(), kAlphaOff.begin(), kAlphaOff.end());
  EXPECT_EQ(device_->calls, expected);
  // The world transform is the model's while drawing and the caller's again afterwards.
  EXPECT_EQ(std::memcmp(&device_->transforms[D3DTS_WORLD], &before, sizeof before), 0);
}

TEST_F(ModelDrawTest, AlphaStatesAreSetAndResetWithoutAlphaMeshes) {
  Model m;
  Load(m, WriteEmd({"rock.jpg"}, {Triangle(0)}));
  m.Draw(device_);
  std::vector<std::string> expected = {"GetTransform WORLD", "GetTransform VIEW",
                                       "SetTransform WORLD", "SetTexture 0 Texture\\rock.jpg",
                                       "SetIndices ib0 0", "SetStreamSource 0 vb0 36",
                                       "DrawIndexedPrimitive TRIANGLELIST 0 3 0 1"};
  expected.insert(expected.end(), kAlphaOn.begin(), kAlphaOn.end());
  expected.insert(expected.end(), kAlphaOff.begin(), kAlphaOff.end());
  EXPECT_EQ(device_->calls, expected);
  // An empty model sets and resets the same states and draws nothing.
  Model empty;
  device_->calls.clear();
  empty.Draw(device_);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(device_->calls.size(), 3 + kAlphaOn.size() + kAlphaOff.size());
}

TEST_F(ModelDrawTest, AScaledModelIsLitWithRenormalisedNormals) {
  Model m;
  Load(m, WriteEmd({}, {Triangle(-1)}));
  m.FitToHeight(5);
  m.Draw(device_);
  std::vector<std::string> expected = {"GetTransform WORLD", "GetTransform VIEW",
                                       "SetTransform WORLD", "SetRenderState NORMALIZENORMALS 1",
                                       "SetTexture 0 none", "SetIndices ib0 0",
                                       "SetStreamSource 0 vb0 36",
                                       "DrawIndexedPrimitive TRIANGLELIST 0 3 0 1"};
  expected.insert(expected.end(), kAlphaOn.begin(), kAlphaOn.end());
  expected.insert(expected.end(), kAlphaOff.begin(), kAlphaOff.end() - 1);
  expected.insert(expected.end(), {"SetRenderState NORMALIZENORMALS 0", "SetTransform WORLD"});
  EXPECT_EQ(device_->calls, expected);
}

TEST_F(ModelDrawTest, MeshesOutsideTheViewConeAreNotDrawn) {
  Model m;
  Load(m, WriteEmd({}, {Triangle(-1), Triangle(-1)}));
  m.SetPosition(0, 0, -60);  // 10 units behind the camera
  m.Draw(device_);
  EXPECT_TRUE(Draws().empty());
  m.SetPosition(0, 0, 200);  // too far
  m.Draw(device_);
  EXPECT_TRUE(Draws().empty());
  m.SetPosition(0, 0, 0);
  m.Draw(device_);
  EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(ModelDrawTest, SkinsOncePerAnimationTimeWithinTheAnimationDistance) {
  EmdMesh body = Triangle(-1);
  body.boneLinks = {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}};
  EsaJoint joint;
  joint.positions = {{{0, {0, 0, 0, 0}}, {100, {1, 0, 0, 0}}}};
  joint.rotations = {{{0, {0, 0, 0, 1}}}};
  const std::vector<uint8_t> esa = WriteEsa({{0, 100}}, {joint});
  Model m;
  Load(m, WriteEmd({}, {body, Triangle(-1)}));
  ASSERT_TRUE(m.GetSkeleton().Load("test.esa", esa.data(), esa.size()));
  EXPECT_EQ(device_->vertexUsage[0], DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
  EXPECT_EQ(device_->vertexUsage[1], DWORD(D3DUSAGE_WRITEONLY));
  const std::string discard = "Lock vb0 " + N(D3DLOCK_DISCARD);

  m.Draw(device_);  // no animation time set yet
  EXPECT_TRUE(device_->locks.empty());
  m.SetAnimTime(50);
  m.Draw(device_);
  EXPECT_EQ(device_->locks, std::vector<std::string>{discard});
  m.Draw(device_);  // the same time again: the last pose is kept
  EXPECT_EQ(device_->locks.size(), 1u);
  // The buffer holds the pose at 50 ticks: moved by half a unit.
  const MeshVertex* v = reinterpret_cast<const MeshVertex*>(device_->vertexBuffers[0]->data().data());
  EXPECT_FLOAT_EQ(v[1].x, 1.5f);
  EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);

  // Mesh radius about 0.71 and animation distance 85: at depth 90 the pose stays, at 80 it is
  // skinned.
  device_->locks.clear();
  m.SetPosition(0, 0, 40);
  m.SetAnimTime(60);
  m.Draw(device_);
  EXPECT_TRUE(device_->locks.empty());
  EXPECT_EQ(Draws().size(), 8u);  // still drawn, in its last pose
  m.SetPosition(0, 0, 30);
  m.Draw(device_);
  EXPECT_EQ(device_->locks, std::vector<std::string>{discard});
}

}  // namespace
