#pragma once
// Building triangle meshes for the models: vertices with texture coordinates, faces wound so
// that the front is clockwise on screen (the device culls counter-clockwise faces; the front
// normal is Cross(b - a, c - a)), smooth area-weighted normals, and primitives (lofts, boxes,
// tapered cylinders, lathes, double-sided sheets).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/seacontent/Formats.h"
#include "tools/seacontent/Math.h"

namespace content {

using Weights = std::vector<std::pair<int, float>>;
using WeightFn = std::function<Weights(const Vec3&)>;

class MeshBuilder {
 public:
  struct Vertex {
    Vec3 p;
    Vec2 uv;
    int group = 0;  // normals are shared only between vertices of one group at one place
    Vec3 n;
  };

  uint32_t Add(const Vec3& p, float u, float v, int group = 0);
  void Tri(uint32_t a, uint32_t b, uint32_t c) { f_.push_back({a, b, c}); }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around the front, clockwise
    Tri(a, b, c);
    Tri(a, c, d);
  }
  size_t VertexCount() const { return v_.size(); }
  size_t FaceCount() const { return f_.size(); }
  const std::vector<Vertex>& Vertices() const { return v_; }
  Vertex& At(uint32_t i) { return v_[i]; }
  // Reverses the faces from `first` on.
  void Flip(size_t firstFace);
  // Makes faces from `firstFace` on face away from `inside(p)` (a point inside the shape near
  // p): flips them all when most face inward.
  void OrientOutward(size_t firstFace, const std::function<Vec3(const Vec3&)>& inside);
  // Moves the vertices from `firstVertex` on.
  void Transform(size_t firstVertex, const Mat4& m);
  // Appends a mirrored, reversed copy (a back side) of faces [firstFace, end) with its own
  // vertices in group `group`.
  void AddBackSide(size_t firstFace, int group);

  // Rows of points (each row a ring or a line) joined into quads. u of a row, v along it.
  // Closed rows repeat their first point at v = 1 (a texture seam).
  void Loft(const std::vector<std::vector<Vec3>>& rows, const std::vector<float>& u, bool closed,
            float v0, float v1, int group = 0);
  // An axis-aligned box with outward faces; texture coordinates from the coordinates x uvScale.
  void Box(const Vec3& lo, const Vec3& hi, float uvScale, const Vec2& uvOffset = {}, int group = -1);
  // A tapered cylinder from a to b, radii ra and rb, `sides` sides, capped when caps is true.
  void Cylinder(const Vec3& a, const Vec3& b, float ra, float rb, int sides, const Vec2& uv0, const Vec2& uv1,
                bool caps = true, int group = 0);
  // A lathe about the y axis: profile (radius, y) from bottom to top.
  void Lathe(const std::vector<Vec2>& profile, const Vec3& base, int sides, const Vec2& uv0, const Vec2& uv1,
             int group = 0);

  void ComputeNormals();
  // The mesh as an EMD record: T = V (one texture pair per vertex). With `jointCount` > 0 and
  // a weight function, every vertex is linked to its joints (lists per joint).
  EmdMesh Build(const std::string& name, int material, int jointCount = 0, const WeightFn& weights = nullptr) const;

 private:
  std::vector<Vertex> v_;
  std::vector<std::array<uint32_t, 3>> f_;
  int nextGroup_ = 1000;
};

// Weights blended between the two joints nearest to a coordinate along a chain: joint j sits
// at coords[j] (ascending).
Weights ChainWeights(const std::vector<float>& coords, float c);

}  // namespace content
