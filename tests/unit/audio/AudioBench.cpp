// Figures for tests/bench/audio.sh (a program, not a test): the processor time the mixer
// spends to decode and mix the shipped tracks, per second of sound; and how fast the mixer
// plays one stream looping, in seconds of sound per second of wall time.
//   audio_bench INTRO.ogg LOOP.ogg
//   audio_bench --loop STREAM.ogg SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/lib/AudioEngine.h"

static std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One stream looping for `seconds` of output, mixed in the library's buffer size.
static int loopSpeed(const char* path, double seconds) {
  const std::vector<uint8_t> bytes = readFile(path);
  audio::AudioEngine engine;
  int err = 0;
  const uint32_t s = engine.createStream(bytes.data(), bytes.size(), 0, &err);
  if (!s) {
    std::printf("audio loop: %s refused at open (error %d)\n", path, err);
    return 0;
  }
  engine.play(s, false, audio::kSampleLoop, &err);
  std::vector<int16_t> buffer(2048 * 2);
  const size_t total = static_cast<size_t>(seconds * 44100.0);
  const auto t0 = std::chrono::steady_clock::now();
  size_t frames = 0;
  for (; frames < total; frames += 2048) engine.mix(buffer.data(), 2048);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("audio loop: %s (%llu bytes decoded per pass): %.1f s of sound in %.3f s = %.2f x real time\n",
              path, static_cast<unsigned long long>(engine.streamLength(s, &err)), frames / 44100.0,
              wall, frames / 44100.0 / wall);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--loop") return loopSpeed(argv[2], std::atof(argv[3]));
  if (argc < 3) {
    std::fprintf(stderr, "usage: audio_bench INTRO.ogg LOOP.ogg | --loop STREAM.ogg SECONDS\n");
    return 2;
  }
  const std::vector<uint8_t> intro = readFile(argv[1]), loop = readFile(argv[2]);
  audio::AudioEngine engine;
  int err = 0;
  const uint32_t i = engine.createStream(intro.data(), intro.size(), 4, &err);
  const uint32_t l = engine.createStream(loop.data(), loop.size(), 0, &err);
  if (!i || !l) {
    std::fprintf(stderr, "audio_bench: the tracks do not open\n");
    return 1;
  }
  const double seconds = static_cast<double>(engine.streamLength(i, &err) + engine.streamLength(l, &err)) / (44100.0 * 4);
  engine.play(i, false, 0, &err);
  std::vector<int16_t> buffer(2048 * 2);
  const std::clock_t c0 = std::clock();
  const auto t0 = std::chrono::steady_clock::now();
  size_t frames = 0;
  // The opening, then the loop once through (what the first three minutes of a run mix).
  while (engine.isPlaying(i)) {
    engine.mix(buffer.data(), 2048);
    frames += 2048;
  }
  engine.play(l, false, 0, &err);
  while (engine.isPlaying(l)) {
    engine.mix(buffer.data(), 2048);
    frames += 2048;
  }
  const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double audioSeconds = frames / 44100.0;
  std::printf("audio mix: %.1f s of music (tracks %.1f s) decoded and mixed in %.3f s processor (%.3f s wall)\n",
              audioSeconds, seconds, cpu, wall);
  std::printf("audio mix: %.3f ms per second of music = %.2f %% of one core\n",
              1000.0 * cpu / audioSeconds, 100.0 * cpu / audioSeconds);
  return 0;
}
