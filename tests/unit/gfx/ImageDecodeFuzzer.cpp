// Picture bytes from the archives are outside data: decoding, resampling to a power of two
// and building the mip chain must never read or write out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Image.h"

// Pictures the target takes: a few dozen input bytes may declare millions of pixels, and
// decoding those costs seconds per input. The product's own limit is not changed by this.
constexpr uint64_t kFuzzMaxPixels = 128 * 128;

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
  if (declaredPixels(data, size) > kFuzzMaxPixels) return 0;
  gfx::Image image;
  if (!gfx::DecodeImage(data, size, image)) return 0;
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
