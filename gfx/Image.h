#pragma once
// Picture decoding and the pixel work behind texture creation: JPEG, TGA (8/16/24/32-bit,
// run-length or raw) and BMP bytes in memory are decoded into 32-bit ARGB images, sized to
// powers of two, filtered down into mip chains and converted into the device's pixel layouts.
// Portable: nothing here touches Windows or Direct3D.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/FormatCodes.h"

namespace gfx {

// Pixel layouts by their Direct3D 8 format codes (the values of D3DFORMAT).
enum class PixelFormat : uint32_t {
  Unknown = kFmtUnknown,
  A8R8G8B8 = kFmtA8R8G8B8,
  X8R8G8B8 = kFmtX8R8G8B8,
  R5G6B5 = kFmtR5G6B5,
  X1R5G5B5 = kFmtX1R5G5B5,
  A1R5G5B5 = kFmtA1R5G5B5,
  A4R4G4B4 = kFmtA4R4G4B4,
  X4R4G4B4 = kFmtX4R4G4B4,
};

// Bytes per pixel of a layout we can write, 0 for any other.
uint32_t BytesPerPixel(PixelFormat format);

// A decoded picture: rows top-down, each pixel 0xAARRGGBB (alpha 0xFF where the file has none).
struct Image {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // the file carries an alpha channel
  std::vector<uint32_t> pixels;
};

// Largest picture accepted, in pixels (width x height), so that a hostile header cannot make
// a 32-bit process allocate what it does not have: 16 Mi pixels (4096 x 4096, 64 MiB of ARGB).
constexpr uint64_t kMaxImagePixels = 16ull * 1024 * 1024;

// Decodes JPEG, TGA or BMP bytes. False for anything else, for truncated or corrupt data and
// for pictures beyond kMaxImagePixels; `out` is then left empty.
bool DecodeImage(const uint8_t* data, size_t size, Image& out);

// The layout a picture keeps when the caller names none: A8R8G8B8 with alpha, else X8R8G8B8.
PixelFormat NaturalFormat(const Image& image);

// Smallest power of two >= n (1 for 0); values above 2^31 give 2^31.
uint32_t NextPowerOfTwo(uint32_t n);

// Number of levels of a full mip chain down to 1 x 1.
uint32_t FullMipLevels(uint32_t width, uint32_t height);

// Resamples to width x height with a Mitchell filter (alpha-weighted, edges clamped).
// An empty image when the source is empty, a target size is not positive or memory runs out.
Image ResizeImage(const Image& source, int width, int height);

// The next mip level: half the size in each dimension (at least 1), a 2 x 2 box average.
// An empty image when the source is empty or memory runs out.
Image HalveImage(const Image& source);

// Writes the image into `dst` in `format`, `pitch` bytes per row. False (nothing written)
// for a layout BytesPerPixel does not know.
bool ConvertPixels(const Image& image, PixelFormat format, uint8_t* dst, size_t pitch);

// One pixel in a 16-bit layout (A1R5G5B5, X1R5G5B5, R5G6B5, A4R4G4B4, X4R4G4B4).
uint16_t PackPixel16(uint32_t argb, PixelFormat format);

// What a texture made from a picture will be: the sizes and format asked for, or the
// picture's own where they are 0 / Unknown, rounded up to powers of two; the level count
// (0 = a full chain) limited to what the size allows.
struct TextureLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
  PixelFormat format = PixelFormat::Unknown;
};
TextureLayout PlanTextureLayout(const Image& image, uint32_t width, uint32_t height,
                                uint32_t mipLevels, PixelFormat format);

}  // namespace gfx
