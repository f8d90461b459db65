// Pictures drawn through the geometry pool's screen quads on a real device, read back and
// compared with what the pictures hold.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include "gfx/TextureFactory.h"
#include "gfx/GeometryPool.h"
#include "tests/win/gfx/SharedDevice.h"

using testdevice::ColourDistance;
using testdevice::Fixture;

namespace {

// Draws fixture pictures through the pool's screen quads and compares single back-buffer pixels
// with expected colours, within a tolerance that suits the picture format. Scene prepares a quad
// and the pipeline states, Texture loads a picture, and Draw rewrites the quad and submits it
// between the test's BeginScene and EndScene. The last two tests draw nothing and check the pool's
// handles, buffer descriptions and release-and-restore cycle. Device and pool are shared by the
// tests, so the viewport carries over and handles are compared with counts taken beforehand.
constexpr D3DCOLOR kBackground = 0xFF204060u;

// Borrows the shared device and holds only a pool handle for its quad. Textures it returns belong
// to the caller, who must release them.
struct Scene {
  testdevice::TestDevice& td = testdevice::Shared();
  IDirect3DDevice8* dev = td.device();
  int quad = -1;

  Scene() {
    // A constructor cannot use gtest's fatal assertions, so it stops here and the tests check dev
    // themselves before using the scene.
    if (dev == nullptr) return;
    testdevice::Shared().pools().geometry.AttachDevice(dev);
    // 0x144 combines D3DFVF_XYZRHW, D3DFVF_DIFFUSE and D3DFVF_TEX1: positions already in screen
    // space, one colour and one texture coordinate pair. Four vertices make one strip.
    quad = testdevice::Shared().pools().geometry.CreateVertexBuffer(0x144, 4);
    ScreenVertex init[4];
    InitScreenQuad(init, 0.5f, 1.0f);
    testdevice::Shared().pools().geometry.FillVertices(quad, init, sizeof(init));
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Without culling, the winding of the strip does not matter. With depth testing off as well,
    // tests that clear only the colour target are not affected by old depth values.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Modulating with the white, opaque vertex colour that Draw writes leaves the texture's own
    // colour and alpha unchanged.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Point sampling takes single texels, so colours of neighbouring quadrants are not mixed by
    // filtering.
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  }
  // A failed load is reported with EXPECT, since a fatal assertion needs a function returning
  // void. The caller can therefore get a null texture back.
  IDirect3DTexture8* Texture(const char* file) {
    const std::vector<uint8_t> bytes = Fixture(file);
    IDirect3DTexture8* tex = nullptr;
    EXPECT_EQ(gfx::CreateTextureFromFileInMemory(dev, bytes.data(), static_cast<UINT>(bytes.size()), &tex), D3D_OK) << file;
    return tex;
  }
  // Position and size are fractions of the current viewport: 0.25 of a 256-pixel viewport is 64
  // pixels. Call it only between BeginScene and EndScene.
  void Draw(IDirect3DTexture8* tex, float x, float y, float w, float h, bool blend) {
    GeometryPool& pool = testdevice::Shared().pools().geometry;
    pool.WriteScreenQuad(quad, x, y, w, h, 0xFFFFFFFFu, 0, 0, 1, 1);
    // In Direct3D 8 a vertex format code passed here selects the fixed-function layout. It must
    // match the format the quad's buffer was created with.
    dev->SetVertexShader(0x144);
    pool.BindVertices(0, quad);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    // The factors are set on each call but matter only when blend is true.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
};

// Expected colour of a blended quadrant: alpha a over the background.
uint32_t Over(uint32_t colour, int alpha) {
  uint32_t out = 0xFF000000u;
  // Handles blue, green and red in turn at shifts 0, 8 and 16; the result's alpha stays at 0xFF.
  for (int c = 0; c < 24; c += 8) {
    const int s = (colour >> c) & 0xFF, d = (kBackground >> c) & 0xFF;
    // Adding 127 before the division rounds to nearest. For green 255 at alpha 127 over a
    // background of 64: (32385 + 8192 + 127) / 255 gives 159.
    out |= static_cast<uint32_t>((s * alpha + d * (255 - alpha) + 127) / 255) << c;
  }
  return out;
}

}  // namespace

// Three quads side by side (JPEG, BMP, TGA blended by its alpha), each 64 x 64 pixels: the
// centre of every quadrant must show the picture's colour.
TEST(Render, TexturedQuadsFromJpegBmpAndBlendedTga) {
  Scene s;
  ASSERT_NE(s.dev, nullptr) << "no Direct3D 8 device";
  IDirect3DTexture8* jpg = s.Texture("quad.jpg");
  IDirect3DTexture8* bmp = s.Texture("quad_24.bmp");
  IDirect3DTexture8* tga = s.Texture("quad_32_rle.tga");
  ASSERT_TRUE(jpg && bmp && tga);
  D3DVIEWPORT8 vp = {0, 0, s.td.width(), s.td.height(), 0.0f, 1.0f};
  // Clear with no rectangles covers only the viewport, so the full viewport has to be set before
  // it.
  s.dev->SetViewport(&vp);
  s.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  ASSERT_EQ(s.dev->BeginScene(), D3D_OK);
  s.Draw(jpg, 0.0f, 0.0f, 0.25f, 0.25f, false);
  s.Draw(bmp, 0.25f, 0.0f, 0.25f, 0.25f, false);
  s.Draw(tga, 0.5f, 0.0f, 0.25f, 0.25f, true);
  s.dev->EndScene();
  const std::vector<uint32_t> px = s.td.ReadBackBuffer();
  // The probes index px with a fixed row length of 256, so any other size must stop the test here.
  ASSERT_EQ(px.size(), 256u * 256u);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 256 + x]; };
  // Left edge of a quad in pixels, the expected colours of its four quadrants, and the largest
  // accepted distance. JPEG gets the widest tolerance because its compression is lossy.
  struct Probe {
    int left;
    uint32_t tl, tr, bl, br;
    int tolerance;
  } probes[] = {
      {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 16},
      {64, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 4},
      {128, 0xFFFF0000, Over(0xFF00FF00, 127), kBackground, 0xFFFFFFFF, 6},
  };
  // Offsets 16 and 48 are the centres of the 32-pixel quadrants. The blended TGA is expected to
  // show the plain background at bottom left, and half-covered green at top right.
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.left);
    EXPECT_LE(ColourDistance(at(p.left + 16, 16), p.tl), p.tolerance) << std::hex << at(p.left + 16, 16);
    EXPECT_LE(ColourDistance(at(p.left + 48, 16), p.tr), p.tolerance) << std::hex << at(p.left + 48, 16);
    EXPECT_LE(ColourDistance(at(p.left + 16, 48), p.bl), p.tolerance) << std::hex << at(p.left + 16, 48);
    EXPECT_LE(ColourDistance(at(p.left + 48, 48), p.br), p.tolerance) << std::hex << at(p.left + 48, 48);
  }
  // Nothing drawn outside the quads.
  EXPECT_EQ(ColourDistance(at(220, 16), kBackground), 0);
  // The quads end at column 192 and row 64, so this point lies below them and the previous one to
  // their right.
  EXPECT_EQ(ColourDistance(at(16, 200), kBackground), 0);
  jpg->Release();
  bmp->Release();
  tga->Release();
}

// The quad follows the current viewport: a full-viewport quad in a viewport at X = 100 starts
// 100 pixels to the right.
TEST(Render, ScreenQuadFollowsAShiftedViewport) {
  Scene s;
  ASSERT_NE(s.dev, nullptr);
  IDirect3DTexture8* bmp = s.Texture("quad_24.bmp");
  // Cleared before the viewport is narrowed; afterwards the clear would reach only the 128 x 128
  // area, and the background probes outside it could read old pixels.
  s.dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  // Covers columns 100 to 227 and rows 0 to 127. The probes at columns 98 and 230 and at row 140
  // lie just outside.
  D3DVIEWPORT8 vp = {100, 0, 128, 128, 0.0f, 1.0f};
  s.dev->SetViewport(&vp);
  ASSERT_EQ(s.dev->BeginScene(), D3D_OK);
  s.Draw(bmp, 0.0f, 0.0f, 1.0f, 1.0f, false);
  s.dev->EndScene();
  EXPECT_EQ(testdevice::Shared().pools().geometry.Viewport().X, 100u);
  const std::vector<uint32_t> px = s.td.ReadBackBuffer();
  ASSERT_EQ(px.size(), 256u * 256u);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 256 + x]; };
  EXPECT_EQ(ColourDistance(at(98, 10), kBackground), 0);
  EXPECT_LE(ColourDistance(at(102, 10), 0xFFFF0000u), 4);    // top left of the picture: red
  EXPECT_LE(ColourDistance(at(225, 120), 0xFFFFFFFFu), 4);   // bottom right: white
  EXPECT_LE(ColourDistance(at(102, 120), 0xFF0000FFu), 4);
  EXPECT_EQ(ColourDistance(at(230, 10), kBackground), 0);
  EXPECT_EQ(ColourDistance(at(150, 140), kBackground), 0);
  // The next drawing test sets no viewport of its own, so the full one must be put back on the
  // shared device.
  D3DVIEWPORT8 full = {0, 0, s.td.width(), s.td.height(), 0.0f, 1.0f};
  s.dev->SetViewport(&full);
  bmp->Release();
}

// A dynamic screen quad rewritten between draws of one frame (as the overlay does a glyph at a
// time) draws each picture where it was written, none where a later write moved it to.
TEST(Render, DynamicScreenQuadDrawsEachPlaceItWasWrittenTo) {
  Scene s;
  ASSERT_NE(s.dev, nullptr);
  // Replaces the static quad made by Scene. Draw reads the handle from s.quad, so its writes now
  // go to the dynamic buffer.
  s.quad = testdevice::Shared().pools().geometry.CreateDynamicScreenQuad(0.5f, 1.0f);
  ASSERT_GE(s.quad, 0);
  IDirect3DTexture8* bmp = s.Texture("quad_24.bmp");
  s.dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
  ASSERT_EQ(s.dev->BeginScene(), D3D_OK);
  // Writes the same quad at columns 0, 64 and 128 within one scene. An earlier draw may still be
  // queued when the next write comes, so that write must not change the vertices the draw will
  // use.
  for (int i = 0; i < 3; ++i) s.Draw(bmp, 0.25f * float(i), 0.5f, 0.25f, 0.25f, false);
  s.dev->EndScene();
  const std::vector<uint32_t> px = s.td.ReadBackBuffer();
  ASSERT_EQ(px.size(), 256u * 256u);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 256 + x]; };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Both probes sit 4 pixels inside opposite corners of a 64-pixel square that starts at row
    // 128.
    EXPECT_LE(ColourDistance(at(64 * i + 4, 132), 0xFFFF0000u), 4);  // top left of the picture: red
    EXPECT_LE(ColourDistance(at(64 * i + 60, 188), 0xFFFFFFFFu), 4);  // bottom right: white
  }
  EXPECT_EQ(ColourDistance(at(200, 160), kBackground), 0);  // the fourth place: nothing drawn
  EXPECT_EQ(ColourDistance(at(32, 100), kBackground), 0);
  bmp->Release();
}

TEST(GeometryPoolDevice, HandlesAndBuffers) {
  testdevice::TestDevice& td = testdevice::Shared();
  ASSERT_NE(td.device(), nullptr);
  GeometryPool& pool = testdevice::Shared().pools().geometry;
  pool.AttachDevice(td.device());
  // Other tests may already have added buffers to the shared pool, so the expected handles start
  // from the current counts, not from zero.
  const int firstV = pool.VertexBufferCount();
  const int firstI = pool.IndexBufferCount();
  const int v = pool.CreateVertexBuffer(0x152, 10);
  const int i = pool.CreateIndexBuffer(30);
  EXPECT_EQ(v, firstV);
  EXPECT_EQ(i, firstI);
  EXPECT_EQ(pool.CreateVertexBuffer(0x252, 3), v + 1);  // handles in creation order
  // 0x152 holds position (12 bytes), normal (12), colour (4) and one texture coordinate pair (8),
  // 36 in all. 0x252 has a second pair, which makes 44.
  EXPECT_EQ(pool.Stride(v), 36u);
  EXPECT_EQ(pool.Stride(v + 1), 44u);
  D3DVERTEXBUFFER_DESC vd;
  ASSERT_NE(pool.VertexBuffer(v), nullptr);
  pool.VertexBuffer(v)->GetDesc(&vd);
  // Ten vertices of 36 bytes; the index buffer below likewise holds 30 indices of 2 bytes, 60 in
  // all.
  EXPECT_EQ(vd.Size, 360u);
  EXPECT_EQ(vd.FVF, 0x152u);
  EXPECT_EQ(vd.Pool, D3DPOOL_MANAGED);  // static geometry outlives a Reset
  EXPECT_TRUE(vd.Usage & D3DUSAGE_WRITEONLY);
  D3DINDEXBUFFER_DESC id;
  pool.IndexBuffer(i)->GetDesc(&id);
  EXPECT_EQ(id.Size, 60u);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);
  uint16_t* idx = pool.LockIndices(i);
  ASSERT_NE(idx, nullptr);
  idx[29] = 7;
  pool.UnlockIndices(i);
  // Filling more bytes than the buffer holds writes only the buffer.
  std::vector<uint8_t> big(1000, 0x5A);
  pool.FillVertices(v, big.data(), static_cast<UINT>(big.size()));
  // Bad handles are ignored.
  EXPECT_EQ(pool.LockVertices(-1), nullptr);
  // Handles count from zero, so the count itself is the first invalid one.
  EXPECT_EQ(pool.LockVertices(pool.VertexBufferCount()), nullptr);
  EXPECT_EQ(pool.LockIndices(12345), nullptr);
  pool.UnlockVertices(-3);
  pool.BindVertices(0, 99999);
  pool.BindIndices(-1);
  pool.WriteScreenQuad(v, 0, 0, 1, 1, 0, 0, 0, 1, 1);  // not a screen-vertex buffer: ignored
  pool.BindVertices(0, v);
  IDirect3DVertexBuffer8* bound = nullptr;
  UINT stride = 0;
  // GetStreamSource adds a reference to the buffer it returns, which is why the test releases it
  // at the end.
  td.device()->GetStreamSource(0, &bound, &stride);
  EXPECT_EQ(bound, pool.VertexBuffer(v));
  EXPECT_EQ(stride, 36u);
  if (bound != nullptr) bound->Release();
}

// Direct3D 8 refuses a Reset while default-pool resources exist, so dynamic buffers must be
// released before it and created again after it. The test calls both halves directly, without a
// Reset between them.
TEST(GeometryPoolDevice, DynamicBuffersGoBeforeAResetAndComeBackAfterItUnderTheirHandles) {
  testdevice::TestDevice& td = testdevice::Shared();
  ASSERT_NE(td.device(), nullptr);
  GeometryPool& pool = testdevice::Shared().pools().geometry;
  pool.AttachDevice(td.device());
  const int staticIndices = pool.CreateIndexBuffer(12);
  const int vertices = pool.CreateDynamicVertexBuffer(0x152, 8);
  const int indices = pool.CreateDynamicIndexBuffer(24);
  ASSERT_NE(pool.IndexBuffer(indices), nullptr);
  D3DINDEXBUFFER_DESC id;
  pool.IndexBuffer(indices)->GetDesc(&id);
  EXPECT_EQ(id.Pool, D3DPOOL_DEFAULT);
  EXPECT_TRUE(id.Usage & D3DUSAGE_DYNAMIC);
  EXPECT_EQ(id.Size, 48u);
  EXPECT_EQ(id.Format, D3DFMT_INDEX16);

  pool.InvalidateDeviceObjects();
  EXPECT_EQ(pool.VertexBuffer(vertices), nullptr);
  EXPECT_EQ(pool.IndexBuffer(indices), nullptr);
  // While the buffer is gone its handle stays valid but locking yields null, so code that locks
  // must check the pointer.
  EXPECT_EQ(pool.LockIndices(indices, D3DLOCK_DISCARD), nullptr);
  EXPECT_NE(pool.IndexBuffer(staticIndices), nullptr);  // managed: it outlives the Reset

  EXPECT_EQ(pool.RestoreDeviceObjects(), D3D_OK);
  // The old handle must lead to a buffer of the same pool and size. Only the description and the
  // ability to lock are checked, not any earlier contents.
  ASSERT_NE(pool.IndexBuffer(indices), nullptr);
  pool.IndexBuffer(indices)->GetDesc(&id);
  EXPECT_EQ(id.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(id.Size, 48u);
  ASSERT_NE(pool.VertexBuffer(vertices), nullptr);
  uint16_t* n = pool.LockIndices(indices, D3DLOCK_DISCARD);
  ASSERT_NE(n, nullptr);
  // Index 23 is the last of the 24, so the write reaches the end of the recreated buffer.
  n[23] = 5;
  pool.UnlockIndices(indices);
}
