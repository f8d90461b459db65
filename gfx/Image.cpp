#include "gfx/Image.h"

#include <climits>
#include <cstring>
#include <new>

#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65536
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gfx {

uint32_t BytesPerPixel(PixelFormat format) {
  switch (format) {
    case PixelFormat::A8R8G8B8:
    case PixelFormat::X8R8G8B8:
      return 4;
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
    case PixelFormat::A4R4G4B4:
    case PixelFormat::X4R4G4B4:
      return 2;
    default:
      return 0;
  }
}

namespace {

inline uint32_t Be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

// The decoder builds each JPEG Huffman table into fixed arrays of 257 code sizes and 256
// values without checking the table's symbol count. For anything the decoder takes for a JPEG
// (0xFF bytes, then 0xD8), every define-table segment found anywhere in the bytes is read as
// the decoder reads it (missing bytes count as 0) and a table declaring more than 256 symbols
// refuses the file. A valid JPEG has 0xFF 0xC4 nowhere but at its table segments.
bool JpegTablesSound(const uint8_t* d, size_t n) {
  size_t i = 0;
  while (i < n && d[i] == 0xFF) ++i;
  if (i == 0 || i >= n || d[i] != 0xD8) return true;  // not taken for a JPEG
  auto at = [&](size_t k) -> uint32_t { return k < n ? d[k] : 0u; };
  for (size_t m = 0; m + 1 < n; ++m) {
    if (d[m] != 0xFF || d[m + 1] != 0xC4) continue;
    int64_t left = static_cast<int64_t>((at(m + 2) << 8) | at(m + 3)) - 2;
    size_t p = m + 4;
    while (left > 0 && p < n) {
      uint32_t symbols = 0;
      for (int k = 0; k < 16; ++k) symbols += at(p + 1 + k);
      if (symbols > 256) return false;
      p += 17 + symbols;
      left -= 17 + static_cast<int64_t>(symbols);
    }
  }
  return true;
}

// The decoder allocates its state without clearing it, so a scan that names a Huffman table no
// define-table segment has filled decodes through uninitialised tables and indexes out of
// bounds, and a component whose quantisation table was never defined is scaled by whatever the
// memory held (overflowing the decoder's arithmetic). The markers are walked as the decoder
// walks them: fill bytes and the start marker; before the frame header, any bytes up to the
// next 0xFF; after it, each marker straight after the previous segment; a scan's coded data up
// to the first 0xFF (after any fill) followed by neither 0x00 nor a restart marker. Every table
// a scan's decoding reads must be defined before it; a progressive picture is scaled at its end
// marker, so all its components' quantisation tables must be defined by then. Anything the
// walk cannot follow, bytes running out before the end marker included, is refused: the
// decoder refuses those files too, at the latest after the scan, and the scans before it have
// been checked.
bool JpegScansUseDefinedTables(const uint8_t* d, size_t n) {
  size_t i = 0;
  while (i < n && d[i] == 0xFF) ++i;
  if (i == 0 || i >= n || d[i] != 0xD8) return true;  // not taken for a JPEG
  ++i;
  // The next marker straight at i: 0xFF, any fill, the marker byte. 0 when there is none.
  auto marker = [&](size_t& k) -> uint8_t {
    if (k >= n || d[k] != 0xFF) return 0;
    while (k < n && d[k] == 0xFF) ++k;
    return k < n ? d[k++] : 0;
  };
  bool dc[4] = {false, false, false, false};
  bool ac[4] = {false, false, false, false};
  bool quant[4] = {false, false, false, false};
  uint8_t ids[4] = {0, 0, 0, 0}, tq[4] = {0, 0, 0, 0};
  int components = 0;
  bool frame = false, progressive = false;
  uint8_t m = marker(i);
  for (;;) {
    if (m == 0xD9) {  // end of picture
      if (!frame) return false;
      for (int c = 0; progressive && c < components; ++c) {
        if (tq[c] > 3 || !quant[tq[c]]) return false;
      }
      return true;
    }
    if (i + 2 > n) return false;
    const size_t len = Be16(d + i);
    if (len < 2 || len > n - i) return false;
    const size_t end = i + len;
    size_t p = i + 2;
    if (m == 0xC4) {
      while (p < end) {
        const uint8_t q = d[p];
        if (q >> 4 > 1 || (q & 15) > 3 || end - p < 17) return false;
        size_t symbols = 0;
        for (int k = 1; k <= 16; ++k) symbols += d[p + k];
        if (symbols > 256 || end - p - 17 < symbols) return false;
        (q >> 4 ? ac : dc)[q & 15] = true;
        p += 17 + symbols;
      }
    } else if (m == 0xC0 || m == 0xC1 || m == 0xC2) {
      if (frame || len < 11 || p + 6 > end) return false;
      components = d[p + 5];
      if ((components != 1 && components != 3 && components != 4) ||
          len != 8 + 3 * static_cast<size_t>(components))
        return false;
      for (int c = 0; c < components; ++c) {
        ids[c] = d[p + 6 + 3 * c];
        tq[c] = d[p + 8 + 3 * c];
      }
      frame = true;
      progressive = m == 0xC2;
    } else if (m == 0xDA) {
      if (!frame || len < 3) return false;
      const int count = d[p];
      if (count < 1 || count > components || len != 6 + 2 * static_cast<size_t>(count))
        return false;
      const uint8_t start = d[p + 1 + 2 * count];  // first coefficient of the scan
      for (int s = 0; s < count; ++s) {
        const uint8_t id = d[p + 1 + 2 * s], sel = d[p + 2 + 2 * s];
        int c = 0;
        while (c < components && ids[c] != id) ++c;
        const int dcTable = sel >> 4, acTable = sel & 15;
        if (c == components || dcTable > 3 || acTable > 3) return false;
        if (tq[c] > 3 || !quant[tq[c]]) return false;
        const bool needDc = !progressive || start == 0, needAc = !progressive || start != 0;
        if ((needDc && !dc[dcTable]) || (needAc && !ac[acTable])) return false;
      }
      // The coded data: stuffed 0xFF 0x00 and restart markers belong to it.
      size_t k = end;
      for (;;) {
        while (k < n && d[k] != 0xFF) ++k;
        while (k < n && d[k] == 0xFF) ++k;
        if (k >= n) return false;
        const uint8_t b = d[k++];
        if (b != 0x00 && (b < 0xD0 || b > 0xD7)) {
          m = b;
          break;
        }
      }
      i = k;
      continue;
    } else if (m == 0xDD || m == 0xDC) {  // restart interval, number of lines
      if (len != 4) return false;
    } else if (m == 0xDB) {
      while (p < end) {
        const uint8_t q = d[p];
        const size_t size = 1 + 64 * (size_t(q >> 4) + 1);
        if (q >> 4 > 1 || (q & 15) > 3 || end - p < size) return false;
        quant[q & 15] = true;
        p += size;
      }
    } else if ((m >= 0xE0 && m <= 0xEF) || m == 0xFE) {
      // application data, comment: skipped whole
    } else {
      return false;
    }
    if (m == 0xDC && !frame) return false;
    i = end;
    if (frame) {
      m = marker(i);
    } else {
      // Before the frame header the decoder skips any bytes up to the next 0xFF.
      while (i < n && d[i] != 0xFF) ++i;
      m = marker(i);
    }
  }
}

}  // namespace

bool DecodeImage(const uint8_t* data, size_t size, Image& out) {
  out = Image();
  if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
  if (!JpegTablesSound(data, size)) return false;
  if (!JpegScansUseDefinedTables(data, size)) return false;
  const int len = static_cast<int>(size);
  int w = 0, h = 0, comp = 0;
  // Check the header first: the decoder would otherwise allocate whatever a header claims.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0) return false;
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxImagePixels) return false;
  int dw = 0, dh = 0, dcomp = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, len, &dw, &dh, &dcomp, 4);
  if (rgba == nullptr) return false;
  if (dw != w || dh != h) {
    stbi_image_free(rgba);
    return false;
  }
  out.width = w;
  out.height = h;
  out.hasAlpha = (dcomp == 2 || dcomp == 4);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  try {
    out.pixels.resize(n);
  } catch (const std::bad_alloc&) {
    stbi_image_free(rgba);
    out = Image();
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const stbi_uc* p = rgba + 4 * i;
    const uint32_t a = out.hasAlpha ? p[3] : 0xFFu;
    out.pixels[i] = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
  }
  stbi_image_free(rgba);
  return true;
}

PixelFormat NaturalFormat(const Image& image) {
  return image.hasAlpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
}

uint32_t NextPowerOfTwo(uint32_t n) {
  if (n > 0x80000000u) return 0x80000000u;
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

uint32_t FullMipLevels(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

Image ResizeImage(const Image& source, int width, int height) {
  Image out;
  if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.hasAlpha = source.hasAlpha;
  if (width == source.width && height == source.height) {
    try {
      out.pixels = source.pixels;
    } catch (const std::bad_alloc&) {
      return Image();
    }
    return out;
  }
  try {
    out.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return Image();
  }
  // In memory a 0xAARRGGBB pixel is the bytes B, G, R, A: four channels, alpha at index 3.
  const int ok = stbir_resize_uint8_generic(
      reinterpret_cast<const unsigned char*>(source.pixels.data()), source.width, source.height, 0,
      reinterpret_cast<unsigned char*>(out.pixels.data()), width, height, 0, 4,
      source.hasAlpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL,
      STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) return Image();
  if (!source.hasAlpha) {
    for (uint32_t& p : out.pixels) p |= 0xFF000000u;
  }
  return out;
}

Image HalveImage(const Image& source) {
  Image out;
  if (source.width <= 0 || source.height <= 0) return out;
  out.width = source.width > 1 ? source.width / 2 : 1;
  out.height = source.height > 1 ? source.height / 2 : 1;
  out.hasAlpha = source.hasAlpha;
  try {
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  } catch (const std::bad_alloc&) {
    return Image();
  }
  const int sx = source.width > 1 ? 2 : 1;
  const int sy = source.height > 1 ? 2 : 1;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < sy; ++j) {
        for (int i = 0; i < sx; ++i) {
          const int px = x * sx + i < source.width ? x * sx + i : source.width - 1;
          const int py = y * sy + j < source.height ? y * sy + j : source.height - 1;
          const uint32_t p = source.pixels[static_cast<size_t>(py) * source.width + px];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      const uint32_t n = static_cast<uint32_t>(sx * sy);
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= ((sum[c] + n / 2) / n) << (8 * c);
      out.pixels[static_cast<size_t>(y) * out.width + x] = p;
    }
  }
  return out;
}

namespace {
inline uint32_t Scale8(uint32_t v, uint32_t maxOut) { return (v * maxOut + 127) / 255; }
}  // namespace

uint16_t PackPixel16(uint32_t argb, PixelFormat format) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case PixelFormat::R5G6B5:
      return static_cast<uint16_t>((Scale8(r, 31) << 11) | (Scale8(g, 63) << 5) | Scale8(b, 31));
    case PixelFormat::A1R5G5B5:
      return static_cast<uint16_t>(((a >= 128 ? 1u : 0u) << 15) | (Scale8(r, 31) << 10) |
                                   (Scale8(g, 31) << 5) | Scale8(b, 31));
    case PixelFormat::X1R5G5B5:
      return static_cast<uint16_t>((1u << 15) | (Scale8(r, 31) << 10) | (Scale8(g, 31) << 5) |
                                   Scale8(b, 31));
    case PixelFormat::A4R4G4B4:
      return static_cast<uint16_t>((Scale8(a, 15) << 12) | (Scale8(r, 15) << 8) |
                                   (Scale8(g, 15) << 4) | Scale8(b, 15));
    case PixelFormat::X4R4G4B4:
      return static_cast<uint16_t>((15u << 12) | (Scale8(r, 15) << 8) | (Scale8(g, 15) << 4) |
                                   Scale8(b, 15));
    default:
      return 0;
  }
}

bool ConvertPixels(const Image& image, PixelFormat format, uint8_t* dst, size_t pitch) {
  const uint32_t bpp = BytesPerPixel(format);
  if (bpp == 0 || dst == nullptr) return false;
  if (pitch < static_cast<size_t>(image.width) * bpp) return false;
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width;
    uint8_t* row = dst + static_cast<size_t>(y) * pitch;
    if (bpp == 4) {
      for (int x = 0; x < image.width; ++x) {
        const uint32_t p = format == PixelFormat::X8R8G8B8 ? (src[x] | 0xFF000000u) : src[x];
        std::memcpy(row + 4 * x, &p, 4);
      }
    } else {
      for (int x = 0; x < image.width; ++x) {
        const uint16_t p = PackPixel16(src[x], format);
        std::memcpy(row + 2 * x, &p, 2);
      }
    }
  }
  return true;
}

TextureLayout PlanTextureLayout(const Image& image, uint32_t width, uint32_t height,
                                uint32_t mipLevels, PixelFormat format) {
  TextureLayout t;
  t.width = NextPowerOfTwo(width != 0 ? width : static_cast<uint32_t>(image.width));
  t.height = NextPowerOfTwo(height != 0 ? height : static_cast<uint32_t>(image.height));
  t.format = format != PixelFormat::Unknown ? format : NaturalFormat(image);
  const uint32_t full = FullMipLevels(t.width, t.height);
  t.levels = (mipLevels == 0 || mipLevels > full) ? full : mipLevels;
  return t;
}

}  // namespace gfx
