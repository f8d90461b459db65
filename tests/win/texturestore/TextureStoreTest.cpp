// The texture store on a real device: sharing by name, failed pictures, the one warning box,
// the 256 x 256 fallback, Bind's checks and ReleaseAll.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/TextureStore.h"
#include "tests/win/gfx/SharedDevice.h"

using testdevice::Fixture;

namespace {

// Watches for message boxes of this process, records caption and text and presses OK.
class BoxWatcher {
 public:
  // The thread begins to run during construction. thread_ is the last member, so the flag, the
  // mutex and the list exist before Run() touches them.
  BoxWatcher() : thread_([this] { Run(); }) {}
  // Run() checks the flag once per round, so join waits for the current round and its 20 ms sleep
  // at most, apart from the time a box takes to answer.
  ~BoxWatcher() {
    stop_ = true;
    thread_.join();
  }
  // Returns a copy made under the lock, so the caller can go through it while the watcher thread
  // goes on adding boxes.
  std::vector<std::pair<std::string, std::string>> Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
  }

 private:
  // Only collects the handles of visible dialogs of this process. Run() reads and answers them
  // after the enumeration has finished.
  static BOOL CALLBACK Visit(HWND window, LPARAM param) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof(cls));
    if (pid == GetCurrentProcessId() && std::string(cls) == "#32770" && IsWindowVisible(window)) {
      reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    }
    return TRUE;
  }
  void Run() {
    while (!stop_) {
      std::vector<HWND> found;
      EnumWindows(&BoxWatcher::Visit, reinterpret_cast<LPARAM>(&found));
      for (HWND box : found) {
        char caption[128] = {}, text[512] = {};
        GetWindowTextA(box, caption, sizeof(caption));
        GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
        {
          // The lock covers the list alone and is given up before OK is sent, so Boxes() never
          // waits for a box to close.
          std::lock_guard<std::mutex> lock(mutex_);
          boxes_.emplace_back(caption, text);
        }
        // Unlike a posted message, this returns only after the box has handled the OK, so the next
        // round starts with the box answered.
        SendMessageA(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(20);
    }
  }
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> boxes_;
  std::thread thread_;
};

// Every test here works on the one shared device and its one store. SetUp empties the store and
// connects it again, so indices start at 0 in each test and the expected numbers can be written
// out.
class TextureStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    td_ = &testdevice::Shared();
    // A fatal failure in SetUp keeps the test body from running, so no test uses a null device.
    ASSERT_NE(td_->device(), nullptr) << "no Direct3D 8 device";
    store().Clear();
    store().Init(td_->d3d(), td_->device(), td_->format(), td_->window());
  }
  void TearDown() override {
    // Takes out the create function a test may have put in, so that OutOfVideoMemory does not
    // carry over into the next test. TearDown runs even when the body stopped at a failed ASSERT.
    store().SetCreateFunction(nullptr);
    store().Clear();
  }
  static TextureStore& store() { return testdevice::Shared().pools().textures; }
  // File and store name are separate arguments, so a test can offer two different pictures under
  // one name.
  int LoadFixture(const char* file, const char* name) {
    const std::vector<uint8_t> bytes = Fixture(file);
    return store().Load(bytes.data(), static_cast<UINT>(bytes.size()), name);
  }
  // GetTexture adds a reference, which is given back at once to keep the count as it was. Use the
  // result for comparing only; null means that nothing is bound to the stage.
  IDirect3DBaseTexture8* Stage(DWORD stage) {
    IDirect3DBaseTexture8* t = nullptr;
    td_->device()->GetTexture(stage, &t);
    if (t != nullptr) t->Release();  // only the identity matters
    return t;
  }
  testdevice::TestDevice* td_ = nullptr;
};

}  // namespace

// The second load names a different file but gets index 0 back, and the width of 16 shows that the
// first picture stayed. "Rock" and "rock" differ in case only and still take two entries, hence a
// count of 2.
TEST_F(TextureStoreTest, SameNameSharesOneTextureAndCaseMatters) {
  const int a = LoadFixture("quad.jpg", "Texture\\Rock.jpg");
  const int b = LoadFixture("quad_24.bmp", "Texture\\Rock.jpg");  // known name: nothing loaded
  const int c = LoadFixture("quad.jpg", "Texture\\rock.jpg");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(store().Count(), 2);
  ASSERT_NE(store().Entry(0)->texture, nullptr);
  EXPECT_TRUE(store().Entry(0)->loaded);
  D3DSURFACE_DESC desc;
  store().Entry(0)->texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 16u);  // still the JPEG, not the BMP
  EXPECT_NE(store().Entry(0)->texture, store().Entry(1)->texture);
  EXPECT_FALSE(store().Warned());
}

// Three kinds of bad input, a cut-off JPEG, five junk bytes and no data at all, each still take an
// entry. The caller gets a usable index (1, 2, 3) whose texture is null.
TEST_F(TextureStoreTest, FailedPicturesBindNothingAndWarnOnce) {
  BoxWatcher watcher;
  const int good = LoadFixture("quad.jpg", "good");
  const int bad1 = LoadFixture("truncated.jpg", "bad1");
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  const int bad2 = store().Load(junk, sizeof(junk), "bad2");
  const int bad3 = store().Load(nullptr, 0, "bad3");
  EXPECT_EQ(good, 0);
  EXPECT_EQ(bad1, 1);
  EXPECT_EQ(bad2, 2);
  EXPECT_EQ(bad3, 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(store().Entry(i)->texture, nullptr);
    EXPECT_FALSE(store().Entry(i)->loaded);
  }
  // A good texture goes onto the stage first. The null read after the next Bind then proves that
  // the failed entry cleared the stage and did not just leave it alone.
  store().Bind(0, good);
  EXPECT_EQ(Stage(0), store().Entry(good)->texture);
  store().Bind(0, bad1);  // the failed entry sets no texture
  EXPECT_EQ(Stage(0), nullptr);
  EXPECT_TRUE(store().Warned());
  // Gives the watcher several of its 20 ms rounds, so a second box would be seen before the count
  // is checked.
  Sleep(100);
  const auto boxes = watcher.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Warning!");
  EXPECT_EQ(boxes[0].second, "Some textures was not loaded. There why some objects will be white color.");
}

namespace {
// Stands in for the store's create function and fails every call alike, whatever size or format is
// asked for, so no attempt can succeed.
HRESULT OutOfVideoMemory(IDirect3DDevice8*, const void*, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD,
                         DWORD, D3DCOLOR, gfx::ImageInfo*, PALETTEENTRY*, IDirect3DTexture8** texture) {
  *texture = nullptr;
  return D3DERR_OUTOFVIDEOMEMORY;
}
}  // namespace

// Two loads fail, both still get their index, and one box appears. Its text differs from the one
// for unreadable pictures, so the store picks the wording by the error code.
TEST_F(TextureStoreTest, OutOfVideoMemoryHasItsOwnText) {
  BoxWatcher watcher;
  store().SetCreateFunction(&OutOfVideoMemory);
  EXPECT_EQ(LoadFixture("quad.jpg", "a"), 0);
  EXPECT_EQ(LoadFixture("quad.jpg", "b"), 1);
  Sleep(100);
  const auto boxes = watcher.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Warning!");
  EXPECT_EQ(boxes[0].second, "Not enought video memory. There why some objects will be white color.");
}

// A picture wider than the device takes: the first attempt fails, the second makes a normal
// 256 x 256 16-bit entry, and nobody is warned.
TEST_F(TextureStoreTest, TooLargePictureFallsBackTo256) {
  // No box is expected here. Should one appear, the watcher answers it, so the test fails at the
  // end and does not hang inside Load.
  BoxWatcher watcher;
  D3DCAPS8 caps;
  td_->device()->GetDeviceCaps(&caps);
  // One more than the limit is the smallest width the device has to refuse.
  const uint32_t width = caps.MaxTextureWidth + 1;
  // The TGA header keeps the width in 16 bits, low byte first. A limit of 16384, for example,
  // gives 16385, or 0x4001, stored as 0x01, 0x40.
  ASSERT_LE(width, 65535u);
  // A 24-bit raw TGA, width x 2, top-left origin: red on top, blue below.
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8), 2, 0, 24, 0x20};
  // TGA pixels are stored blue, green, red, so 0, 0, 255 is red and 255, 0, 0 in the second row is
  // blue.
  for (uint32_t x = 0; x < width; ++x) tga.insert(tga.end(), {0, 0, 255});
  for (uint32_t x = 0; x < width; ++x) tga.insert(tga.end(), {255, 0, 0});
  const int index = store().Load(tga.data(), static_cast<UINT>(tga.size()), "Texture\\wide.tga");
  ASSERT_EQ(index, 0);
  const TextureEntry* e = store().Entry(index);
  ASSERT_NE(e->texture, nullptr);
  EXPECT_TRUE(e->loaded);
  D3DSURFACE_DESC desc;
  e->texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);
  EXPECT_EQ(desc.Format, store().FallbackFormat());
  EXPECT_TRUE(desc.Format == D3DFMT_A1R5G5B5 || desc.Format == D3DFMT_R5G6B5);
  // A full mipmap chain: 256, 128, 64, 32, 16, 8, 4, 2 and 1 make nine levels.
  EXPECT_EQ(e->texture->GetLevelCount(), 9u);
  Sleep(100);
  EXPECT_FALSE(store().Warned());
  EXPECT_TRUE(watcher.Boxes().empty());
}

// Two different textures sit on stages 0 and 1, so a bad call that changed either stage would show
// up in the comparison.
TEST_F(TextureStoreTest, BindIgnoresBadIndicesAndStages) {
  const int a = LoadFixture("quad.jpg", "a");
  const int b = LoadFixture("quad_24.bmp", "b");
  IDirect3DTexture8* ta = store().Entry(a)->texture;
  IDirect3DTexture8* tb = store().Entry(b)->texture;
  store().Bind(0, a);
  store().Bind(1, b);
  EXPECT_EQ(Stage(0), ta);
  EXPECT_EQ(Stage(1), tb);
  // With two entries the valid indices are 0 and 1, so 2 is the first one refused. Of the negative
  // indices tried, -2 is ignored while -1 has a meaning of its own, as shown further down.
  store().Bind(0, 2);      // one past the end
  store().Bind(0, 999);
  store().Bind(0, -2);
  store().Bind(8, b);      // no stage 8
  store().Bind(-1, b);
  EXPECT_EQ(Stage(0), ta);
  EXPECT_EQ(Stage(1), tb);
  // Stages run from 0 to 7, so this is the last one that must work.
  store().Bind(7, b);
  EXPECT_EQ(Stage(7), tb);
  store().Bind(1, -1);     // -1 clears the stage
  EXPECT_EQ(Stage(1), nullptr);
  // Leaves stage 7 of the shared device empty again.
  store().Bind(7, -1);
}

// ReleaseAll drops the textures but keeps names and indices, so indices held elsewhere stay valid.
// Loading a known name afterwards returns the old index without making the texture again.
TEST_F(TextureStoreTest, ReleaseAllKeepsNamesAndLimitsHold) {
  const int a = LoadFixture("quad.jpg", "Texture\\a.jpg");
  ASSERT_NE(store().Entry(a)->texture, nullptr);
  store().ReleaseAll();
  EXPECT_EQ(store().Count(), 1);
  EXPECT_EQ(store().Entry(a)->texture, nullptr);
  EXPECT_FALSE(store().Entry(a)->loaded);
  EXPECT_EQ(LoadFixture("quad.jpg", "Texture\\a.jpg"), a);  // known name, no texture again
  EXPECT_EQ(store().Entry(a)->texture, nullptr);
  // Names: 127 characters fit, 128 do not.
  const std::string name127(127, 'n'), name128(128, 'n');
  // With the terminating zero, 127 characters take 128 bytes. The index is 1 because only a.jpg
  // came before.
  EXPECT_EQ(LoadFixture("quad_24.bmp", name127.c_str()), 1);
  EXPECT_STREQ(store().Entry(1)->name, name127.c_str());
  EXPECT_EQ(LoadFixture("quad_24.bmp", name128.c_str()), -1);
  EXPECT_EQ(store().Load(nullptr, 0, nullptr), -1);
  // The table holds 1000 entries; a new name beyond them gives -1, known names still resolve.
  const std::vector<uint8_t> bmp = Fixture("quad_24.bmp");
  // The refused names took no entry, so filling starts at 2 and each new name must get exactly the
  // next index, from "fill2" to "fill999".
  for (int i = store().Count(); i < TextureStore::kCapacity; ++i) {
    const std::string n = "fill" + std::to_string(i);
    ASSERT_EQ(store().Load(bmp.data(), static_cast<UINT>(bmp.size()), n.c_str()), i);
  }
  EXPECT_EQ(store().Load(bmp.data(), static_cast<UINT>(bmp.size()), "one too many"), -1);
  EXPECT_EQ(store().Count(), TextureStore::kCapacity);
  EXPECT_EQ(store().Load(bmp.data(), static_cast<UINT>(bmp.size()), "fill999"), 999);
}

// A plain TEST without the fixture, so no SetUp has connected the store to the device. Clear also
// undoes an Init from an earlier test. Bind and ReleaseAll must simply return in this state.
TEST(TextureStoreNoDevice, EverythingWaitsForInit) {
  TextureStore& store = testdevice::Shared().pools().textures;
  store.Clear();
  const std::vector<uint8_t> bytes = Fixture("quad.jpg");
  EXPECT_EQ(store.Load(bytes.data(), static_cast<UINT>(bytes.size()), "x"), -1);
  store.Bind(0, 0);
  store.ReleaseAll();
  // Init with null pointers does not make the store ready: the load after it is refused as before,
  // and the refused name takes no entry.
  store.Init(nullptr, nullptr, D3DFMT_X8R8G8B8, nullptr);
  EXPECT_EQ(store.Load(bytes.data(), static_cast<UINT>(bytes.size()), "x"), -1);
  EXPECT_EQ(store.Count(), 0);
}
