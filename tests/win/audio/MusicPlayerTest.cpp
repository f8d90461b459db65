// The music player: the order and arguments of its library calls against a recording
// stand-in, each failure rule, and the real library from the executable's resource (its
// temporary file, the device's output volume put back, damaged and missing tracks).
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"

namespace {

// ---- A recording stand-in for the library ----

struct Fake {
  std::vector<std::string> calls;
  bool initOk = true;
  int error = 0;
  uint32_t volume = 63;
  uint64_t introLength = 1000000;
  audio::SyncCallback introSync = nullptr;
} g_fake;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_fake.calls.push_back(line);
}

constexpr uint32_t kIntroHandle = 11, kLoopHandle = 22;

audio::Bool AUDIO_API fakeInit(int device, uint32_t freq, uint32_t flags, void* window, const void* driver) {
  note("Init %d %u %u %s %s", device, freq, flags, window ? "window" : "nowindow", driver ? "driver" : "nodriver");
  return g_fake.initOk;
}
int AUDIO_API fakeErrorGetCode() {
  note("ErrorGetCode");
  return g_fake.error;
}
audio::Bool AUDIO_API fakeStart() {
  note("Start");
  return TRUE;
}
uint32_t AUDIO_API fakeGetVolume() {
  note("GetVolume");
  return g_fake.volume;
}
audio::Bool AUDIO_API fakeSetVolume(uint32_t v) {
  note("SetVolume %u", v);
  return TRUE;
}
audio::Bool AUDIO_API fakeSet3DFactors(float a, float b, float c) {
  note("Set3DFactors %.1f %.1f %.1f", a, b, c);
  return TRUE;
}
audio::HStream AUDIO_API fakeStreamCreateFile(audio::Bool mem, const void* file, uint32_t offset, uint32_t length, uint32_t flags) {
  note("StreamCreateFile %d %s %u %s %u", mem, file ? "bytes" : "null", offset, length ? "length" : "empty", flags);
  return flags == 4 ? kIntroHandle : kLoopHandle;  // the opening is made with flags 4
}
audio::Qword AUDIO_API fakeStreamGetLength(audio::HStream s) {
  note("StreamGetLength %u", s);
  return g_fake.introLength;
}
audio::HSync AUDIO_API fakeChannelSetSync(uint32_t channel, uint32_t type, audio::Qword param, audio::SyncCallback proc, uint32_t user) {
  note("ChannelSetSync %u 0x%08X %llu %u", channel, type, static_cast<unsigned long long>(param), user);
  if (channel == kIntroHandle) g_fake.introSync = proc;
  return 99;
}
audio::Bool AUDIO_API fakeStreamPlay(audio::HStream s, audio::Bool flush, uint32_t flags) {
  note("StreamPlay %u %d %u", s, flush, flags);
  return TRUE;
}
audio::Bool AUDIO_API fakeStreamFree(audio::HStream s) {
  note("StreamFree %u", s);
  return TRUE;
}
audio::Bool AUDIO_API fakeStop() {
  note("Stop");
  return TRUE;
}
audio::Bool AUDIO_API fakePause() {
  note("Pause");
  return TRUE;
}
audio::Bool AUDIO_API fakeFree() {
  note("Free");
  return TRUE;
}

bool loadFake(AudioLibraryCalls& c) {
  c.init = fakeInit;
  c.errorGetCode = fakeErrorGetCode;
  c.start = fakeStart;
  c.getVolume = fakeGetVolume;
  c.setVolume = fakeSetVolume;
  c.set3DFactors = fakeSet3DFactors;
  c.streamCreateFile = fakeStreamCreateFile;
  c.streamGetLength = fakeStreamGetLength;
  c.channelSetSync = fakeChannelSetSync;
  c.streamPlay = fakeStreamPlay;
  c.streamFree = fakeStreamFree;
  c.stop = fakeStop;
  c.pause = fakePause;
  c.free = fakeFree;
  return true;
}

bool noLibrary(AudioLibraryCalls&) { return false; }

using Calls = std::vector<std::string>;

class MusicPlayerFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = Fake();
    MusicPlayer::setLibraryLoaderForTests(loadFake);
    MusicPlayer::setResourceIdsForTests(0, 0, 0);
  }
  void TearDown() override {
    MusicPlayer::setLibraryLoaderForTests(nullptr);
    MusicPlayer::setResourceIdsForTests(0, 0, 0);
  }
  Calls take() {
    Calls c = g_fake.calls;
    g_fake.calls.clear();
    return c;
  }
};

TEST_F(MusicPlayerFakeTest, StartPlaysTheOpeningWhoseSyncStartsTheLoopAndStopRestores) {
  MusicPlayer p;
  p.setVolume(40);  // before start: stored, no library yet
  EXPECT_TRUE(take().empty());
  p.start(nullptr, true, false);
  EXPECT_EQ(take(), (Calls{
      "Init 1 44100 4 nowindow nodriver", "Start", "GetVolume", "SetVolume 40",
      "Set3DFactors 1.0 1.0 1.0",
      "StreamCreateFile 1 bytes 0 length 4", "StreamGetLength 11",
      "ChannelSetSync 11 0x80000000 995904 0", "StreamPlay 11 0 0",
      "StreamCreateFile 1 bytes 0 length 0", "ChannelSetSync 22 0x40000002 0 0"}));
  EXPECT_EQ(p.savedVolume(), 63);
  EXPECT_EQ(MusicPlayer::introStream(), kIntroHandle);
  EXPECT_EQ(MusicPlayer::loopStream(), kLoopHandle);

  // The library calls the opening's sync 4096 bytes before its end: the loop starts, looping.
  ASSERT_NE(g_fake.introSync, nullptr);
  g_fake.introSync(99, kIntroHandle, 0, 0);
  EXPECT_EQ(take(), (Calls{"StreamPlay 22 0 4"}));

  p.setVolume(75);
  EXPECT_EQ(take(), (Calls{"SetVolume 75"}));
  p.stop();
  EXPECT_EQ(take(), (Calls{"SetVolume 63", "StreamFree 22", "Stop", "Free"}));
  EXPECT_FALSE(p.enabled());
  EXPECT_FALSE(MusicPlayer::libraryLoaded());
  p.stop();  // a second stop does nothing
  p.setVolume(10);
  EXPECT_TRUE(take().empty());
}

// With Music off nothing is loaded and no device opened: no call at all, now or later.
TEST_F(MusicPlayerFakeTest, MusicOffLoadsNothingAndOpensNoDevice) {
  bool loaded = false;
  static bool* s_loaded;
  s_loaded = &loaded;
  MusicPlayer::setLibraryLoaderForTests([](AudioLibraryCalls& c) {
    *s_loaded = true;
    return loadFake(c);
  });
  MusicPlayer p;
  p.setVolume(0);
  p.start(nullptr, false, true);
  p.pause(true);
  p.pause(false);
  p.stop();
  EXPECT_TRUE(take().empty());
  EXPECT_FALSE(loaded) << "the library was brought up with Music off";
  EXPECT_FALSE(p.enabled());
  EXPECT_FALSE(MusicPlayer::libraryLoaded());
  EXPECT_EQ(MusicPlayer::introStream(), 0u);
}

// The display turned off and on again: the output pauses and goes on, the music in its place.
TEST_F(MusicPlayerFakeTest, PauseAndGoOn) {
  MusicPlayer p;
  p.start(nullptr, true, false);
  take();
  p.pause(true);
  p.pause(false);
  EXPECT_EQ(take(), (Calls{"Pause", "Start"}));
  p.stop();
  take();
  p.pause(true);  // stopped: nothing
  EXPECT_TRUE(take().empty());
}

TEST_F(MusicPlayerFakeTest, DeviceWithoutThreeDSupportKeepsThePlayerEnabled) {
  g_fake.initOk = false;
  g_fake.error = audio::kErrorNo3DSupport;
  MusicPlayer p;
  p.start(nullptr, true, false);
  const Calls started = take();
  ASSERT_GE(started.size(), 3u);
  EXPECT_EQ(started[0], "Init 1 44100 4 nowindow nodriver");
  EXPECT_EQ(started[1], "ErrorGetCode");
  EXPECT_EQ(started[2], "Set3DFactors 1.0 1.0 1.0");
  EXPECT_TRUE(p.enabled());
  EXPECT_TRUE(MusicPlayer::libraryLoaded());
  p.stop();
  EXPECT_EQ(take(), (Calls{"SetVolume 0", "StreamFree 22", "Stop", "Free"}));
}

TEST_F(MusicPlayerFakeTest, DeviceThatCannotOpenDisablesAndReleasesTheLibrary) {
  g_fake.initOk = false;
  g_fake.error = 3;  // a driver failure
  MusicPlayer p;
  p.start(nullptr, true, false);
  const Calls started = take();
  EXPECT_EQ(started[1], "ErrorGetCode");
  EXPECT_FALSE(p.enabled());
  EXPECT_FALSE(MusicPlayer::libraryLoaded());
  p.setVolume(50);
  p.stop();
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(p.volume(), 100);
}

TEST_F(MusicPlayerFakeTest, NoLibraryMeansNoCallAtAll) {
  MusicPlayer::setLibraryLoaderForTests(noLibrary);
  MusicPlayer p;
  p.start(nullptr, true, false);
  p.setVolume(20);
  p.stop();
  EXPECT_TRUE(take().empty());
  EXPECT_FALSE(p.enabled());
}

TEST_F(MusicPlayerFakeTest, MissingTracksAreSkippedAndAShortOpeningStartsTheLoopAtOnce) {
  {
    MusicPlayer::setResourceIdsForTests(0, 9001, 0);  // no opening: the loop is made, never played
    MusicPlayer p;
    p.start(nullptr, true, false);
    const Calls c = take();
    EXPECT_EQ(c.back(), "ChannelSetSync 22 0x40000002 0 0");
    for (const std::string& s : c) EXPECT_EQ(s.find("StreamPlay"), std::string::npos) << s;
    p.stop();
    take();
  }
  {
    MusicPlayer::setResourceIdsForTests(0, 0, 9002);
    g_fake.introLength = 1000;  // shorter than the lead
    MusicPlayer p;
    p.start(nullptr, true, false);
    const Calls c = take();
    EXPECT_EQ(c.back(), "StreamPlay 11 0 0");
    EXPECT_NE(std::find(c.begin(), c.end(), "ChannelSetSync 11 0x80000000 0 0"), c.end());
    p.stop();
  }
}

// ---- The real library ----

std::string tempFolder() {
  char folder[MAX_PATH + 1] = "";
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

template <typename Fn>
Fn entry(const char* name) {
  HMODULE m = GetModuleHandleA(MusicPlayer::libraryPath());
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

class MusicPlayerLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MusicPlayer::setLibraryLoaderForTests(nullptr);
    MusicPlayer::setResourceIdsForTests(0, 0, 0);
  }
  void TearDown() override { MusicPlayer::setResourceIdsForTests(0, 0, 0); }
};

TEST_F(MusicPlayerLibraryTest, LibraryLivesInABasFileBetweenStartAndStopAndTheVolumeGoesBack) {
  MusicPlayer p;
  p.setVolume(30);
  p.start(nullptr, true, false);
  ASSERT_TRUE(p.enabled()) << "no output device (the test runs with ALSA's file output)";
  const std::string path = MusicPlayer::libraryPath();
  ASSERT_FALSE(path.empty());
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  EXPECT_EQ(name.substr(0, 3), "bas") << path;
  EXPECT_EQ(path.substr(0, tempFolder().size()), tempFolder());
  EXPECT_TRUE(exists(path));
  EXPECT_NE(MusicPlayer::introStream(), 0u);
  EXPECT_NE(MusicPlayer::loopStream(), 0u);

  auto getVolume = entry<audio::GetVolumeFn>("BASS_GetVolume");
  auto getLength = entry<audio::StreamGetLengthFn>("BASS_StreamGetLength");
  ASSERT_NE(getVolume, nullptr);
  EXPECT_EQ(getVolume(), 30u);
  // The shipped opening: 20 to 40 s of 16-bit stereo at 44100 Hz.
  const uint64_t introBytes = getLength(MusicPlayer::introStream());
  EXPECT_GE(introBytes, 20ull * 44100 * 4);
  EXPECT_LE(introBytes, 40ull * 44100 * 4);
  const uint64_t loopBytes = getLength(MusicPlayer::loopStream());
  EXPECT_GE(loopBytes, 300ull * 44100 * 4);  // five minutes or more before the loop repeats
  EXPECT_LE(loopBytes, 600ull * 44100 * 4);
  const uint8_t saved = p.savedVolume();

  Sleep(300);
  p.stop();
  EXPECT_EQ(p.volume(), saved);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
  EXPECT_STREQ(MusicPlayer::libraryPath(), "");

  // The next run finds the volume that the first one found.
  MusicPlayer q;
  q.start(nullptr, true, false);
  ASSERT_TRUE(q.enabled());
  EXPECT_EQ(q.savedVolume(), saved);
  q.stop();
}

TEST_F(MusicPlayerLibraryTest, DamagedOrShortTracksPlaySilentlyOrBriefly) {
  MusicPlayer::setResourceIdsForTests(0, 458, 457);  // damaged opening, short loop
  MusicPlayer p;
  p.start(nullptr, true, false);
  ASSERT_TRUE(p.enabled());
  EXPECT_EQ(MusicPlayer::introStream(), 0u);  // refused
  EXPECT_NE(MusicPlayer::loopStream(), 0u);
  Sleep(200);
  p.stop();

  MusicPlayer::setResourceIdsForTests(0, 457, 458);  // short opening: the loop sync passes soon
  MusicPlayer q;
  q.start(nullptr, true, false);
  EXPECT_NE(MusicPlayer::introStream(), 0u);
  EXPECT_EQ(MusicPlayer::loopStream(), 0u);
  Sleep(600);
  q.stop();
  EXPECT_FALSE(MusicPlayer::libraryLoaded());
}

// The capture file of ALSA's file output (a path of the machine, seen through the drive that
// maps its root) and its size.
std::string capturePath() {
#ifdef VELLMAR_ALSA_CAPTURE
  std::string path = std::string("Z:") + VELLMAR_ALSA_CAPTURE;
#else
  std::string path;
#endif
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

uint64_t fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool grows(const std::string& path, int ms) {
  const uint64_t before = fileSize(path);
  for (int waited = 0; waited < ms; waited += 50) {
    Sleep(50);
    if (fileSize(path) > before) return true;
  }
  return false;
}

// The device plays only while a stream plays: what reaches the sound output grows with the
// music, and stands still while the player is paused and while no stream plays at all (no
// silence is fed to it).
TEST_F(MusicPlayerLibraryTest, OutputStandsStillWhileNothingPlays) {
  const std::string capture = capturePath();
  if (capture.empty()) GTEST_SKIP() << "no capture file named for this build";
  {
    MusicPlayer::setResourceIdsForTests(0, 9001, 9002);  // no tracks: nothing ever plays
    MusicPlayer p;
    p.start(nullptr, true, false);
    ASSERT_TRUE(p.enabled());
    EXPECT_FALSE(grows(capture, 800)) << "the idle output was fed";
    p.stop();
  }
  MusicPlayer::setResourceIdsForTests(0, 0, 0);
  MusicPlayer p;
  p.start(nullptr, true, false);
  ASSERT_TRUE(p.enabled());
  EXPECT_TRUE(grows(capture, 5000)) << "no music reached the output";
  p.pause(true);
  Sleep(300);  // what the device held already plays out
  EXPECT_FALSE(grows(capture, 800)) << "the paused output was fed";
  p.pause(false);
  EXPECT_TRUE(grows(capture, 5000)) << "the music did not go on";
  p.stop();
}

TEST_F(MusicPlayerLibraryTest, MissingLibraryResourceWritesNoFile) {
  MusicPlayer::setResourceIdsForTests(9472, 0, 0);
  MusicPlayer p;
  p.start(nullptr, true, false);
  EXPECT_FALSE(p.enabled());
  EXPECT_FALSE(MusicPlayer::libraryLoaded());
  EXPECT_STREQ(MusicPlayer::libraryPath(), "");
  p.stop();
}

}  // namespace
