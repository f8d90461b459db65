// Figures for tests/bench/audio.sh (a program, not a test), with the shipped library and tracks
// as resources: the time `start` takes (library written to its file, loaded, resolved, device
// opened, streams made), and the processor time of the whole process while the music plays.
//   audio_start_bench start        the start times
//   audio_start_bench play SECONDS the processor time while playing
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"

static double seconds(const FILETIME& f) {
  ULARGE_INTEGER v;
  v.LowPart = f.dwLowDateTime;
  v.HighPart = f.dwHighDateTime;
  return v.QuadPart / 1e7;
}

static double processCpu() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return seconds(kernel) + seconds(user);
}

int main(int argc, char** argv) {
  const bool play = argc > 1 && std::string(argv[1]) == "play";
  const int playSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (play) {
    MusicPlayer p;
    p.start(nullptr, true, false);
    const double cpu0 = processCpu();
    Sleep(playSeconds * 1000);
    const double cpu = processCpu() - cpu0;
    p.stop();
    std::printf("audio play: %.3f s processor in %d s of playing\n", cpu, playSeconds);
    return 0;
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> starts;
  for (int run = 0; run < 7; ++run) {
    MusicPlayer p;
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    p.start(nullptr, true, false);
    QueryPerformanceCounter(&b);
    if (!p.enabled()) {
      std::printf("audio start: no output device\n");
      return 1;
    }
    starts.push_back(1000.0 * (b.QuadPart - a.QuadPart) / frequency.QuadPart);
    p.stop();
  }
  std::sort(starts.begin(), starts.end());
  std::printf("audio start: median %.1f ms, min %.1f ms, max %.1f ms over %zu runs\n",
              starts[starts.size() / 2], starts.front(), starts.back(), starts.size());
  return 0;
}
