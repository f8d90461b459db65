// Generates the two pictures of the dialogs, 24-bit BMP: the configuration dialog's 190 x 142
// view of the scene (the ship on the surface seen from below, light rays, a school of fish, the
// sea bottom) and the about box's 70 x 70 fish. Deterministic: no random state, only fixed
// shapes and periodic functions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
  float r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float smooth(float e0, float e1, float x) {
  const float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// Coverage of a shape from its signed distance d (negative inside), with a soft edge of w.
float cover(float d, float w) { return 1 - smooth(-w, w, d); }

// Smooth value noise over a fixed lattice hash: enough for ripples and sand grain.
float hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float noise(float x, float y) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  const float fx = x - xi, fy = y - yi;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = hash(xi, yi), b = hash(xi + 1, yi), c = hash(xi, yi + 1), d = hash(xi + 1, yi + 1);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Signed distance to a fish facing +x (or -x when dir < 0) centred at (cx, cy): an ellipse
// body tallest a third of the way back, a forked tail and a dorsal fin.
float fishDistance(float x, float y, float cx, float cy, float len, float dir) {
  const float lx = (x - cx) * dir, ly = y - cy;
  const float t = lx / (len * 0.5f);  // -1 tail end of body, +1 snout
  const float halfHeight = len * 0.2f * (1.0f - 0.25f * t) * std::sqrt(std::max(0.0f, 1 - t * t));
  const float body = std::max(std::fabs(ly) - halfHeight, std::fabs(lx) - len * 0.5f);
  const float tx = -len * 0.42f - lx;  // behind the tail root
  float tail = 1e9f;
  const float tailLen = len * 0.28f;
  if (tx > -len * 0.05f && tx < tailLen) {
    const float spread = std::max(0.0f, tx) / tailLen * len * 0.24f;
    const float notch = (tailLen - tx) - tailLen * 0.35f * (1 - std::fabs(ly) / (len * 0.24f + 1e-6f));
    tail = std::max(std::fabs(ly) - spread - len * 0.03f, -notch);
    tail = std::max(tail, tx - tailLen);
  }
  const float fx = lx + len * 0.05f, fy = ly + len * 0.17f;  // dorsal fin above the body
  const float fin = std::max(std::fabs(fx) - len * 0.16f * (1 - clamp01(-fy / (len * 0.14f))),
                             std::max(-fy - len * 0.14f, fy));
  return std::min(std::min(body, tail), fin);
}

// One fish painted with a dark back, a light belly, a stripe and an eye.
void paintFish(Rgb& p, float x, float y, float cx, float cy, float len, float dir, const Rgb& back,
               const Rgb& belly, float edge, float fog) {
  const float d = fishDistance(x, y, cx, cy, len, dir);
  const float c = cover(d, edge);
  if (c <= 0) return;
  const float ly = (y - cy) / (len * 0.22f);
  Rgb col = mix(back, belly, smooth(-0.6f, 0.5f, ly));
  const float lx = (x - cx) * dir / len;
  const float stripe = std::exp(-std::pow((lx + 0.08f) / 0.035f, 2.0f));
  col = mix(col, Rgb{0.97f, 0.95f, 0.88f}, stripe * 0.8f * clamp01(1 - std::fabs(ly)));
  const float ex = (x - (cx + dir * len * 0.33f)), ey = (y - (cy - len * 0.04f));
  const float eye = std::sqrt(ex * ex + ey * ey) - len * 0.045f;
  col = mix(col, Rgb{0.04f, 0.05f, 0.08f}, cover(eye, edge));
  col = mix(col, Rgb{0.09f, 0.42f, 0.58f}, fog);
  p = mix(p, col, c);
}

struct Picture {
  int w, h;
  std::vector<Rgb> px;
};

bool writeBmp(const std::string& path, const Picture& pic) {
  const int rowBytes = (pic.w * 3 + 3) & ~3;
  const uint32_t dataSize = uint32_t(rowBytes) * pic.h, fileSize = 54 + dataSize;
  std::vector<uint8_t> out(fileSize, 0);
  auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, fileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(pic.w));
  put32(22, uint32_t(pic.h));
  put16(26, 1);
  put16(28, 24);
  put32(34, dataSize);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < pic.h; ++y) {
    uint8_t* row = &out[54 + size_t(pic.h - 1 - y) * rowBytes];  // bottom-up
    for (int x = 0; x < pic.w; ++x) {
      const Rgb& c = pic.px[size_t(y) * pic.w + x];
      row[x * 3 + 0] = uint8_t(std::lround(clamp01(c.b) * 255));
      row[x * 3 + 1] = uint8_t(std::lround(clamp01(c.g) * 255));
      row[x * 3 + 2] = uint8_t(std::lround(clamp01(c.r) * 255));
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

template <class Shade>
Picture render(int w, int h, Shade shade) {
  Picture pic{w, h, std::vector<Rgb>(size_t(w) * h)};
  const int ss = 4;  // supersampling per axis
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgb acc{0, 0, 0};
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          const Rgb c = shade((x + (sx + 0.5f) / ss) / h, (y + (sy + 0.5f) / ss) / h);
          acc.r += c.r;
          acc.g += c.g;
          acc.b += c.b;
        }
      }
      pic.px[size_t(y) * w + x] = {acc.r / (ss * ss), acc.g / (ss * ss), acc.b / (ss * ss)};
    }
  }
  return pic;
}

// The scene seen from below: x in 0 .. aspect, y in 0 .. 1 (top to bottom).
Rgb sceneFromBelow(float x, float y, float aspect, float px) {
  const Rgb deep{0.02f, 0.13f, 0.24f}, mid{0.05f, 0.40f, 0.58f}, shallow{0.38f, 0.80f, 0.86f};
  const float surface = 0.24f + 0.012f * std::sin(x * 19.0f) + 0.006f * std::sin(x * 47.0f + 1.3f);
  Rgb p;
  if (y < surface) {
    // The underside of the surface: bright sky light broken into a web of ripples, the sun's
    // glare to the right.
    const float n = noise(x * 14.0f, y * 30.0f) * 0.6f + noise(x * 31.0f, y * 61.0f) * 0.4f;
    const float web = std::pow(1.0f - std::fabs(n - 0.5f) * 2.0f, 6.0f);
    p = mix(Rgb{0.30f, 0.70f, 0.82f}, Rgb{0.78f, 0.96f, 0.98f}, clamp01(0.35f + 0.65f * web));
    const float sx = x - aspect * 0.78f, sy = y - 0.05f;
    const float sun = std::exp(-(sx * sx + sy * sy) / 0.012f);
    p = mix(p, Rgb{1.0f, 0.99f, 0.92f}, clamp01(sun * 1.3f));
    p = mix(p, shallow, smooth(surface - 0.05f, surface, y) * 0.6f);
  } else {
    const float t = (y - surface) / (1 - surface);
    p = t < 0.45f ? mix(shallow, mid, t / 0.45f) : mix(mid, deep, (t - 0.45f) / 0.55f);
    // Light rays from the surface, slanting away from the sun.
    float rays = 0;
    for (int k = 0; k < 6; ++k) {
      const float centre = aspect * (0.12f + 0.16f * k) - (y - surface) * (0.35f - 0.03f * k);
      const float width = 0.018f + 0.01f * float(k % 3);
      rays += std::exp(-std::pow((x - centre) / width, 2.0f)) * (0.5f + 0.5f * float((k * 7) % 3) / 2.0f);
    }
    p = mix(p, Rgb{0.80f, 0.96f, 1.0f}, clamp01(rays * 0.32f * (1 - t)));
    // The sea bottom: sand dunes with a rock, fading into the fog.
    const float dune = 0.86f + 0.035f * std::sin(x * 7.0f + 0.6f) + 0.015f * std::sin(x * 21.0f);
    const float grain = (noise(x * 160.0f, y * 160.0f) - 0.5f) * 0.10f + 0.04f * std::sin(x * 60.0f + y * 20.0f);
    const Rgb sand = mix(Rgb{0.74f, 0.64f, 0.42f}, mid, 0.40f + 0.25f * smooth(0.86f, 1.0f, y) * 0.0f);
    p = mix(p, Rgb{sand.r + grain, sand.g + grain, sand.b + grain * 0.5f}, smooth(dune - px, dune + px, y));
    const float rx = (x - aspect * 0.16f) / 0.16f, ry = (y - 0.93f) / 0.11f;
    const float rock = std::sqrt(rx * rx + ry * ry) - 1.0f + 0.08f * noise(x * 30.0f, y * 30.0f);
    const float rn = noise(x * 45.0f, y * 45.0f);
    Rgb rockCol = mix(Rgb{0.22f, 0.24f, 0.22f}, Rgb{0.40f, 0.44f, 0.36f}, smooth(0.5f, -0.9f, ry + rx * 0.3f));
    rockCol = mix(rockCol, Rgb{0.22f, 0.45f, 0.26f}, smooth(-0.2f, -0.8f, ry) * 0.6f);  // algae on top
    rockCol = mix(rockCol, Rgb{0.10f, 0.12f, 0.12f}, rn * 0.35f);
    p = mix(p, mix(rockCol, mid, 0.35f), cover(rock, px * 4.0f));
  }
  // Above the surface, broken up by the waves: the ship's masts and weathered sails.
  if (y < 0.215f) {
    const float wob = 0.006f * std::sin(y * 90.0f + x * 12.0f) + 0.004f * std::sin(y * 170.0f);
    const float mx[2] = {aspect * 0.34f, aspect * 0.55f};
    for (int m = 0; m < 2; ++m) {
      const float dx = x + wob - mx[m];
      const float mast = std::fabs(dx) - 0.006f;
      // Two square sails a mast, narrowing upwards.
      float sail = 1e9f;
      for (int k = 0; k < 2; ++k) {
        const float y0 = 0.02f + 0.09f * float(k), y1 = y0 + 0.08f;
        const float half = (0.12f - 0.025f * float(k)) * (m == 0 ? 0.85f : 1.0f);
        const float bulge = 0.01f * std::sin((y - y0) / (y1 - y0) * 3.14159f);
        sail = std::min(sail, std::max(std::fabs(dx) - half - bulge, std::max(y0 - y, y - y1)));
      }
      const float veil = 0.55f * (0.5f + 0.5f * y / 0.215f);  // shadows against the bright sky
      p = mix(p, Rgb{0.42f, 0.58f, 0.62f}, veil * cover(sail, px * 1.5f));
      p = mix(p, Rgb{0.10f, 0.20f, 0.22f}, veil * cover(mast, px));
    }
  }
  // The ship's hull on the surface, seen from below: a dark keel line with copper sheathing
  // turned green, a rudder at the stern.
  const float hx = x - aspect * 0.44f;
  const float halfLen = aspect * 0.30f;
  if (std::fabs(hx) < halfLen + 0.05f) {
    const float u = hx / halfLen;  // -1 stern, +1 bow
    const float top = 0.205f;
    // Keel line: deepest a little aft of the middle, rising to the bow, steep at the stern.
    const float ku = clamp01(1 - std::pow(std::fabs(u + 0.1f) / 1.1f, 2.4f));
    const float depth = 0.12f * std::pow(ku, 0.6f);
    const float bottom = top + 0.02f + depth;
    float d = std::max(top - y, y - bottom);
    d = std::max(d, std::fabs(hx) - halfLen);
    const float rud = std::max(std::fabs(hx + halfLen * 0.93f) - 0.014f, std::max(top - y, y - (top + 0.115f)));
    d = std::min(d, rud);
    const float c = cover(d, px * 1.2f);
    if (c > 0) {
      const float band = clamp01((y - top) / std::max(0.01f, bottom - top));
      // Copper sheathing gone green near the waterline, darker towards the keel.
      Rgb hull = mix(Rgb{0.24f, 0.38f, 0.30f}, Rgb{0.06f, 0.12f, 0.14f}, std::pow(band, 0.8f));
      const float planks = std::pow(0.5f + 0.5f * std::sin((y - top) * 330.0f - u * 2.0f), 4.0f);
      hull = mix(hull, Rgb{0.03f, 0.07f, 0.08f}, planks * 0.35f);
      const float lit = smooth(0.3f, -0.9f, u) * 0.12f;  // the stern side faces the sun's rays
      hull = mix(hull, Rgb{0.40f, 0.60f, 0.55f}, lit * (1 - band));
      p = mix(p, hull, c);
    }
  }
  // A small school of yellow fish in front of the hull, half lost in the blue.
  const float school[][3] = {{0.56f, 0.50f, 0.075f}, {0.66f, 0.44f, 0.065f}, {0.72f, 0.55f, 0.07f},
                             {0.60f, 0.60f, 0.06f},  {0.80f, 0.48f, 0.055f}};
  for (const auto& f : school) {
    paintFish(p, x, y, aspect * f[0], f[1], f[2], -1.0f, Rgb{0.85f, 0.55f, 0.05f},
              Rgb{1.0f, 0.86f, 0.35f}, px, 0.25f);
  }
  return p;
}

Rgb aboutFish(float x, float y, float px) {
  const Rgb top{0.20f, 0.62f, 0.78f}, deep{0.03f, 0.20f, 0.36f};
  Rgb p = mix(top, deep, y);
  const float ray = std::exp(-std::pow((x - 0.3f - y * 0.25f) / 0.08f, 2.0f)) * (1 - y);
  p = mix(p, Rgb{0.75f, 0.95f, 1.0f}, clamp01(ray * 0.35f));
  for (int k = 0; k < 4; ++k) {  // rising bubbles
    const float bx = x - (0.16f + 0.05f * float(k % 2)), by = y - (0.72f - 0.17f * float(k));
    const float r = std::sqrt(bx * bx + by * by);
    const float size = 0.025f + 0.008f * float(k);
    p = mix(p, Rgb{0.80f, 0.95f, 1.0f}, 0.7f * cover(std::fabs(r - size) - 0.006f, px));
  }
  paintFish(p, x, y, 0.56f, 0.52f, 0.66f, 1.0f, Rgb{0.80f, 0.26f, 0.06f}, Rgb{1.0f, 0.78f, 0.32f}, px, 0.0f);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialogassets OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int sw = 190, sh = 142;
  const float aspect = float(sw) / float(sh);
  const Picture scene = render(sw, sh, [&](float x, float y) { return sceneFromBelow(x, y, aspect, 1.0f / sh); });
  const Picture fish = render(70, 70, [&](float x, float y) { return aboutFish(x, y, 1.0f / 70); });
  if (!writeBmp(dir + "/dialog434.bmp", scene) || !writeBmp(dir + "/about437.bmp", fish)) {
    std::fprintf(stderr, "dialogassets: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
