/*
 * Encodes an RGB picture as a JPEG in memory, with a callback gathering the encoder's output in a
 * vector. The encoder is compiled in here with static linkage, so its functions can't clash with
 * another copy in the same program.
 */
#include "JpegWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality) {
  std::vector<uint8_t> out;
  // Pieces may already have arrived when the encoder fails; clearing them makes an empty result
  // the sign of failure.
  if (!stbi_write_jpg_to_func(Append, &out, width, height, 3, rgb.data(), quality)) out.clear();
  return out;
}
