#pragma once
// The waving of the whole picture under water: the frame is drawn into a render target of the
// screen's size, which is then put on the screen through a grid seen from straight above, its
// points waving up and down in slow, slanted waves.
//
// Where the device runs pixel programs (ps.1.4), the grid itself is not drawn: one quad puts the
// picture on the screen, and each pixel reads it where the waving grid would have shown it. The
// wave map (a small still picture) holds, for each place on the screen, the wave's first two
// harmonics there; the phase goes in through the program's constants, so that nothing but four
// constants changes from frame to frame. Elsewhere the grid is drawn as it stands.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/ScreenQuad.h"
#include "gfx/ScreenTarget.h"

struct IDirect3DDevice8;
struct DevicePools;
struct IDirect3DTexture8;
struct IDirect3DSurface8;

class UnderwaterDistortion {
 public:
  // The scene's grid: 20 units from the screen's bottom to its top, seen from 13.8 units above
  // (14.8 as the scene's projection counts it, whose _44 is 1: the 66 degrees of the view show
  // 19.2 units of it). Its rows lie 20 / 40 units apart, each
  // a quarter wave on from the one before; along a row the wave is 17.95 units long, and 21
  // points one unit apart follow it to within 0.006 units of its height (less than a third of
  // a pixel's shift at the screen's edges) with half the triangles of points as close as the
  // rows.
  static constexpr int kGridPoints = 41;  // rows over the grid's 20 units at an aspect of 1
  static constexpr int kGridColumns = 21;
  static constexpr float kGridSize = 20.0f;
  static constexpr float kEyeHeight = 13.8f;
  static constexpr float kPhaseSpeed = 0.3f;  // per scene unit
  static constexpr float kAmplitude = 0.4f;
  static constexpr float kWaveNumber = 0.35f;

  // The grid for a screen `aspect` times as wide as high: kGridColumns columns over kGridSize
  // units along x (the screen's upward direction) and, across the screen (z), rows about
  // kGridSize / (kGridPoints - 1) apart over kGridSize x aspect units, so that the grid reaches
  // as far past the screen's sides as past its top and bottom. An aspect that is not positive
  // and finite counts as 1; the rows stop where the points would outgrow 16-bit indices.
  struct GridShape {
    int columns, rows;
    float width, height;  // along x, along z
  };
  static GridShape ShapeFor(float aspect);

  // The portable part of Create: sizes and the flat grid of points, with texture coordinates
  // over the whole texture until SetTextureWindow.
  void InitGrid(int columns, int rows, float width, float height);
  // The part of the texture the grid shows: (u0, v0) at the screen's top-left corner of the
  // grid, (u1, v1) at its bottom-right.
  void SetTextureWindow(float u0, float v0, float u1, float v1);
  // For a screen of screenWidth x screenHeight: the grid of its aspect, the target texture of
  // its size (gfx::MakeScreenTarget, colour and depth formats as D3DFORMAT values) with the
  // grid's texture coordinates over the part in use, and the vertex buffer; stays disabled when
  // a surface cannot be created.
  void Create(DevicePools* pools, uint32_t screenWidth, uint32_t screenHeight, uint32_t colourFormat,
              uint32_t depthFormat);
  // Before a Reset: the target and its depth surface go (default pool) and the effect is off.
  // After it: both are made again for the screen's size after the Reset, with the grid of its
  // aspect (a grid of more points than before gets a vertex buffer of its own).
  void InvalidateDeviceObjects();
  void RestoreDeviceObjects(uint32_t screenWidth, uint32_t screenHeight);
  // The view the grid is drawn with, from the projection's _11, _22, _34 and _44: the eye's
  // distance to the grid's plane as the projection counts it (kEyeHeight + _44 / _34: the
  // scene's projection keeps _44 at 1) and the screen's half-width and half-height on that
  // plane. Create and RestoreDeviceObjects take them from the scene's projection for the
  // screen's aspect.
  void SetView(float projection11, float projection22, float projection34, float projection44);
  // The wave maps: kWaveMapWidth x kWaveMapHeight texels over the screen (left to right, top to
  // bottom), pitch counted in texels. Map 0 holds the harmonics 1 and 2 of the height seen at
  // each place, map 1 (where the screen needs it, WaveMapsFor) the harmonics 3 and 4: texel
  // ARGB with R, G, B, A the signed values s b cos(n a), s b sin(n a), s' b' cos(m a),
  // s' b' sin(m a) for its two harmonics n and m, stored as 255 x (value + 1) / 2, where a is
  // the wave's angle at that place of still water, b the harmonic's weight there (WaveHarmonic)
  // and s its scale (kHarmonicScale), which lifts the small harmonics above the bytes' steps.
  static constexpr int kWaveMapWidth = 128;
  static constexpr int kWaveMapHeight = 64;
  static constexpr float kHarmonicScale[4] = {1.0f, 2.0f, 4.0f, 8.0f};
  void WriteWaveMap(int map, uint32_t* texels, int pitch) const;
  // Where in the texture the still water shows the screen's edges: u at its left and right, v
  // at its top and bottom (the quad's second texture coordinates).
  void QuadTexture(float uv[4]) const;
  // The program's constants c0 to c3 for the current phase: c0 and c3 weigh the two maps' texels
  // for the phase angle t, (sin nt, cos nt, sin mt, cos mt) over the harmonics' scales; c1 and c2
  // turn the screen position f (0 to 1 each way) into the texture shift of a full wave,
  // (1 - 2 f) x (ku, kv) = f x c1 + c2.
  void WaveConstants(float c[4][4]) const;
  // A point of height h seen at distance d from the screen's centre lies d x h / E nearer the
  // centre than the place where it is seen (E the eye's distance of SetView), so the wave's
  // angle t of the point seen there solves t = c - b sin t, with c the angle at that place and
  // b = a x kAmplitude / E
  // for the part a of c that the place adds (see UnderwaterDistortion.cpp). The solution is
  // sin t = the sum over n >= 1 of WaveHarmonic(n, b) x sin(n c), with |WaveHarmonic(n, b)| about
  // |b / 2| to the power n - 1.
  static float WaveHarmonic(int n, float b);
  // The program that draws the quad (ps.1.4 text): stages 0 and 1 the wave maps, stage 2 the
  // picture.
  static const char kWaveProgram[];
  // The same with map 0 alone (the harmonics 1 and 2; stage 1 holds no picture).
  static const char kWaveProgramOneMap[];
  // How many wave maps the quad reads on a screen of this size (after InitGrid, SetView and
  // SetTextureWindow): 1 where the harmonics from 3 on move the place the picture is read from by
  // under a pixel anywhere on the screen, else 2. A map less is a texture read less for
  // every pixel.
  int WaveMapsFor(uint32_t screenWidth, uint32_t screenHeight) const;
  // The largest shift, in pixels, that the harmonics from `first` on add anywhere on a screen of
  // this size.
  float HarmonicShiftPixels(int first, uint32_t screenWidth, uint32_t screenHeight) const;
  // Whether Draw puts the picture on the screen through the quad (else through the grid).
  bool DrawsQuad() const { return waveProgram_ != 0; }
  // Whether Create and RestoreDeviceObjects may choose the quad (by default where the device can
  // run the program); a test draws the grid on the same device by turning it off.
  void AllowQuad(bool allow) { quadAllowed_ = allow; }
  // How many wave maps the quad reads: 0 (the default) lets the screen's size choose
  // (WaveMapsFor); a test asks for 1 or 2 before Create. WaveMaps is what the quad reads now.
  void ChooseWaveMaps(int maps) { wantedWaveMaps_ = maps == 1 || maps == 2 ? maps : 0; }
  int WaveMaps() const { return DrawsQuad() ? waveMapCount_ : 0; }
  // Advances the phase (when enabled) and recomputes the heights of the points.
  void Update(float dt);
  // Writes one vertex per point from out[0], row by row (point (r, c) is vertex r x columns +
  // c); returns the vertex count.
  int WriteVertices(MeshVertex* out) const;
  // Writes the grid's triangles as indices into those vertices (6 per cell) from out[0];
  // returns the triangle count.
  int WriteIndices(uint16_t* out) const;
  // Puts the colour texture on the screen (when enabled) through the quad, without the depth
  // test, or through the grid, after clearing the target's depth; clamped addressing on the
  // stages it reads (set back to wrapping afterwards).
  void Draw(IDirect3DDevice8* device);
  void Release();

  // Where the waves stand, as Update's steps leave it (for a grid without a device).
  void SetPhase(float phase) { phase_ = phase; }
  bool Enabled() const { return enabled_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  float Phase() const { return phase_; }
  int TriangleCount() const { return triangleCount_; }
  const float* Point(int r, int c) const { return &points_[(static_cast<size_t>(r) * columns_ + c) * 4]; }
  IDirect3DTexture8* Texture() const { return texture_; }
  IDirect3DSurface8* DepthSurface() const { return depth_; }
  // The target's size and the part of it the frame is drawn into (its viewport).
  const gfx::TargetPlan& Plan() const { return plan_; }

 private:
  bool MakeTarget(uint32_t screenWidth, uint32_t screenHeight);
  bool MakeQuad(IDirect3DDevice8* device);
  void ReleaseWaveMaps();
  void DrawQuad(IDirect3DDevice8* device);
  void DrawGrid(IDirect3DDevice8* device);
  // The part of the wave's angle that the place on the grid's plane adds, per unit along z
  // (across the screen, from the rows' quarter-wave steps); along x it is kWaveNumber.
  float WaveAnglePerUnitAcross() const;

  DevicePools* pools_ = nullptr;
  uint32_t colourFormat_ = 0, depthFormat_ = 0;
  bool enabled_ = false;
  int columns_ = 0, rows_ = 0;
  float width_ = 0.0f, height_ = 0.0f;
  float cellWidth_ = 0.0f, cellHeight_ = 0.0f;
  int triangleCount_ = 0;
  float phase_ = 0.0f;
  float u0_ = 0.0f, v0_ = 0.0f, u1_ = 1.0f, v1_ = 1.0f;
  int vertexBuffer_ = -1;
  int vertexCapacity_ = 0;
  int indexBuffer_ = -1;
  int indexCapacity_ = 0;
  float eyeDistance_ = kEyeHeight, halfAcross_ = 0.0f, halfUp_ = 0.0f;
  bool quadAllowed_ = true;
  unsigned long waveProgram_ = 0;
  IDirect3DTexture8* waveMaps_[2] = {nullptr, nullptr};
  int waveMapCount_ = 2;
  int wantedWaveMaps_ = 0;
  IDirect3DTexture8* texture_ = nullptr;
  IDirect3DSurface8* depth_ = nullptr;
  gfx::TargetPlan plan_;
  std::vector<float> points_;  // x, y, z, spare per point, row-major
};
