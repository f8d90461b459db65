// The audio library's exported entry points (see AudioLibraryApi.h) and its output: a mixer
// thread that keeps three buffers queued on a waveOut device (16-bit stereo at the rate given
// to BASS_Init), each filled by the portable AudioEngine when the device hands it back.
//
// BASS_Init opens the device paused; BASS_Start lets it play; BASS_Stop and BASS_Pause pause it
// (the streams keep their places, BASS_Start goes on); BASS_Free ends the thread, closes the
// device and releases every stream. Even started, the device plays only while there is
// something to play: while no stream plays, nothing more is mixed, the buffers already queued
// play out and the device is paused, never fed silence; a stream that starts playing wakes it.
// The output volume is the device's own (waveOutGetVolume/SetVolume), or the engine's gain
// when the device has none.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/lib/AudioEngine.h"
#include "audio/lib/AudioLibraryApi.h"

#define AUDIO_EXPORT extern "C" __declspec(dllexport)

namespace {

constexpr int kBufferCount = 3;
constexpr size_t kBufferFrames = 2048;  // 46 ms at 44100 Hz

struct Output {
  HWAVEOUT wave = nullptr;
  HANDLE wake = nullptr;
  HANDLE thread = nullptr;
  std::atomic<bool> quit{false};
  bool hardwareVolume = false;
  WAVEHDR headers[kBufferCount] = {};
  std::vector<int16_t> buffers[kBufferCount];
  std::unique_ptr<audio::AudioEngine> engine;
  // Guards the two states below, the mixing and the device's pause and restart. Never taken by
  // the calls a sync callback may make from inside the mixing (BASS_StreamPlay and the like).
  std::mutex gate;
  bool started = false;  // by BASS_Start, until BASS_Stop or BASS_Pause
  bool running = false;  // the device plays (is not paused)
};

std::atomic<int> g_error{audio::kErrorOk};
// Set by Init and cleared by Free (the caller's thread); a sync callback on the mixer thread
// may read it meanwhile. Free clears it before it ends the mixer thread, and the output is
// deleted only after that thread has ended.
std::atomic<Output*> g_output{nullptr};

template <typename T>
T fail(int code, T result) {
  g_error = code;
  return result;
}

template <typename T>
T ok(T result) {
  g_error = audio::kErrorOk;
  return result;
}

// Under out->gate: the device runs while the output is started and has something to play (a
// playing stream, or a buffer still queued), and is paused otherwise. False when it should run
// and cannot.
bool settleDevice(Output* out) {
  bool queued = false;
  for (const WAVEHDR& h : out->headers) queued = queued || (h.dwFlags & WHDR_INQUEUE) != 0;
  const bool play = out->started && (queued || out->engine->anyPlaying());
  if (play && !out->running) {
    if (waveOutRestart(out->wave) != MMSYSERR_NOERROR) return false;
    out->running = true;
  } else if (!play && out->running) {
    waveOutPause(out->wave);
    out->running = false;
  }
  return true;
}

DWORD WINAPI mixerThread(LPVOID param) {
  Output* out = static_cast<Output*>(param);
  while (!out->quit.load()) {
    DWORD wait = INFINITE;
    {
      std::lock_guard<std::mutex> guard(out->gate);
      // Nothing is mixed while the output is paused or nothing plays: no silence is queued.
      for (int i = 0; i < kBufferCount && out->started && out->engine->anyPlaying() && !out->quit.load(); ++i) {
        WAVEHDR& h = out->headers[i];
        if (h.dwFlags & WHDR_INQUEUE) continue;
        out->engine->mix(reinterpret_cast<int16_t*>(h.lpData), kBufferFrames);
        h.dwFlags &= ~WHDR_DONE;
        if (waveOutWrite(out->wave, &h, sizeof(h)) != MMSYSERR_NOERROR) {
          // The device went away: idle until Free.
          out->quit = true;
          break;
        }
      }
      settleDevice(out);
      // A running device wakes the thread with each buffer it hands back; an idle one sleeps
      // until a call wakes it (a stream played, the output started, Free).
      if (out->running) wait = 200;
    }
    WaitForSingleObject(out->wake, wait);
  }
  return 0;
}

void wakeMixer() {
  if (Output* out = g_output.load()) SetEvent(out->wake);
}

void closeOutput(Output* out) {
  if (out->thread) {
    out->quit = true;
    SetEvent(out->wake);
    WaitForSingleObject(out->thread, INFINITE);
    CloseHandle(out->thread);
  }
  if (out->wave) {
    waveOutReset(out->wave);
    for (WAVEHDR& h : out->headers)
      if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(out->wave, &h, sizeof(h));
    waveOutClose(out->wave);
  }
  if (out->wake) CloseHandle(out->wake);
  delete out;
}

audio::AudioEngine* engine() {
  Output* out = g_output.load();
  return out ? out->engine.get() : nullptr;
}

// Calls the caller's callback from the engine's mixer-side callback.
void syncTrampoline(void* context, uint32_t sync, uint32_t channel, uint32_t data, uint32_t user) {
  reinterpret_cast<audio::SyncCallback>(context)(sync, channel, data, user);
}

}  // namespace

AUDIO_EXPORT audio::Bool AUDIO_API BASS_Init(int device, uint32_t frequency, uint32_t flags,
                                             void* window, const void* driver) {
  (void)flags;   // 3D support is accepted; the library has no 3D sound to set up
  (void)window;
  (void)driver;
  if (g_output.load()) return fail(audio::kErrorAlready, FALSE);
  UINT id = WAVE_MAPPER;
  if (device == 0 || device < -1) return fail(audio::kErrorDevice, FALSE);
  if (device >= 2) {
    id = static_cast<UINT>(device - 1);
    if (id >= waveOutGetNumDevs()) return fail(audio::kErrorDevice, FALSE);
  }
  if (frequency < 8000 || frequency > 192000) return fail(audio::kErrorIllegalParam, FALSE);

  auto* out = new (std::nothrow) Output;
  if (!out) return fail(audio::kErrorMemory, FALSE);
  out->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = audio::AudioEngine::kOutputChannels;
  format.nSamplesPerSec = frequency;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * 2);
  format.nAvgBytesPerSec = frequency * format.nBlockAlign;
  if (!out->wake ||
      waveOutOpen(&out->wave, id, &format, reinterpret_cast<DWORD_PTR>(out->wake), 0,
                  CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    out->wave = nullptr;
    closeOutput(out);
    return fail(audio::kErrorDriver, FALSE);
  }
  waveOutPause(out->wave);
  DWORD probe = 0;
  out->hardwareVolume = waveOutGetVolume(out->wave, &probe) == MMSYSERR_NOERROR;
  out->engine.reset(new (std::nothrow) audio::AudioEngine(frequency));
  bool ready = out->engine != nullptr;
  for (int i = 0; ready && i < kBufferCount; ++i) {
    out->buffers[i].assign(kBufferFrames * audio::AudioEngine::kOutputChannels, 0);
    WAVEHDR& h = out->headers[i];
    h.lpData = reinterpret_cast<LPSTR>(out->buffers[i].data());
    h.dwBufferLength = static_cast<DWORD>(out->buffers[i].size() * sizeof(int16_t));
    ready = waveOutPrepareHeader(out->wave, &h, sizeof(h)) == MMSYSERR_NOERROR;
  }
  if (ready) {
    out->thread = CreateThread(nullptr, 0, mixerThread, out, 0, nullptr);
    ready = out->thread != nullptr;
  }
  if (!ready) {
    closeOutput(out);
    return fail(audio::kErrorMemory, FALSE);
  }
  SetThreadPriority(out->thread, THREAD_PRIORITY_ABOVE_NORMAL);
  g_output.store(out);
  return ok(TRUE);
}

AUDIO_EXPORT int AUDIO_API BASS_ErrorGetCode() { return g_error.load(); }

AUDIO_EXPORT audio::Bool AUDIO_API BASS_Start() {
  Output* out = g_output.load();
  if (!out) return fail(audio::kErrorInit, FALSE);
  {
    std::lock_guard<std::mutex> guard(out->gate);
    out->started = true;
    if (!settleDevice(out)) return fail(audio::kErrorStart, FALSE);
  }
  SetEvent(out->wake);
  return ok(TRUE);
}

AUDIO_EXPORT audio::Bool AUDIO_API BASS_Pause() {
  Output* out = g_output.load();
  if (!out) return fail(audio::kErrorInit, FALSE);
  std::lock_guard<std::mutex> guard(out->gate);
  out->started = false;
  settleDevice(out);
  return ok(TRUE);
}

AUDIO_EXPORT audio::Bool AUDIO_API BASS_Stop() { return BASS_Pause(); }

AUDIO_EXPORT audio::Bool AUDIO_API BASS_Free() {
  Output* out = g_output.exchange(nullptr);
  if (!out) return fail(audio::kErrorInit, FALSE);
  closeOutput(out);
  return ok(TRUE);
}

AUDIO_EXPORT uint32_t AUDIO_API BASS_GetVolume() {
  Output* out = g_output.load();
  if (!out) return fail(audio::kErrorInit, 0xFFFFFFFFu);
  if (out->hardwareVolume) {
    DWORD v = 0;
    if (waveOutGetVolume(out->wave, &v) == MMSYSERR_NOERROR) {
      const uint32_t left = v & 0xFFFF;
      const uint32_t right = v >> 16;
      const uint32_t level = left > right ? left : right;
      return ok((level * 100 + 0x7FFF) / 0xFFFF);
    }
  }
  return ok(out->engine->volume());
}

AUDIO_EXPORT audio::Bool AUDIO_API BASS_SetVolume(uint32_t volume) {
  Output* out = g_output.load();
  if (!out) return fail(audio::kErrorInit, FALSE);
  if (volume > 100) return fail(audio::kErrorIllegalParam, FALSE);
  if (out->hardwareVolume) {
    const DWORD level = (volume * 0xFFFF + 50) / 100;
    if (waveOutSetVolume(out->wave, level | (level << 16)) == MMSYSERR_NOERROR)
      return ok(TRUE);
  }
  out->engine->setVolume(volume);
  return ok(TRUE);
}

AUDIO_EXPORT audio::Bool AUDIO_API BASS_Set3DFactors(float distance, float rolloff, float doppler) {
  (void)distance;
  (void)rolloff;
  (void)doppler;
  if (!g_output.load()) return fail(audio::kErrorInit, FALSE);
  return ok(TRUE);
}

AUDIO_EXPORT audio::HStream AUDIO_API BASS_StreamCreateFile(audio::Bool mem, const void* file,
                                                            uint32_t offset, uint32_t length,
                                                            uint32_t flags) {
  audio::AudioEngine* e = engine();
  if (!e) return fail(audio::kErrorInit, 0u);
  if (!mem) return fail(audio::kErrorNotAvailable, 0u);  // streams come from memory only
  if (!file || length == 0) return fail(audio::kErrorIllegalParam, 0u);
  int error = audio::kErrorOk;
  const uint8_t* bytes = static_cast<const uint8_t*>(file) + offset;
  const audio::HStream h = e->createStream(bytes, length, flags, &error);
  g_error = error;
  return h;
}

AUDIO_EXPORT audio::Qword AUDIO_API BASS_StreamGetLength(audio::HStream stream) {
  audio::AudioEngine* e = engine();
  if (!e) return fail(audio::kErrorInit, UINT64_MAX);
  int error = audio::kErrorOk;
  const uint64_t length = e->streamLength(stream, &error);
  g_error = error;
  return length;
}

AUDIO_EXPORT audio::HSync AUDIO_API BASS_ChannelSetSync(uint32_t channel, uint32_t type,
                                                        audio::Qword param,
                                                        audio::SyncCallback proc, uint32_t user) {
  audio::AudioEngine* e = engine();
  if (!e) return fail(audio::kErrorInit, 0u);
  if (!proc) return fail(audio::kErrorIllegalParam, 0u);
  int error = audio::kErrorOk;
  const audio::HSync h = e->setSync(channel, type, param, syncTrampoline,
                                    reinterpret_cast<void*>(proc), user, &error);
  g_error = error;
  return h;
}

AUDIO_EXPORT audio::Bool AUDIO_API BASS_StreamPlay(audio::HStream stream, audio::Bool flush,
                                                   uint32_t flags) {
  audio::AudioEngine* e = engine();
  if (!e) return fail(audio::kErrorInit, FALSE);
  int error = audio::kErrorOk;
  const bool played = e->play(stream, flush != 0, flags, &error);
  g_error = error;
  if (played) wakeMixer();
  return played ? TRUE : FALSE;
}

AUDIO_EXPORT audio::Bool AUDIO_API BASS_StreamFree(audio::HStream stream) {
  audio::AudioEngine* e = engine();
  if (!e) return fail(audio::kErrorInit, FALSE);
  int error = audio::kErrorOk;
  const bool freed = e->freeStream(stream, &error);
  g_error = error;
  return freed ? TRUE : FALSE;
}
