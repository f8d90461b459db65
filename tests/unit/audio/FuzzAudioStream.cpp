// Fuzz target: a stream over arbitrary bytes as the mixer plays it: opening, length, syncs,
// looping playback through the end and the restart, and release.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/lib/AudioEngine.h"

namespace {
void countSync(void* context, uint32_t, uint32_t, uint32_t, uint32_t) {
  ++*static_cast<int*>(context);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static audio::AudioEngine engine(44100);
  int error = 0;
  const uint32_t stream = engine.createStream(data, size, 0, &error);
  if (stream == 0) {
    if (error == audio::kErrorOk) __builtin_trap();
    return 0;
  }
  const uint64_t length = engine.streamLength(stream, &error);
  if (length == 0 || length == UINT64_MAX) __builtin_trap();
  int fired = 0;
  engine.setSync(stream, audio::kSyncOneTime | audio::kSyncPosition, length / 2, countSync, &fired, 0, &error);
  engine.setSync(stream, audio::kSyncEnd, 0, countSync, &fired, 0, &error);
  engine.play(stream, false, audio::kSampleLoop, &error);
  // Enough output to pass the end of short inputs and loop them; bounded for speed.
  std::vector<int16_t> out(4096 * 2);
  for (int i = 0; i < 8 && engine.isPlaying(stream); ++i) engine.mix(out.data(), 4096);
  if (engine.streamPosition(stream, &error) > length) __builtin_trap();
  engine.freeStream(stream, &error);
  if (engine.streamCount() != 0) __builtin_trap();
  return 0;
}
