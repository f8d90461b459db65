// Figures for the picture work behind texture creation (run by tests/bench/gfx.sh): decoding a
// 1024 x 1024 JPEG and a 32-bit TGA, the full mip chain, the device-format conversions and
// the 256 x 256 fallback resample. Prints milliseconds per operation; never fails on time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gfx/Image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// The encoder calls this several times for one picture, each time with the next piece of the file,
// so the bytes are added at the end of the vector that context points to.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Mean wall time of one call in milliseconds. Whatever f allocates, copies or frees counts too,
// and runs must be above 0 because the total is divided by it.
template <class F>
double Millis(int runs, F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count() / runs;
}

}  // namespace

int main() {
  const int W = 1024, H = 1024;
  std::vector<uint8_t> rgba(W * H * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &rgba[(y * W + x) * 4];
      // Both sine channels stay within 28 to 228, so the cast to a byte can't wrap.
      p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.02));
      p[1] = static_cast<uint8_t>(128 + 100 * std::sin(y * 0.03 + x * 0.01));
      p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      // Alpha climbs by one every four rows, from 0 at the top to 255 in row 1023.
      p[3] = static_cast<uint8_t>(y / 4);
    }
  }
  std::vector<uint8_t> jpg, tga;
  std::vector<uint8_t> rgb(W * H * 3);
  for (int i = 0; i < W * H; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
  stbi_write_jpg_to_func(Append, &jpg, W, H, 3, rgb.data(), 90);
  stbi_write_tga_to_func(Append, &tga, W, H, 4, rgba.data());

  gfx::Image image;
  const double decodeJpg = Millis(10, [&] { gfx::DecodeImage(jpg.data(), jpg.size(), image); });
  // Decoded last on purpose: image now holds the TGA picture with its alpha, and the steps below
  // work on that one.
  const double decodeTga = Millis(10, [&] { gfx::DecodeImage(tga.data(), tga.size(), image); });
  size_t levels = 0;
  const double chain = Millis(10, [&] {
    // Each run starts again from a full-size copy, whose cost is part of the figure.
    gfx::Image level = image;
    // Reset in each run, so the count is that of one chain: 1024 down to 1 gives 11.
    levels = 1;
    while (level.width > 1 || level.height > 1) {
      level = gfx::HalveImage(level);
      ++levels;
    }
  });
  // Sized for four bytes a pixel; the 16-bit conversion fills only the first half.
  std::vector<uint8_t> out(static_cast<size_t>(W) * H * 4);
  const double to32 = Millis(10, [&] { gfx::ConvertPixels(image, gfx::PixelFormat::A8R8G8B8, out.data(), W * 4); });
  const double to16 = Millis(10, [&] { gfx::ConvertPixels(image, gfx::PixelFormat::R5G6B5, out.data(), W * 2); });
  const double fallback = Millis(10, [&] { gfx::ResizeImage(image, 256, 256); });
  // Made outside the timing. 1024 x 512 are the next powers of two above 700 and 500.
  gfx::Image odd = gfx::ResizeImage(image, 700, 500);
  const double pow2 = Millis(5, [&] { gfx::ResizeImage(odd, 1024, 512); });

  std::printf("jpeg bytes            %zu\n", jpg.size());
  std::printf("decode jpeg 1024^2    %.2f ms\n", decodeJpg);
  std::printf("decode tga32 1024^2   %.2f ms\n", decodeTga);
  std::printf("mip chain (%zu levels) %.2f ms\n", levels, chain);
  std::printf("convert A8R8G8B8      %.2f ms\n", to32);
  std::printf("convert R5G6B5        %.2f ms\n", to16);
  std::printf("resample to 256^2     %.2f ms\n", fallback);
  std::printf("resample 700x500 to 1024x512 %.2f ms\n", pow2);
  return 0;
}
