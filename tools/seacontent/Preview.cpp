/*
 * Renders textured triangles in software into a colour buffer and a depth buffer of equal size.
 * SetView stores the camera matrix that Draw uses to bring vertices into view space, where they
 * are lit, clipped, projected and filled pixel by pixel. Successive Draw calls share both buffers,
 * so sets hide one another by depth until Clear resets them. ToPicture copies out the colours
 * gathered so far.
 */
#include "tools/seacontent/Preview.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {
const Rgba kFog{15 / 255.0f, 136 / 255.0f, 200 / 255.0f, 1};
// Points the way the light travels, so Draw negates the dot product with the normal.
const Vec3 kLightDir = Normalize(Vec3(-0.25f, -0.5f, 0.1f));
}  // namespace

PreviewCanvas::PreviewCanvas(int w, int h) : w_(w), h_(h), colour_(size_t(w) * size_t(h)), depth_(size_t(w) * size_t(h), 1e30f) {}

void PreviewCanvas::Clear(const Rgba& c) {
  std::fill(colour_.begin(), colour_.end(), c);
  std::fill(depth_.begin(), depth_.end(), 1e30f);
}

void PreviewCanvas::SetView(const Vec3& eye, const Vec3& at) {
  const Vec3 f = Normalize(at - eye);
  Vec3 up(0, 1, 0);
  // Looking almost straight up or down would make the cross product with up vanish, so another
  // axis takes over.
  if (std::fabs(Dot(up, f)) > 0.999f) up = Vec3(0, 0, 1);
  const Vec3 r = Normalize(Cross(up, f));
  const Vec3 u = Cross(f, r);
  Mat4 v;
  v.m[0][0] = r.x, v.m[0][1] = u.x, v.m[0][2] = f.x;
  v.m[1][0] = r.y, v.m[1][1] = u.y, v.m[1][2] = f.y;
  v.m[2][0] = r.z, v.m[2][1] = u.z, v.m[2][2] = f.z;
  // Moves the eye to the origin; view z then grows along the line of sight, which the clipping and
  // depth test rely on.
  v.m[3][0] = -Dot(eye, r), v.m[3][1] = -Dot(eye, u), v.m[3][2] = -Dot(eye, f);
  view_ = v;
}

// Positions, normals and uvs are parallel arrays: one index selects all three.
void PreviewCanvas::Draw(const PreviewTriangleSet& set) {
  const float s = 1.5398650f, nearZ = 0.05f;
  struct VV {  // view space, before projection
    Vec3 p;
    Vec2 uv;
    float light;
  };
  struct SV {  // screen x, y; view depth; 1 / depth
    float x, y, z, iw;
    Vec2 uv;
    float light;
  };
  std::vector<VV> vv(set.positions.size());
  for (size_t i = 0; i < set.positions.size(); ++i) {
    const Vec3 n = Normalize(set.normals[i]);
    const float diffuse = std::max(0.0f, -Dot(n, kLightDir)) * 0.8f;
    // A face turned from the light keeps about 0.61; one facing it would reach 1.41 and is capped
    // at 1.
    vv[i] = {view_.Point(set.positions[i]), set.uvs[i], std::min(1.0f, 0.75f * (0.5647f + 0.25f) + diffuse)};
  }
  // Divides by view depth, so it may only receive vertices already clipped to nearZ. Both axes use
  // the same scale s, so only a square canvas keeps proportions.
  auto project = [&](const VV& v) {
    SV o;
    o.z = v.p.z;
    o.iw = 1.0f / v.p.z;
    o.x = (v.p.x * s * o.iw * 0.5f + 0.5f) * float(w_);
    o.y = (0.5f - v.p.y * s * o.iw * 0.5f) * float(h_);
    o.uv = v.uv;
    o.light = v.light;
    return o;
  };
  auto lerp = [](const VV& a, const VV& b, float t) {
    return VV{a.p + (b.p - a.p) * t, {a.uv.x + (b.uv.x - a.uv.x) * t, a.uv.y + (b.uv.y - a.uv.y) * t},
              a.light + (b.light - a.light) * t};
  };
  auto sample = [&](Vec2 uv) -> Rgba {
    // Without a texture, white leaves just the light and fog visible.
    if (!set.texture || set.texture->w == 0) return {1, 1, 1, 1};
    const PreviewTexture& t = *set.texture;
    float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
    const float fx = u * float(t.w) - 0.5f, fy = v * float(t.h) - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    Rgba acc{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      // The double remainder wraps negative texels: at u = 0 and width 4, x0 is -1 and becomes 3,
      // so the last and first columns blend equally.
      const int xx = ((x0 + (k & 1)) % t.w + t.w) % t.w, yy = ((y0 + (k >> 1)) % t.h + t.h) % t.h;
      const uint32_t p = t.argb[size_t(yy) * size_t(t.w) + size_t(xx)];
      const float wgt = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
      acc.r += wgt * float((p >> 16) & 255) / 255.0f;
      acc.g += wgt * float((p >> 8) & 255) / 255.0f;
      acc.b += wgt * float(p & 255) / 255.0f;
      acc.a += wgt * float(p >> 24) / 255.0f;
    }
    return acc;
  };
  auto raster = [&](const SV& a, const SV& b, const SV& c) {
    // Screen y grows downwards: clockwise on screen has a positive signed area here.
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    // Drops back faces and also zero-area triangles, which would otherwise divide by zero below.
    if (area <= 0) return;
    const int minx = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int maxx = std::min(w_ - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int miny = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int maxy = std::min(h_ - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = miny; y <= maxy; ++y)
      for (int x = minx; x <= maxx; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
        const float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
        const float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // 1 / depth is linear on screen, while depth and uv are not. Halfway between depths 1 and
        // 3, iw is 0.667 and z is 1.5, giving k0 = 0.75 and k1 = 0.25.
        const float iw = w0 * a.iw + w1 * b.iw + w2 * c.iw;
        const float z = 1.0f / iw;
        float& d = depth_[size_t(y) * size_t(w_) + size_t(x)];
        if (z >= d) continue;
        const float k0 = w0 * a.iw * z, k1 = w1 * b.iw * z, k2 = w2 * c.iw * z;
        const Vec2 uv{k0 * a.uv.x + k1 * b.uv.x + k2 * c.uv.x, k0 * a.uv.y + k1 * b.uv.y + k2 * c.uv.y};
        Rgba tex = sample(uv);
        // Skipping before the depth write keeps cut-out holes from hiding what is drawn later.
        if (set.alphaTest && tex.a < 50.0f / 255.0f) continue;
        const float light = k0 * a.light + k1 * b.light + k2 * c.light;
        // This is the share of surface colour left: 1 up to fogStart_, 0 from fogEnd_ on.
        const float fog = Clamp01((fogEnd_ - z) / (fogEnd_ - fogStart_));
        Rgba out{tex.r * light, tex.g * light, tex.b * light, 1};
        out = MixRgba(kFog, out, fog);
        Rgba& dst = colour_[size_t(y) * size_t(w_) + size_t(x)];
        if (set.alphaTest) {
          // Texels that pass the test still blend with the colour already there, yet write depth,
          // so whatever lies behind has to be drawn first.
          const float al = tex.a;
          dst = {dst.r * (1 - al) + out.r * al, dst.g * (1 - al) + out.g * al, dst.b * (1 - al) + out.b * al, 1};
        } else {
          dst = out;
        }
        d = z;
      }
  };
  for (size_t t = 0; t + 2 < set.indices.size(); t += 3) {
    const VV in[3] = {vv[set.indices[t]], vv[set.indices[t + 1]], vv[set.indices[t + 2]]};
    // Clip against the near plane.
    VV poly[4];
    // Clipping one corner of a triangle leaves four points, the most poly must hold. An edge from
    // z = 0.15 to -0.05 is cut at t = 0.5.
    int n = 0;
    for (int i = 0; i < 3; ++i) {
      const VV& a = in[i];
      const VV& b = in[(i + 1) % 3];
      const bool ina = a.p.z >= nearZ, inb = b.p.z >= nearZ;
      if (ina) poly[n++] = a;
      if (ina != inb) poly[n++] = lerp(a, b, (nearZ - a.p.z) / (b.p.z - a.p.z));
    }
    if (n < 3) continue;
    const SV p0 = project(poly[0]);
    // A fan from the first point covers the clipped polygon and preserves its winding for the
    // back-face test.
    for (int i = 1; i + 1 < n; ++i) raster(p0, project(poly[i]), project(poly[i + 1]));
  }
}

Picture PreviewCanvas::ToPicture() const {
  Picture p(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) p.At(x, y) = colour_[size_t(y) * size_t(w_) + size_t(x)];
  return p;
}

}  // namespace content
