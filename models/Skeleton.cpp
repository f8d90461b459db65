/*
 * Turns an animation file into a table of joints with keyframe tracks, and a clip number and tick
 * time into one matrix per joint. Load empties the skeleton, lets Parse fill it and empties it
 * again on refusal, so nothing half built stays behind. Parse links the joints by raw pointers
 * into the joint table and fixes a parents-first order; Evaluate walks that order, samples each
 * joint's track and writes its current matrix. That matrix holds the joint's own motion: the
 * parent's is not multiplied in here.
 */
#include "models/Skeleton.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/ByteReader.h"
#include "base/FileBytes.h"

namespace {

constexpr uint32_t kAccumulate = 1u;
constexpr size_t kClipBytes = 68;
// Both kinds of key fill this size, 16 bytes read and 24 skipped for a position, 20 and 20 for a
// rotation, so one size check covers the loop that reads them.
constexpr size_t kKeyBytes = 40;
// Joint indices travel as 16 bits in the skinning tables.
constexpr int32_t kMaxJoints = 65535;


}  // namespace

// The identity start matters for accumulating clips, which multiply onto whatever current_ holds
// at their first evaluation.
Joint::Joint() {
  gfx::MatrixIdentity(&bind_);
  gfx::MatrixIdentity(&current_);
}

Joint* Joint::Child(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)];
}

const JointTrack* Joint::Track(int clip) const {
  if (clip < 0 || clip >= static_cast<int>(tracks_.size())) return nullptr;
  return &tracks_[static_cast<size_t>(clip)];
}

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity.
void Joint::ReleaseTracks() {
  std::vector<JointTrack>().swap(tracks_);
  std::vector<Joint*>().swap(children_);
}

// Searches from the end, so among keys of equal time the last one wins. With times 0, 10, 20 and t
// = 15 the result is 1. No keys also gives 0, so callers test for an empty list before indexing.
size_t Joint::FindPositionKey(const std::vector<PositionKey>& keys, uint32_t t) {
  for (size_t i = keys.size(); i-- > 0;) {
    if (keys[i].time <= t) return i;
  }
  return 0;
}

size_t Joint::FindRotationKey(const std::vector<RotationKey>& keys, uint32_t t) {
  for (size_t i = keys.size(); i-- > 0;) {
    if (keys[i].time <= t) return i;
  }
  return 0;
}

// The early returns keep the unsigned subtractions from wrapping and the divisor above zero. Keys
// at 10 and 20 with t = 15 give 5 / 10 = 0.5.
float Joint::KeyFraction(uint32_t keyTime, uint32_t nextTime, uint32_t t) {
  if (nextTime <= keyTime || t <= keyTime) return 0.0f;
  if (t >= nextTime) return 1.0f;
  return static_cast<float>(static_cast<double>(t - keyTime) /
                            static_cast<double>(nextTime - keyTime));
}

gfx::Quaternion Joint::Slerp(const gfx::Quaternion& q0, const gfx::Quaternion& q1In, float f) {
  gfx::Quaternion q1 = q1In;
  float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
  // A quaternion and its negation are the same rotation; a negative dot product means the other
  // sign lies nearer, so q1 is flipped to turn the short way.
  if (d < 0.0f) {
    q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
    d = -d;
  }
  float s0, s1;
  // For nearly equal rotations sin(omega) approaches zero and the division would break down, so
  // plain linear weights take over. At a dot product of 0 and f = 0.5, both weights are sin(45°) /
  // sin(90°), about 0.707.
  if (1.0f - d > 0.000001f) {
    const float omega = std::acos(d > 1.0f ? 1.0f : d);
    const float sinOmega = std::sin(omega);
    s0 = std::sin((1.0f - f) * omega) / sinOmega;
    s1 = std::sin(f * omega) / sinOmega;
  } else {
    s0 = 1.0f - f;
    s1 = f;
  }
  return {s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z,
          s0 * q0.w + s1 * q1.w};
}

void Joint::Sample(int clip, uint32_t t, float position[3], gfx::Quaternion* rotation) const {
  // The outputs get their defaults first, so a missing track or an empty key list can simply leave
  // them alone.
  position[0] = position[1] = position[2] = 0.0f;
  *rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  const JointTrack* track = Track(clip);
  if (track == nullptr) return;
  const std::vector<PositionKey>& pk = track->positionKeys;
  if (!pk.empty()) {
    const size_t k = FindPositionKey(pk, t);
    const PositionKey& a = pk[k];
    position[0] = a.x;
    position[1] = a.y;
    position[2] = a.z;
    if (k + 1 < pk.size()) {
      const PositionKey& b = pk[k + 1];
      const float f = KeyFraction(a.time, b.time, t);
      if (f != 0.0f) {
        position[0] = a.x + (b.x - a.x) * f;
        position[1] = a.y + (b.y - a.y) * f;
        position[2] = a.z + (b.z - a.z) * f;
      }
    }
  }
  const std::vector<RotationKey>& rk = track->rotationKeys;
  if (!rk.empty()) {
    const size_t k = FindRotationKey(rk, t);
    const RotationKey& a = rk[k];
    *rotation = {a.x, a.y, a.z, a.w};
    if (k + 1 < rk.size()) {
      const RotationKey& b = rk[k + 1];
      const float f = KeyFraction(a.time, b.time, t);
      if (f != 0.0f) *rotation = Slerp(*rotation, {b.x, b.y, b.z, b.w}, f);
    }
  }
}

// Joint declares its destructor and so has no implicit move: the base part, root list included, is
// copied. The copied pointers stay valid because moving joints_ hands over the same storage.
// Release then clears what the source still holds.
Skeleton::Skeleton(Skeleton&& other) noexcept
    : Joint(std::move(other)),
      loaded_(other.loaded_),
      joints_(std::move(other.joints_)),
      clips_(std::move(other.clips_)),
      order_(std::move(other.order_)) {
  other.Release();
}

Skeleton& Skeleton::operator=(Skeleton&& other) noexcept {
  // Without this test a self-assignment would release the very data it is about to take.
  if (this != &other) {
    Release();
    Joint::operator=(std::move(other));
    loaded_ = other.loaded_;
    joints_ = std::move(other.joints_);
    clips_ = std::move(other.clips_);
    order_ = std::move(other.order_);
    other.Release();
  }
  return *this;
}

// A length of 0 for an unknown clip sends Evaluate down its past-the-end branch at any t, where
// the missing track gives the identity.
uint32_t Skeleton::ClipLength(int clip) const {
  if (clip < 0 || clip >= static_cast<int>(clips_.size())) return 0;
  return clips_[static_cast<size_t>(clip)].length;
}

uint32_t Skeleton::ClipFlags(int clip) const {
  if (clip < 0 || clip >= static_cast<int>(clips_.size())) return 0;
  return clips_[static_cast<size_t>(clip)].flags;
}

bool Skeleton::Load(const char* name, const void* bytes, size_t size, std::string* reason) {
  Release();
  if (reason) reason->clear();
  if (bytes == nullptr) {
    // This buffer may end with the block, since Parse copies all it keeps.
    std::vector<uint8_t> file;
    if (!ReadFileBytes(name, file)) {
      if (reason) *reason = std::string("cannot open \"") + (name ? name : "") + "\"";
      return false;
    }
    loaded_ = Parse(file.data(), file.size(), reason);
  } else {
    loaded_ = Parse(static_cast<const uint8_t*>(bytes), size, reason);
  }
  if (!loaded_) Release();
  return loaded_;
}

namespace {

bool Refuse(std::string* reason, const std::string& why) {
  if (reason) *reason = why;
  return false;
}

}  // namespace

bool Skeleton::Parse(const uint8_t* data, size_t size, std::string* reason) {
  ByteReader r(data, size);
  r.Skip(4);
  const int32_t jointCount = r.I32();
  const int32_t clipCount = r.I32();
  if (!r.ok()) return Refuse(reason, "header cut short: " + std::to_string(size) + " bytes of 12");
  if (jointCount < 0 || jointCount > kMaxJoints)
    return Refuse(reason, "joint count " + std::to_string(jointCount) + " outside 0 ... 65535");
  if (clipCount < 0) return Refuse(reason, "clip count " + std::to_string(clipCount) + " below 0");
  const size_t J = static_cast<size_t>(jointCount);
  const size_t C = static_cast<size_t>(clipCount);
  // Checked before the resize, so a huge count in a short file is refused without allocating for
  // it.
  if (!r.Has(C, kClipBytes))
    return Refuse(reason, std::to_string(C) + " clip records of 68 bytes exceed the file");
  clips_.resize(C);
  for (AnimationClip& clip : clips_) {
    uint8_t raw[kClipBytes];
    r.Read(raw, kClipBytes);
    std::memcpy(clip.reserved0, raw + 4, sizeof clip.reserved0);
    std::memcpy(clip.reserved1, raw + 40, sizeof clip.reserved1);
    clip.flags = ByteReader::LoadLE32(raw);
    clip.length = ByteReader::LoadLE32(raw + 36);
  }
  // Every joint record holds at least its parent, child count, matrix and C track headers.
  if (!r.Has(J, 72 + 12 * static_cast<uint64_t>(C)))
    return Refuse(reason, std::to_string(J) + " joint records exceed the file");
  // Sized once, before any pointer into it is taken; growing the table later would leave the
  // parent and child pointers dangling.
  joints_.resize(J);
  for (size_t j = 0; j < J; ++j) {
    Joint& joint = joints_[j];
    const std::string which = "joint " + std::to_string(j);
    const int32_t parent = r.I32();
    const uint32_t childCount = r.U32();
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) joint.bind_.m[row][col] = r.F32();
    }
    // The parent may come later in the file, as its slot already exists. Any other index leaves
    // the pointer null, which marks a root.
    if (parent >= 0 && parent < jointCount) joint.parent_ = &joints_[static_cast<size_t>(parent)];
    if (!r.Has(childCount, 4))
      return Refuse(reason, which + ": " + std::to_string(childCount) + " children exceed the file");
    joint.children_.reserve(childCount);
    for (uint32_t c = 0; c < childCount; ++c) {
      const uint32_t child = r.U32();
      // Read as unsigned, so a negative index appears as a huge one and is refused here too.
      if (child >= J) {
        return Refuse(reason, which + ": child index " + std::to_string(child) +
                                  " outside the " + std::to_string(J) + " joints");
      }
      joint.children_.push_back(&joints_[child]);
    }
    joint.tracks_.resize(C);
    for (size_t t = 0; t < C; ++t) {
      JointTrack& track = joint.tracks_[t];
      r.Skip(4);
      const uint32_t p = r.U32();
      const uint32_t q = r.U32();
      const std::string clip = which + " clip " + std::to_string(t);
      if (!r.Has(p, kKeyBytes))
        return Refuse(reason, clip + ": " + std::to_string(p) + " position keys exceed the file");
      track.positionKeys.resize(p);
      for (PositionKey& k : track.positionKeys) {
        k.time = r.U32();
        k.x = r.F32();
        k.y = r.F32();
        k.z = r.F32();
        r.Skip(24);
      }
      if (!r.Has(q, kKeyBytes))
        return Refuse(reason, clip + ": " + std::to_string(q) + " rotation keys exceed the file");
      track.rotationKeys.resize(q);
      for (RotationKey& k : track.rotationKeys) {
        k.time = r.U32();
        k.x = r.F32();
        k.y = r.F32();
        k.z = r.F32();
        k.w = r.F32();
        r.Skip(20);
      }
    }
    if (!r.ok()) return Refuse(reason, which + " cut short");
  }
  for (Joint& joint : joints_) {
    if (joint.parent_ == nullptr) children_.push_back(&joint);
  }
  // Evaluation order: depth first from the roots, each joint once.
  std::vector<uint8_t> seen(J, 0);
  // Reversed, so that the first root is popped first.
  std::vector<Joint*> stack(children_.rbegin(), children_.rend());
  order_.reserve(J);
  while (!stack.empty()) {
    Joint* joint = stack.back();
    stack.pop_back();
    const size_t index = static_cast<size_t>(joint - joints_.data());
    if (seen[index]) {
      return Refuse(reason, "joint " + std::to_string(index) +
                                " reached twice through the child tables");
    }
    seen[index] = 1;
    order_.push_back(static_cast<int>(index));
    // Pushed in reverse to visit children in table order: root 0 with children 1 and 2, and 3
    // under 1, gives 0, 1, 3, 2.
    for (size_t c = joint->children_.size(); c-- > 0;) stack.push_back(joint->children_[c]);
  }
  return true;
}

void Skeleton::Evaluate(int clip, uint32_t t) {
  if (!loaded_) return;
  const uint32_t length = ClipLength(clip);
  const bool accumulate = (ClipFlags(clip) & kAccumulate) != 0;
  for (int index : order_) {
    Joint& joint = joints_[static_cast<size_t>(index)];
    float position[3];
    gfx::Quaternion rotation;
    // With a length of 100, t = 99 interpolates and t = 100 takes the found keys unblended.
    if (t < length) {
      joint.Sample(clip, t, position, &rotation);
    } else {
      // At or past the clip's end: the keys found for t, as they are.
      position[0] = position[1] = position[2] = 0.0f;
      rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      if (const JointTrack* track = joint.Track(clip)) {
        if (!track->positionKeys.empty()) {
          const PositionKey& k = track->positionKeys[FindPositionKey(track->positionKeys, t)];
          position[0] = k.x;
          position[1] = k.y;
          position[2] = k.z;
        }
        if (!track->rotationKeys.empty()) {
          const RotationKey& k = track->rotationKeys[FindRotationKey(track->rotationKeys, t)];
          rotation = {k.x, k.y, k.z, k.w};
        }
      }
    }
    gfx::Matrix4 local;
    gfx::MatrixRotationQuaternion(&local, &rotation);
    // The translation goes in the fourth row, after the rotation has filled the matrix.
    local.m[3][0] = position[0];
    local.m[3][1] = position[1];
    local.m[3][2] = position[2];
    local.m[3][3] = 1.0f;
    if (accumulate) {
      // The result builds on the previous call's, so evaluating the same time twice applies the
      // motion twice.
      gfx::MatrixMultiply(&joint.current_, &local, &joint.current_);
    } else {
      joint.current_ = local;
    }
  }
}

// Works on an empty skeleton as well, which Load, the moves and the destructor rely on.
void Skeleton::Release() {
  for (Joint& joint : joints_) joint.ReleaseTracks();
  std::vector<Joint>().swap(joints_);
  std::vector<AnimationClip>().swap(clips_);
  std::vector<int>().swap(order_);
  ReleaseTracks();  // the root list
  loaded_ = false;
}
