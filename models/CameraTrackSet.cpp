/*
 * Loads camera tracks and flies a cursor along them. LoadTracks parses the bytes, cuts each track
 * into Bezier segments and measures them; StartTrack places the cursor, and AdvanceTrack moves it
 * by one time step and turns the view. Segment s uses nodes 3s to 3s + 3, so neighbours share an
 * end node, and t runs backwards, from 1 at the first node to 0 at the last. The cursor's distance
 * counts from the start of its current segment.
 */
#include "models/CameraTrackSet.h"

#include <cmath>
#include <string>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ByteReader.h"
#include "base/FileBytes.h"

using gfx::Vec3;

namespace {

constexpr float kDegrees = 57.29577951f;
// Measuring and flying must cut a segment into the same number of chords. Otherwise the distance
// walked in AdvanceTrack would not add up to the stored length.
constexpr int kSteps = 150;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// The same curve as EvaluateBezier, with t = 1 at n[0], but in double precision for two points
// that lie very close together.
void BezierDouble(const TrackNode* n, double t, double out[3]) {
  const double u = 1.0 - t;
  const double w[4] = {t * t * t, 3.0 * t * t * u, 3.0 * t * u * u, u * u * u};
  out[0] = out[1] = out[2] = 0.0;
  for (int i = 0; i < 4; ++i) {
    out[0] += w[i] * n[i].position.x;
    out[1] += w[i] * n[i].position.y;
    out[2] += w[i] * n[i].position.z;
  }
}

bool ReadVec(ByteReader& in, Vec3& v) { return in.F32(v.x) && in.F32(v.y) && in.F32(v.z); }

bool Refuse(std::string* reason, std::string why) {
  if (reason) *reason = std::move(why);
  return false;
}

std::string Where(int32_t track, uint32_t node) {
  return "track " + std::to_string(track) + " node " + std::to_string(node);
}

// Parses a whole track file into tracks/count; false, and *reason says why, when it does not
// fit.
bool ParseTracks(const uint8_t* data, size_t size, CameraTrack* tracks, int32_t& count,
                 std::string* reason) {
  ByteReader in(data, size);
  int32_t n = 0;
  if (!in.I32(n)) return Refuse(reason, "cut short in the track count");
  if (n < 0 || n > CameraTrackSet::kMaxTracks)
    return Refuse(reason, "track count " + std::to_string(n) + " outside 0 ... 50");
  for (int32_t i = 0; i < n; ++i) {
    CameraTrack& track = tracks[i];
    uint32_t nodes = 0;
    uint8_t extra = 0, shot = 0;
    if (!in.U32(nodes) || !in.U8(extra) || !in.U8(shot))
      return Refuse(reason, "track " + std::to_string(i) + " of " + std::to_string(n) +
                                " cut short in its header");
    // Only the low 16 bits count, so 0x00010004 means 4 nodes.
    nodes &= 0xFFFF;
    if (nodes > CameraTrack::kMaxNodes)
      return Refuse(reason, "track " + std::to_string(i) + " has " + std::to_string(nodes) +
                                " nodes, more than 150");
    track.nodeCount = static_cast<uint16_t>(nodes);
    track.extra = extra == 1;
    track.shot = shot == 1;
    for (uint32_t j = 0; j < nodes; ++j) {
      TrackNode& node = track.nodes[j];
      uint8_t hasTarget = 0;
      if (!ReadVec(in, node.position) || !in.U8(hasTarget))
        return Refuse(reason, Where(i, j) + " cut short");
      node.hasTarget = hasTarget == 1;
      node.target = {0, 0, 0};
      // The target is in the file only when its flag byte is 1, so a node takes 21 or 33 bytes.
      // Any other flag value must not read it, or all later nodes would be out of step.
      if (node.hasTarget && !ReadVec(in, node.target))
        return Refuse(reason, Where(i, j) + " cut short in its target");
      if (!in.F32(node.speed) || !in.F32(node.wait))
        return Refuse(reason, Where(i, j) + " cut short in its speed or wait");
      // One NaN or infinity here would spread into the segment lengths and the camera's position.
      const char* bad = !Finite(node.position) ? "position"
                        : !Finite(node.target) ? "target"
                        : !Finite(node.speed)  ? "speed"
                        : !Finite(node.wait)   ? "wait"
                                               : nullptr;
      if (bad) return Refuse(reason, Where(i, j) + ": " + bad + " is not a finite number");
      // A negative pause would hold the cursor for ever.
      if (node.wait < 0.0f) node.wait = 0.0f;
    }
    // No segments exist until LoadTracks has counted them.
    track.segmentCount = 0;
  }
  count = n;
  return true;
}

}  // namespace

// Degrees from +x towards +z: 0 is +x, 90 is +z, 180 is -x. A vertical direction has no heading
// and gives the fallback. The arc tangent covers only -90 to 90, so the signs choose the half: (x
// -1, z 1) gives -45 + 180 = 135, and (x 1, z -1) gives -45 + 360 = 315.
float HeadingDegrees(Vec3 d, float fallback) {
  if (d.x == 0.0f && d.z == 0.0f) return fallback;
  float yaw = std::atan(d.z / d.x) * kDegrees;
  if (d.x < 0.0f) {
    yaw += 180.0f;
  } else if (d.x > 0.0f && d.z < 0.0f) {
    yaw += 360.0f;
  } else if (yaw < 0.0f) {
    yaw += 360.0f;  // straight towards -z: 270 rather than -90, the same heading
  }
  return yaw;
}

float PitchDegrees(Vec3 d) {
  // Rounding can leave a unit vector's y just above 1, where asin would return NaN.
  const float y = d.y > 1.0f ? 1.0f : (d.y < -1.0f ? -1.0f : d.y);
  return std::asin(y) * kDegrees;
}

Vec3 CameraTrackSet::EvaluateBezier(float t, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
  const float u = 1.0f - t;
  // The weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
  return p0 * (t * t * t) + p1 * (3.0f * t * t * u) + p2 * (3.0f * t * u * u) + p3 * (u * u * u);
}

Vec3 CameraTrackSet::PointOn(int track, int segment, float t) const {
  const TrackNode* n = tracks[track].nodes + 3 * segment;
  return EvaluateBezier(t, n[0].position, n[1].position, n[2].position, n[3].position);
}

int32_t CameraTrackSet::LoadTracks(const char* fileName, const uint8_t* image, size_t size,
                                   std::string* reason) {
  if (reason) reason->clear();
  std::vector<uint8_t> file;
  // Bytes that are passed in win over the file name, which then is not opened.
  if (!image) {
    if (!fileName) {
      if (reason) *reason = "no bytes and no file name";
      return kFail;
    }
    if (!ReadFileBytes(fileName, file)) {
      if (reason) *reason = std::string("cannot open \"") + fileName + "\"";
      return kFail;
    }
    image = file.data();
    size = file.size();
  }
  // Parsing goes into a separate array, so a damaged file leaves the tracks already loaded as they
  // were. It is on the heap because of its size.
  auto parsed = std::make_unique<CameraTrack[]>(kMaxTracks);
  int32_t count = 0;
  if (!ParseTracks(image, size, parsed.get(), count, reason)) return kFail;
  // This has to be set before the loop, since MeasureSegments ignores tracks at or beyond
  // trackCount.
  trackCount = count;
  std::string skipped;
  for (int32_t i = 0; i < count; ++i) {
    tracks[i] = parsed[i];
    cursor.track = i;
    if (tracks[i].nodeCount >= 2) {
      // Every segment after the first needs three more nodes: 4 nodes give 1 segment, 7 give 2,
      // and 9 also give 2 with the last two nodes unused. Two or three nodes give none.
      tracks[i].segmentCount = (tracks[i].nodeCount - 1) / 3;
      MeasureSegments(i);
    }
    if (tracks[i].segmentCount == 0) {
      skipped += "; track " + std::to_string(i) + " skipped: " +
                 std::to_string(tracks[i].nodeCount) + " nodes, fewer than 4";
      continue;
    }
    // The lap as the cursor adds it up. One that overflows would put the camera at infinity
    // or NaN; one of a few rounding errors (all nodes at one point) would end a shot in every
    // frame. Neither can be flown.
    float lap = 0.0f;
    for (int s = 0; s < tracks[i].segmentCount; ++s) lap += tracks[i].segmentLengths[s];
    if (!(std::isfinite(lap) && lap >= kMinLap)) {
      tracks[i].segmentCount = 0;
      char text[96];
      std::snprintf(text, sizeof text, "; track %d skipped: length %g, %s", static_cast<int>(i),
                    static_cast<double>(lap), std::isfinite(lap) ? "below 0.01" : "not finite");
      skipped += text;
    }
  }
  // The first two characters are the leading separator. A reason can thus come with a successful
  // result, naming the tracks that were skipped.
  if (reason && !skipped.empty()) *reason = skipped.substr(2);
  cursor.track = 0;
  return 0;
}

void CameraTrackSet::MeasureSegments(int k) {
  if (k < 0 || k >= trackCount) return;
  CameraTrack& track = tracks[k];
  for (int s = 0; s < track.segmentCount; ++s) {
    float length = 0.0f;
    // The length is the sum of 150 straight chords, starting at t = 1, the segment's first node.
    Vec3 previous = PointOn(k, s, 1.0f);
    for (int step = 1; step <= kSteps; ++step) {
      const Vec3 current = PointOn(k, s, 1.0f - float(step) / kSteps);
      length += gfx::Length(current - previous);
      previous = current;
    }
    track.segmentLengths[s] = length;
  }
}

void CameraTrackSet::StartTrack(int k, int s) {
  cursor.track = k;
  cursor.finished = false;
  cursor.distance = 0.0f;
  cursor.segment = s;
  // A track that cannot be flown leaves position and angles as they were.
  if (!Flyable(k)) {
    cursor.wait = 0.0f;
    return;
  }
  const TrackNode& first = tracks[k].nodes[0];
  cursor.wait = first.wait;
  cursor.position = PointOn(k, 0, 1.0f);
  // Without a target the camera looks along the path, at a point 3.5 percent of the curve
  // parameter ahead.
  const Vec3 look =
      first.hasTarget && cursor.useTargets ? first.target : PointOn(k, 0, 0.965f);
  const Vec3 d = gfx::Normalised(look - cursor.position);
  if (gfx::Length(d) == 0.0f) return;
  // The angles are set at once here, while AdvanceTrack only eases towards them, so a new track
  // starts with a cut and not a swing.
  cursor.pitch = PitchDegrees(d);
  cursor.yaw = HeadingDegrees(d, cursor.yaw);
}

int32_t CameraTrackSet::AdvanceTrack(float dt) {
  // The flag holds for one call only, so a caller has to read it after each step.
  cursor.finished = false;
  if (dt == 0.0f) return 0;
  const int k = cursor.track;
  if (!Flyable(k)) return 0;
  const CameraTrack& track = tracks[k];
  int s = cursor.segment;
  if (s < 0 || s >= track.segmentCount) s = 0;

  // Pause.
  if (cursor.wait > 0.0f) {
    cursor.wait -= dt;
    if (cursor.wait <= 0.0f) {
      // Time left over from the pause is spent moving: a wait of 0.5 and a step of 0.8 leave 0.3.
      // The turning further down uses this shortened step as well.
      dt = -cursor.wait;
      cursor.wait = 0.0f;
    }
  }

  // Move.
  if (cursor.wait == 0.0f) {
    const float* lengths = track.segmentLengths;
    float lap = 0.0f;
    for (int i = 0; i < track.segmentCount; ++i) lap += lengths[i];
    // Speeds, waits and targets count at the segment's end nodes only; the two nodes between them
    // just shape the curve.
    const float from = track.nodes[3 * s].speed, to = track.nodes[3 * s + 3].speed;
    // Speed changes linearly with distance: from 2 to 6 over a length of 100, it is 3 at distance
    // 25.
    cursor.speed = lengths[s] > 0.0f ? (to - from) * cursor.distance / lengths[s] + from : from;
    // The lower bound keeps the camera from stopping for good at a speed of 0, and the negated
    // test also catches NaN.
    if (!(cursor.speed >= 0.01f)) cursor.speed = 0.01f;
    cursor.distance += dt * cursor.speed;
    if (lap <= 0.0f) {
      cursor.distance = 0.0f;
    } else if (!std::isfinite(cursor.distance)) {
      cursor.distance = 1.5f * lap;  // wraps once below
    } else if (cursor.distance > 2.0f * lap) {
      // More than a whole lap in one step: the laps in between change nothing but the flag.
      cursor.distance = std::fmod(cursor.distance, lap) + lap;
    }
    // The rest of the distance carries over into the next segment. If one step crosses several,
    // the wait of the last node reached applies.
    while (lap > 0.0f && cursor.distance > lengths[s]) {
      cursor.distance -= lengths[s];
      s += 1;
      if (s >= track.segmentCount) {
        s = 0;
        cursor.finished = true;
      }
      cursor.wait = track.nodes[3 * s].wait;
    }
  }
  cursor.segment = s;

  // Position, and the look-ahead point just beyond it.
  double t = 1.0, ahead = 1.0 - 0.035 / kSteps;
  if (cursor.distance > 0.0f) {
    float accumulated = 0.0f, lastStep = 0.0f;
    // The first pass handles step 0 and adds no length, so after the loop the distance lies
    // between points step - 1 and step.
    int step = -1;
    Vec3 previous = PointOn(k, s, 1.0f);
    while (accumulated < cursor.distance && step < kSteps) {
      step += 1;
      const Vec3 current = PointOn(k, s, 1.0f - float(step) / kSteps);
      lastStep = gfx::Length(current - previous);
      accumulated += lastStep;
      previous = current;
    }
    // The fraction of the last chord that is covered. With chords of 2 and a distance of 5 the
    // walk stops at step 3 with 6, so f is (5 - 4) / 2 = 0.5 and t is 1 - 2.5 / 150.
    float f = lastStep > 0.0f ? (cursor.distance - (accumulated - lastStep)) / lastStep : 0.0f;
    // Rounding can end the walk at the last step just short of the distance; the limit keeps t
    // from passing the segment's end.
    if (f > 1.0f) f = 1.0f;
    t = 1.0 - (double(step - 1) + f) / kSteps;
    // At the end of a segment this falls slightly below 0, where the polynomial simply continues
    // the curve.
    ahead = 1.0 - (double(step - 1) + f + 0.035) / kSteps;
  }
  cursor.position = PointOn(k, s, float(t));

  // Look direction. The look-ahead point lies a tiny step ahead, so the difference is taken
  // in double precision.
  const TrackNode& node = track.nodes[3 * s];
  Vec3 d;
  if (node.hasTarget && cursor.useTargets) {
    d = gfx::Normalised(node.target - cursor.position);
  } else {
    double here[3], there[3];
    BezierDouble(track.nodes + 3 * s, t, here);
    BezierDouble(track.nodes + 3 * s, ahead, there);
    const double dx = there[0] - here[0], dy = there[1] - here[1], dz = there[2] - here[2];
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    d = l > 0.0 ? Vec3{float(dx / l), float(dy / l), float(dz / l)} : Vec3{0, 0, 0};
  }
  // A zero direction, such as a target at the camera's own position, leaves both angles alone.
  if (gfx::Length(d) > 0.0f) {
    // The view covers this share of the remaining angle in each call: with a step of 0.8, a tenth,
    // so 4 of 40 degrees.
    const float rate = dt * 0.125f;
    // Pitch.
    const float pitchTarget = PitchDegrees(d);
    const float dp = pitchTarget - cursor.pitch;
    // A share of 1 or more goes straight to the target, so a long step cannot swing past it.
    if (std::fabs(rate * dp) >= std::fabs(dp)) {
      cursor.pitch = pitchTarget;
    } else {
      cursor.pitch += rate * dp;
    }
    // Yaw, the short way round.
    float y = cursor.yaw;
    if (y > 360.0f) y -= 360.0f;
    if (y < 0.0f) y += 360.0f;
    cursor.yaw = y;
    // Passing the current yaw as the fallback means a vertical look direction causes no turn.
    const float yawTarget = HeadingDegrees(d, y);
    // From 350 to 10 the plain difference is -340; the loops below make it +20, so the camera
    // turns through 0.
    float dy = yawTarget - y;
    while (dy > 180.0f) dy -= 360.0f;
    while (dy < -180.0f) dy += 360.0f;
    if (std::fabs(dy) * rate > std::fabs(dy)) {
      cursor.yaw += dy;
    } else {
      cursor.yaw += (dy < 0.0f ? -1.0f : 1.0f) * std::fabs(dy) * rate;
    }
  }
  // A turn across 0 leaves the range on either side, so the yaw is brought back to 0 up to but not
  // including 360.
  if (cursor.yaw >= 360.0f) cursor.yaw -= 360.0f;
  if (cursor.yaw < 0.0f) cursor.yaw += 360.0f;
  // A tiny negative angle plus 360 rounds to 360 in floats.
  if (cursor.yaw >= 360.0f) cursor.yaw = 0.0f;
  return 0;
}
