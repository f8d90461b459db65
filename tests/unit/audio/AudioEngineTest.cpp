// The audio library's mixing core over Ogg Vorbis streams encoded here with libvorbis: exact
// sample positions of syncs, the opening-to-loop hand-over and the loop's seam, volume,
// release, and damaged data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/lib/AudioEngine.h"
#include "tools/musicgen/VorbisWriter.h"

using audio::AudioEngine;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stereo tone with a slow swell, `seconds` long, as Ogg Vorbis.
std::vector<uint8_t> tone(double seconds, double hz, double level, int channels = 2,
                          long rate = 44100) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> pcm(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm[i * channels + c] = static_cast<float>(
          level * std::sin(2 * kPi * hz * (c + 1) * i / rate) * (0.6 + 0.4 * std::sin(i * 0.0003)));
  return encodeVorbis(pcm.data(), frames, channels, rate, 0.1f);
}

// Everything one stream plays from its start, alone, at volume 100: its decoded samples.
std::vector<int16_t> decodeAlone(const std::vector<uint8_t>& ogg) {
  AudioEngine e;
  int err = 0;
  const uint32_t s = e.createStream(ogg.data(), ogg.size(), 0, &err);
  EXPECT_NE(s, 0u);
  const uint64_t frames = e.streamLength(s, &err) / 4;
  std::vector<int16_t> out(frames * 2);
  e.play(s, false, 0, &err);
  e.mix(out.data(), frames);
  return out;
}

struct Counter {
  explicit Counter(AudioEngine* e) : engine(e) {}
  AudioEngine* engine;
  int calls = 0;
  std::vector<uint64_t> positions;  // the stream's position at each call
};

void record(void* context, uint32_t, uint32_t channel, uint32_t, uint32_t) {
  auto* c = static_cast<Counter*>(context);
  ++c->calls;
  int err = 0;
  c->positions.push_back(c->engine->streamPosition(channel, &err));
}

struct HandOver {
  AudioEngine* engine;
  uint32_t loop;
};

void startLoop(void* context, uint32_t, uint32_t, uint32_t, uint32_t) {
  auto* h = static_cast<HandOver*>(context);
  int err = 0;
  h->engine->play(h->loop, false, audio::kSampleLoop, &err);
}

class AudioEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    intro_ = new std::vector<uint8_t>(tone(1.3, 330, 0.25));
    loop_ = new std::vector<uint8_t>(tone(0.9, 495, 0.25));
  }
  static void TearDownTestSuite() {
    delete intro_;
    delete loop_;
  }
  static std::vector<uint8_t>* intro_;
  static std::vector<uint8_t>* loop_;
};
std::vector<uint8_t>* AudioEngineTest::intro_ = nullptr;
std::vector<uint8_t>* AudioEngineTest::loop_ = nullptr;

TEST_F(AudioEngineTest, LengthIsTheEncodedSampleCountAndDecodingFillsItExactly) {
  AudioEngine e;
  int err = -5;
  const uint32_t s = e.createStream(intro_->data(), intro_->size(), 0, &err);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(err, audio::kErrorOk);
  EXPECT_EQ(e.streamLength(s, &err), static_cast<uint64_t>(1.3 * 44100) * 4);
  // Playing once reaches exactly the end, then stops, and silence follows.
  const size_t frames = static_cast<size_t>(1.3 * 44100);
  std::vector<int16_t> out((frames + 3000) * 2, 1);
  EXPECT_FALSE(e.anyPlaying());
  e.play(s, false, 0, &err);
  EXPECT_TRUE(e.anyPlaying());
  e.mix(out.data(), frames + 3000);
  EXPECT_EQ(e.streamPosition(s, &err), frames * 4);
  EXPECT_FALSE(e.isPlaying(s));
  EXPECT_FALSE(e.anyPlaying()) << "nothing plays after the end: the output can pause";
  int loud = 0;
  for (size_t i = frames * 2 - 4000; i < frames * 2; ++i) loud += std::abs(out[i]) > 100;
  EXPECT_GT(loud, 1000);
  for (size_t i = frames * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(AudioEngineTest, SyncsFireAtTheirSampleOncePerPassOrOnlyOnce) {
  AudioEngine e;
  int err = 0;
  const uint32_t s = e.createStream(loop_->data(), loop_->size(), 0, &err);
  const uint64_t length = e.streamLength(s, &err);
  Counter once(&e), every(&e), end(&e);
  // 10001 is inside frame 2500: the sync happens when frame 2501 begins.
  ASSERT_NE(e.setSync(s, audio::kSyncOneTime | audio::kSyncPosition, 10001, record, &once, 0, &err), 0u);
  ASSERT_NE(e.setSync(s, audio::kSyncPosition, 20000, record, &every, 0, &err), 0u);
  ASSERT_NE(e.setSync(s, audio::kSyncMixTime | audio::kSyncEnd, 0, record, &end, 0, &err), 0u);
  e.play(s, false, audio::kSampleLoop, &err);
  // Three passes and a bit, mixed in odd-sized pieces.
  const size_t total = static_cast<size_t>(length / 4 * 3 + 1000);
  std::vector<int16_t> out(777 * 2);
  for (size_t done = 0; done < total; done += 777) e.mix(out.data(), 777);
  EXPECT_EQ(once.calls, 1);
  EXPECT_EQ(once.positions, std::vector<uint64_t>({10004}));
  EXPECT_EQ(every.calls, 3);
  EXPECT_EQ(every.positions, std::vector<uint64_t>(3, 20000));
  EXPECT_EQ(end.calls, 3);
  for (uint64_t p : end.positions) EXPECT_EQ(p, length);
  EXPECT_TRUE(e.isPlaying(s));
  EXPECT_EQ(e.setSync(s, 7, 0, record, &once, 0, &err), 0u);
  EXPECT_EQ(err, audio::kErrorIllegalType);
  EXPECT_EQ(e.setSync(999, audio::kSyncEnd, 0, record, &once, 0, &err), 0u);
  EXPECT_EQ(err, audio::kErrorHandle);
}

// The player's hand-over: the loop starts when the opening has 4096 decoded bytes left, and
// then repeats with neither a gap nor a repeated sample at its seam.
TEST_F(AudioEngineTest, LoopStartsBeforeTheOpeningEndsAndRepeatsSeamlessly) {
  const std::vector<int16_t> intro = decodeAlone(*intro_);
  const std::vector<int16_t> loop = decodeAlone(*loop_);
  const size_t introFrames = intro.size() / 2, loopFrames = loop.size() / 2;

  AudioEngine e;
  int err = 0;
  const uint32_t i = e.createStream(intro_->data(), intro_->size(), 4, &err);
  const uint32_t l = e.createStream(loop_->data(), loop_->size(), 0, &err);
  HandOver h{&e, l};
  const uint64_t length = e.streamLength(i, &err);
  ASSERT_NE(e.setSync(i, audio::kSyncOneTime | audio::kSyncPosition, length - 4096, startLoop, &h, 0, &err), 0u);
  ASSERT_TRUE(e.play(i, false, 0, &err));  // play flags 0: the opening plays once

  const size_t start = introFrames - 1024;
  const size_t total = start + loopFrames * 3 + 500;
  std::vector<int16_t> out(total * 2);
  for (size_t done = 0; done < total;) {
    const size_t n = std::min<size_t>(1500, total - done);  // buffers that straddle the events
    e.mix(out.data() + done * 2, n);
    done += n;
  }
  size_t mismatches = 0;
  for (size_t f = 0; f < total; ++f) {
    for (int c = 0; c < 2; ++c) {
      int expected = f < introFrames ? intro[f * 2 + c] : 0;
      if (f >= start) expected += loop[((f - start) % loopFrames) * 2 + c];
      expected = std::max(-32768, std::min(32767, expected));
      if (out[f * 2 + c] != expected && ++mismatches < 5)
        ADD_FAILURE() << "frame " << f << " channel " << c << ": " << out[f * 2 + c] << " != " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_FALSE(e.isPlaying(i));
  EXPECT_TRUE(e.isPlaying(l));
  EXPECT_TRUE(e.anyPlaying());
}

TEST_F(AudioEngineTest, VolumeScalesTheOutput) {
  const std::vector<int16_t> ref = decodeAlone(*loop_);
  for (uint32_t volume : {0u, 25u, 50u, 100u}) {
    AudioEngine e;
    int err = 0;
    const uint32_t s = e.createStream(loop_->data(), loop_->size(), 0, &err);
    e.setVolume(volume);
    EXPECT_EQ(e.volume(), volume);
    e.play(s, false, 0, &err);
    std::vector<int16_t> out(ref.size());
    e.mix(out.data(), out.size() / 2);
    for (size_t k = 0; k < ref.size(); ++k)
      ASSERT_NEAR(out[k], ref[k] * (volume / 100.0), 1.0) << "volume " << volume << " sample " << k;
  }
  AudioEngine e;
  e.setVolume(250);
  EXPECT_EQ(e.volume(), 100u);
}

TEST_F(AudioEngineTest, FreedStreamFallsSilentAndItsHandleIsGone) {
  AudioEngine e;
  int err = 0;
  const uint32_t s = e.createStream(loop_->data(), loop_->size(), 0, &err);
  e.play(s, false, audio::kSampleLoop, &err);
  std::vector<int16_t> out(4096 * 2);
  e.mix(out.data(), 4096);
  int loud = 0;
  for (int16_t v : out) loud += std::abs(v) > 100;
  EXPECT_GT(loud, 1000);
  EXPECT_TRUE(e.freeStream(s, &err));
  e.mix(out.data(), 4096);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  EXPECT_FALSE(e.freeStream(s, &err));
  EXPECT_EQ(err, audio::kErrorHandle);
  EXPECT_FALSE(e.play(s, false, 0, &err));
  EXPECT_EQ(e.streamLength(s, &err), UINT64_MAX);
  EXPECT_EQ(e.streamCount(), 0u);
}

TEST_F(AudioEngineTest, MonoPlaysOnBothSidesOtherRatesAreRefused) {
  const std::vector<uint8_t> mono = tone(0.5, 440, 0.3, 1);
  AudioEngine e;
  int err = 0;
  const uint32_t s = e.createStream(mono.data(), mono.size(), 0, &err);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(e.streamLength(s, &err), static_cast<uint64_t>(0.5 * 44100) * 2);
  e.play(s, false, 0, &err);
  std::vector<int16_t> out(8000 * 2);
  e.mix(out.data(), 8000);
  int loud = 0;
  for (size_t k = 0; k < 8000; ++k) {
    ASSERT_EQ(out[2 * k], out[2 * k + 1]);
    loud += std::abs(out[2 * k]) > 100;
  }
  EXPECT_GT(loud, 1000);

  const std::vector<uint8_t> other = tone(0.2, 440, 0.3, 2, 48000);
  EXPECT_EQ(e.createStream(other.data(), other.size(), 0, &err), 0u);
  EXPECT_EQ(err, audio::kErrorFileFormat);
}

// Damaged data: refused, or played until decoding fails; a looping stream never hangs the
// mixer and never runs past its length.
TEST_F(AudioEngineTest, DamagedDataIsRefusedOrEndsWithoutHanging) {
  const std::vector<uint8_t> good = tone(6.0, 300, 0.25);  // many pages
  std::vector<std::vector<uint8_t>> cases;
  cases.push_back({});
  cases.push_back(std::vector<uint8_t>(5000, 0));
  cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 58));  // first page only
  for (size_t tenths = 1; tenths < 10; ++tenths)  // cut anywhere, in the headers or the audio
    cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + good.size() * tenths / 10));
  for (size_t k = 0; k < 24; ++k) {  // flipped bytes, headers included
    std::vector<uint8_t> bad = good;
    for (size_t j = 0; j < 6; ++j) bad[(k * 977 + j * 1031) % bad.size()] ^= 0x5A;
    cases.push_back(bad);
  }
  int opened = 0;
  for (size_t c = 0; c < cases.size(); ++c) {
    AudioEngine e;
    int err = 0;
    const uint32_t s = e.createStream(cases[c].data(), cases[c].size(), 0, &err);
    if (s == 0) {
      EXPECT_NE(err, audio::kErrorOk) << "case " << c;
      continue;
    }
    ++opened;
    const uint64_t length = e.streamLength(s, &err);
    Counter end(&e);
    e.setSync(s, audio::kSyncEnd, 0, record, &end, 0, &err);
    e.play(s, false, audio::kSampleLoop, &err);
    std::vector<int16_t> out(44100 * 2);
    for (int pass = 0; pass < 4; ++pass) e.mix(out.data(), 44100);
    EXPECT_LE(e.streamPosition(s, &err), length) << "case " << c;
  }
  EXPECT_GT(opened, 0);  // some damage leaves a playable stream: those paths ran
}

// The granule position of the last page, which is the length a stream claims, set to
// `granule` (the page's checksum made again).
std::vector<uint8_t> withLastGranule(std::vector<uint8_t> ogg, uint64_t granule) {
  size_t pos = 0, last = 0, end = 0;
  while (pos + 27 <= ogg.size()) {
    const size_t segments = ogg[pos + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += ogg[pos + 27 + i];
    last = pos;
    end = pos = pos + 27 + segments + body;
  }
  for (int i = 0; i < 8; ++i) ogg[last + 6 + i] = static_cast<uint8_t>(granule >> (8 * i));
  for (int i = 0; i < 4; ++i) ogg[last + 22 + i] = 0;
  uint32_t crc = 0;
  for (size_t i = last; i < end; ++i) {
    crc ^= static_cast<uint32_t>(ogg[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) ogg[last + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return ogg;
}

std::vector<uint8_t> readData(const char* name) {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/tests/data/audio/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A last page that claims fewer samples than the first packets decode: refused at open. Real
// streams of a few samples, whose claims are true, open with their length.
TEST_F(AudioEngineTest, LengthsShorterThanTheFirstPacketsDecodeAreRefused) {
  const std::vector<uint8_t> fixture = readData("claims-1-sample.ogg");
  ASSERT_FALSE(fixture.empty());
  std::vector<std::vector<uint8_t>> claims = {fixture};
  for (uint64_t granule : {1u, 100u, 256u, 4000u})
    claims.push_back(withLastGranule(*loop_, granule));
  for (size_t c = 0; c < claims.size(); ++c) {
    AudioEngine e;
    int err = 0;
    EXPECT_EQ(e.createStream(claims[c].data(), claims[c].size(), 0, &err), 0u) << "case " << c;
    EXPECT_EQ(err, audio::kErrorFileFormat) << "case " << c;
  }
  for (double frames : {1.0, 100.0, 256.0, 1500.0}) {
    const std::vector<uint8_t> real = tone(frames / 44100, 440, 0.3);
    AudioEngine e;
    int err = 0;
    const uint32_t s = e.createStream(real.data(), real.size(), 0, &err);
    ASSERT_NE(s, 0u) << frames << " frames";
    EXPECT_EQ(e.streamLength(s, &err), static_cast<uint64_t>(frames) * 4);
  }
  // The true claim of a whole stream stays accepted when written again.
  AudioEngine e;
  int err = 0;
  const std::vector<uint8_t> same = withLastGranule(*loop_, static_cast<uint64_t>(0.9 * 44100));
  EXPECT_NE(e.createStream(same.data(), same.size(), 0, &err), 0u);
}

// A looping pass shorter than a mixing chunk (1024 frames) is followed by silence up to a
// chunk after its start: the decoder restarts once per chunk, not once per pass of a few
// samples, and the end syncs count the passes.
TEST_F(AudioEngineTest, APassShorterThanAChunkRestartsOncePerChunk) {
  for (size_t frames : {1u, 100u, 1000u}) {
    const std::vector<uint8_t> ogg = tone(frames / 44100.0, 440, 0.3);
    const std::vector<int16_t> pass = decodeAlone(ogg);
    ASSERT_EQ(pass.size(), frames * 2);
    AudioEngine e;
    int err = 0;
    const uint32_t s = e.createStream(ogg.data(), ogg.size(), 0, &err);
    ASSERT_NE(s, 0u);
    Counter end(&e);
    e.setSync(s, audio::kSyncEnd, 0, record, &end, 0, &err);
    ASSERT_TRUE(e.play(s, false, audio::kSampleLoop, &err));
    constexpr size_t kChunks = 12;
    std::vector<int16_t> out(kChunks * 1024 * 2);
    for (size_t done = 0; done < kChunks * 1024;) {  // pieces that straddle the chunks
      const size_t n = std::min<size_t>(777, kChunks * 1024 - done);
      e.mix(out.data() + done * 2, n);
      done += n;
    }
    EXPECT_EQ(end.calls, static_cast<int>(kChunks)) << frames << " frames";
    size_t mismatches = 0;
    for (size_t f = 0; f < kChunks * 1024; ++f) {
      const size_t at = f % 1024;
      for (int c = 0; c < 2; ++c) {
        const int expected = at < frames ? pass[at * 2 + c] : 0;
        if (out[f * 2 + c] != expected && ++mismatches < 5)
          ADD_FAILURE() << frames << " frames: frame " << f << ": " << out[f * 2 + c] << " != " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_TRUE(e.isPlaying(s));
  }
}

TEST(AudioEngine, SilenceWithoutStreamsAndBadArgumentsFail) {
  AudioEngine e;
  std::vector<int16_t> out(300, 7);
  e.mix(out.data(), 150);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  int err = 0;
  EXPECT_EQ(e.createStream(nullptr, 10, 0, &err), 0u);
  EXPECT_EQ(err, audio::kErrorIllegalParam);
  const uint8_t junk[64] = {'O', 'g', 'g', 'S'};
  EXPECT_EQ(e.createStream(junk, sizeof junk, 0, &err), 0u);
  EXPECT_EQ(err, audio::kErrorFileFormat);
}

}  // namespace
