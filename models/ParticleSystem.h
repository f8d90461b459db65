#pragma once
// The plankton: a fixed pool of small camera-facing quads that move in straight lines, grow or
// shrink, fade out towards the end of their life and are added to the picture. The scene
// creates the pool, keeps it filled by emitting, updates it with the frame's time step and
// draws it last in its scene pass (its render states are the scene's). Times are in the
// scene's unit of 0.1 s.
#include <cstdint>

#include "gfx/ScreenQuad.h"

struct IDirect3DDevice8;
struct DevicePools;

struct Particle {
  float x, y, z;
  float speed;
  float dx, dy, dz;
  uint8_t active;
  float age;
  float lifetime;
  float fullAlpha;  // 0..255
  float fadeStart;  // the age from which the particle fades
  float size;
  float startSize;
  float endSize;
};

class ParticleSystem {
 public:
  static constexpr int kMaxParticles = 1202;
  // Only particles nearer to the view plane than this (in either direction) are drawn.
  static constexpr float kDrawDepth = 90.0f;

  // Stores the capacity (limited to the table), clears the pool and builds the quad template.
  void Init(int capacity);
  // Init, and the vertex buffer of capacity x 6 vertices in the geometry pool.
  void Create(DevicePools* pools, int capacity);
  // Takes the first inactive entry; does nothing when every entry is in use.
  void Emit(float x, float y, float z, float dx, float dy, float dz, float speed, float startSize,
            float endSize, float lifetime, float fullAlpha, float fadeStart);
  void Update(float dt);
  // Writes the visible particles and draws them with the texture on stage 0.
  void Draw(float yawDegrees, float pitchDegrees, IDirect3DDevice8* device);
  // The same particles on another device (another screen's view of them): a buffer of
  // capacity x 6 vertices in that device's pool (-1 without room or capacity), and the draw
  // into it with that device's texture.
  int CreateBuffer(DevicePools* pools) const;
  void Draw(float yawDegrees, float pitchDegrees, IDirect3DDevice8* device, DevicePools* pools,
            int buffer, int texture) const;

  // The vertex writer behind Draw: the quads of every particle within the drawing depth of
  // the view (row-vector view matrix), written compactly from out[0]; returns their number.
  // `out` holds capacity x 6 vertices.
  int WriteQuads(const float view[4][4], float yawDegrees, float pitchDegrees, MeshVertex* out) const;

  void SetTexture(int handle) { texture_ = handle; }
  int Texture() const { return texture_; }
  int Capacity() const { return capacity_; }
  int ActiveCount() const { return activeCount_; }
  int VertexBuffer() const { return vertexBuffer_; }
  const Particle& At(int i) const { return particles_[i]; }

 private:
  Particle particles_[kMaxParticles] = {};
  int texture_ = -1;
  int capacity_ = 0;
  int activeCount_ = 0;
  int vertexBuffer_ = -1;
  DevicePools* pools_ = nullptr;
  MeshVertex quad_[6] = {};
};
