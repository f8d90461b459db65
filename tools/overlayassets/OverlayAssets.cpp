// Generates the pictures of the loading screen and the clock overlay:
//   digit_0.JPG ... digit_9.JPG, digit_ddot.JPG, digit_dot.JPG, digit_A.JPG, digit_M.JPG,
//   digit_P.JPG  - 64 x 64 seven-segment glyphs, white on true black, anti-aliased;
//   loading466.jpg - 1024 x 1024 underwater background (shown squeezed to the screen);
//   loading463.tga - 256 x 128 32-bit logo with alpha.
// Usage: overlayassets OUTDIR FONT.ttf
// Deterministic: fixed seeds, no clock, no environment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

struct Vec2 {
  float x, y;
};

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Smooth(float e0, float e1, float v) {
  const float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
float Mix(float a, float b, float t) { return a + (b - a) * t; }

// Signed distance from p to a convex polygon given counter- or clockwise (negative inside).
float PolygonDistance(const std::vector<Vec2>& poly, Vec2 p) {
  float inside = 1.0f;
  float best = 1e30f;
  const size_t n = poly.size();
  int sign = 0;
  bool allSame = true;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = poly[i], b = poly[(i + 1) % n];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float px = p.x - a.x, py = p.y - a.y;
    const float t = Clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
    const float dx = px - ex * t, dy = py - ey * t;
    best = std::min(best, dx * dx + dy * dy);
    const float cross = ex * py - ey * px;
    const int s = cross >= 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) allSame = false;
  }
  inside = allSame ? -1.0f : 1.0f;
  return inside * std::sqrt(best);
}

// ---------------------------------------------------------------- glyphs

// 64 x 64: close to the glyph's size on screen (3.7 % x 4.8 % of the viewport, 38 x 37 pixels at
// 1024 x 768), so that the overlay's unfiltered minification stays clean.
constexpr int kGlyphSize = 64;
constexpr float kGlyphScale = kGlyphSize / 128.0f;  // shapes are laid out on a 128 grid

// A segment: a bar between two points with pointed (hexagonal) ends.
std::vector<Vec2> Segment(Vec2 a, Vec2 b, float halfWidth) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / len, uy = dy / len;
  const float nx = -uy * halfWidth, ny = ux * halfWidth;
  const float tip = halfWidth;
  return {{a.x, a.y},
          {a.x + ux * tip + nx, a.y + uy * tip + ny},
          {b.x - ux * tip + nx, b.y - uy * tip + ny},
          {b.x, b.y},
          {b.x - ux * tip - nx, b.y - uy * tip - ny},
          {a.x + ux * tip - nx, a.y + uy * tip - ny}};
}

// A rounded square dot.
std::vector<Vec2> Dot(Vec2 c, float r) {
  std::vector<Vec2> p;
  for (int i = 0; i < 16; ++i) {
    const float a = 6.2831853f * (i + 0.5f) / 16;
    p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return p;
}

struct GlyphShape {
  std::vector<std::vector<Vec2>> parts;
};

// The seven-segment frame of a digit cell, slanted slightly forward like a clock display.
struct Frame {
  float left = 30, right = 96, top = 14, bottom = 114, half = 8.0f, gap = 3.0f, slant = 0.08f;
  Vec2 P(float x, float y) const { return {x + (64 - y) * slant, y}; }
};

GlyphShape SevenSegment(unsigned mask) {
  const Frame f;
  const float mid = (f.top + f.bottom) / 2;
  const float g = f.gap;  // mitred ends meet at the corners, a hairline apart
  GlyphShape s;
  // a top, b top-right, c bottom-right, d bottom, e bottom-left, f top-left, g middle.
  const Vec2 ends[7][2] = {
      {f.P(f.left + g, f.top), f.P(f.right - g, f.top)},
      {f.P(f.right, f.top + g), f.P(f.right, mid - g)},
      {f.P(f.right, mid + g), f.P(f.right, f.bottom - g)},
      {f.P(f.left + g, f.bottom), f.P(f.right - g, f.bottom)},
      {f.P(f.left, mid + g), f.P(f.left, f.bottom - g)},
      {f.P(f.left, f.top + g), f.P(f.left, mid - g)},
      {f.P(f.left + g, mid), f.P(f.right - g, mid)},
  };
  for (int i = 0; i < 7; ++i) {
    if (mask & (1u << i)) s.parts.push_back(Segment(ends[i][0], ends[i][1], f.half));
  }
  return s;
}

GlyphShape LetterM() {
  const Frame f;
  const float g = f.gap;  // mitred ends meet at the corners, a hairline apart
  const float mid = (f.top + f.bottom) / 2;
  GlyphShape s = SevenSegment((1u << 1) | (1u << 2) | (1u << 4) | (1u << 5));
  const float cx = (f.left + f.right) / 2;
  s.parts.push_back(Segment(f.P(f.left + g * 0.8f, f.top + g * 0.6f), f.P(cx, mid - 2), f.half * 0.9f));
  s.parts.push_back(Segment(f.P(f.right - g * 0.8f, f.top + g * 0.6f), f.P(cx, mid - 2), f.half * 0.9f));
  return s;
}

std::vector<uint8_t> RenderGlyph(const GlyphShape& shape) {
  std::vector<uint8_t> rgb(kGlyphSize * kGlyphSize * 3, 0);
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) {
      float d = 1e30f;
      const Vec2 at = {(x + 0.5f) / kGlyphScale, (y + 0.5f) / kGlyphScale};
      for (const auto& part : shape.parts) d = std::min(d, PolygonDistance(part, at) * kGlyphScale);
      // One pixel of anti-aliased edge; inside exactly white, outside exactly black.
      const float cover = Clamp01(0.5f - d);
      const uint8_t v = static_cast<uint8_t>(std::lround(255.0f * cover));
      uint8_t* p = &rgb[(y * kGlyphSize + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  }
  return rgb;
}

bool WriteGlyphs(const std::string& dir) {
  // Segment masks of the digits (bit 0 = a ... bit 6 = g).
  const unsigned digits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  struct Named {
    std::string name;
    GlyphShape shape;
  };
  std::vector<Named> glyphs;
  for (int i = 0; i < 10; ++i) glyphs.push_back({"digit_" + std::to_string(i) + ".JPG", SevenSegment(digits[i])});
  const Frame f;
  GlyphShape colon;
  colon.parts.push_back(Dot(f.P(61, 42), 10.5f));
  colon.parts.push_back(Dot(f.P(61, 86), 10.5f));
  glyphs.push_back({"digit_ddot.JPG", colon});
  GlyphShape dot;
  dot.parts.push_back(Dot(f.P(61, f.bottom - 6), 10.5f));
  glyphs.push_back({"digit_dot.JPG", dot});
  glyphs.push_back({"digit_A.JPG", SevenSegment(0x77)});
  glyphs.push_back({"digit_M.JPG", LetterM()});
  glyphs.push_back({"digit_P.JPG", SevenSegment(0x73)});
  for (const Named& g : glyphs) {
    const std::vector<uint8_t> rgb = RenderGlyph(g.shape);
    if (!stbi_write_jpg((dir + "/" + g.name).c_str(), kGlyphSize, kGlyphSize, 3, rgb.data(), 100)) return false;  // least ringing: the black stays black
  }
  return true;
}

// ---------------------------------------------------------------- background

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Rand(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f; }

float ValueNoise(float x, float y, uint32_t seed) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Rand(ix, iy, seed), b = Rand(ix + 1, iy, seed);
  const float c = Rand(ix, iy + 1, seed), d = Rand(ix + 1, iy + 1, seed);
  return Mix(Mix(a, b, sx), Mix(c, d, sx), sy);
}
float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + i * 17);
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

bool WriteBackground(const std::string& path) {
  const int W = 1024, H = 1024;
  // Shown squeezed onto a 4:3 screen: work in screen units (sx 0..1.333, sy 0..1).
  const float aspect = 4.0f / 3.0f;
  std::vector<float> img(W * H * 3);
  // Drifting particles, placed once.
  struct Mote {
    float x, y, r, b;
  };
  std::vector<Mote> motes;
  for (int i = 0; i < 260; ++i) {
    const float depth = Rand(i, 3, 91);
    motes.push_back({Rand(i, 1, 91) * aspect, Rand(i, 2, 91), 0.0012f + 0.004f * depth * depth,
                     0.25f + 0.6f * depth});
  }
  const float sunX = 0.42f * aspect;  // where the light comes through the surface
  for (int py = 0; py < H; ++py) {
    const float sy = (py + 0.5f) / H;
    for (int px = 0; px < W; ++px) {
      const float sx = (px + 0.5f) / W * aspect;
      // Depth gradient: bright turquoise below the surface to deep ink blue.
      const float t = std::pow(sy, 0.85f);
      float r = Mix(0.10f, 0.005f, t), g = Mix(0.62f, 0.05f, t), b = Mix(0.78f, 0.16f, t);
      // Glow of the sun through the surface.
      const float dx = sx - sunX, dy = sy + 0.15f;
      const float glow = std::exp(-(dx * dx * 2.2f + dy * dy * 3.0f) * 2.5f);
      r += 0.30f * glow;
      g += 0.42f * glow;
      b += 0.38f * glow;
      // Light shafts fanning out from above the surface.
      const float angle = std::atan2(sx - sunX, sy + 0.35f);
      const float shafts = std::pow(Fbm(angle * 9.0f, 0.3f, 7, 3), 2.2f) *
                           Smooth(0.0f, 0.6f, Fbm(angle * 23.0f, 4.1f, 13, 2));
      const float fade = std::exp(-sy * 2.2f) * (1.0f - Smooth(0.6f, 0.95f, std::fabs(angle)));
      r += 0.28f * shafts * fade;
      g += 0.45f * shafts * fade;
      b += 0.42f * shafts * fade;
      // Surface shimmer: caustic web near the top.
      if (sy < 0.18f) {
        const float n1 = Fbm(sx * 14.0f, sy * 40.0f, 29, 3);
        const float web = std::pow(1.0f - std::fabs(2.0f * n1 - 1.0f), 6.0f);
        const float w = web * (1.0f - sy / 0.18f) * 0.35f;
        r += 0.5f * w;
        g += 0.8f * w;
        b += 0.8f * w;
      }
      // Sea bottom: a dune silhouette with rocks, fading into the blue.
      const float dune = 0.86f - 0.04f * std::sin(sx * 3.1f + 0.6f) - 0.025f * std::sin(sx * 7.3f + 2.0f) -
                         0.05f * Fbm(sx * 3.0f, 0.5f, 41, 4);
      const float rock = 0.80f - 0.10f * Smooth(0.10f, 0.0f, std::fabs(sx - 0.22f)) -
                         0.06f * Smooth(0.07f, 0.0f, std::fabs(sx - 0.31f)) -
                         0.02f * Fbm(sx * 30.0f, 0.0f, 43, 3);
      const float floorLine = std::min(dune, rock);
      if (sy > floorLine - 0.004f) {
        const float k = Smooth(floorLine - 0.004f, floorLine + 0.004f, sy);
        const float sand = 0.55f + 0.45f * Fbm(sx * 40.0f, sy * 80.0f, 53, 3);
        const float lit = std::exp(-(sy - floorLine) * 9.0f);
        const float fr = 0.020f + 0.06f * sand * lit, fg = 0.065f + 0.10f * sand * lit, fb = 0.085f + 0.08f * sand * lit;
        r = Mix(r, fr, k);
        g = Mix(g, fg, k);
        b = Mix(b, fb, k);
      }
      // Seaweed: swaying dark strands rising from the bottom on the left.
      for (int s = 0; s < 7; ++s) {
        const float base = 0.05f + 0.045f * s + 0.02f * Rand(s, 0, 61);
        const float height = 0.18f + 0.12f * Rand(s, 1, 61);
        const float top = floorLine + 0.01f - height;
        if (sy < top || sy > floorLine + 0.02f) continue;
        const float along = (floorLine + 0.02f - sy) / (height + 0.02f);
        const float cx = base + 0.025f * std::sin(along * 5.0f + s) * along;
        const float width = 0.010f * (1.0f - 0.8f * along) * (0.8f + 0.4f * std::sin(along * 23.0f + s));
        const float k = Smooth(width, width * 0.3f, std::fabs(sx - cx)) * 0.7f;
        r = Mix(r, 0.02f, k);
        g = Mix(g, 0.11f, k);
        b = Mix(b, 0.08f, k);
      }
      float* o = &img[(py * W + px) * 3];
      o[0] = r;
      o[1] = g;
      o[2] = b;
    }
  }
  // Motes: soft bright specks with a core, lit more near the top.
  for (const Mote& m : motes) {
    const int cx = static_cast<int>(m.x / aspect * W), cy = static_cast<int>(m.y * H);
    const int rad = static_cast<int>(m.r * 4 * H) + 2;
    for (int y = cy - rad; y <= cy + rad; ++y) {
      for (int x = cx - rad; x <= cx + rad; ++x) {
        if (x < 0 || y < 0 || x >= W || y >= H) continue;
        const float ddx = (x - cx) / static_cast<float>(W) * aspect, ddy = (y - cy) / static_cast<float>(H);
        const float d2 = (ddx * ddx + ddy * ddy) / (m.r * m.r);
        const float v = m.b * (std::exp(-d2 * 3.0f) * 0.6f + std::exp(-d2 * 0.6f) * 0.12f) * (1.2f - m.y);
        float* o = &img[(y * W + x) * 3];
        o[0] += 0.55f * v;
        o[1] += 0.85f * v;
        o[2] += 0.90f * v;
      }
    }
  }
  std::vector<uint8_t> rgb(W * H * 3);
  for (int py = 0; py < H; ++py) {
    for (int px = 0; px < W; ++px) {
      const float sx = (px + 0.5f) / W - 0.5f, sy = (py + 0.5f) / H - 0.5f;
      const float vignette = 1.0f - 0.55f * Smooth(0.25f, 0.75f, std::sqrt(sx * sx + sy * sy));
      const float dither = (Rand(px, py, 97) - 0.5f) / 255.0f;
      for (int c = 0; c < 3; ++c) {
        float v = img[(py * W + px) * 3 + c] * vignette;
        v = v / (1.0f + 0.35f * v);  // soft highlights
        rgb[(py * W + px) * 3 + c] = static_cast<uint8_t>(std::lround(255.0f * Clamp01(std::pow(Clamp01(v), 1.0f / 1.15f) + dither)));
      }
    }
  }
  return stbi_write_jpg(path.c_str(), W, H, 3, rgb.data(), 90) != 0;
}

// ---------------------------------------------------------------- logo

// Coverage (0..1) of a line of text rendered into a W x H float buffer at baseline y.
void DrawText(const stbtt_fontinfo& font, const char* text, float pixelHeight, float x, float baseline,
              std::vector<float>& cover, int W, int H, float tracking) {
  const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
  float pen = x;
  for (const char* c = text; *c; ++c) {
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&font, *c, &advance, &lsb);
    int x0, y0, x1, y1;
    const float sub = pen - std::floor(pen);
    stbtt_GetCodepointBitmapBoxSubpixel(&font, *c, scale, scale, sub, 0, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> bm(gw * gh);
      stbtt_MakeCodepointBitmapSubpixel(&font, bm.data(), gw, gh, gw, scale, scale, sub, 0, *c);
      for (int j = 0; j < gh; ++j) {
        for (int i = 0; i < gw; ++i) {
          const int px = static_cast<int>(std::floor(pen)) + x0 + i, py = static_cast<int>(baseline) + y0 + j;
          if (px < 0 || py < 0 || px >= W || py >= H) continue;
          cover[py * W + px] = std::max(cover[py * W + px], bm[j * gw + i] / 255.0f);
        }
      }
    }
    pen += advance * scale + tracking;
    if (c[1]) pen += scale * stbtt_GetCodepointKernAdvance(&font, c[0], c[1]);
  }
}

float TextWidth(const stbtt_fontinfo& font, const char* text, float pixelHeight, float tracking) {
  const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
  float w = 0;
  for (const char* c = text; *c; ++c) {
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&font, *c, &advance, &lsb);
    w += advance * scale + (c[1] ? tracking : 0);
    if (c[1]) w += scale * stbtt_GetCodepointKernAdvance(&font, c[0], c[1]);
  }
  return w;
}

bool WriteLogo(const std::string& path, const std::string& fontPath) {
  std::ifstream in(fontPath, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), {});
  stbtt_fontinfo font;
  if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    std::fprintf(stderr, "overlayassets: cannot read font %s\n", fontPath.c_str());
    return false;
  }
  const int W = 256, H = 128;
  std::vector<float> big(W * H, 0), small(W * H, 0);
  const float bigSize = 62, smallSize = 21;
  const float wBig = TextWidth(font, "Vellmar", bigSize, 1.0f);
  const float wSmall = TextWidth(font, "3D Screensaver", smallSize, 1.6f);
  DrawText(font, "Vellmar", bigSize, (W - wBig) / 2, 70, big, W, H, 1.0f);
  DrawText(font, "3D Screensaver", smallSize, (W - wSmall) / 2, 101, small, W, H, 1.6f);
  std::vector<float> text(W * H);
  for (int i = 0; i < W * H; ++i) text[i] = std::max(big[i], small[i]);
  // A soft dark halo around the letters keeps them readable over any background.
  std::vector<float> halo(W * H, 0), tmp(W * H, 0);
  const int R = 5;
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<float>& src = pass == 0 ? text : tmp;
    std::vector<float>& dst = pass == 0 ? tmp : halo;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        float s = 0, n = 0;
        for (int k = -R; k <= R; ++k) {
          const int xx = pass == 0 ? x + k : x, yy = pass == 0 ? y : y + k;
          if (xx < 0 || yy < 0 || xx >= W || yy >= H) continue;
          const float wgt = std::exp(-(k * k) / (2.0f * 2.2f * 2.2f));
          s += src[yy * W + xx] * wgt;
          n += wgt;
        }
        dst[y * W + x] = s / n;
      }
    }
  }
  std::vector<uint8_t> rgba(W * H * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int i = y * W + x;
      const float a = text[i];
      const float h = Clamp01(halo[i] * 2.2f) * 0.7f;
      // Letters: white at the top fading into pale aqua, with a lighter band of "sunlight".
      const float gy = (y - 20.0f) / 90.0f;
      float r = Mix(1.0f, 0.55f, Clamp01(gy)), g = Mix(1.0f, 0.93f, Clamp01(gy)), b = Mix(1.0f, 0.98f, Clamp01(gy));
      if (small[i] > big[i]) {
        r = 0.78f;
        g = 0.95f;
        b = 1.0f;
      }
      // Over the halo (deep navy): alpha-composite letters onto it.
      const float outA = a + h * (1 - a);
      const float hr = 0.0f, hg = 0.05f, hb = 0.12f;
      const float cr = outA > 0 ? (r * a + hr * h * (1 - a)) / outA : 0;
      const float cg = outA > 0 ? (g * a + hg * h * (1 - a)) / outA : 0;
      const float cb = outA > 0 ? (b * a + hb * h * (1 - a)) / outA : 0;
      uint8_t* o = &rgba[i * 4];
      o[0] = static_cast<uint8_t>(std::lround(255 * Clamp01(cr)));
      o[1] = static_cast<uint8_t>(std::lround(255 * Clamp01(cg)));
      o[2] = static_cast<uint8_t>(std::lround(255 * Clamp01(cb)));
      o[3] = static_cast<uint8_t>(std::lround(255 * Clamp01(outA)));
    }
  }
  return stbi_write_tga(path.c_str(), W, H, 4, rgba.data()) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: overlayassets OUTDIR FONT.ttf\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteGlyphs(dir)) {
    std::fprintf(stderr, "overlayassets: cannot write the glyphs into %s\n", dir.c_str());
    return 1;
  }
  if (!WriteBackground(dir + "/loading466.jpg")) {
    std::fprintf(stderr, "overlayassets: cannot write the background\n");
    return 1;
  }
  if (!WriteLogo(dir + "/loading463.tga", argv[2])) return 1;
  return 0;
}
