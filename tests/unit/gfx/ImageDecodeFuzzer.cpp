// Picture bytes from the archives are outside data: decoding, resampling to a power of two
// and building the mip chain must never read or write out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Image.h"

// Pictures the target decodes and turns into a mip chain: up to 256 x 256 pixels, a few
// milliseconds each. Declared sizes beyond the decoder's limit (gfx::kMaxImagePixels) go in as
// well: it must refuse them from the header, before any decoding work, which is quick. Those in
// between are skipped: a few dozen input bytes may declare 4096 x 4096 pixels, which take about
// 2 s each to decode here under ASan (8 inputs a second when the fuzzer kept such seeds) and run
// no code that smaller pictures do not. The target's time-out (tests/unit/gfx/CMakeLists.txt)
// bounds any input this reading of the headers misjudges.
constexpr uint64_t kFuzzMaxPixels = 256 * 256;

// The largest width x height that any frame header in a JPEG declares. The decoder skips
// bytes between markers until it finds the next one, so every place that looks like a frame
// header counts, not only those a strict walk of the segments reaches.
uint64_t jpegPixels(const uint8_t* d, size_t n, size_t i) {
  uint64_t most = 0;
  for (; i + 9 <= n; ++i) {
    if (d[i] != 0xFF) continue;
    const uint8_t m = d[i + 1];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
      most = std::max(most, uint64_t(d[i + 5] << 8 | d[i + 6]) * uint64_t(d[i + 7] << 8 | d[i + 8]));
  }
  return most;
}

// The size a picture's header declares, read here without the decoder: JPEG (after any fill
// bytes), BMP, and otherwise the TGA header's fields. Bytes past the end read as 0, as the
// decoder reads them.
uint64_t declaredPixels(const uint8_t* d, size_t n) {
  size_t i = 0;
  while (i + 1 < n && d[i] == 0xFF && d[i + 1] == 0xFF) ++i;
  if (i + 1 < n && d[i] == 0xFF && d[i + 1] == 0xD8) return jpegPixels(d, n, i + 2);
  auto at = [d, n](size_t o) { return o < n ? uint32_t(d[o]) : 0u; };
  auto le16 = [&at](size_t o) { return uint64_t(at(o) | at(o + 1) << 8); };
  auto le32 = [&at](size_t o) { return int64_t(int32_t(at(o) | at(o + 1) << 8 | at(o + 2) << 16 | at(o + 3) << 24)); };
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') {
    // The sizes are 32-bit and signed, or 16-bit behind the 12-byte header of early BMPs.
    const int64_t w = le32(18), h = le32(22);
    return std::max(uint64_t(w < 0 ? -w : w) * uint64_t(h < 0 ? -h : h), le16(18) * le16(20));
  }
  return le16(12) * le16(14);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t declared = declaredPixels(data, size);
  if (declared > kFuzzMaxPixels && declared <= gfx::kMaxImagePixels) return 0;
  gfx::Image image;
  if (!gfx::DecodeImage(data, size, image)) {
    if (!image.pixels.empty()) __builtin_trap();
    return 0;
  }
  const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (pixels == 0 || pixels > gfx::kMaxImagePixels || image.pixels.size() != pixels) __builtin_trap();
  const gfx::TextureLayout layout = gfx::PlanTextureLayout(image, 0, 0, 0, gfx::PixelFormat::Unknown);
  gfx::Image level = gfx::ResizeImage(image, static_cast<int>(layout.width), static_cast<int>(layout.height));
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < layout.levels && !level.pixels.empty(); ++i) {
    buffer.assign(static_cast<size_t>(level.width) * level.height * 2, 0);
    gfx::ConvertPixels(level, gfx::PixelFormat::R5G6B5, buffer.data(), static_cast<size_t>(level.width) * 2);
    level = gfx::HalveImage(level);
  }
  return 0;
}
