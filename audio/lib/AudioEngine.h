#pragma once
// The mixing core of the audio library: Ogg Vorbis streams decoded from memory as they play,
// mixed into 16-bit stereo at the engine's rate, with syncs at decoded byte positions and at
// the end of a stream, looping playback and a master volume. Portable: the Windows layer
// (AudioLibrary.cpp) owns the output device and calls `mix` from its mixer thread; tests call
// `mix` directly.
//
// Streams
// - A stream decodes Ogg Vorbis bytes that the caller owns; they must stay valid until the
//   stream is freed. Nothing is decoded up front: `mix` pulls what it needs.
// - Accepted: 1 or 2 channels at the engine's rate (mono plays on both sides). Anything else,
//   or data that does not open as Vorbis, fails with kErrorFileFormat.
// - Positions and lengths are in decoded bytes: 16-bit samples, the stream's own channel count
//   (2 bytes per frame for mono, 4 for stereo). Byte positions inside a frame round up to the
//   next frame.
// - A stream starts stopped at position 0. `play` starts it from its position (from 0 when it
//   is at its end, or when flush is set); the play flags decide whether it loops (kSampleLoop),
//   whatever flags it was created with.
// - Damaged data ends the stream where decoding fails: its end syncs run, and a looping stream
//   restarts once; a stream that yields nothing from its start stops for good. Nothing hangs.
// - The length is the one the stream's last page claims; a stream whose first packets decode
//   more than that is refused (kErrorFileFormat).
// - A looping pass starts again at the earliest 1024 output frames (one mixing chunk) after
//   it began: a pass shorter than that is followed by silence up to that point, so that the
//   decoder restarts at most once per chunk however short the stream is. Passes of 1024
//   frames and more loop without a gap.
//
// Syncs
// - kSyncPosition: when the decoded position reaches the byte position (each pass of a loop
//   unless kSyncOneTime). kSyncEnd: when the stream reaches its end (each pass).
// - Every sync runs on the thread that calls `mix`, at the exact sample where it happens: the
//   part of the buffer after that point is mixed after the callback returned, so a stream that
//   a callback starts is heard from that sample on. (kSyncMixTime is accepted; all syncs are
//   mix-time syncs here.) Callbacks may call any member except the destructor.
//
// Every member is safe to call from any thread; one recursive lock serialises them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {

// Error codes, as reported by the library's error call.
enum : int {
  kErrorOk = 0,
  kErrorMemory = 1,
  kErrorDriver = 3,
  kErrorHandle = 5,
  kErrorFormat = 6,
  kErrorInit = 8,
  kErrorStart = 9,
  kErrorAlready = 14,
  kErrorIllegalType = 19,
  kErrorIllegalParam = 20,
  kErrorNo3D = 21,
  kErrorDevice = 23,
  kErrorNotAvailable = 37,
  kErrorFileFormat = 41,
  kErrorUnknown = -1,
};

// Flags.
enum : uint32_t {
  kSampleLoop = 4,            // play flag: loop the stream
  kSyncPosition = 0,          // sync types (low bits)
  kSyncEnd = 2,
  kSyncMixTime = 0x40000000,  // modifiers
  kSyncOneTime = 0x80000000,
};

// context: what the caller passed to setSync beside the callback.
using SyncProc = void (*)(void* context, uint32_t sync, uint32_t channel, uint32_t data,
                         uint32_t user);

class AudioEngine {
 public:
  static constexpr uint32_t kOutputChannels = 2;

  explicit AudioEngine(uint32_t rate = 44100);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  uint32_t rate() const { return rate_; }

  // A new stream over data[0, size): its handle (never 0), or 0 with *error set.
  uint32_t createStream(const uint8_t* data, size_t size, uint32_t flags, int* error);
  // Decoded length in bytes, or UINT64_MAX with *error set (unknown handle).
  uint64_t streamLength(uint32_t stream, int* error);
  // Decoded bytes of the current pass so far.
  uint64_t streamPosition(uint32_t stream, int* error);
  bool isPlaying(uint32_t stream);
  // True while some stream plays: the output has something to play only then.
  bool anyPlaying();
  // A sync on the stream: its handle (never 0), or 0 with *error set.
  uint32_t setSync(uint32_t stream, uint32_t type, uint64_t position, SyncProc proc,
                   void* context, uint32_t user, int* error);
  bool play(uint32_t stream, bool flush, uint32_t flags, int* error);
  bool pause(uint32_t stream, int* error);
  bool freeStream(uint32_t stream, int* error);
  void freeAll();
  size_t streamCount();

  // Master volume 0-100, applied to everything `mix` writes.
  void setVolume(uint32_t volume);
  uint32_t volume();

  // Writes `frames` frames of interleaved 16-bit stereo: every playing stream, summed,
  // clipped, scaled by the volume. Silence when nothing plays.
  void mix(int16_t* out, size_t frames);

 private:
  struct Stream;
  struct Sync {
    uint32_t handle;
    uint32_t type;
    uint64_t frame;    // position syncs: the frame where they fire
    SyncProc proc;
    void* context;
    uint32_t user;
    bool firedThisPass;
  };

  Stream* find(uint32_t handle);
  // Runs the syncs due at the stream's position and handles its end. False when the stream
  // disappeared (a callback freed it).
  bool settle(uint32_t handle);
  // A looping stream at the end of a pass that began less than a chunk of output ago: it
  // waits in silence until that chunk is over.
  bool held(const Stream& s) const;
  void fire(uint32_t stream, uint32_t type, uint32_t data);
  size_t framesToNextEvent(const Stream& s) const;

  const uint32_t rate_;
  std::recursive_mutex lock_;
  std::map<uint32_t, std::unique_ptr<Stream>> streams_;
  uint32_t nextHandle_ = 1;
  uint32_t volume_ = 100;
  uint64_t clock_ = 0;  // frames mixed since the engine was made
  std::vector<int32_t> accumulator_;
  std::vector<int16_t> decoded_;
};

}  // namespace audio
