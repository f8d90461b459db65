#pragma once
// Camera tracks: chains of cubic Bezier segments read from the track file, and the one cursor
// that moves along them at a speed changing from node to node, pauses at nodes and turns its
// heading and pitch smoothly towards where the path goes (or towards a node's target point).
// The camera and the swimming instances of the scene map share the set and its cursor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/Vector.h"

struct TrackNode {
  gfx::Vec3 position{0, 0, 0};
  float wait = 0.0f;  // pause at this node, scene units (0.1 s)
  bool hasTarget = false;
  gfx::Vec3 target{0, 0, 0};
  float speed = 0.0f;  // world units per scene unit
};

struct CameraTrack {
  static constexpr int kMaxNodes = 150;
  bool extra = false;
  uint16_t nodeCount = 0;
  TrackNode nodes[kMaxNodes];
  float segmentLengths[kMaxNodes] = {};
  int32_t segmentCount = 0;  // (nodeCount - 1) / 3
  bool shot = false;         // a track shot candidate
};

struct TrackCursor {
  bool useTargets = true;
  float speed = 0.75f;
  float distance = 0.0f;
  int32_t segment = 0;
  int32_t track = 0;
  float yaw = 0.0f;    // degrees, 0 <= yaw < 360 after each advance
  float pitch = 0.0f;  // degrees
  gfx::Vec3 position{0, 0, 0};
  float wait = 0.0f;
  bool finished = false;
};

class CameraTrackSet {
 public:
  static constexpr int kMaxTracks = 50;
  static constexpr int32_t kFail = static_cast<int32_t>(0x80004005);

  // Tracks shorter than this (world units, all segments) are not flown.
  static constexpr float kMinLap = 0.01f;

  // Reads the track file from the image, or with a null image the whole named file from disk.
  // Returns 0, or kFail when the file cannot be opened or the bytes do not hold a complete
  // track file within the capacities (more than 50 tracks or 150 nodes, a track cut short,
  // positions, targets, speeds or waits that are not finite numbers); the set is then left
  // as it was. A track of fewer than 4 nodes, or whose length is not finite or below kMinLap,
  // is kept in its place but has no segments (it cannot be flown). When given, *reason says
  // why the file was refused, or which tracks were skipped; it is empty otherwise.
  int32_t LoadTracks(const char* fileName, const uint8_t* image, size_t size,
                     std::string* reason = nullptr);
  void MeasureSegments(int track);
  // B(t) = P0 t^3 + P1 3t^2(1-t) + P2 3t(1-t)^2 + P3 (1-t)^3: t = 1 is P0, t = 0 is P3.
  static gfx::Vec3 EvaluateBezier(float t, gfx::Vec3 p0, gfx::Vec3 p1, gfx::Vec3 p2, gfx::Vec3 p3);
  // The point at t on segment s of track k.
  gfx::Vec3 PointOn(int track, int segment, float t) const;
  void StartTrack(int track, int segment);
  int32_t AdvanceTrack(float dt);

  // Whether track k exists and has at least one segment (at least 4 nodes and a length that
  // is finite and at least kMinLap): only such tracks can be flown.
  bool Flyable(int track) const {
    return track >= 0 && track < trackCount && tracks[track].segmentCount > 0;
  }

  int32_t trackCount = 0;
  CameraTrack tracks[kMaxTracks];
  TrackCursor cursor;
};

// The heading of a direction in degrees as the tracks measure it: atan(z / x), plus 180 when
// x < 0, plus 360 when x > 0 and z < 0. A direction with x = z = 0 has no heading: fallback.
float HeadingDegrees(gfx::Vec3 d, float fallback);
// asin(d.y) in degrees (d normalised).
float PitchDegrees(gfx::Vec3 d);
