/*
 * Plays an opening track and then a looping one through an audio library that is written out from
 * the executable's resources at run time. MusicPlayer::start loads the library, opens the device,
 * creates both streams and plays the first; a position sync on that stream later calls startLoop
 * on the mixer thread, which plays the second. The module, its entry points and the stream handles
 * are process-wide, so the plain callback function can reach them and all players share them.
 * Shutdown goes the other way: volume back, device freed, then the library unloaded and its file
 * deleted.
 */
#include "audio/MusicPlayer.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "base/ResourceData.h"
#include "resources/ResourceIds.h"

namespace {

constexpr int kInitFrequency = 44100;
constexpr uint32_t kIntroCreateFlags = 4;
constexpr uint32_t kLoopCreateFlags = 0;
constexpr uint32_t kIntroSyncType = audio::kSyncFlagOneTime | audio::kSyncTypePosition;
constexpr uint32_t kLoopSyncType = audio::kSyncFlagMixTime | audio::kSyncTypeEnd;

// Process-wide: the loaded library, its file, its entry points and the two streams.
HMODULE g_library = nullptr;
char g_libraryPath[MAX_PATH + 1] = "";
AudioLibraryCalls g_calls;
bool g_haveCalls = false;
// Atomic because start stores the handles on the main thread while startLoop reads the loop handle
// on the mixer thread; 0 stands for no stream.
std::atomic<uint32_t> g_introStream{0};
std::atomic<uint32_t> g_loopStream{0};

MusicPlayer::LibraryLoader g_loaderForTests = nullptr;
int g_libraryId = MusicPlayer::kLibraryResource;
int g_introId = MusicPlayer::kIntroResource;
int g_loopId = MusicPlayer::kLoopResource;

// The bytes of a resource of the executable, or false when it is missing.
bool findResourceBytes(int id, const char* type, const void*& data, DWORD& size) {
  const ResourceData r = findResourceData(id, type);
  data = r.data;
  size = static_cast<DWORD>(r.size);
  return r.found();
}

template <typename Fn>
bool resolve(HMODULE module, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return out != nullptr;
}

// The chain ends at the first name that does not resolve, so true means every pointer in the table
// can be called.
bool resolveAll(HMODULE m, AudioLibraryCalls& c) {
  return resolve(m, "BASS_Init", c.init) && resolve(m, "BASS_ErrorGetCode", c.errorGetCode) &&
         resolve(m, "BASS_Start", c.start) && resolve(m, "BASS_GetVolume", c.getVolume) &&
         resolve(m, "BASS_SetVolume", c.setVolume) &&
         resolve(m, "BASS_Set3DFactors", c.set3DFactors) &&
         resolve(m, "BASS_StreamCreateFile", c.streamCreateFile) &&
         resolve(m, "BASS_StreamGetLength", c.streamGetLength) &&
         resolve(m, "BASS_ChannelSetSync", c.channelSetSync) &&
         resolve(m, "BASS_StreamPlay", c.streamPlay) &&
         resolve(m, "BASS_StreamFree", c.streamFree) && resolve(m, "BASS_Stop", c.stop) &&
         resolve(m, "BASS_Pause", c.pause) && resolve(m, "BASS_Free", c.free);
}

// Runs on the library's mixer thread when the opening has 4096 decoded bytes left.
void AUDIO_API startLoop(uint32_t, uint32_t, uint32_t, uint32_t) {
  // A zero handle means the loop track has no stream, and the opening then simply ends in silence.
  const uint32_t loop = g_loopStream.load();
  if (g_haveCalls && loop != 0) g_calls.streamPlay(loop, FALSE, audio::kStreamFlagLoop);
}

// Deliberately empty: the repetition comes from kStreamFlagLoop passed in startLoop, not from this
// end-of-track callback.
void AUDIO_API ignoreSync(uint32_t, uint32_t, uint32_t, uint32_t) {}

}  // namespace

bool MusicPlayer::loadAudioLibrary() {
  // A second start reuses the loaded library instead of writing another file.
  if (g_haveCalls) return true;
  if (g_loaderForTests) {
    AudioLibraryCalls calls;
    if (!g_loaderForTests(calls)) return false;
    g_calls = calls;
    g_haveCalls = true;
    return true;
  }
  const void* bytes = nullptr;
  DWORD size = 0;
  if (!findResourceBytes(g_libraryId, RT_VELLMAR_AUDIO_LIBRARY, bytes, size) || size == 0) return false;

  char folder[MAX_PATH + 1] = "";
  const DWORD n = GetTempPathA(MAX_PATH, folder);
  if (n == 0 || n > MAX_PATH) return false;
  char path[MAX_PATH + 1] = "";
  // With 0 as the unique number, Windows picks an unused name and creates the file at once, which
  // is why each later failure deletes it.
  if (GetTempFileNameA(folder, "bas", 0, path) == 0) return false;

  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(path);
    return false;
  }
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, bytes, size, &written, nullptr);
  // The handle was opened with no sharing, so it must be closed before LoadLibraryA can open the
  // same file.
  CloseHandle(file);
  if (!wrote || written != size) {
    DeleteFileA(path);
    return false;
  }
  HMODULE module = LoadLibraryA(path);
  // Resolved into a local table first, so a library that lacks one name leaves g_calls untouched.
  AudioLibraryCalls calls;
  if (!module || !resolveAll(module, calls)) {
    if (module) FreeLibrary(module);
    DeleteFileA(path);
    return false;
  }
  g_library = module;
  std::strncpy(g_libraryPath, path, MAX_PATH);
  g_libraryPath[MAX_PATH] = '\0';
  g_calls = calls;
  g_haveCalls = true;
  return true;
}

void MusicPlayer::unloadAudioLibrary() {
  g_haveCalls = false;
  g_calls = AudioLibraryCalls();
  g_introStream = 0;
  g_loopStream = 0;
  // The module is freed before the deletion because Windows does not delete a DLL that is still
  // loaded. Calls from a test loader come without a module, so no file is touched then.
  if (g_library) {
    FreeLibrary(g_library);
    g_library = nullptr;
    DeleteFileA(g_libraryPath);
    g_libraryPath[0] = '\0';
  }
}

MusicPlayer::~MusicPlayer() { stop(); }

void MusicPlayer::setVolume(uint8_t v) {
  if (!enabled_) return;
  // Values above 100 are cut, so 150 is stored as 100. The value is kept even when no library is
  // loaded yet, and start applies it once the device is open.
  volume_ = v > 100 ? 100 : v;
  if (g_haveCalls) g_calls.setVolume(volume_);
}

void MusicPlayer::start(void* window, bool music, bool effects) {
  (void)effects;  // no sound effects exist
  if (!music) {
    // Nothing to play: no file, no library, no device.
    enabled_ = false;
    return;
  }
  if (!loadAudioLibrary()) {
    // No library: no call at all, now or in stop.
    enabled_ = false;
    return;
  }
  const AudioLibraryCalls& L = g_calls;
  if (L.init(audio::kInitDefaultDevice, kInitFrequency, audio::kInitFlag3D, window, nullptr)) {
    L.start();
    // Must be read before the next line changes the level, since stop hands this value back to the
    // device.
    savedVolume_ = static_cast<uint8_t>(L.getVolume());
    setVolume(volume_);
  } else if (L.errorGetCode() != audio::kErrorNo3DSupport) {
    // Reached for any error except missing 3D support. The function carries on from here and
    // unloads the library only at its end.
    enabled_ = false;
  }
  L.set3DFactors(1.0f, 1.0f, 1.0f);

  {
    const void* data = nullptr;
    DWORD size = 0;
    if (findResourceBytes(g_introId, RT_VELLMAR_SOUND, data, size) && size > 0) {
      const uint32_t intro = L.streamCreateFile(TRUE, data, 0, size, kIntroCreateFlags);
      g_introStream = intro;
      if (intro != 0) {
        // A length of 100000 bytes puts the sync at 95904; a length of 4096 or less, or
        // UINT64_MAX, puts it at 0.
        const audio::Qword length = L.streamGetLength(intro);
        // An opening shorter than the lead starts the loop at once.
        const audio::Qword at = length != UINT64_MAX && length > kLoopLeadBytes
                                    ? length - kLoopLeadBytes
                                    : 0;
        // The sync is attached before playback begins, so the opening cannot run past the position
        // unnoticed.
        L.channelSetSync(intro, kIntroSyncType, at, startLoop, 0);
        L.streamPlay(intro, FALSE, 0);
      }
    }
    if (findResourceBytes(g_loopId, RT_VELLMAR_SOUND, data, size) && size > 0) {
      const uint32_t loop = L.streamCreateFile(TRUE, data, 0, size, kLoopCreateFlags);
      if (loop != 0) L.channelSetSync(loop, kLoopSyncType, 0, ignoreSync, 0);
      g_loopStream = loop;
    }
  }

  // A device that did not open leaves nothing behind: the library and its file go now.
  if (!enabled_) unloadAudioLibrary();
}

void MusicPlayer::pause(bool paused) {
  if (!enabled_ || !g_haveCalls) return;
  if (paused) g_calls.pause();
  else g_calls.start();
}

void MusicPlayer::stop() {
  if (!enabled_) return;
  // Has to come before enabled_ is cleared, because setVolume ignores calls on a disabled player.
  // It also overwrites volume_ with the restored level.
  setVolume(savedVolume_);
  if (g_haveCalls) {
    g_calls.streamFree(g_loopStream.load());
    g_calls.stop();
    g_calls.free();
  }
  enabled_ = false;
  unloadAudioLibrary();
}

// Calls supplied by a test loader count as loaded too, although g_library stays null for them.
bool MusicPlayer::libraryLoaded() { return g_library != nullptr || g_haveCalls; }

const char* MusicPlayer::libraryPath() { return g_libraryPath; }

uint32_t MusicPlayer::introStream() { return g_introStream.load(); }

uint32_t MusicPlayer::loopStream() { return g_loopStream.load(); }

void MusicPlayer::setLibraryLoaderForTests(LibraryLoader loader) { g_loaderForTests = loader; }

void MusicPlayer::setResourceIdsForTests(int library, int intro, int loop) {
  // Each id falls back on its own: (0, 0, 7) changes only the loop track and resets the other two
  // to their defaults.
  g_libraryId = library ? library : kLibraryResource;
  g_introId = intro ? intro : kIntroResource;
  g_loopId = loop ? loop : kLoopResource;
}
