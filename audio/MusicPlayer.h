#pragma once
// The saver's music: the opening track (resource "SOUND" 455) once, then the loop track
// ("SOUND" 456) for ever, started 4096 decoded bytes before the opening ends. Played by the
// audio library that the executable carries as resource "BASS" 472: `start` writes it to a
// temporary file with the prefix "bas" in the user's temporary folder, loads it and resolves
// its entry points by name; `stop` unloads it and deletes the file.
//
// With the music switch off nothing happens at all: no library file is written, nothing is
// loaded and no output device is opened (an open device that plays even silence keeps many
// machines from sleeping), and the player is disabled. While no stream plays, and while the
// player is paused, the library keeps its output paused. No power or execution-state request
// is ever made.
//
// Failure rules (nothing is shown or logged):
// - No "BASS" resource, or the library cannot be written, loaded or resolved: no library call
//   is made at all, the player is disabled and the saver runs silent.
// - The output device cannot be opened (for a reason other than missing 3D support): the
//   player is disabled, and the library is unloaded and its file deleted at the end of `start`.
// - A missing or empty "SOUND" resource skips that track; without the opening the loop never
//   starts. Damaged track data plays as silence (the library refuses or ends the stream).
//
// `start`, `setVolume` and `stop` run on the main thread. The opening's sync callback runs on
// the library's mixer thread and only starts the loop stream.
#include <cstdint>

#include "audio/lib/AudioLibraryApi.h"
#include "resources/ResourceIds.h"

// The library's entry points as resolved by name.
struct AudioLibraryCalls {
  audio::InitFn init = nullptr;
  audio::ErrorGetCodeFn errorGetCode = nullptr;
  audio::StartFn start = nullptr;
  audio::GetVolumeFn getVolume = nullptr;
  audio::SetVolumeFn setVolume = nullptr;
  audio::Set3DFactorsFn set3DFactors = nullptr;
  audio::StreamCreateFileFn streamCreateFile = nullptr;
  audio::StreamGetLengthFn streamGetLength = nullptr;
  audio::ChannelSetSyncFn channelSetSync = nullptr;
  audio::StreamPlayFn streamPlay = nullptr;
  audio::StreamFreeFn streamFree = nullptr;
  audio::StopFn stop = nullptr;
  audio::PauseFn pause = nullptr;
  audio::FreeFn free = nullptr;
};

class MusicPlayer {
 public:
  static constexpr int kLibraryResource = IDR_AUDIO_LIBRARY;  // type "BASS"
  static constexpr int kIntroResource = IDR_MUSIC_INTRO;      // type "SOUND"
  static constexpr int kLoopResource = IDR_MUSIC_LOOP;        // type "SOUND"
  static constexpr uint32_t kLoopLeadBytes = 4096;

  MusicPlayer() = default;
  // Stops the music if `stop` was not called.
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // If enabled: volume = v (at most 100) and, once the library is up, the device's output
  // volume is set to it. Disabled: nothing changes.
  void setVolume(uint8_t v);
  // When `music` is on, brings up the library and starts the opening (the loop follows by
  // itself); when it is off, does nothing and disables the player. `effects` is accepted and
  // unused: the saver plays no sound effects.
  void start(void* window, bool music, bool effects);
  // Pauses the output (true), the music keeping its place, or lets it go on (false). Does
  // nothing when disabled.
  void pause(bool paused);
  // Puts the device's output volume back to what `start` found, ends the music, releases the
  // library and deletes its file. Does nothing when disabled (also the second time).
  void stop();

  bool enabled() const { return enabled_; }
  uint8_t volume() const { return volume_; }
  uint8_t savedVolume() const { return savedVolume_; }

  // Process-wide state beside the player.
  static bool libraryLoaded();
  static const char* libraryPath();  // empty when no library file exists
  static uint32_t introStream();
  static uint32_t loopStream();

  // Test seams. A loader replaces writing, loading and resolving the library (it fills the
  // calls and returns true, or returns false for "no library"); null restores the real one.
  // Resource ids select other resources of the executable (0 keeps the default).
  using LibraryLoader = bool (*)(AudioLibraryCalls& calls);
  static void setLibraryLoaderForTests(LibraryLoader loader);
  static void setResourceIdsForTests(int library, int intro, int loop);

 private:
  static bool loadAudioLibrary();
  static void unloadAudioLibrary();

  bool enabled_ = true;
  uint8_t volume_ = 100;
  uint8_t savedVolume_ = 0;
};
