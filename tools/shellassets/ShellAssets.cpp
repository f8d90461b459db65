// Generates the shell's pictures: the program icon (16, 32 and 48 pixels, 32-bit with alpha)
// and the 155 x 115 preview picture shown inside the screen-saver host's dialog. Both show the
// same motif as the saver: a fish in blue-green water under light from the surface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Colour is straight, not premultiplied by alpha. Components nominally run from 0 to 1, and
// nothing limits them until byte() clamps on output.
struct Rgba {
  float r, g, b, a;
};

// Rows are stored top first, and the file writers reverse them. Pixels start fully transparent,
// and at() does no bounds check.
struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height, Rgba{0, 0, 0, 0}) {}
  Rgba& at(int x, int y) { return px[size_t(y) * w + x]; }
};

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
// Eases from 0 at e0 to 1 at e1 and is flat beyond both. e0 and e1 must differ, since their
// difference is the divisor.
float smooth(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
Rgba lerp(const Rgba& a, const Rgba& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distance to the fish body (an ellipse), tail (a triangle) and fin, in units of the
// picture's height, for a fish centred at (cx, cy) of length len, facing right.
float fishDistance(float x, float y, float cx, float cy, float len) {
  // Dividing by the half-axes turns the ellipse into a unit circle. Scaling back by the short
  // half-axis keeps the sign right but shrinks distances near the nose: with len 0.6, a point 0.01
  // ahead of it reads about 0.0044.
  const float bx = (x - cx) / (len * 0.5f), by = (y - cy) / (len * 0.22f);
  float body = (std::sqrt(bx * bx + by * by) - 1.0f) * len * 0.22f;
  // Tail: a triangle whose apex sits inside the body, with a shallow notch at its back.
  const float tx = (cx - len * 0.36f) - x;  // distance behind the apex
  const float ty = std::fabs(y - cy);
  const float tailLen = len * 0.34f;
  // Outside the tail's horizontal span this stays huge, so the final min picks the body.
  float tail = 1e9f;
  if (tx >= 0 && tx <= tailLen) {
    const float t = tx / tailLen;
    const float half = t * len * 0.26f;
    // The notch is deepest on the centreline and fades to nothing at the tail tips. With len 0.6
    // the tail is 0.204 long and the notch 0.045 deep. The tiny addend keeps the divisor off zero.
    const float notchDepth = tailLen * 0.22f * (1 - ty / (len * 0.26f + 1e-6f));
    // max intersects the wedge with the notched back edge; the min below joins the tail to the
    // body.
    tail = std::max(ty - half, tx - (tailLen - notchDepth));
  }
  return std::min(body, tail);
}

// Each pixel averages 16 samples, and each sample is layered back to front, so the order of the
// blocks decides what covers what. u and v run from 0 to 1 across the picture with v growing
// downwards; shapes measured in picture heights use u * W / H.
void paintScene(Canvas& c, bool forIcon) {
  const float W = float(c.w), H = float(c.h);
  const Rgba deep{0.02f, 0.10f, 0.22f, 1}, mid{0.05f, 0.36f, 0.55f, 1}, top{0.35f, 0.78f, 0.86f, 1};
  const Rgba sand{0.70f, 0.58f, 0.36f, 1};
  const Rgba fishTop{0.85f, 0.35f, 0.08f, 1}, fishBelly{1.0f, 0.80f, 0.35f, 1};
  const int ss = 4;  // supersampling per axis
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      Rgba acc{0, 0, 0, 0};
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          const float u = (x + (sx + 0.5f) / ss) / W, v = (y + (sy + 0.5f) / ss) / H;
          Rgba p = v < 0.5f ? lerp(top, mid, v / 0.5f) : lerp(mid, deep, (v - 0.5f) / 0.5f);
          // Light rays from the surface, slanting slightly.
          float rays = 0;
          for (int k = 0; k < 5; ++k) {
            // Each ray's centre drifts right by 0.18 from surface to bottom, while the (1 - v)
            // factor below fades it out.
            const float centre = 0.12f + 0.2f * k + (v * 0.18f);
            const float width = 0.025f + 0.012f * (k % 3);
            rays += std::exp(-std::pow((u - centre) / width, 2.0f)) * (1 - v) * 0.35f;
          }
          p = lerp(p, Rgba{0.85f, 0.97f, 1.0f, 1}, clamp01(rays));
          // Sand dunes at the bottom.
          const float dune = 0.84f + 0.04f * std::sin(u * 9.0f + 1.0f) + 0.02f * std::sin(u * 23.0f);
          // v grows downwards, so values beyond the dune line are sand. The line stays between
          // 0.78 and 0.90.
          if (!forIcon) p = lerp(p, lerp(sand, deep, 0.35f), smooth(dune - 0.01f, dune + 0.01f, v));
          // The fish.
          const float d = fishDistance(u * W / H, v, forIcon ? 0.6f : 0.62f * W / H, forIcon ? 0.5f : 0.47f,
                                       forIcon ? 0.6f : 0.48f);
          // Distances are in picture heights, so 0.5f / H is half a pixel and the outline softens
          // over about one pixel.
          const float cover = 1 - smooth(-0.5f / H, 0.5f / H, d);
          if (cover > 0) {
            const float shade = clamp01((v - (forIcon ? 0.38f : 0.40f)) * (forIcon ? 4.5f : 7.0f));
            Rgba f = lerp(fishTop, fishBelly, shade);
            // A dark stripe and an eye.
            const float fx = u * W / H - (forIcon ? 0.6f : 0.62f * W / H);
            if (std::fabs(fx + (forIcon ? 0.05f : 0.03f)) < (forIcon ? 0.035f : 0.02f)) f = lerp(f, Rgba{0.25f, 0.08f, 0.03f, 1}, 0.7f);
            const float ex = fx - (forIcon ? 0.18f : 0.15f), ey = v - (forIcon ? 0.46f : 0.45f);
            // The limits are squared radii: 0.05 for the icon, 0.02 for the preview.
            if (ex * ex + ey * ey < (forIcon ? 0.0025f : 0.0004f)) f = Rgba{0.05f, 0.05f, 0.08f, 1};
            p = lerp(p, f, cover);
          }
          // Bubbles.
          const float bxs[3] = {0.2f, 0.26f, 0.23f}, bys[3] = {0.62f, 0.42f, 0.25f}, brs[3] = {0.03f, 0.022f, 0.016f};
          for (int k = 0; k < 3 && !forIcon; ++k) {
            const float dx = (u - bxs[k]) * W / H, dy = v - bys[k];
            const float r = std::sqrt(dx * dx + dy * dy);
            // Peaks where r equals the bubble's radius, so only a thin outline is drawn and the
            // water shows through the middle.
            const float ring = std::exp(-std::pow((r - brs[k]) / 0.004f, 2.0f));
            p = lerp(p, Rgba{0.9f, 1.0f, 1.0f, 1}, ring * 0.8f);
          }
          if (forIcon) {
            // Round icon: water inside a circle with a thin light rim, transparent outside.
            const float dx = u - 0.5f, dy = v - 0.5f, r = std::sqrt(dx * dx + dy * dy);
            p.a = 1 - smooth(0.48f - 0.5f / W, 0.48f + 0.5f / W, r);
            const float rim = std::exp(-std::pow((r - 0.465f) / 0.02f, 2.0f));
            p = Rgba{p.r + (0.9f - p.r) * rim * 0.6f, p.g + (1.0f - p.g) * rim * 0.6f,
                     p.b + (1.0f - p.b) * rim * 0.6f, p.a};
          }
          // Weighting colour by alpha keeps transparent samples from tinting the icon's edge.
          acc.r += p.r * p.a; acc.g += p.g * p.a; acc.b += p.b * p.a; acc.a += p.a;
        }
      }
      const float n = float(ss * ss);
      Rgba out{0, 0, 0, acc.a / n};
      // Dividing by the summed alpha restores straight colour. With 4 of 16 samples opaque, the
      // pixel gets their average colour and alpha 0.25. Fully transparent pixels stay zero,
      // avoiding a division by zero.
      if (acc.a > 0) { out.r = acc.r / acc.a; out.g = acc.g / acc.a; out.b = acc.b / acc.a; }
      c.at(x, y) = out;
    }
  }
}

uint8_t byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

// Bytes are emitted low first whatever the host's byte order; put32 builds on this.
void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

// A bottom-up 32-bit DIB with its AND mask, as an icon image stores it.
std::vector<uint8_t> iconImage(const Canvas& c) {
  std::vector<uint8_t> b;
  // An icon's header counts the colour and mask rows together, hence the doubled height: 96 for
  // the 48-pixel image.
  put32(b, 40); put32(b, uint32_t(c.w)); put32(b, uint32_t(c.h * 2)); put16(b, 1); put16(b, 32);
  put32(b, 0); put32(b, 0); put32(b, 0); put32(b, 0); put32(b, 0); put32(b, 0);
  for (int y = c.h - 1; y >= 0; --y)
    for (int x = 0; x < c.w; ++x) {
      const Rgba& p = c.px[size_t(y) * c.w + x];
      b.push_back(byte(p.b)); b.push_back(byte(p.g)); b.push_back(byte(p.r)); b.push_back(byte(p.a));
    }
  // Mask rows are padded to 32 bits: 4 bytes for widths 16 and 32, 8 for 48.
  const int maskStride = ((c.w + 31) / 32) * 4;
  for (int y = c.h - 1; y >= 0; --y)
    for (int i = 0; i < maskStride; ++i) {
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        const int x = i * 8 + k;
        // A set bit marks a transparent pixel, leftmost in the high bit. The width test leaves
        // padding bits clear and stops reads running into the next row.
        if (x < c.w && c.px[size_t(y) * c.w + x].a < 0.5f) bits |= uint8_t(0x80 >> k);
      }
      b.push_back(bits);
    }
  return b;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first so the file is closed even after a short write; it also flushes, so its
  // failure counts as a failed write.
  return std::fclose(f) == 0 && ok;
}

bool writeIcon(const std::string& path) {
  const int sizes[3] = {16, 32, 48};
  std::vector<std::vector<uint8_t>> images;
  for (int s : sizes) {
    Canvas c(s, s);
    paintScene(c, true);
    images.push_back(iconImage(c));
  }
  std::vector<uint8_t> out;
  put16(out, 0); put16(out, 1); put16(out, 3);
  // Image data starts after the 6-byte header and three 16-byte entries, at 54. The 16-pixel image
  // takes 40 + 1024 + 64 = 1128 bytes, putting the next at 1182.
  uint32_t offset = 6 + 16 * 3;
  for (int i = 0; i < 3; ++i) {
    // Width and height have one byte each, so a size above 255 would not fit.
    out.push_back(uint8_t(sizes[i])); out.push_back(uint8_t(sizes[i])); out.push_back(0); out.push_back(0);
    put16(out, 1); put16(out, 32); put32(out, uint32_t(images[i].size())); put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  // Must append in the same order as the entries, whose offsets assume it.
  for (auto& img : images) out.insert(out.end(), img.begin(), img.end());
  return writeFile(path, out);
}

bool writeBmp24(const std::string& path, const Canvas& c) {
  // Rows are padded to a multiple of 4 bytes: 155 pixels take 465 bytes, stored as 468.
  const int stride = (c.w * 3 + 3) & ~3;
  std::vector<uint8_t> out;
  out.push_back('B'); out.push_back('M'); put32(out, uint32_t(54 + stride * c.h)); put32(out, 0); put32(out, 54);
  put32(out, 40); put32(out, uint32_t(c.w)); put32(out, uint32_t(c.h)); put16(out, 1); put16(out, 24);
  put32(out, 0); put32(out, uint32_t(stride * c.h)); put32(out, 2835); put32(out, 2835); put32(out, 0); put32(out, 0);
  // A positive height in the header means the bottom row comes first. Alpha is dropped.
  for (int y = c.h - 1; y >= 0; --y) {
    for (int x = 0; x < c.w; ++x) {
      const Rgba& p = c.px[size_t(y) * c.w + x];
      out.push_back(byte(p.b)); out.push_back(byte(p.g)); out.push_back(byte(p.r));
    }
    for (int i = c.w * 3; i < stride; ++i) out.push_back(0);
  }
  return writeFile(path, out);
}

}  // namespace

// The directory must already exist, as nothing here creates it. If the icon fails the preview is
// not attempted; if the preview fails the icon stays on disk.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  Canvas preview(155, 115);
  paintScene(preview, false);
  if (!writeIcon(dir + "/vellmar.ico") || !writeBmp24(dir + "/preview432.bmp", preview)) {
    std::fprintf(stderr, "shellassets: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
