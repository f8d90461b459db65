#pragma once
// A small software renderer for looking at the generated content on the build machine: the
// device's fixed-function look (one directional light plus ambient, texture x light, alpha
// test, counter-clockwise faces culled, linear fog towards the scene's fog colour).
#include <string>
#include <vector>

#include "tools/seacontent/Formats.h"
#include "tools/seacontent/Picture.h"

namespace content {

struct PreviewTexture {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;
  bool alpha = false;
};

struct PreviewTriangleSet {
  std::vector<Vec3> positions, normals;  // world space
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  const PreviewTexture* texture = nullptr;
  bool alphaTest = false;
};

class PreviewCanvas {
 public:
  PreviewCanvas(int w, int h);
  void Clear(const Rgba& c);
  // Camera: eye, look-at point; the scene's projection (66 degrees, no aspect correction).
  void SetView(const Vec3& eye, const Vec3& at);
  void SetFog(float start, float end) {
    fogStart_ = start;
    fogEnd_ = end;
  }
  void Draw(const PreviewTriangleSet& set);
  const Mat4& View() const { return view_; }
  Picture ToPicture() const;

 private:
  int w_, h_;
  std::vector<Rgba> colour_;
  std::vector<float> depth_;
  Mat4 view_;
  float fogStart_ = 20, fogEnd_ = 150;
};

}  // namespace content
