/*
 * Keeps a fixed table of particles and turns the live ones into triangles for the device code to
 * draw. Init sets the usable part of the table and the quad template, and has to run before the
 * rest. Emit fills a free entry, Update moves and ages it until its lifetime is over, and
 * WriteQuads reads the table without changing it. The active flags and activeCount_ change
 * together, so the count stays equal to the number of live entries.
 */
#include "models/ParticleSystem.h"

#include <cmath>

#include "gfx/Matrix.h"

void ParticleSystem::Init(int capacity) {
  // A capacity of -5 becomes 0 and one of 5000 becomes 1202, so loops up to capacity_ stay inside
  // the table.
  capacity_ = capacity < 0 ? 0 : (capacity > kMaxParticles ? kMaxParticles : capacity);
  activeCount_ = 0;
  for (Particle& p : particles_) p.active = 0;
  // Two triangles of the square (-1, -1) .. (1, 1) facing +z.
  static const float corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1},
                                      {1, 1, 1, 0},   {1, -1, 1, 1}, {-1, 1, 0, 0}};
  // The v coordinate is 1 at the lower corners and 0 at the upper ones, because Direct3D textures
  // start at the top.
  for (int k = 0; k < 6; ++k)
    quad_[k] = MeshVertex{corners[k][0], corners[k][1], 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, corners[k][2],
                          corners[k][3]};
}

// The velocity is the direction times the speed, so a direction not of unit length changes the
// pace. lifetime must be above zero, as WriteQuads divides by it.
void ParticleSystem::Emit(float x, float y, float z, float dx, float dy, float dz, float speed,
                          float startSize, float endSize, float lifetime, float fullAlpha,
                          float fadeStart) {
  for (int i = 0; i < capacity_; ++i) {
    Particle& p = particles_[i];
    if (p.active) continue;
    p.active = 1;
    p.x = x;
    p.y = y;
    p.z = z;
    p.dx = dx;
    p.dy = dy;
    p.dz = dz;
    p.speed = speed;
    p.startSize = startSize;
    p.endSize = endSize;
    p.size = startSize;
    p.lifetime = lifetime;
    p.fullAlpha = fullAlpha;
    p.fadeStart = fadeStart;
    p.age = 0.0f;
    ++activeCount_;
    return;
  }
}

void ParticleSystem::Update(float dt) {
  for (int i = 0; i < capacity_; ++i) {
    Particle& p = particles_[i];
    if (!p.active) continue;
    const float step = p.speed * dt;
    p.x += p.dx * step;
    p.y += p.dy * step;
    p.z += p.dz * step;
    p.age += dt;
    // A particle whose age equals its lifetime still lives. Survivors thus never exceed their
    // lifetime, which keeps the size and fade formulas in WriteQuads within their end values.
    if (p.age > p.lifetime) {
      p.active = 0;
      --activeCount_;
    }
  }
}

int ParticleSystem::WriteQuads(const float view[4][4], float yawDegrees, float pitchDegrees,
                               MeshVertex* out) const {
  // Every particle shares the orientation; only the scale differs.
  const gfx::Matrix4 facing = gfx::BillboardMatrix(yawDegrees, pitchDegrees, 1.0f, 1.0f);
  const auto& unit = facing.m;
  int n = 0;
  for (int i = 0; i < capacity_; ++i) {
    const Particle& p = particles_[i];
    if (!p.active) continue;
    // Depth along the view axis: column 2 of the row-vector matrix, with the translation in row 3.
    const float d = std::fabs(p.x * view[0][2] + p.y * view[1][2] + p.z * view[2][2] + view[3][2]);
    if (!(d > 0.0f && d < kDrawDepth)) continue;
    // Linear from start to end: sizes 1 to 3 at age 5 of 10 give 1 + 2 * 5 / 10 = 2.
    const float size = p.startSize + (p.endSize - p.startSize) * p.age / p.lifetime;
    // With fullAlpha 200, fadeStart 6 and lifetime 10, age 8 gives 200 * 2 / 4 = 100. A fadeStart
    // at or past the lifetime never reaches the division, so its divisor is not zero.
    const float alpha = p.age > p.fadeStart ? p.fullAlpha * (p.lifetime - p.age) / (p.lifetime - p.fadeStart)
                                            : p.fullAlpha;
    const uint32_t a = static_cast<uint32_t>(static_cast<int>(alpha)) & 0xFFu;
    // The same byte goes into all four channels, 100 becoming 0x64646464, so the colour darkens
    // along with the alpha. Only the low byte is kept: a fullAlpha of 256 would come out as 0.
    const uint32_t colour = a * 0x01010101u;
    // The template lies in the x-y plane, so only the first two rows of the matrix matter.
    const float rx[3] = {unit[0][0] * size, unit[0][1] * size, unit[0][2] * size};
    const float ry[3] = {unit[1][0] * size, unit[1][1] * size, unit[1][2] * size};
    MeshVertex* v = out + 6 * n;
    for (int k = 0; k < 6; ++k) {
      const MeshVertex& t = quad_[k];
      v[k].x = t.x * rx[0] + t.y * ry[0] + p.x;
      v[k].y = t.x * rx[1] + t.y * ry[1] + p.y;
      v[k].z = t.x * rx[2] + t.y * ry[2] + p.z;
      // The template's normal (0, 0, 1) meets the matrix's flattened z row: (0, 0, 0). The
      // quads are drawn unlit.
      v[k].nx = v[k].ny = v[k].nz = 0.0f;
      v[k].colour = colour;
      v[k].u = t.u;
      v[k].v = t.v;
    }
    ++n;
  }
  return n;
}
