#pragma once
// Skeletal animation: a hierarchy of joints read from an ESA animation file, each joint with
// one keyframe track per clip, evaluated at a time in ticks into one matrix per joint that
// the model's skinning (models/Model.h) applies to its bound vertices. Portable: no device.
//
// ESA layout (little-endian): 4 bytes not read, joint count J (int32), clip count C (int32),
// C clip records of 68 bytes (flags at 0, length in ticks at 36), then J joint records:
// parent index (int32; outside 0..J-1 makes a root), child count K, bind matrix (16 floats,
// row by row), K child indices, and for every clip a track: 3 x uint32 (not read, position-key
// count P, rotation-key count R), P keys of 40 bytes (time, x, y, z, 24 bytes not read), R keys
// of 40 bytes (time, x, y, z, w, 20 bytes not read).
//
// Loading checks every count, index and size against the bytes: a file that is truncated, has
// negative or oversized counts, a child index outside the joint table, or a joint reached
// twice through the child tables (which would evaluate it twice or loop), is refused as a
// whole; the skeleton is then empty and not loaded, as if the entry were missing. Bytes after
// the last joint record are ignored.
//
// Key sampling: the key found for time t is the last one whose time is <= t (the first one when
// none is). Between that key k and the next, the fraction is (t - k.time) / (next.time -
// k.time), also after a key at time 0; at the last key, or when the next key's time is not
// after k's, k's value is used as it is. Rotations interpolate by slerp along the shorter arc
// (not renormalised). A track without keys gives position (0, 0, 0) and the identity rotation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Matrix.h"

struct PositionKey {
  uint32_t time;  // ticks
  float x, y, z;
};

struct RotationKey {
  uint32_t time;  // ticks
  float x, y, z, w;  // quaternion
};

struct JointTrack {
  std::vector<PositionKey> positionKeys;  // ascending times
  std::vector<RotationKey> rotationKeys;  // ascending times
};

// One clip record as the file holds it (68 bytes); only flags and length are interpreted.
struct AnimationClip {
  uint32_t flags;  // bit 0: accumulate mode
  uint8_t reserved0[32];
  uint32_t length;  // ticks
  uint8_t reserved1[28];
};
static_assert(sizeof(AnimationClip) == 68, "AnimationClip is the file's 68-byte record");

class Joint {
 public:
  Joint();
  virtual ~Joint() = default;

  // Interpolated position and rotation of this joint's track of `clip` at time t (ticks).
  // A clip index without a track gives (0, 0, 0) and the identity rotation.
  virtual void Sample(int clip, uint32_t t, float position[3], gfx::Quaternion* rotation) const;
  // Frees the tracks and the child table.
  virtual void ReleaseTracks();
  virtual Joint* Parent() const { return parent_; }
  virtual int ChildCount() const { return static_cast<int>(children_.size()); }
  // Null for an index outside 0..ChildCount()-1.
  virtual Joint* Child(int index) const;

  const gfx::Matrix4& BindMatrix() const { return bind_; }
  const gfx::Matrix4& CurrentMatrix() const { return current_; }
  const JointTrack* Track(int clip) const;
  int TrackCount() const { return static_cast<int>(tracks_.size()); }

  // The key found for t (index into the keys; 0 when there are none): the last key whose time
  // is <= t, the first key when none qualifies.
  static size_t FindPositionKey(const std::vector<PositionKey>& keys, uint32_t t);
  static size_t FindRotationKey(const std::vector<RotationKey>& keys, uint32_t t);
  // The fraction between key times k and next at t: (t - k) / (next - k), 0 when next <= k.
  static float KeyFraction(uint32_t keyTime, uint32_t nextTime, uint32_t t);
  // Shortest-arc spherical interpolation, not renormalised.
  static gfx::Quaternion Slerp(const gfx::Quaternion& q0, const gfx::Quaternion& q1, float f);

 private:
  friend class Skeleton;
  Joint* parent_ = nullptr;
  std::vector<Joint*> children_;
  gfx::Matrix4 bind_;
  gfx::Matrix4 current_;
  std::vector<JointTrack> tracks_;
};

class Skeleton : public Joint {
 public:
  Skeleton() = default;
  ~Skeleton() override { Release(); }
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;
  // Moving keeps the joints where they are (the references between them stay valid); the
  // source is left empty and not loaded.
  Skeleton(Skeleton&& other) noexcept;
  Skeleton& operator=(Skeleton&& other) noexcept;

  // Reads an ESA file from `bytes` (size bytes), or, when bytes is null, the file `name` from
  // disk. True when the skeleton is loaded. A file that cannot be opened or does not fit (see
  // above) gives false and leaves the skeleton empty and not loaded; a skeleton loaded before
  // is released first. When given, *reason says why it was refused (empty when loaded).
  bool Load(const char* name, const void* bytes, size_t size, std::string* reason = nullptr);
  bool IsLoaded() const { return loaded_; }

  // The clip's length in ticks / flags; 0 for an index outside the clip table.
  uint32_t ClipLength(int clip) const;
  uint32_t ClipFlags(int clip) const;

  // Sets every joint's current matrix for clip n at time t: roots in joint order, each joint
  // before its children. In absolute mode (flag bit 0 clear) current = local; in accumulate
  // mode current = local x current. Local = rotation of the sampled quaternion with the sampled
  // position as translation; at t >= ClipLength(n) the found keys are used without
  // interpolation. Does nothing when not loaded.
  void Evaluate(int clip, uint32_t t);

  // Frees joints, clips and roots; counts to 0; not loaded.
  void Release();

  int JointCount() const { return static_cast<int>(joints_.size()); }
  int ClipCount() const { return static_cast<int>(clips_.size()); }
  const Joint& JointAt(int index) const { return joints_[static_cast<size_t>(index)]; }
  const AnimationClip& Clip(int index) const { return clips_[static_cast<size_t>(index)]; }
  // Joint indices in evaluation order (depth first from the roots).
  const std::vector<int>& EvaluationOrder() const { return order_; }

 private:
  bool Parse(const uint8_t* data, size_t size, std::string* reason);

  bool loaded_ = false;
  std::vector<Joint> joints_;
  std::vector<AnimationClip> clips_;
  std::vector<int> order_;
};
