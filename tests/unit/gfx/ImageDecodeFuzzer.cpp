// Picture bytes from the archives are outside data: decoding, resampling to a power of two
// and building the mip chain must never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Image.h"

// The decoder's own header reader (part of the picture code).
extern "C" int stbi_info_from_memory(const unsigned char* buffer, int len, int* x, int* y, int* comp);

// Pictures the target takes: a few dozen input bytes may declare millions of pixels, and
// decoding those costs seconds per input. The product's own limit is not changed by this.
constexpr uint64_t kFuzzMaxPixels = 512 * 512;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = 0, h = 0, comp = 0;
  if (size > 0 && size < (1u << 30) && stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &comp) &&
      static_cast<uint64_t>(w > 0 ? w : 0) * static_cast<uint64_t>(h > 0 ? h : 0) > kFuzzMaxPixels)
    return 0;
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
