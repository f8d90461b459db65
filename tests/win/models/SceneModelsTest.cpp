// The scene's own models out of the embedded archive 453, through the saver's loading path:
// every model loads with every texture found, every animation loads, and drawn on a real
// device a fish shows lit, textured pixels that change as it swims.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchivePassword.h"
#include "archive/MediaArchive.h"
#include "archive/MediaResource.h"
#include "gfx/GeometryPool.h"
#include "models/Model.h"
#include "gfx/TextureStore.h"
#include "tests/win/gfx/SharedDevice.h"
#include "tests/win/models/LitScene.h"

using testdevice::ColourDistance;

namespace {

// Opaque, with red 16, green 32 and blue 64. These add up to 112, just under the 120 that the
// swimming test counts as bright.
constexpr D3DCOLOR kBackground = 0xFF102040u;

// Returns full entry names, folder included. The match is case-sensitive, so ".EMD" does not find
// a name ending in ".emd".
std::vector<std::string> EntriesEndingIn(const ArchiveView& view, const std::string& suffix) {
  std::vector<std::string> names;
  ArchiveEntryInfo* list = nullptr;
  listEntries(view, &list);
  for (ArchiveEntryInfo* e = list; e != nullptr; e = e->next) {
    const std::string n = e->name;
    // rfind with position 0 can match only at the start, so this is a prefix test. The size check
    // comes first so that the subtraction after it cannot wrap below zero.
    if (n.rfind("Meshes\\", 0) == 0 && n.size() > suffix.size() &&
        n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(n);
    }
  }
  // The names were copied into strings above, so they outlive the list.
  freeEntryList(list);
  return names;
}

class SceneModelsTest : public testing::Test {
 protected:
  // The order matters: the pools need the device before a model can load through them. A skip or a
  // failed ASSERT here keeps the test body from running.
  void SetUp() override {
    dev_ = td_.device();
    if (dev_ == nullptr) GTEST_SKIP() << "no Direct3D 8 device";
    view_ = openMediaResource(453);
    ASSERT_NE(view_.data, nullptr);
    testdevice::Shared().pools().geometry.AttachDevice(dev_);
    testdevice::Shared().pools().textures.Init(td_.d3d(), dev_, td_.format(), td_.window());
    testdevice::LitScene(dev_);
  }
  // Returns false only when the .EMD is missing or does not load. A missing .ESA is no error,
  // since still models have none, while one that is present but broken fails the test without
  // stopping it.
  bool Load(Model& m, const std::string& emd) {
    std::vector<uint8_t> bytes;
    if (!extractEntry(view_, emd.c_str(), kArchivePassword, bytes)) return false;
    if (m.Load(emd.c_str(), bytes.data(), bytes.size(), &testdevice::Shared().pools()) != kModelOk) return false;
    m.LoadTextures();
    // Swaps the last four characters, so the name must end in a three-letter extension:
    // "Meshes\X.EMD" gives "Meshes\X.ESA".
    std::string esa = emd.substr(0, emd.size() - 4) + ".ESA";
    if (extractEntry(view_, esa.c_str(), kArchivePassword, bytes)) {
      EXPECT_TRUE(m.GetSkeleton().Load(esa.c_str(), bytes.data(), bytes.size())) << esa;
    }
    return true;
  }
  // Reads the picture back without a Present, which could leave the back buffer's contents
  // undefined. The depth buffer is cleared too, or the second picture would be tested against the
  // first one's depths.
  std::vector<uint32_t> Render(Model& m) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    EXPECT_EQ(dev_->BeginScene(), D3D_OK);
    m.Draw(dev_);
    dev_->EndScene();
    return td_.ReadBackBuffer();
  }
  // With VELLMAR_TEST_PICTURES set to a folder, the pictures are kept there as PPM files.
  void Keep(const std::vector<uint32_t>& p, const char* name) const {
    const char* dir = std::getenv("VELLMAR_TEST_PICTURES");
    if (dir == nullptr || p.empty()) return;
    // Binary mode matters: in text mode Windows would write each byte 0x0A as two bytes and shift
    // the pixels after it.
    FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6 %u %u 255\n", td_.width(), td_.height());
    for (uint32_t v : p) {
      // Pixels are 0xAARRGGBB and PPM wants red, green, blue, so the background is written as 10
      // 20 40 and alpha is dropped.
      const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16),
                                    static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
  testdevice::TestDevice& td_ = testdevice::Shared();
  IDirect3DDevice8* dev_ = nullptr;
  ArchiveView view_ = {};
};

TEST_F(SceneModelsTest, EveryModelLoadsWithItsTexturesAndAnimation) {
  const std::vector<std::string> models = EntriesEndingIn(view_, ".EMD");
  // Without this an empty list would let the loop below pass having checked nothing.
  ASSERT_GE(models.size(), 10u);
  int animated = 0;
  for (const std::string& name : models) {
    Model m;
    ASSERT_TRUE(Load(m, name)) << name;
    EXPECT_GT(m.MeshCount(), 0) << name;
    for (int i = 0; i < m.MaterialCount(); ++i) {
      const int handle = m.Material(i).textureHandle;
      EXPECT_GE(handle, 0) << name << ": " << m.Material(i).texturePath;
      const TextureEntry* e = testdevice::Shared().pools().textures.Entry(handle);
      EXPECT_TRUE(e != nullptr && e->loaded) << name << ": " << m.Material(i).texturePath;
    }
    if (m.GetSkeleton().IsLoaded()) {
      ++animated;
      EXPECT_GT(m.GetSkeleton().ClipLength(0), 0u) << name;
      bool links = false;
      // One animated mesh is enough, as parts of a model may stay still.
      for (int i = 0; i < m.MeshCount(); ++i) links |= m.Mesh(i).animated;
      EXPECT_TRUE(links) << name << " has an animation but no bound vertices";
    }
  }
  EXPECT_EQ(animated, 10);  // five fish, the shark, the ray, the kelp, the bed of sea grass, the sails
}

TEST_F(SceneModelsTest, ASwimmingFishIsDrawnLitAndMoves) {
  // Starting from the .ESA names makes sure that the chosen fish has an animation. The first match
  // in list order wins.
  const std::vector<std::string> models = EntriesEndingIn(view_, ".ESA");
  std::string fish;
  for (const std::string& n : models) {
    if (fish.empty() && n.find("Fish") != std::string::npos) fish = n.substr(0, n.size() - 4) + ".EMD";
  }
  ASSERT_FALSE(fish.empty());
  Model m;
  ASSERT_TRUE(Load(m, fish));
  m.SetAnimationDistance(85);
  m.FitToHeight(8);
  m.SetPosition(0, 0, 20);
  const uint32_t length = m.GetSkeleton().ClipLength(0);
  m.SetAnimTime(0);
  const std::vector<uint32_t> a = Render(m);
  // A quarter of the clip away from the first picture, so the pose should differ. The float
  // divisor keeps the fraction.
  m.SetAnimTime(length / 4.0f);
  const std::vector<uint32_t> b = Render(m);
  Keep(a, "fish-0");
  Keep(b, "fish-1");
  int drawn = 0, changed = 0, bright = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ColourDistance(a[i], kBackground) > 16) {
      ++drawn;
      const uint32_t p = a[i];
      // The comparison is made before the +=, so this adds 1 or 0 and not the sum of the channels.
      bright += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 120;
    }
    // Outside the if above, so that pixels the fish moves into, which were background in the first
    // picture, count as well.
    changed += ColourDistance(a[i], b[i]) > 24;
  }
  EXPECT_GT(drawn, 2000) << fish;
  EXPECT_GT(bright, drawn / 4) << fish << ": lit, not only ambient";
  EXPECT_GT(changed, 100) << fish;
}

}  // namespace
