/*
 * Builds a shuffled round of shots and plays it entry by entry, moving the camera each frame.
 * Begin builds the list and starts its first entry; Update then either flies the camera along a
 * track or turns it towards a swimming instance, and calls ChangeShot at the end, which builds a
 * new list once the old one runs out. The track cursor is shared with the instances, so camera
 * progress is kept in CameraState and loaded into the cursor for each step.
 */
#include "scene/ShotList.h"

#include <cstdlib>

#include "models/MapInstances.h"
#include "models/CameraTrackSet.h"

namespace {

// The clamp to 0 ... 32767 keeps the indices that Build derives from a draw inside the list.
int DrawRandom(const RandomSource& random) {
  const int r = NextRandom(random);
  return r < 0 ? 0 : (r > 32767 ? 32767 : r);
}

bool SameShot(const Shot& a, const Shot& b) { return a.kind == b.kind && a.index == b.index; }

}  // namespace

void ShotList::Build(const CameraTrackSet& tracks, const MapInstance* instances,
                     int instanceCount, const RandomSource& random) {
  // The last entry has to be saved before the refill below overwrites the array.
  const bool remembered = count > 0;
  if (remembered) last = shots[count - 1];
  hasLast = remembered;
  count = 0;
  // Tracks fill the list first, so 100 flagged tracks would leave no room for follow shots.
  for (int i = 0; i < tracks.trackCount && count < kCapacity; ++i) {
    if (tracks.tracks[i].shot && tracks.Flyable(i)) shots[count++] = {i, TrackShot};
  }
  for (int i = 0; i < instanceCount && count < kCapacity; ++i) {
    if (instances[i].oneShot && tracks.Flyable(instances[i].trackIndex)) {
      shots[count++] = {i, FollowShot};
    }
  }
  if (count > 0) {
    const int swaps = static_cast<int>(DrawRandom(random) / 32767.0f * 100.0f + 25.0f);
    for (int n = 0; n < swaps; ++n) {
      // Dividing by 32768, not 32767, keeps the index below count: with 4 shots the highest draw
      // gives 3.99, so 3.
      const int a = static_cast<int>(DrawRandom(random) / 32768.0f * count);
      const int b = static_cast<int>(DrawRandom(random) / 32768.0f * count);
      const Shot t = shots[a];
      shots[a] = shots[b];
      shots[b] = t;
    }
    // Entries are distinct, so the swap brings in a different shot; a list of one swaps with
    // itself and repeats.
    if (hasLast && SameShot(shots[0], last)) {
      const Shot t = shots[0];
      shots[0] = shots[count - 1];
      shots[count - 1] = t;
    }
  }
  cursor = 0;
}

void ShotDirector::Begin(CameraTrackSet& tracks, MapInstance* instances, int instanceCount,
                         const Shot* avoid, int avoidCount) {
  list.Build(tracks, instances, instanceCount, random);
  if (list.count == 0) return;
  auto avoided = [&](const Shot& shot) {
    for (int i = 0; i < avoidCount; ++i) {
      if (SameShot(shot, avoid[i])) return true;
    }
    return false;
  };
  if (avoid && avoided(list.shots[0])) {
    for (int i = 1; i < list.count; ++i) {
      // Swapping drops nothing: the avoided shot still plays later in the round.
      if (avoided(list.shots[i])) continue;
      const Shot t = list.shots[0];
      list.shots[0] = list.shots[i];
      list.shots[i] = t;
      break;
    }
  }
  StartShot(list.shots[0], tracks, instances, instanceCount);
  camera.position = tracks.cursor.position;
}

void ShotDirector::StartShot(const Shot& shot, CameraTrackSet& tracks, MapInstance* instances,
                             int instanceCount) {
  if (shot.kind == FollowShot) {
    if (shot.index < 0 || shot.index >= instanceCount) return;
    MapInstance& m = instances[shot.index];
    // Restarting would make the animal jump on the other screen; only the cursor moves, giving
    // onStarted the current position.
    if (m.active) {
      tracks.cursor.position = m.trackPosition;
      return;
    }
    m.segment = m.startSegment;
    tracks.cursor.useTargets = false;
    tracks.StartTrack(m.trackIndex, m.segment);
    tracks.cursor.useTargets = true;
    m.yaw = tracks.cursor.yaw;
    m.pitch = tracks.cursor.pitch;
    m.trackPosition = tracks.cursor.position;
    m.distance = 0.0f;
    m.active = true;
  } else {
    tracks.StartTrack(shot.index, 0);
    camera.yaw = tracks.cursor.yaw;
    camera.pitch = tracks.cursor.pitch;
    camera.segment = 0;
    camera.distance = 0.0f;
  }
}

void ShotDirector::ChangeShot(CameraTrackSet& tracks, MapInstance* instances, int instanceCount) {
  if (onCapture) onCapture();
  shotChanges += 1;
  list.cursor += 1;
  // With 3 shots the cursor going from 2 to 3 triggers a rebuild, which sets it back to 0.
  if (list.cursor >= list.count) list.Build(tracks, instances, instanceCount, random);
  if (list.count == 0) return;
  StartShot(list.shots[list.cursor], tracks, instances, instanceCount);
  if (onStarted) onStarted(tracks.cursor.position);
}

void ShotDirector::Update(float dt, CameraTrackSet& tracks, MapInstance* instances,
                          int instanceCount) {
  // This points into the list, which ChangeShot may rebuild, so it must not be read after a
  // change.
  const Shot* playing = Playing();
  if (!playing) return;
  if (playing->kind == FollowShot) {
    if (playing->index < 0 || playing->index >= instanceCount) return;
    const MapInstance& m = instances[playing->index];
    if (!m.active) {
      ChangeShot(tracks, instances, instanceCount);
      return;
    }
    if (!tracks.Flyable(m.trackIndex)) return;
    const CameraTrack& track = tracks.tracks[m.trackIndex];
    int s = m.segment;
    if (s < 0 || s >= track.segmentCount) s = 0;
    // Each segment starts three nodes after the previous one: segment 2 reads node 6.
    const TrackNode& node = track.nodes[3 * s];
    // A node without a standpoint keeps the camera where it stands, still watching.
    if (node.hasTarget) camera.position = node.target;
    const gfx::Vec3 d = gfx::Normalised(m.trackPosition - m.trackOffset - camera.position);
    // A camera exactly at the watched point has no direction, so it keeps its angles.
    if (gfx::Length(d) > 0.0f) {
      camera.pitch = PitchDegrees(d);
      camera.yaw = HeadingDegrees(d, camera.yaw);
    }
    return;
  }
  // A step of no time leaves the camera where it is: the track's cursor would not be placed
  // for it, and the camera would take the position the cursor was last left at (a fish's).
  if (dt == 0.0f) return;
  TrackCursor& c = tracks.cursor;
  c.track = playing->index;
  c.yaw = camera.yaw;
  c.pitch = camera.pitch;
  c.distance = camera.distance;
  c.segment = camera.segment;
  c.finished = false;
  tracks.AdvanceTrack(dt);
  // Changing before the copy back gives the camera the new shot's position, not the old track's
  // end.
  if (c.finished) ChangeShot(tracks, instances, instanceCount);
  camera.distance = c.distance;
  camera.segment = c.segment;
  camera.yaw = c.yaw;
  camera.pitch = c.pitch;
  camera.position = c.position;
}
