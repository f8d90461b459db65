#pragma once
// The entry points of the audio library (audio/lib, shipped inside the saver as a resource)
// as the music player resolves them by name: their types and the values that pass between
// the two. The library exports them undecorated, with the system's calling convention.
#include <cstdint>

#ifdef _WIN32
#define AUDIO_API __stdcall
#else
#define AUDIO_API
#endif

namespace audio {

using HStream = uint32_t;
using HSync = uint32_t;
using Qword = uint64_t;
using Bool = int;

// Called when a sync is reached: (sync, channel, data, user).
typedef void(AUDIO_API* SyncCallback)(uint32_t sync, uint32_t channel, uint32_t data, uint32_t user);

// BASS_Init(device, frequency, flags, window, driver identifier): true when the device is open.
// Device -1 or 1: the default output; n >= 2: the system's output device number n - 1.
typedef Bool(AUDIO_API* InitFn)(int device, uint32_t frequency, uint32_t flags, void* window,
                                const void* driver);
typedef int(AUDIO_API* ErrorGetCodeFn)();
typedef Bool(AUDIO_API* StartFn)();
// The device's output volume, 0-100 (0xFFFFFFFF when there is no device).
typedef uint32_t(AUDIO_API* GetVolumeFn)();
typedef Bool(AUDIO_API* SetVolumeFn)(uint32_t volume);
typedef Bool(AUDIO_API* Set3DFactorsFn)(float distance, float rolloff, float doppler);
// From memory when mem is true: file is the address, offset and length select the bytes.
typedef HStream(AUDIO_API* StreamCreateFileFn)(Bool mem, const void* file, uint32_t offset,
                                              uint32_t length, uint32_t flags);
// Decoded length in bytes; 0xFFFFFFFFFFFFFFFF on failure.
typedef Qword(AUDIO_API* StreamGetLengthFn)(HStream stream);
typedef HSync(AUDIO_API* ChannelSetSyncFn)(uint32_t channel, uint32_t type, Qword param,
                                          SyncCallback proc, uint32_t user);
typedef Bool(AUDIO_API* StreamPlayFn)(HStream stream, Bool flush, uint32_t flags);
typedef Bool(AUDIO_API* StreamFreeFn)(HStream stream);
typedef Bool(AUDIO_API* StopFn)();
// Pauses the output; the streams keep their places and BASS_Start goes on from them.
typedef Bool(AUDIO_API* PauseFn)();
typedef Bool(AUDIO_API* FreeFn)();

// Values.
constexpr int kInitDefaultDevice = 1;
constexpr uint32_t kInitFlag3D = 4;
constexpr int kErrorNo3DSupport = 21;
constexpr uint32_t kStreamFlagLoop = 4;  // as a play flag: loop
constexpr uint32_t kSyncTypePosition = 0;
constexpr uint32_t kSyncTypeEnd = 2;
constexpr uint32_t kSyncFlagMixTime = 0x40000000;
constexpr uint32_t kSyncFlagOneTime = 0x80000000;

}  // namespace audio
