#include "gfx/Image.h"

#include <gtest/gtest.h>

#include "JpegWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/tests/data/images/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t At(const gfx::Image& image, int x, int y) {
  return image.pixels[static_cast<size_t>(y) * image.width + x];
}

// Channel distance of two ARGB pixels (largest difference of the four bytes).
int Distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int c = 0; c < 32; c += 8) {
    d = std::max(d, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)));
  }
  return d;
}

struct QuadCase {
  const char* file;
  bool alpha;
  int tolerance;
  uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

}  // namespace

// Each fixture holds four quadrants; orientation (TGA and BMP rows are stored bottom-up),
// channel order and alpha must come out as the picture shows them.
TEST(DecodeImage, QuadrantsOfEveryFormat) {
  const QuadCase cases[] = {
      {"quad_24.bmp", false, 0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
      {"quad_24.tga", false, 0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
      {"quad_32_rle.tga", true, 1, 0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF},
      {"quad.jpg", false, 12, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF},
  };
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = ReadFixture(c.file);
    ASSERT_FALSE(bytes.empty());
    gfx::Image image;
    ASSERT_TRUE(gfx::DecodeImage(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.hasAlpha, c.alpha);
    EXPECT_EQ(gfx::NaturalFormat(image), c.alpha ? gfx::PixelFormat::A8R8G8B8 : gfx::PixelFormat::X8R8G8B8);
    ASSERT_EQ(image.width, image.height);
    const int q = image.width / 4;  // a pixel well inside each quadrant
    const int f = image.width - 1 - q;
    // The blue quadrant of the RLE picture is fully transparent: compare its alpha only.
    EXPECT_LE(Distance(At(image, q, q), c.topLeft), c.tolerance);
    EXPECT_LE(Distance(At(image, f, q), c.topRight), c.tolerance);
    if (c.bottomLeft >> 24 == 0) {
      EXPECT_EQ(At(image, q, f) >> 24, 0u);
    } else {
      EXPECT_LE(Distance(At(image, q, f), c.bottomLeft), c.tolerance);
    }
    EXPECT_LE(Distance(At(image, f, f), c.bottomRight), c.tolerance);
  }
}

TEST(DecodeImage, GreyTgaAndOddSizes) {
  std::vector<uint8_t> bytes = ReadFixture("grey_6x3.tga");
  gfx::Image image;
  ASSERT_TRUE(gfx::DecodeImage(bytes.data(), bytes.size(), image));
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(image.height, 3);
  EXPECT_FALSE(image.hasAlpha);
  for (uint32_t p : image.pixels) {
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);  // grey: red equals blue
  }
  bytes = ReadFixture("odd_6x3.bmp");
  ASSERT_TRUE(gfx::DecodeImage(bytes.data(), bytes.size(), image));
  EXPECT_EQ(At(image, 5, 2), 0xFF336699u);
  const gfx::TextureLayout t = gfx::PlanTextureLayout(image, 0, 0, 0, gfx::PixelFormat::Unknown);
  EXPECT_EQ(t.width, 8u);
  EXPECT_EQ(t.height, 4u);
  EXPECT_EQ(t.levels, 4u);  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(t.format, gfx::PixelFormat::X8R8G8B8);
}

TEST(DecodeImage, RefusesBadBytes) {
  gfx::Image image;
  const std::vector<uint8_t> truncated = ReadFixture("truncated.jpg");
  EXPECT_FALSE(gfx::DecodeImage(truncated.data(), truncated.size(), image));
  EXPECT_TRUE(image.pixels.empty());
  // A Huffman table of more than 256 symbols would overrun the decoder's fixed tables.
  for (const char* name : {"bad_dht.jpg", "bad_dht_fill.jpg"}) {
    const std::vector<uint8_t> dht = ReadFixture(name);
    ASSERT_FALSE(dht.empty()) << name;
    EXPECT_FALSE(gfx::DecodeImage(dht.data(), dht.size(), image)) << name;
  }
  const uint8_t junk[] = "this is no picture at all";
  EXPECT_FALSE(gfx::DecodeImage(junk, sizeof(junk), image));
  EXPECT_FALSE(gfx::DecodeImage(nullptr, 10, image));
  // Every prefix of a good TGA is refused or decodes to the full size, never beyond the bytes.
  const std::vector<uint8_t> tga = ReadFixture("quad_32_rle.tga");
  for (size_t n = 0; n < tga.size(); ++n) {
    std::vector<uint8_t> part(tga.begin(), tga.begin() + n);
    if (gfx::DecodeImage(part.data(), part.size(), image)) {
      EXPECT_EQ(image.pixels.size(), 64u);
    }
  }
  // A TGA header claiming 65535 x 65535 is refused before anything is allocated.
  uint8_t huge[18 + 16] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 8};
  EXPECT_FALSE(gfx::DecodeImage(huge, sizeof(huge), image));
}

namespace {

// Offset of the first segment with marker m of a JPEG (its 0xFF byte), walking the segments
// from the start marker; 0 when there is none before the first scan's data.
size_t SegmentAt(const std::vector<uint8_t>& j, uint8_t m) {
  size_t i = 2;
  while (i + 4 <= j.size() && j[i] == 0xFF) {
    if (j[i + 1] == m) return i;
    if (j[i + 1] == 0xDA) return 0;
    i += 2 + (size_t(j[i + 2]) << 8 | j[i + 3]);
  }
  return 0;
}

// Offset of the class-and-number byte of the Huffman table `table` (0x00 DC 0 ... 0x13 AC 3).
size_t TableAt(const std::vector<uint8_t>& j, uint8_t table) {
  const size_t s = SegmentAt(j, 0xC4);
  if (s == 0) return 0;
  const size_t end = s + 2 + (size_t(j[s + 2]) << 8 | j[s + 3]);
  for (size_t p = s + 4; p + 17 <= end;) {
    if (j[p] == table) return p;
    size_t symbols = 0;
    for (int k = 1; k <= 16; ++k) symbols += j[p + k];
    p += 17 + symbols;
  }
  return 0;
}

// Offset of the precision-and-number byte of the 8-bit quantisation table `table`.
size_t QuantTableAt(const std::vector<uint8_t>& j, uint8_t table) {
  const size_t s = SegmentAt(j, 0xDB);
  if (s == 0) return 0;
  const size_t end = s + 2 + (size_t(j[s + 2]) << 8 | j[s + 3]);
  for (size_t p = s + 4; p + 65 <= end; p += 65) {
    if (j[p] == table) return p;
  }
  return 0;
}

enum class EditKind { ScanSelector, TableNumber, QuantNumber, FrameQuant, FillBeforeScan };
struct JpegEdit {
  EditKind kind;
  uint8_t key;    // the component index, or the table's class-and-number byte
  uint8_t value;  // the new selector or number
};
struct JpegTableCase {
  const char* what;
  std::vector<JpegEdit> edits;
  bool decodes;
};

}  // namespace

// A scan whose table selectors name a Huffman table no table segment defined would make the
// decoder read its uninitialised tables (out of bounds), and an undefined quantisation table
// would scale by whatever the memory held. The fuzzer's first file names DC table 1 and AC
// table 0 with only DC 0 and AC 1 defined.
// A damaged baseline JPEG whose DC differences add up past the range of int (found by
// fuzzing; clang's sanitizer reports the overflow): the decoder's arithmetic wraps, and the
// picture, which then fails to decode, is refused.
TEST(DecodeImage, DamagedDcDifferencesWrapAndAreRefused) {
  const std::vector<uint8_t> bytes = ReadFixture("dc_overflow.jpg");
  ASSERT_EQ(bytes.size(), 594u);
  gfx::Image image;
  EXPECT_FALSE(gfx::DecodeImage(bytes.data(), bytes.size(), image));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(DecodeImage, RefusesScansNamingUndefinedTables) {
  gfx::Image image;
  const std::vector<uint8_t> found = ReadFixture("undefined_huffman.jpg");
  ASSERT_EQ(found.size(), 140u);
  EXPECT_FALSE(gfx::DecodeImage(found.data(), found.size(), image));
  EXPECT_TRUE(image.pixels.empty());
  // Its chroma components name quantisation table 1; only table 0 is defined.
  const std::vector<uint8_t> quant = ReadFixture("undefined_quant.jpg");
  ASSERT_FALSE(quant.empty());
  EXPECT_FALSE(gfx::DecodeImage(quant.data(), quant.size(), image));

  // A picture as the product writes them: baseline, tables DC 0, AC 0 (luma), DC 1, AC 1
  // (chroma), one scan over the three components.
  const int w = 24, h = 16;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + (i / 3) % 11);
  const std::vector<uint8_t> good = WriteJpeg(w, h, rgb, 90);
  ASSERT_FALSE(good.empty());
  gfx::Image reference;
  ASSERT_TRUE(gfx::DecodeImage(good.data(), good.size(), reference));
  ASSERT_EQ(reference.width, w);
  ASSERT_EQ(reference.height, h);
  const size_t sos = SegmentAt(good, 0xDA);
  ASSERT_NE(sos, 0u);
  ASSERT_EQ(good[sos + 4], 3);  // components in the scan
  for (uint8_t t : {0x00, 0x10, 0x01, 0x11}) ASSERT_NE(TableAt(good, t), 0u) << int(t);
  for (uint8_t t : {0, 1}) ASSERT_NE(QuantTableAt(good, t), 0u) << int(t);
  const size_t sof = SegmentAt(good, 0xC0);
  ASSERT_NE(sof, 0u);
  ASSERT_EQ(good[sof + 9], 3);  // components in the frame

  const JpegTableCase cases[] = {
      {"luma names an undefined AC table", {{EditKind::ScanSelector, 0, 0x03}}, false},
      {"the first chroma names an undefined DC table", {{EditKind::ScanSelector, 1, 0x21}}, false},
      {"the second chroma names undefined DC and AC tables", {{EditKind::ScanSelector, 2, 0x33}}, false},
      {"the chroma AC table is defined under another number", {{EditKind::TableNumber, 0x11, 0x13}}, false},
      {"the chroma DC table is defined as an AC table", {{EditKind::TableNumber, 0x01, 0x12}}, false},
      {"renumbered, and the scan follows",
       {{EditKind::TableNumber, 0x11, 0x13}, {EditKind::ScanSelector, 1, 0x13}, {EditKind::ScanSelector, 2, 0x13}},
       true},
      {"fill bytes before the scan", {{EditKind::FillBeforeScan, 0, 0xFF}}, true},
      // The quantisation table a component names in the frame header must be defined too.
      {"the first chroma names an undefined quantisation table", {{EditKind::FrameQuant, 1, 2}}, false},
      {"the chroma quantisation table is defined under another number", {{EditKind::QuantNumber, 1, 3}}, false},
      {"quantisation table renumbered, and the frame follows",
       {{EditKind::QuantNumber, 1, 3}, {EditKind::FrameQuant, 1, 3}, {EditKind::FrameQuant, 2, 3}},
       true},
  };
  for (const JpegTableCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    for (const JpegEdit& e : c.edits) {
      if (e.kind == EditKind::ScanSelector) {
        bytes[sos + 6 + 2 * e.key] = e.value;
      } else if (e.kind == EditKind::TableNumber) {
        bytes[TableAt(good, e.key)] = e.value;
      } else if (e.kind == EditKind::QuantNumber) {
        bytes[QuantTableAt(good, e.key)] = e.value;
      } else if (e.kind == EditKind::FrameQuant) {
        bytes[sof + 12 + 3 * e.key] = e.value;
      } else {
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(sos), {e.value, e.value});
      }
    }
    EXPECT_EQ(gfx::DecodeImage(bytes.data(), bytes.size(), image), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(image.pixels, reference.pixels);
    }
  }
}

TEST(TextureLayout, PowersOfTwoAndExplicitRequests) {
  EXPECT_EQ(gfx::NextPowerOfTwo(0), 1u);
  EXPECT_EQ(gfx::NextPowerOfTwo(1), 1u);
  EXPECT_EQ(gfx::NextPowerOfTwo(255), 256u);
  EXPECT_EQ(gfx::NextPowerOfTwo(256), 256u);
  EXPECT_EQ(gfx::NextPowerOfTwo(257), 512u);
  EXPECT_EQ(gfx::NextPowerOfTwo(0x80000001u), 0x80000000u);
  EXPECT_EQ(gfx::FullMipLevels(1, 1), 1u);
  EXPECT_EQ(gfx::FullMipLevels(256, 256), 9u);
  EXPECT_EQ(gfx::FullMipLevels(256, 16), 9u);
  gfx::Image image;
  image.width = 300;
  image.height = 100;
  image.hasAlpha = true;
  gfx::TextureLayout t = gfx::PlanTextureLayout(image, 256, 256, 0, gfx::PixelFormat::R5G6B5);
  EXPECT_EQ(t.width, 256u);
  EXPECT_EQ(t.height, 256u);
  EXPECT_EQ(t.levels, 9u);
  EXPECT_EQ(t.format, gfx::PixelFormat::R5G6B5);
  t = gfx::PlanTextureLayout(image, 0, 0, 20, gfx::PixelFormat::Unknown);
  EXPECT_EQ(t.width, 512u);
  EXPECT_EQ(t.height, 128u);
  EXPECT_EQ(t.levels, 10u);  // limited to the full chain
  EXPECT_EQ(t.format, gfx::PixelFormat::A8R8G8B8);
  t = gfx::PlanTextureLayout(image, 0, 0, 1, gfx::PixelFormat::Unknown);
  EXPECT_EQ(t.levels, 1u);
}

TEST(ResizeImage, KeepsFlatColourAndSmoothsEdges) {
  gfx::Image flat;
  flat.width = 37;
  flat.height = 11;
  flat.pixels.assign(37 * 11, 0xFF4080C0u);
  const gfx::Image up = gfx::ResizeImage(flat, 64, 16);
  ASSERT_EQ(up.pixels.size(), 64u * 16u);
  for (uint32_t p : up.pixels) EXPECT_LE(Distance(p, 0xFF4080C0u), 1);

  // Black left half, white right half, down to 8 x 1: monotone across, ends near the extremes.
  gfx::Image step;
  step.width = 64;
  step.height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) step.pixels.push_back(x < 32 ? 0xFF000000u : 0xFFFFFFFFu);
  const gfx::Image down = gfx::ResizeImage(step, 8, 1);
  ASSERT_EQ(down.pixels.size(), 8u);
  EXPECT_LE(down.pixels[0] & 0xFF, 8u);
  EXPECT_GE(down.pixels[7] & 0xFF, 247u);
  for (int x = 1; x < 8; ++x) EXPECT_GE(down.pixels[x] & 0xFF, down.pixels[x - 1] & 0xFF);
  for (uint32_t p : down.pixels) EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(HalveImage, BoxAverageDownToOnePixel) {
  gfx::Image image;
  image.width = 4;
  image.height = 2;
  image.hasAlpha = true;
  image.pixels = {0xFF000000, 0xFFFFFFFF, 0x00000000, 0x00000000,
                  0xFFFFFFFF, 0xFF000000, 0x80204060, 0x80204060};
  const gfx::Image half = gfx::HalveImage(image);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.pixels[0], 0xFF808080u);
  EXPECT_EQ(half.pixels[1], 0x40102030u);
  gfx::Image one = gfx::HalveImage(half);
  EXPECT_EQ(one.width, 1);
  EXPECT_EQ(one.height, 1);
  EXPECT_EQ(gfx::HalveImage(one).pixels.size(), 1u);
}

TEST(ConvertPixels, EveryLayoutWithPitch) {
  gfx::Image image;
  image.width = 2;
  image.height = 2;
  image.pixels = {0xFFFF0000, 0x7F00FF00, 0x000000FF, 0xFFFFFFFF};
  struct Case {
    gfx::PixelFormat format;
    uint32_t expect[4];
  } cases[] = {
      {gfx::PixelFormat::A8R8G8B8, {0xFFFF0000, 0x7F00FF00, 0x000000FF, 0xFFFFFFFF}},
      {gfx::PixelFormat::X8R8G8B8, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
      {gfx::PixelFormat::R5G6B5, {0xF800, 0x07E0, 0x001F, 0xFFFF}},
      {gfx::PixelFormat::A1R5G5B5, {0xFC00, 0x03E0, 0x001F, 0xFFFF}},
      {gfx::PixelFormat::X1R5G5B5, {0xFC00, 0x83E0, 0x801F, 0xFFFF}},
      {gfx::PixelFormat::A4R4G4B4, {0xFF00, 0x70F0, 0x000F, 0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    const uint32_t bpp = gfx::BytesPerPixel(c.format);
    const size_t pitch = 2 * bpp + 3;  // rows padded, as a locked surface may be
    std::vector<uint8_t> dst(pitch * 2, 0xAB);
    ASSERT_TRUE(gfx::ConvertPixels(image, c.format, dst.data(), pitch));
    for (int i = 0; i < 4; ++i) {
      uint32_t v = 0;
      std::memcpy(&v, dst.data() + (i / 2) * pitch + (i % 2) * bpp, bpp);
      EXPECT_EQ(v, c.expect[i]) << "pixel " << i;
    }
    EXPECT_EQ(dst[2 * bpp], 0xAB);  // padding untouched
  }
  std::vector<uint8_t> dst(64);
  EXPECT_FALSE(gfx::ConvertPixels(image, gfx::PixelFormat::Unknown, dst.data(), 16));
  EXPECT_FALSE(gfx::ConvertPixels(image, gfx::PixelFormat::A8R8G8B8, dst.data(), 4));  // pitch too small
}
