// Picture bytes from the archives are outside data: decoding, resampling to a power of two
// and building the mip chain must never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Image.h"

// Pictures the decoder takes are resampled and turned into a mip chain up to this size; larger
// ones, up to the decoder's own limit of 16 Mi pixels, are decoded only: a few dozen input bytes
// may declare 4096 x 4096 pixels, which take about 2 s to decode here under ASan, and the chain
// would double that. Anything larger is refused from its header, before any decoding work.
// Each input stays well within the target's time-out (tests/unit/gfx/CMakeLists.txt).
constexpr uint64_t kFuzzMipPixels = 1024 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gfx::Image image;
  if (!gfx::DecodeImage(data, size, image)) {
    if (!image.pixels.empty()) __builtin_trap();
    return 0;
  }
  const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (pixels == 0 || pixels > gfx::kMaxImagePixels || image.pixels.size() != pixels) __builtin_trap();
  if (pixels > kFuzzMipPixels) return 0;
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
