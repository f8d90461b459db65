// Picture bytes from the archives are outside data: decoding, resampling to a power of two
// and building the mip chain must never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Image image;
  if (!gfx::DecodeImage(data, size, image)) return 0;
  if (static_cast<uint64_t>(image.width) * image.height > 1024 * 1024) return 0;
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
