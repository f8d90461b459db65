/*
 * Collects vertices and triangles in two growing lists and turns them into an EmdMesh. The
 * primitives all append to these lists, so a caller notes the vertex or face count beforehand and
 * passes it on to reorient, move or double just the new part. ComputeNormals has to run after the
 * last change to positions or winding and before Build, which copies the normals as they stand,
 * zero if never computed. ChainWeights suits the weight function that Build calls for each vertex.
 */
#include "tools/seacontent/Mesh.h"

#include <cmath>
#include <map>
#include <tuple>

namespace content {

uint32_t MeshBuilder::Add(const Vec3& p, float u, float v, int group) {
  Vertex x;
  x.p = p;
  x.uv = {u, v};
  x.group = group;
  v_.push_back(x);
  return uint32_t(v_.size() - 1);
}

// Swapping two corners negates Cross(b - a, c - a) and so turns the front to the other side.
void MeshBuilder::Flip(size_t first) {
  for (size_t i = first; i < f_.size(); ++i) std::swap(f_[i][1], f_[i][2]);
}

// Each face has one vote whatever its area, and the range is flipped as a whole or not at all. Its
// faces must therefore already be wound consistently with each other.
void MeshBuilder::OrientOutward(size_t first, const std::function<Vec3(const Vec3&)>& inside) {
  float score = 0;
  for (size_t i = first; i < f_.size(); ++i) {
    const Vec3 a = v_[f_[i][0]].p, b = v_[f_[i][1]].p, c = v_[f_[i][2]].p;
    const Vec3 n = Cross(b - a, c - a);
    const Vec3 centre = (a + b + c) * (1.0f / 3);
    score += Dot(n, centre - inside(centre)) > 0 ? 1.0f : -1.0f;
  }
  if (score < 0) Flip(first);
}

// Changes positions only, so normals computed earlier go stale.
void MeshBuilder::Transform(size_t first, const Mat4& m) {
  for (size_t i = first; i < v_.size(); ++i) v_[i].p = m.Point(v_[i].p);
}

// The group must differ from that of the front: in a shared group the opposite face normals at one
// place would cancel out in ComputeNormals.
void MeshBuilder::AddBackSide(size_t firstFace, int group) {
  std::map<uint32_t, uint32_t> copy;
  // Fixed before the loop because Tri appends to the same list; otherwise the copies would be
  // copied in turn.
  const size_t end = f_.size();
  for (size_t i = firstFace; i < end; ++i) {
    std::array<uint32_t, 3> t = f_[i];
    for (uint32_t& k : t) {
      auto it = copy.find(k);
      if (it == copy.end()) {
        const Vertex src = v_[k];
        it = copy.emplace(k, Add(src.p, src.uv.x, src.uv.y, group)).first;
      }
      k = it->second;
    }
    Tri(t[0], t[2], t[1]);
  }
}

// Rows must all be as long as the first, with one u per row. An open row needs at least two
// points, since v is spread over n - 1 steps.
void MeshBuilder::Loft(const std::vector<std::vector<Vec3>>& rows, const std::vector<float>& u, bool closed, float v0,
                       float v1, int group) {
  if (rows.size() < 2) return;
  const size_t n = rows[0].size();
  // A closed ring of 5 points gets 6 vertices per row, the last at the place of the first but with
  // v1. Sharing place and group, the two get the same normal, so the seam does not show in the
  // shading.
  const size_t cols = closed ? n + 1 : n;
  const uint32_t base = uint32_t(v_.size());
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k < cols; ++k) {
      const float t = float(k) / float(closed ? n : n - 1);
      Add(rows[r][k % n], u[r], v0 + (v1 - v0) * t, group);
    }
  for (size_t r = 0; r + 1 < rows.size(); ++r)
    for (size_t k = 0; k + 1 < cols; ++k) {
      const uint32_t a = base + uint32_t(r * cols + k), b = a + 1, c = a + uint32_t(cols) + 1, d = a + uint32_t(cols);
      Quad(a, b, c, d);
    }
}

void MeshBuilder::Box(const Vec3& lo, const Vec3& hi, float s, const Vec2& o, int group) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // Each face: four corners and the two coordinates its texture follows.
  const int faces[6][4] = {{0, 3, 2, 1}, {5, 6, 7, 4}, {4, 7, 3, 0}, {1, 2, 6, 5}, {3, 7, 6, 2}, {4, 0, 1, 5}};
  for (int fi = 0; fi < 6; ++fi) {
    // A group for each side keeps the box's edges sharp; a group given by the caller smooths the
    // normals across them.
    const int g = group < 0 ? nextGroup_++ : group;
    uint32_t idx[4];
    for (int k = 0; k < 4; ++k) {
      const Vec3 p = c[faces[fi][k]];
      float u, v;
      if (fi < 2) {
        u = p.x, v = p.y;
      } else if (fi < 4) {
        u = p.z, v = p.y;
      } else {
        u = p.x, v = p.z;
      }
      idx[k] = Add(p, o.x + u * s, o.y - v * s, g);
    }
    const size_t first = f_.size();
    Quad(idx[0], idx[1], idx[2], idx[3]);
    const Vec3 mid = (lo + hi) * 0.5f;
    // Each side is oriented alone against the box centre, so the corner order in the table need
    // not agree from side to side.
    OrientOutward(first, [mid](const Vec3&) { return mid; });
  }
}

void MeshBuilder::Cylinder(const Vec3& a, const Vec3& b, float ra, float rb, int sides, const Vec2& uv0, const Vec2& uv1,
                           bool caps, int group) {
  const Vec3 axis = Normalize(b - a);
  // Picks a helper well away from the axis; one parallel to it would make the cross product
  // vanish.
  const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  const Vec3 s1 = Normalize(Cross(axis, helper)), s2 = Cross(axis, s1);
  std::vector<Vec3> r0, r1;
  for (int k = 0; k < sides; ++k) {
    const float t = 2 * kPi * float(k) / float(sides);
    const Vec3 d = s1 * std::cos(t) + s2 * std::sin(t);
    r0.push_back(a + d * ra);
    r1.push_back(b + d * rb);
  }
  const size_t first = f_.size();
  Loft({r0, r1}, {uv0.x, uv1.x}, true, uv0.y, uv1.y, group);
  if (caps) {
    // The caps have their own rim vertices in two fresh groups, which keeps the rim sharp. Each
    // cap takes its colour from a single texture point.
    const uint32_t ca = Add(a, uv0.x, uv0.y, nextGroup_), cb = Add(b, uv1.x, uv1.y, nextGroup_ + 1);
    std::vector<uint32_t> ia, ib;
    for (int k = 0; k < sides; ++k) {
      ia.push_back(Add(r0[size_t(k)], uv0.x, uv0.y, nextGroup_));
      ib.push_back(Add(r1[size_t(k)], uv1.x, uv1.y, nextGroup_ + 1));
    }
    nextGroup_ += 2;
    for (int k = 0; k < sides; ++k) {
      // The two caps are wound in opposite senses to match the side faces, so that one flip of the
      // whole range suits all of them.
      Tri(ca, ia[size_t((k + 1) % sides)], ia[size_t(k)]);
      Tri(cb, ib[size_t(k)], ib[size_t((k + 1) % sides)]);
    }
  }
  const Vec3 aa = a, ax = axis;
  const float len = Length(b - a);
  OrientOutward(first, [aa, ax, len](const Vec3& p) {
    // Stays just within the ends: for a length of 2, t runs from 0.002 to 1.998. With t at the
    // very end a cap's offset would lie in its own plane, and the dot product would be zero.
    const float t = Clamp(Dot(p - aa, ax), 0.001f * len, 0.999f * len);
    return aa + ax * t;
  });
}

void MeshBuilder::Lathe(const std::vector<Vec2>& profile, const Vec3& base, int sides, const Vec2& uv0, const Vec2& uv1,
                        int group) {
  std::vector<std::vector<Vec3>> rows;
  std::vector<float> us;
  for (size_t i = 0; i < profile.size(); ++i) {
    std::vector<Vec3> ring;
    for (int k = 0; k < sides; ++k) {
      const float t = 2 * kPi * float(k) / float(sides);
      ring.push_back(base + Vec3(std::cos(t) * profile[i].x, profile[i].y, std::sin(t) * profile[i].x));
    }
    rows.push_back(ring);
    // u advances evenly by profile point, not by distance, and the profile needs at least two
    // points for the division.
    us.push_back(uv0.x + (uv1.x - uv0.x) * float(i) / float(profile.size() - 1));
  }
  const size_t first = f_.size();
  Loft(rows, us, true, uv0.y, uv1.y, group);
  const Vec3 b = base;
  OrientOutward(first, [b](const Vec3& p) { return Vec3(b.x, p.y, b.z); });
}

void MeshBuilder::ComputeNormals() {
  // Area-weighted face normals summed per (group, quantised position).
  std::map<std::tuple<int, long, long, long>, Vec3> sums;
  // Rounds to steps of 0.0001, so that 0.50001 and 0.50003 count as one place despite rounding
  // errors.
  auto key = [](const Vertex& v) {
    return std::make_tuple(v.group, std::lround(v.p.x * 1e4f), std::lround(v.p.y * 1e4f), std::lround(v.p.z * 1e4f));
  };
  for (const auto& f : f_) {
    // Left unnormalised: its length is twice the triangle's area, which gives the weighting.
    const Vec3 n = Cross(v_[f[1]].p - v_[f[0]].p, v_[f[2]].p - v_[f[0]].p);
    for (uint32_t k : f) sums[key(v_[k])] += n;
  }
  for (Vertex& v : v_) {
    auto it = sums.find(key(v));
    v.n = it == sums.end() ? Vec3(0, 1, 0) : Normalize(it->second);
  }
}

EmdMesh MeshBuilder::Build(const std::string& name, int material, int jointCount, const WeightFn& weights) const {
  EmdMesh m;
  m.name = name;
  m.material = material;
  for (const Vertex& v : v_) {
    m.positions.push_back(v.p);
    m.normals.push_back(v.n);
    m.uvs.push_back(v.uv);
  }
  m.faces = f_;
  m.uvFaces = f_;
  // Turns weights per vertex into lists per joint: vertex 7 with {2, 0.25} and {3, 0.75} adds (7,
  // 0.25) to list 2 and (7, 0.75) to list 3. Joints out of range and weights not above zero are
  // dropped, and the rest are not rescaled.
  if (jointCount > 0 && weights) {
    m.boneLinks.resize(size_t(jointCount));
    for (size_t i = 0; i < v_.size(); ++i)
      for (const auto& w : weights(v_[i].p))
        if (w.first >= 0 && w.first < jointCount && w.second > 0)
          m.boneLinks[size_t(w.first)].push_back({uint32_t(i), w.second});
  }
  return m;
}

// Beyond either end of the chain the end joint takes the full weight; an empty chain gives no
// weights.
Weights ChainWeights(const std::vector<float>& coords, float c) {
  if (coords.empty()) return {};
  if (c <= coords.front()) return {{0, 1.0f}};
  if (c >= coords.back()) return {{int(coords.size() - 1), 1.0f}};
  for (size_t j = 0; j + 1 < coords.size(); ++j)
    if (c <= coords[j + 1]) {
      float t = (c - coords[j]) / (coords[j + 1] - coords[j]);
      // Eases the blend so that it levels off at both joints: a quarter of the way along, t
      // becomes 0.15625 and the weights are 0.84375 and 0.15625.
      t = t * t * (3 - 2 * t);
      return {{int(j), 1 - t}, {int(j + 1), t}};
    }
  return {{int(coords.size() - 1), 1.0f}};
}

}  // namespace content
