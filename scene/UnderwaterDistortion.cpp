#include "scene/UnderwaterDistortion.h"

#include <cmath>

UnderwaterDistortion::GridShape UnderwaterDistortion::ShapeFor(float aspect) {
  if (!(aspect > 0.0f && aspect < 1000.0f)) aspect = 1.0f;
  GridShape shape;
  shape.columns = kGridColumns;
  shape.width = kGridSize;
  shape.height = kGridSize * aspect;
  // The rows at most 20 / 40 units apart (a thousandth spare, so that 1 gives 41 rows).
  shape.rows = 1 + static_cast<int>(std::ceil(static_cast<float>(kGridPoints - 1) * aspect - 1e-3f));
  if (shape.rows < 2) shape.rows = 2;
  const int maxRows = 65536 / kGridColumns;
  if (shape.rows > maxRows) shape.rows = maxRows;
  return shape;
}

void UnderwaterDistortion::InitGrid(int columns, int rows, float width, float height) {
  columns_ = columns < 2 ? 2 : columns;
  rows_ = rows < 2 ? 2 : rows;
  width_ = width;
  height_ = height;
  cellWidth_ = width / static_cast<float>(columns_ - 1);
  cellHeight_ = height / static_cast<float>(rows_ - 1);
  u0_ = v0_ = 0.0f;
  u1_ = v1_ = 1.0f;
  points_.assign(static_cast<size_t>(columns_) * rows_ * 4, 0.0f);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      float* p = &points_[(static_cast<size_t>(r) * columns_ + c) * 4];
      p[0] = -width / 2 + c * cellWidth_;
      p[1] = 0.0f;
      p[2] = height / 2 - r * cellHeight_;
    }
}

void UnderwaterDistortion::SetTextureWindow(float u0, float v0, float u1, float v1) {
  u0_ = u0;
  v0_ = v0;
  u1_ = u1;
  v1_ = v1;
}

void UnderwaterDistortion::Update(float dt) {
  if (enabled_) phase_ += dt * kPhaseSpeed;
  if (DrawsQuad()) return;  // the wave map and the constants stand for the points
  const float rowShift = 3.14159265f / 4.0f;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      float* p = &points_[(static_cast<size_t>(r) * columns_ + c) * 4];
      p[1] = kAmplitude * std::sin(kWaveNumber * (p[0] + phase_ + r * rowShift));
    }
}

int UnderwaterDistortion::WriteVertices(MeshVertex* out) const {
  // Rows run from the screen's left to its right, columns from its bottom to its top.
  const float du = (u1_ - u0_) / static_cast<float>(rows_ - 1), dv = (v1_ - v0_) / static_cast<float>(columns_ - 1);
  MeshVertex* v = out;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      const float* p = Point(r, c);
      *v++ = MeshVertex{p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, u0_ + r * du, v1_ - c * dv};
    }
  return rows_ * columns_;
}

int UnderwaterDistortion::WriteIndices(uint16_t* out) const {
  int triangles = 0;
  auto at = [this](int r, int c) { return static_cast<uint16_t>(r * columns_ + c); };
  uint16_t* i = out;
  for (int r = 0; r + 1 < rows_; ++r)
    for (int c = 0; c + 1 < columns_; ++c) {
      i[0] = at(r + 1, c);
      i[1] = at(r, c);
      i[2] = at(r + 1, c + 1);
      i[3] = at(r, c);
      i[4] = at(r, c + 1);
      i[5] = at(r + 1, c + 1);
      i += 6;
      triangles += 2;
    }
  return triangles;
}

// ---- The quad: each pixel reads the picture where the grid would show it ----
//
// A grid point p (on the plane y = 0 at rest) of height h is seen from the eye E above (as the
// projection counts the distance) at the screen place s = p x E / (E - h), so the pixel at s
// shows the point p = s x (1 - h / E). The wave's angle is linear in p, t = t0 + g . p, and
// h = kAmplitude x sin t, so with a = g . s: t = t0 + a - b sin t, b = a x kAmplitude / E. This is Kepler's equation, whose
// solution has the series sin t = sum (2 / (n b)) (-1)^(n+1) J_n(n b) sin(n (t0 + a)). On the
// screens of today |b| stays below 0.4, so its first two harmonics are within a few hundredths
// of the amplitude of the grid's own heights; they depend on the place alone (the wave map),
// the phase t0 comes in through the constants.

namespace {

constexpr float kPi = 3.14159265f;

uint32_t SignedByte(float v) {
  const float clamped = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
  return static_cast<uint32_t>(std::lround((clamped + 1.0f) * 127.5f));
}

}  // namespace

float UnderwaterDistortion::WaveHarmonic(int n, float b) {
  if (n < 1) return 0.0f;
  // (2 / (n b)) J_n(n b) from J_n's power series, without the division at b = 0.
  const double x = n * static_cast<double>(b) / 2.0;
  double term = 1.0;
  for (int i = 1; i <= n; ++i) term /= i;  // 1 / (0! n!)
  for (int i = 0; i < n - 1; ++i) term *= x;
  double sum = 0.0;
  for (int k = 0; k < 12; ++k) {
    sum += term;
    term *= -x * x / ((k + 1.0) * (k + 1.0 + n));
  }
  return static_cast<float>(n % 2 == 1 ? sum : -sum);
}

void UnderwaterDistortion::SetView(float projection11, float projection22, float projection34,
                                   float projection44) {
  // A point of the plane h above it and x across lands at x x _11 / w on the screen, with
  // w = _34 (kEyeHeight - h) + _44.
  if (!(projection34 > 0.0f && projection11 > 0.0f && projection22 > 0.0f)) {
    eyeDistance_ = kEyeHeight;
    halfAcross_ = halfUp_ = 0.0f;
    return;
  }
  eyeDistance_ = kEyeHeight + projection44 / projection34;
  halfAcross_ = eyeDistance_ * projection34 / projection11;
  halfUp_ = eyeDistance_ * projection34 / projection22;
}

float UnderwaterDistortion::WaveAnglePerUnitAcross() const {
  // Row r lies at z = height / 2 - r x cellHeight and adds r x pi / 4 to the wave's x.
  return cellHeight_ > 0.0f ? -kWaveNumber * (kPi / 4.0f) / cellHeight_ : 0.0f;
}

void UnderwaterDistortion::WriteWaveMap(int map, uint32_t* texels, int pitch) const {
  const float across = WaveAnglePerUnitAcross();
  const int n = map == 0 ? 1 : 3;  // the map's first harmonic; the second is the next
  const float s1 = kHarmonicScale[n - 1], s2 = kHarmonicScale[n];
  for (int j = 0; j < kWaveMapHeight; ++j) {
    // The screen's upward direction is +x, its rightward one -z.
    const float x = (1.0f - 2.0f * (j + 0.5f) / kWaveMapHeight) * halfUp_;
    uint32_t* row = texels + static_cast<size_t>(j) * pitch;
    for (int i = 0; i < kWaveMapWidth; ++i) {
      const float z = (1.0f - 2.0f * (i + 0.5f) / kWaveMapWidth) * halfAcross_;
      const float a = kWaveNumber * x + across * z;
      const float b = a * kAmplitude / eyeDistance_;
      const float w1 = s1 * WaveHarmonic(n, b), w2 = s2 * WaveHarmonic(n + 1, b);
      const float a1 = n * a, a2 = (n + 1) * a;
      row[i] = SignedByte(w2 * std::sin(a2)) << 24 | SignedByte(w1 * std::cos(a1)) << 16 |
               SignedByte(w1 * std::sin(a1)) << 8 | SignedByte(w2 * std::cos(a2));
    }
  }
}

float UnderwaterDistortion::HarmonicShiftPixels(int first, uint32_t screenWidth, uint32_t screenHeight) const {
  float c[4][4];
  WaveConstants(c);
  const float ku = c[2][0], kv = c[2][1];
  const float du = u1_ - u0_, dv = v1_ - v0_;
  if (!(du > 0.0f && dv > 0.0f)) return 0.0f;
  const float across = WaveAnglePerUnitAcross();
  // A shift of a full wave at a place f is (1 - 2 f) x (ku, kv) in texture units; the
  // harmonics from `first` on add at most the sum of their weights' sizes to the height there.
  float worst = 0.0f;
  constexpr int kSteps = 16;
  for (int j = 0; j <= kSteps; ++j) {
    const float fy = static_cast<float>(j) / kSteps;
    for (int i = 0; i <= kSteps; ++i) {
      const float fx = static_cast<float>(i) / kSteps;
      const float x = (1.0f - 2.0f * fy) * halfUp_, z = (1.0f - 2.0f * fx) * halfAcross_;
      const float b = (kWaveNumber * x + across * z) * kAmplitude / eyeDistance_;
      float rest = 0.0f;
      for (int n = first; n <= first + 8; ++n) rest += std::fabs(WaveHarmonic(n, b));
      const float pu = std::fabs((1.0f - 2.0f * fx) * ku) / du * static_cast<float>(screenWidth);
      const float pv = std::fabs((1.0f - 2.0f * fy) * kv) / dv * static_cast<float>(screenHeight);
      worst = std::fmax(worst, rest * std::fmax(pu, pv));
    }
  }
  return worst;
}

int UnderwaterDistortion::WaveMapsFor(uint32_t screenWidth, uint32_t screenHeight) const {
  return HarmonicShiftPixels(3, screenWidth, screenHeight) < 1.0f ? 1 : 2;
}

void UnderwaterDistortion::QuadTexture(float uv[4]) const {
  // Still water: the screen's place (x, z) shows the grid's point there, whose texture
  // coordinates run from (u0, v0) at the grid's corner (-z, +x) ... as WriteVertices has them.
  const float du = u1_ - u0_, dv = v1_ - v0_;
  auto u = [&](float z) { return height_ > 0.0f ? u0_ + (height_ / 2 - z) / height_ * du : u0_; };
  auto v = [&](float x) { return width_ > 0.0f ? v1_ - (x + width_ / 2) / width_ * dv : v1_; };
  uv[0] = u(halfAcross_);
  uv[1] = u(-halfAcross_);
  uv[2] = v(halfUp_);
  uv[3] = v(-halfUp_);
}

void UnderwaterDistortion::WaveConstants(float c[4][4]) const {
  // The angle at the still place (x, z) is k (x + phase) + (rows from the grid's edge) x k pi / 4.
  const float t = kWaveNumber * phase_ - WaveAnglePerUnitAcross() * height_ / 2;
  for (int map = 0; map < 2; ++map) {
    float* weights = c[map == 0 ? 0 : 3];
    for (int k = 0; k < 2; ++k) {
      const int n = 2 * map + k + 1;
      weights[2 * k] = std::sin(n * t) / kHarmonicScale[n - 1];
      weights[2 * k + 1] = std::cos(n * t) / kHarmonicScale[n - 1];
    }
  }
  // The point seen at (x, z) lies at (x, z) x (1 - h / E): a shift of -(x, z) x h / E on the
  // grid, which in texture units is (z / height x du, x / width x dv) x h / E.
  const float ku = height_ > 0.0f ? halfAcross_ * kAmplitude / eyeDistance_ * (u1_ - u0_) / height_ : 0.0f;
  const float kv = width_ > 0.0f ? halfUp_ * kAmplitude / eyeDistance_ * (v1_ - v0_) / width_ : 0.0f;
  c[1][0] = -2.0f * ku;
  c[1][1] = -2.0f * kv;
  c[1][2] = c[1][3] = 0.0f;
  c[2][0] = ku;
  c[2][1] = kv;
  c[2][2] = c[2][3] = 0.0f;
}

const char UnderwaterDistortion::kWaveProgram[] =
    "ps.1.4\n"
    "texld r0, t0\n"           // the harmonics 1 and 2 at this place (wave map 0)
    "texld r1, t0\n"           // the harmonics 3 and 4 (wave map 1)
    "texcrd r2.rgb, t1\n"      // where still water shows this place in the picture
    "texcrd r3.rgb, t0\n"      // the place on the screen, 0 to 1 each way
    "dp4 r4, r0_bx2, c0\n"     // the height seen there, -1 to 1 of the amplitude
    "dp4 r5, r1_bx2, c3\n"
    "add r4, r4, r5\n"
    "mad r3.rg, r3, c1, c2\n"  // the shift of a full wave, growing from the screen's centre
    "mad r2.rg, r3, r4, r2\n"
    "phase\n"
    "texld r2, r2\n"  // the picture (stage 2)
    "mov r0, r2\n";

const char UnderwaterDistortion::kWaveProgramOneMap[] =
    "ps.1.4\n"
    "texld r0, t0\n"           // the harmonics 1 and 2 at this place (wave map 0)
    "texcrd r2.rgb, t1\n"      // where still water shows this place in the picture
    "texcrd r3.rgb, t0\n"      // the place on the screen, 0 to 1 each way
    "dp4 r4, r0_bx2, c0\n"     // the height seen there, -1 to 1 of the amplitude
    "mad r3.rg, r3, c1, c2\n"  // the shift of a full wave, growing from the screen's centre
    "mad r2.rg, r3, r4, r2\n"
    "phase\n"
    "texld r2, r2\n"  // the picture (stage 2)
    "mov r0, r2\n";
