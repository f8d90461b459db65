#pragma once
// A picture being painted: floating-point RGBA in [0, 1], rows top-down, and its writers.
#include <string>
#include <vector>

namespace content {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba MixRgba(const Rgba& p, const Rgba& q, float t) {
  return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

class Picture {
 public:
  Picture(int width, int height) : w_(width), h_(height), px_(size_t(width) * size_t(height)) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgba& At(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  const Rgba& At(int x, int y) const { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  // Wrapping access, for tileable painting.
  Rgba& Wrapped(int x, int y) {
    x %= w_;
    y %= h_;
    return At(x < 0 ? x + w_ : x, y < 0 ? y + h_ : y);
  }

  // The encoded file bytes. JPEG at `quality`; TGA 32-bit uncompressed with alpha; BMP 24-bit.
  std::vector<unsigned char> EncodeJpeg(int quality) const;
  std::vector<unsigned char> EncodeTga() const;
  std::vector<unsigned char> EncodeBmp() const;
  std::vector<unsigned char> EncodePng() const;

 private:
  std::vector<unsigned char> Bytes(int channels) const;
  int w_, h_;
  std::vector<Rgba> px_;
};

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace content
