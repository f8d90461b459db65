// Model::Draw against a recording device: what each mesh is drawn with (its buffers, its
// material's texture, the model's world, the alpha states of its pass), what Draw leaves in
// force for whoever draws next, which meshes the view cone keeps and when it skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/DevicePools.h"
#include "gfx/GeometryPool.h"
#include "gfx/TextureStore.h"
#include "models/Model.h"
#include "tests/unit/models/ModelFiles.h"
#include "tests/win/models/RecordingDevice.h"

namespace {

using testdevice::Describe;
using testdevice::DeviceState;
using testdevice::DrawCall;
using testdevice::NamedTexture;
using testdevice::RecordingDevice;
using testdevice::SameMatrix;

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

const D3DMATRIX kCallersWorld = {{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1}}};

class ModelDrawTest : public testing::Test {
 protected:
  void SetUp() override {
    device_ = new RecordingDevice;
    pools_.geometry.AttachDevice(device_);
    pools_.textures.SetCreateFunction(&NamedCreate);
    pools_.textures.Init(nullptr, device_, D3DFMT_X8R8G8B8, nullptr);
    // The camera 50 units in front of the model, looking along +z; the caller's own world.
    const D3DMATRIX view = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 50, 1}}};
    device_->SetTransform(D3DTS_VIEW, &view);
    device_->SetTransform(D3DTS_WORLD, &kCallersWorld);
  }
  void TearDown() override {
    pools_.ReleaseAll();
    delete device_;
    callersPicture_->Release();
  }
  void Load(Model& m, const std::vector<uint8_t>& file) {
    ASSERT_EQ(m.Load("test.emd", file.data(), file.size(), &pools_), kModelOk);
    m.LoadTextures(&NameAsPicture, nullptr);
    m.SetAnimationDistance(85);
    // The caller's own picture is bound: no mesh may be drawn with it.
    device_->SetTexture(0, callersPicture_);
    device_->draws.clear();
    device_->locks.clear();
    device_->redundantTextureBinds = 0;
  }
  // Whether draw d draws mesh i of m: its index and vertex buffers are bound.
  bool Draws(const DrawCall& d, const Model& m, int i) const {
    const ModelMesh& mesh = m.Mesh(i);
    return mesh.indexBuffer >= 0 && d.state.indices == pools_.geometry.IndexBuffer(mesh.indexBuffer) &&
           d.state.stream == pools_.geometry.VertexBuffer(mesh.vertexBuffer);
  }
  // The picture mesh i is drawn with: its material's texture, "none" without a material.
  static std::string Picture(const Model& m, int i) {
    const int material = m.Mesh(i).materialIndex;
    return material < 0 ? "none" : m.Material(material).texturePath;
  }
  // What Draw leaves for the next drawer: alpha test and blending off, the blend and stage-0
  // alpha states the scene draws with, and the caller's world.
  void ExpectStatesPutBack() const {
    const DeviceState& s = device_->state;
    EXPECT_EQ(s.Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
    EXPECT_EQ(s.Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(s.Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(s.Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(s.Tss(0, D3DTSS_ALPHAARG2), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(s.Rs(D3DRS_NORMALIZENORMALS), DWORD(FALSE));
    EXPECT_TRUE(SameMatrix(s.Transform(D3DTS_WORLD), kCallersWorld));
  }

  RecordingDevice* device_ = nullptr;
  DevicePools pools_;
  NamedTexture* callersPicture_ = new NamedTexture("caller's picture");
};

TEST_F(ModelDrawTest, EachMeshIsDrawnWithItsOwnPictureOpaqueOnesFirstAlphaOnesTestedAndBlended) {
  // Materials: wood (opaque), leaf (alpha: the path ends in 'a'). Meshes without faces stand
  // where a texture left bound for them would be the one a later mesh is drawn with.
  struct Case {
    const char* what;
    std::vector<EmdMesh> meshes;
  } cases[] = {
      {"wood, wood, leaf, none, faceless wood",
       {Triangle(0), Triangle(0), Triangle(1), Triangle(-1), Triangle(0, false)}},
      {"none, faceless wood, wood", {Triangle(-1), Triangle(0, false), Triangle(0)}},
      {"wood, faceless none, wood", {Triangle(0), Triangle(-1, false), Triangle(0)}},
      {"faceless leaf, wood, leaf", {Triangle(1, false), Triangle(0), Triangle(1)}},
      {"wood only", {Triangle(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    Load(m, WriteEmd({"wood.jpg", "leaf.tga"}, c.meshes));
    m.Draw(device_);
    const std::vector<DrawCall>& draws = device_->draws;

    size_t lastOpaque = 0, firstAlpha = draws.size(), meshesWithFaces = 0;
    for (int i = 0; i < m.MeshCount(); ++i) {
      const ModelMesh& mesh = m.Mesh(i);
      std::vector<size_t> at;
      for (size_t k = 0; k < draws.size(); ++k)
        if (Draws(draws[k], m, i)) at.push_back(k);
      if (mesh.faceCount == 0) {
        EXPECT_TRUE(at.empty()) << "mesh " << i << " has no faces";
        continue;
      }
      ++meshesWithFaces;
      ASSERT_EQ(at.size(), 1u) << "mesh " << i;
      const DrawCall& d = draws[at[0]];
      SCOPED_TRACE("mesh " + std::to_string(i) + ": " + Describe(d));
      EXPECT_EQ(d.kind, DrawCall::kIndexedPrimitive);
      EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
      EXPECT_EQ(d.start, 0u);
      EXPECT_EQ(d.primitives, 1u);
      EXPECT_EQ(d.minIndex, 0u);
      EXPECT_EQ(d.vertices, 3u);
      EXPECT_EQ(d.state.stride, sizeof(MeshVertex));
      EXPECT_EQ(d.state.baseVertex, 0u);
      EXPECT_EQ(d.state.Texture(0), Picture(m, i));
      EXPECT_TRUE(SameMatrix(d.state.Transform(D3DTS_WORLD),
                             reinterpret_cast<const D3DMATRIX&>(m.WorldMatrix())));
      EXPECT_EQ(d.state.Rs(D3DRS_NORMALIZENORMALS), DWORD(FALSE));  // not scaled
      if (mesh.alpha) {
        firstAlpha = std::min(firstAlpha, at[0]);
        EXPECT_EQ(d.state.Rs(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
        EXPECT_EQ(d.state.Rs(D3DRS_ALPHAREF), 50u);
        EXPECT_EQ(d.state.Rs(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
        EXPECT_EQ(d.state.Rs(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
        // The picture's own alpha is what is tested and blended.
        EXPECT_EQ(d.state.Tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(d.state.Tss(0, D3DTSS_ALPHAARG1), DWORD(D3DTA_TEXTURE));
      } else {
        lastOpaque = std::max(lastOpaque, at[0]);
        EXPECT_EQ(d.state.Rs(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
        EXPECT_EQ(d.state.Rs(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
      }
    }
    EXPECT_EQ(draws.size(), meshesWithFaces);
    // Blended meshes go over every opaque one.
    if (firstAlpha < draws.size()) {
      EXPECT_LT(lastOpaque, firstAlpha);
    }
    // A texture is bound only when the material changes: never again while it is bound.
    EXPECT_EQ(device_->redundantTextureBinds, 0);
    ExpectStatesPutBack();
  }
}

TEST_F(ModelDrawTest, AModelNeverLoadedDrawsNothingAndStillPutsTheStatesBack) {
  Model empty;
  empty.Draw(device_);
  EXPECT_TRUE(device_->draws.empty());
  ExpectStatesPutBack();
}

TEST_F(ModelDrawTest, AScaledModelIsLitWithRenormalisedNormals) {
  Model m;
  Load(m, WriteEmd({}, {Triangle(-1)}));
  m.FitToHeight(5);
  m.Draw(device_);
  ASSERT_EQ(device_->draws.size(), 1u);
  const DrawCall& d = device_->draws[0];
  ASSERT_TRUE(Draws(d, m, 0)) << Describe(d);
  EXPECT_EQ(d.state.Rs(D3DRS_NORMALIZENORMALS), DWORD(TRUE));
  EXPECT_TRUE(SameMatrix(d.state.Transform(D3DTS_WORLD),
                         reinterpret_cast<const D3DMATRIX&>(m.WorldMatrix())));
  EXPECT_FLOAT_EQ(d.state.Transform(D3DTS_WORLD)._22, 5.0f);  // the triangle is 1 high
  EXPECT_EQ(d.state.Texture(0), "none");
  ExpectStatesPutBack();  // normals no longer renormalised for the next drawer
}

TEST_F(ModelDrawTest, MeshesOutsideTheViewConeAreNotDrawn) {
  Model m;
  Load(m, WriteEmd({}, {Triangle(-1), Triangle(-1)}));
  m.SetPosition(0, 0, -60);  // 10 units behind the camera
  m.Draw(device_);
  EXPECT_TRUE(device_->draws.empty());
  m.SetPosition(0, 0, 200);  // too far
  m.Draw(device_);
  EXPECT_TRUE(device_->draws.empty());
  m.SetPosition(0, 0, 0);
  m.Draw(device_);
  ASSERT_EQ(device_->draws.size(), 2u);
  EXPECT_TRUE(Draws(device_->draws[0], m, 0) || Draws(device_->draws[1], m, 0));
  EXPECT_TRUE(Draws(device_->draws[0], m, 1) || Draws(device_->draws[1], m, 1));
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
  const std::string discard = "Lock vb0 " + std::to_string(D3DLOCK_DISCARD);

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
  device_->draws.clear();
  m.SetPosition(0, 0, 40);
  m.SetAnimTime(60);
  m.Draw(device_);
  EXPECT_TRUE(device_->locks.empty());
  EXPECT_EQ(device_->draws.size(), 2u);  // still drawn, in its last pose
  m.SetPosition(0, 0, 30);
  m.Draw(device_);
  EXPECT_EQ(device_->locks, std::vector<std::string>{discard});
}

}  // namespace
