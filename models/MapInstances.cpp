/*
 * Turns the bytes of a scene map into records, puts instances on their tracks and moves them frame
 * by frame. PlaceInstances needs the tracks loaded and turns the parsed track index and start
 * segment into a running position, which UpdateInstances then carries on. The instances take turns
 * with the track set's one cursor: their own state is copied in, advanced and copied back, with
 * target points switched off meanwhile. The fog band is worked out separately, from a view depth
 * alone.
 */
#include "models/MapInstances.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/ByteReader.h"
#include "models/CameraTrackSet.h"

namespace {

bool Refuse(std::string* reason, const std::string& why) {
  if (reason) *reason = why;
  return false;
}

// Why a name field failed: no NUL before the end of the bytes, or too long for its field.
std::string NameFault(const ByteReader& in, const uint8_t* data, size_t size) {
  // The reader has to be a copy taken before the failed read, so that its offset is the start of
  // the name.
  const size_t at = in.offset();
  return std::memchr(data + at, 0, size - at) ? "of 100 characters or more" : "without its end";
}

}  // namespace

bool ParseSceneMap(const uint8_t* data, size_t size, SceneMapFile& out, std::string* reason) {
  if (reason) reason->clear();
  if (!data) size = 0;
  ByteReader in(data, size);
  // Filled apart from out and copied over only at the end, so a refusal halfway changes nothing
  // for the caller.
  auto map = std::make_unique<SceneMapFile>();
  int32_t m = 0;
  if (!in.I32(m)) return Refuse(reason, "cut short in the model count");
  if (m < 0 || m > SceneMapFile::kMaxModels)
    return Refuse(reason, "model count " + std::to_string(m) + " outside 0 ... 50");
  for (int32_t i = 0; i < m; ++i) {
    MapModelRecord& rec = map->models[i];
    const std::string which = "model " + std::to_string(i);
    ByteReader before = in;
    if (!in.CString(rec.model, sizeof rec.model))
      return Refuse(reason, which + ": model name " + NameFault(before, data, size));
    before = in;
    if (!in.CString(rec.animation, sizeof rec.animation))
      return Refuse(reason, which + ": animation name " + NameFault(before, data, size));
    if (!in.Skip(1)) return Refuse(reason, which + " cut short after its names");
  }
  int32_t n = 0;
  if (!in.I32(n)) return Refuse(reason, "cut short in the instance count");
  if (n < 0 || n > SceneMapFile::kMaxInstances)
    return Refuse(reason, "instance count " + std::to_string(n) + " outside 0 ... 200");
  // With 250 bytes left, 250 / 121 = 2 records fit, so a count of 3 is refused before any is read.
  if (in.remaining() / SceneMapFile::kInstanceRecordSize < static_cast<size_t>(n)) {
    return Refuse(reason, std::to_string(n) + " instances need " +
                              std::to_string(n * SceneMapFile::kInstanceRecordSize) +
                              " bytes, " + std::to_string(in.remaining()) + " are left");
  }
  for (int32_t i = 0; i < n; ++i) {
    MapInstance& inst = map->instances[i];
    uint8_t oneShot = 0;
    // The order is the file's. Thirty four-byte fields and the single one-shot byte make up the
    // 121 bytes of kInstanceRecordSize, so a change to these reads must change that constant too.
    in.F32(inst.position.x), in.F32(inst.position.y), in.F32(inst.position.z);
    in.F32(inst.height);
    for (auto& row : inst.placement.m)
      for (float& v : row) in.F32(v);
    in.F32(inst.fogStart), in.F32(inst.fogEnd), in.F32(inst.cullDepth);
    in.I32(inst.group);
    in.U8(oneShot);
    in.F32(inst.trackOffset.x), in.F32(inst.trackOffset.y), in.F32(inst.trackOffset.z);
    in.I32(inst.trackIndex);
    in.I32(inst.startSegment);
    in.I32(inst.modelIndex);
    const std::string which = "instance " + std::to_string(i);
    if (!in.ok()) return Refuse(reason, which + " cut short");
    // Only the byte value 1 makes an instance one-shot.
    inst.oneShot = oneShot == 1;
    if (inst.modelIndex < 0 || inst.modelIndex >= SceneMapFile::kMaxModels)
      return Refuse(reason, which + ": model index " + std::to_string(inst.modelIndex) +
                                " outside 0 ... 49");
    if (inst.trackIndex < -1 || inst.trackIndex >= SceneMapFile::kMaxTracks)
      return Refuse(reason, which + ": track index " + std::to_string(inst.trackIndex) +
                                " neither -1 nor in 0 ... 49");
  }
  map->modelCount = m;
  map->instanceCount = n;
  out = *map;
  return true;
}

float ViewDepth(const gfx::Matrix4& v, gfx::Vec3 p) {
  return p.x * v.m[0][2] + p.y * v.m[1][2] + p.z * v.m[2][2] + v.m[3][2];
}

InstanceFog FogForInstance(float z, float fogStart, float fogEnd, uint32_t water) {
  InstanceFog fog;
  if (fogStart == -1.0f) return fog;
  if (z <= fogEnd) {
    fog.set = true;
    fog.start = fogStart;
    fog.end = fogEnd;
    fog.colour = 0xFF094A6Fu;
  } else if (z < 150.0f) {
    // Here z lies between fogEnd and 150. With fogEnd 50 and z 100, f is 0.5 and the start becomes
    // (20 - 50) * 0.5 + fogStart, 15 below fogStart. As z nears fogEnd, f goes to 0 and the start
    // meets that of the nearer band.
    float f = (z - fogEnd) / (150.0f - fogEnd);
    if (!(f >= 0.0f)) f = 0.0f;  // a band end that is not a number
    if (f > 1.0f) f = 1.0f;
    fog.set = true;
    fog.start = (20.0f - (z - fogEnd)) * f + fogStart;
    fog.end = z;
    // From (9, 74, 111) towards the water, truncated.
    auto channel = [f, water](int shift, float near) {
      const float far = static_cast<float>((water >> shift) & 0xFFu);
      return static_cast<uint32_t>((far - near) * f + near) << shift;
    };
    fog.colour = 0xFF000000u | channel(16, 9.0f) | channel(8, 74.0f) | channel(0, 111.0f);
  }
  return fog;
}

// Speed 1.7 gives 100, twice the normal rate. The clamp keeps the result between about -5.9 and
// 144.1, so 100 + b stays positive.
float AnimationBoost(float speed) {
  const float e = speed < 0.5f ? 0.5f : (speed > 2.2f ? 2.2f : speed);
  return e / 1.7f * 150.0f - 50.0f;
}

void UpdateInstances(MapInstance* instances, int count, CameraTrackSet* tracks, float dt,
                     const std::function<float(int)>& clipLength) {
  for (int i = 0; i < count; ++i) {
    MapInstance& inst = instances[i];
    float b = 0.0f;
    // A step of no time moves no one: the track's cursor would not be placed for it, and the
    // instance would take the position the cursor was last left at (another instance's).
    if (tracks && inst.trackIndex != -1 && (!inst.oneShot || inst.active) && dt != 0.0f) {
      TrackCursor& c = tracks->cursor;
      // The cursor may still carry the end reached by the instance before.
      c.finished = false;
      c.distance = inst.distance;
      c.segment = inst.segment;
      c.track = inst.trackIndex;
      c.yaw = inst.yaw;
      c.pitch = inst.pitch;
      c.useTargets = false;
      tracks->AdvanceTrack(dt);
      c.useTargets = true;
      // A one-shot instance stops moving once its track is finished.
      if (inst.oneShot) inst.active = !c.finished;
      inst.yaw = c.yaw;
      inst.pitch = c.pitch;
      inst.trackPosition = c.position;
      inst.distance = c.distance;
      inst.segment = c.segment;
      b = AnimationBoost(c.speed);
    }
    // A negative length leaves the animation time untouched; a length of 0 lets it run on without
    // wrapping.
    const float clip = clipLength ? clipLength(inst.modelIndex) : -1.0f;
    if (clip >= 0.0f) {
      inst.animTime += (100.0f + b) * dt;
      if (clip > 0.0f) {
        // For a clip of 1000, a time of 4500 goes to 500 in one step, while 2300 is brought down
        // to 300 by two subtractions.
        if (inst.animTime > 4.0f * clip) inst.animTime = std::fmod(inst.animTime, clip);
        while (clip < inst.animTime) inst.animTime -= clip;
      }
    }
  }
}

void PlaceInstances(MapInstance* instances, int count, CameraTrackSet& tracks) {
  for (int i = 0; i < count; ++i) {
    MapInstance& inst = instances[i];
    if (inst.trackIndex == -1) continue;
    if (!tracks.Flyable(inst.trackIndex)) {
      inst.trackIndex = -1;
      continue;
    }
    const int segments = tracks.tracks[inst.trackIndex].segmentCount;
    // A start segment the track does not have falls back to the first.
    if (inst.startSegment < 0 || inst.startSegment >= segments) inst.startSegment = 0;
    inst.segment = inst.startSegment;
    tracks.cursor.useTargets = false;
    tracks.StartTrack(inst.trackIndex, inst.segment);
    // Copied out at once, since the next StartTrack overwrites the cursor.
    inst.yaw = tracks.cursor.yaw;
    inst.pitch = tracks.cursor.pitch;
    inst.trackPosition = tracks.cursor.position;
    inst.distance = 0.0f;
    // One-shot instances stay where they are placed until active is set; the others move
    // regardless of it.
    inst.active = false;
  }
  tracks.cursor.useTargets = true;
}
