// Models drawn on a real device and read back: a lit, textured quad where it is placed and the
// background elsewhere, and an animated quad whose pixels follow its skeleton and stay lit.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/GeometryPool.h"
#include "models/Model.h"
#include "gfx/TextureStore.h"
#include "tests/unit/models/ModelFiles.h"
#include "tests/win/gfx/SharedDevice.h"
#include "tests/win/models/LitScene.h"

using testdevice::ColourDistance;
using testdevice::LitScene;

namespace {

constexpr D3DCOLOR kBackground = 0xFF102040u;

// The four-colour picture (red, green / blue, white) for every material.
bool QuadPicture(void*, const char*, std::vector<uint8_t>& out) {
  out = testdevice::Fixture("quad_24.bmp");
  return !out.empty();
}

// A 20 x 20 quad facing the camera (normal -z), the picture upright on it.
EmdMesh Quad() {
  EmdMesh m;
  m.material = 0;
  m.vertices = {-10, 10, 0, 0, 0, -1, 10, 10, 0, 0, 0, -1,
                10, -10, 0, 0, 0, -1, -10, -10, 0, 0, 0, -1};
  m.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  m.positionIndices = {0, 1, 2, 0, 2, 3};
  m.textureIndices = m.positionIndices;
  return m;
}

class ModelRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    dev_ = td_.device();
    if (dev_ == nullptr) GTEST_SKIP() << "no Direct3D 8 device";
    testdevice::Shared().pools().geometry.AttachDevice(dev_);
    testdevice::Shared().pools().textures.Init(td_.d3d(), dev_, td_.format(), td_.window());
    LitScene(dev_);
  }
  std::vector<uint32_t> Render(Model& m) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    EXPECT_EQ(dev_->BeginScene(), D3D_OK);
    m.Draw(dev_);
    dev_->EndScene();
    return td_.ReadBackBuffer();
  }
  uint32_t At(const std::vector<uint32_t>& p, int x, int y) const {
    return p[static_cast<size_t>(y) * td_.width() + x];
  }
  testdevice::TestDevice& td_ = testdevice::Shared();
  IDirect3DDevice8* dev_ = nullptr;
};

TEST_F(ModelRenderTest, ALitTexturedModelWhereItIsPlaced) {
  Model m;
  const std::vector<uint8_t> file = WriteEmd({"quad.bmp"}, {Quad()});
  ASSERT_EQ(m.Load("quad.emd", file.data(), file.size(), &testdevice::Shared().pools()), kModelOk);
  m.LoadTextures(&QuadPicture, nullptr);
  ASSERT_GE(m.Material(0).textureHandle, 0);
  m.SetAnimationDistance(85);
  m.FitToHeight(20);
  m.SetPosition(0, 0, 40);  // covers pixels 96..160 of the 256 x 256 picture
  const std::vector<uint32_t> p = Render(m);
  ASSERT_EQ(p.size(), 256u * 256u);
  EXPECT_LE(ColourDistance(At(p, 110, 110), 0xFFFF0000u), 24);  // top left: red, fully lit
  EXPECT_LE(ColourDistance(At(p, 146, 110), 0xFF00FF00u), 24);
  EXPECT_LE(ColourDistance(At(p, 110, 146), 0xFF0000FFu), 24);
  EXPECT_LE(ColourDistance(At(p, 146, 146), 0xFFFFFFFFu), 24);
  for (const auto& xy : {std::pair<int, int>{20, 20}, {90, 128}, {166, 128}, {128, 235}}) {
    EXPECT_LE(ColourDistance(At(p, xy.first, xy.second), kBackground), 2)
        << xy.first << "," << xy.second;
  }
  // Turned 60 degrees about y the same quad gets half the light.
  m.SetAngles(0, 60, 0);
  const std::vector<uint32_t> turned = Render(m);
  const uint32_t white = At(turned, 136, 136);
  EXPECT_NEAR(static_cast<int>(white & 0xFF), 128, 24);
}

TEST_F(ModelRenderTest, AnAnimatedModelMovesWithItsSkeletonAndStaysLit) {
  EmdMesh body = Quad();
  body.boneLinks = {{{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}}};
  // Joint 0: still at 0 ticks; at 100 ticks moved 12 units right and turned 45 degrees about y.
  const float s = std::sin(0.3926991f), c = std::cos(0.3926991f);
  EsaJoint joint;
  joint.positions = {{{0, {0, 0, 0, 0}}, {100, {12, 0, 0, 0}}}};
  joint.rotations = {{{0, {0, 0, 0, 1}}, {100, {0, s, 0, c}}}};
  const std::vector<uint8_t> emd = WriteEmd({"quad.bmp"}, {body});
  const std::vector<uint8_t> esa = WriteEsa({{0, 200}}, {joint});
  Model m;
  ASSERT_EQ(m.Load("fish.emd", emd.data(), emd.size(), &testdevice::Shared().pools()), kModelOk);
  ASSERT_TRUE(m.GetSkeleton().Load("fish.esa", esa.data(), esa.size()));
  m.LoadTextures(&QuadPicture, nullptr);
  m.SetAnimationDistance(85);
  m.SetPosition(0, 0, 40);

  m.SetAnimTime(0);
  const std::vector<uint32_t> rest = Render(m);
  EXPECT_LE(ColourDistance(At(rest, 146, 146), 0xFFFFFFFFu), 24);  // as the still quad
  m.SetAnimTime(100);
  const std::vector<uint32_t> moved = Render(m);
  int changed = 0;
  for (size_t i = 0; i < rest.size(); ++i) changed += ColourDistance(rest[i], moved[i]) > 32;
  EXPECT_GT(changed, 1500);
  // The left edge moved away: background where red was.
  EXPECT_LE(ColourDistance(At(moved, 100, 110), kBackground), 2);
  // The turned quad still gets its diffuse light (cos 45 of full): skinned normals are kept.
  uint32_t brightest = 0;
  for (int y = 90; y < 166; ++y) {
    for (int x = 100; x < 220; ++x) brightest = std::max(brightest, At(moved, x, y) & 0xFFu);
  }
  EXPECT_GT(brightest, 140u);
  EXPECT_LT(brightest, 215u);
  // The scalar form of the skinning draws the same picture.
  const bool vector = Model::SetVectorSkinning(false);
  m.SetAnimTime(100);
  const std::vector<uint32_t> scalar = Render(m);
  Model::SetVectorSkinning(vector);
  int differ = 0;
  for (size_t i = 0; i < moved.size(); ++i) differ += ColourDistance(moved[i], scalar[i]) > 8;
  EXPECT_LE(differ, 4);
}

}  // namespace
