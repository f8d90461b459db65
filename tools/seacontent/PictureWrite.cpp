// stb_image_write's encoders; this file is built without the sanitizers (the JPEG encoder
// shifts negative values on purpose).
#include <cstdio>

#include "tools/seacontent/Math.h"
#include "tools/seacontent/Picture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace content {

namespace {
// The encoders may hand over a file in several pieces, so each call appends; context is the
// caller's output vector.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* b = static_cast<const unsigned char*>(data);
  out->insert(out->end(), b, b + size);
}
}  // namespace

std::vector<unsigned char> Picture::Bytes(int channels) const {
  std::vector<unsigned char> out(px_.size() * size_t(channels));
  for (size_t i = 0; i < px_.size(); ++i) {
    const float c[4] = {px_[i].r, px_[i].g, px_[i].b, px_[i].a};
    // Clamping comes first because painted values may exceed 1; adding 0.5 rounds to nearest, so
    // 0.5 becomes 128. Channels follow r, g, b, a order, hence 3 drops alpha and 4 is the limit.
    for (int k = 0; k < channels; ++k) out[i * size_t(channels) + size_t(k)] = (unsigned char)(Clamp01(c[k]) * 255.0f + 0.5f);
  }
  return out;
}

std::vector<unsigned char> Picture::EncodeJpeg(int quality) const {
  std::vector<unsigned char> out;
  const std::vector<unsigned char> rgb = Bytes(3);
  stbi_write_jpg_to_func(Append, &out, w_, h_, 3, rgb.data(), quality);
  return out;
}

std::vector<unsigned char> Picture::EncodeTga() const {
  std::vector<unsigned char> out;
  const std::vector<unsigned char> rgba = Bytes(4);
  // This library global defaults to run-length encoding, so it must be cleared before the call to
  // get uncompressed output.
  stbi_write_tga_with_rle = 0;
  stbi_write_tga_to_func(Append, &out, w_, h_, 4, rgba.data());
  return out;
}

std::vector<unsigned char> Picture::EncodeBmp() const {
  std::vector<unsigned char> out;
  const std::vector<unsigned char> rgb = Bytes(3);
  stbi_write_bmp_to_func(Append, &out, w_, h_, 3, rgb.data());
  return out;
}

std::vector<unsigned char> Picture::EncodePng() const {
  std::vector<unsigned char> out;
  const std::vector<unsigned char> rgba = Bytes(4);
  // The last argument is the row stride in bytes; Bytes packs rows without padding.
  stbi_write_png_to_func(Append, &out, w_, h_, 4, rgba.data(), w_ * 4);
  return out;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. It also flushes
  // buffered data, so its failure counts as a failed write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace content
