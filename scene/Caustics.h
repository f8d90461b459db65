#pragma once
// The two caustic animations: one on the flat sea surface, one thrown onto the sea bottom and
// the models. Each steps through the 32 caustic pictures on its own countdown, at most one
// picture per update; a long frame loses its excess time instead of skipping pictures.
#include <cstdio>

struct CausticCycle {
  float period;     // scene units per picture
  int frame = 0;    // 0..31
  float countdown;  // scene units until the next picture

  explicit CausticCycle(float p) : period(p), countdown(p) {}
  void Reset() {
    frame = 0;
    countdown = period;
  }
  void Update(float dt) {
    countdown -= dt;
    if (countdown < 0.0f) {
      countdown = period;
      frame = frame >= 31 ? 0 : frame + 1;
    }
  }
};

struct Caustics {
  static constexpr int kFrames = 32;
  static constexpr float kSurfacePeriod = 0.55f;  // 55 ms
  static constexpr float kBottomPeriod = 0.7f;    // 70 ms

  CausticCycle surface{kSurfacePeriod};
  CausticCycle bottom{kBottomPeriod};
  int textures[kFrames] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  // "Texture\caust00.tga" .. "Texture\caust31.tga".
  static void EntryName(int i, char out[32]) { std::snprintf(out, 32, "Texture\\caust%02d.tga", i); }

  void Reset() {
    surface.Reset();
    bottom.Reset();
  }
  // The surface cycle first, then the bottom cycle.
  void Update(float dt) {
    surface.Update(dt);
    bottom.Update(dt);
  }
  int SurfaceTexture() const { return textures[surface.frame]; }
  int BottomTexture() const { return textures[bottom.frame]; }
};
