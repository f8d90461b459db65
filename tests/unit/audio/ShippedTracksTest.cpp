// The two tracks the build makes (resources 455 and 456), decoded by the mixer as the player
// plays them: their lengths, sizes and peaks, the loop's seam and the hand-over from the
// opening, and that the loop is music that changes: its loudness rises and falls, and no
// stretch of it is heard twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/lib/AudioEngine.h"
#include "tests/unit/audio/MusicAnalysis.h"

namespace {

constexpr int kPeakLimit = 29204;  // -1 dBFS

std::vector<uint8_t> readAsset(const char* name) {
  std::ifstream in(std::string(VELLMAR_ASSET_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<int16_t> decode(const std::vector<uint8_t>& ogg) {
  audio::AudioEngine e;
  int err = 0;
  const uint32_t s = e.createStream(ogg.data(), ogg.size(), 0, &err);
  EXPECT_NE(s, 0u);
  std::vector<int16_t> out(e.streamLength(s, &err) / 2);
  e.play(s, false, 0, &err);
  e.mix(out.data(), out.size() / 2);
  return out;
}

int peak(const std::vector<int16_t>& pcm) {
  int p = 0;
  for (int16_t v : pcm) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

// Largest step between neighbouring samples of one channel in frames [from, to) of a signal
// that may wrap around (the loop played again).
int largestStep(const std::vector<int16_t>& pcm, long from, long to, int channel) {
  const long frames = static_cast<long>(pcm.size() / 2);
  int best = 0;
  for (long f = from; f < to; ++f) {
    const long a = ((f % frames) + frames) % frames, b = (((f + 1) % frames) + frames) % frames;
    best = std::max(best, std::abs(pcm[2 * a + channel] - pcm[2 * b + channel]));
  }
  return best;
}

class ShippedTracks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    intro_ = new std::vector<uint8_t>(readAsset("music455.ogg"));
    loop_ = new std::vector<uint8_t>(readAsset("music456.ogg"));
    loopPcm_ = new std::vector<int16_t>(loop_->empty() ? std::vector<int16_t>() : decode(*loop_));
  }
  static void TearDownTestSuite() {
    delete intro_;
    delete loop_;
    delete loopPcm_;
  }
  static std::vector<uint8_t>* intro_;
  static std::vector<uint8_t>* loop_;
  static std::vector<int16_t>* loopPcm_;  // the loop, decoded
};
std::vector<uint8_t>* ShippedTracks::intro_ = nullptr;
std::vector<uint8_t>* ShippedTracks::loop_ = nullptr;
std::vector<int16_t>* ShippedTracks::loopPcm_ = nullptr;

TEST_F(ShippedTracks, LengthsSizesAndPeaks) {
  ASSERT_FALSE(intro_->empty()) << "build the native preset's assets first";
  const std::vector<int16_t> intro = decode(*intro_);
  const std::vector<int16_t>& loop = *loopPcm_;
  EXPECT_GE(intro.size() / 2, 20u * 44100);
  EXPECT_LE(intro.size() / 2, 40u * 44100);
  EXPECT_GE(loop.size() / 2, 300u * 44100) << "the loop repeats within five minutes";
  EXPECT_LE(intro_->size() + loop_->size(), 3000000u) << "the two tracks take more than 3 MB";
  EXPECT_LT(peak(intro), kPeakLimit);
  EXPECT_LT(peak(loop), kPeakLimit);
  EXPECT_GT(peak(loop), kPeakLimit / 4);  // and not near silence
}

// A click is a step far larger than the music around it; a jump in level across the seam is
// heard as the loop starting again even without one.
TEST_F(ShippedTracks, LoopJoinsItsStartWithoutAClickOrAJump) {
  const std::vector<int16_t>& loop = *loopPcm_;
  const long n = static_cast<long>(loop.size() / 2);
  auto level = [&](long from, long frames) {  // dB, both channels, wrapping round the loop
    double s = 0;
    for (long f = from; f < from + frames; ++f)
      for (int c = 0; c < 2; ++c) s += std::pow(double(loop[2 * (((f % n) + n) % n) + c]), 2);
    return 10 * std::log10(s / (2 * frames) + 1e-9);
  };
  for (int c = 0; c < 2; ++c) {
    const int seam = largestStep(loop, n - 64, n + 64, c);
    const int around = std::max(largestStep(loop, n - 22050, n - 64, c), largestStep(loop, n + 64, n + 22050, c));
    EXPECT_LE(seam, around) << "channel " << c;
  }
  for (long window : {4410L, 44100L}) {  // 0.1 s and 1 s either side of the seam
    const double before = level(n - window, window), after = level(n, window);
    EXPECT_NEAR(before, after, 3.0) << "over " << window << " frames";
  }
}

// The short-term loudness (3 s windows, K-weighted) moves with the music's sections: from its
// 10th to its 95th percentile (the loudness range of a meter) by at least 6 LU.
TEST_F(ShippedTracks, LoopLoudnessRisesAndFalls) {
  const std::vector<double> st = music_analysis::shortTermLoudness(*loopPcm_);
  const double range = music_analysis::loudnessRange(st);
  RecordProperty("loudness_range_lu", std::to_string(range));
  EXPECT_GE(range, 6.0);
}

// No 30 s of the loop sound like any other 30 s of it (chroma and band levels, frame against
// frame, windows not overlapping, wrapping round the loop). The same measure finds a stretch
// played twice, even when the copy does not start on a frame of the analysis.
TEST_F(ShippedTracks, NoThirtySecondsOfTheLoopHeardTwice) {
  namespace ma = music_analysis;
  const long kWindow = std::lround(30.0 / ma::kFingerprintFrame);
  const std::vector<int16_t>& loop = *loopPcm_;
  const ma::Pair closest = ma::closestWindows(ma::fingerprints(loop), kWindow, kWindow);
  RecordProperty("closest_30s_similarity", std::to_string(closest.similarity));
  EXPECT_LT(closest.similarity, 0.8) << "the windows at " << closest.a * ma::kFingerprintFrame << " s and " << closest.b * ma::kFingerprintFrame
                                     << " s sound alike";

  // The loop's first 40 s, then again from 0.3 s on: a stretch heard twice.
  const long forty = 40 * 44100, offset = 13230;
  std::vector<int16_t> twice(loop.begin(), loop.begin() + 2 * forty);
  twice.insert(twice.end(), loop.begin() + 2 * offset, loop.begin() + 2 * (offset + forty));
  const ma::Pair repeated = ma::closestWindows(ma::fingerprints(twice), kWindow, kWindow);
  EXPECT_GT(repeated.similarity, 0.9) << "the measure misses a repeat";
}

TEST_F(ShippedTracks, OpeningHandsOverToTheLoopWithoutAClickOrAGap) {
  audio::AudioEngine e;
  int err = 0;
  const uint32_t i = e.createStream(intro_->data(), intro_->size(), 4, &err);
  const uint32_t l = e.createStream(loop_->data(), loop_->size(), 0, &err);
  struct Ctx {
    audio::AudioEngine* e;
    uint32_t loop;
  } ctx{&e, l};
  auto start = [](void* c, uint32_t, uint32_t, uint32_t, uint32_t) {
    int err = 0;
    static_cast<Ctx*>(c)->e->play(static_cast<Ctx*>(c)->loop, false, audio::kSampleLoop, &err);
  };
  const uint64_t length = e.streamLength(i, &err);
  e.setSync(i, audio::kSyncOneTime | audio::kSyncPosition, length - 4096, start, &ctx, 0, &err);
  e.play(i, false, 0, &err);
  const long joint = static_cast<long>(length / 4) - 1024;
  std::vector<int16_t> out(static_cast<size_t>(joint + 5 * 44100) * 2);
  e.mix(out.data(), out.size() / 2);

  EXPECT_LT(peak(out), kPeakLimit);
  for (int c = 0; c < 2; ++c) {
    const int atJoint = largestStep(out, joint - 2048, joint + 2048, c);
    const int around = std::max(largestStep(out, joint - 44100, joint - 2048, c),
                                largestStep(out, joint + 2048, joint + 44100, c));
    EXPECT_LE(atJoint, around) << "channel " << c;
  }
  // No gap: every 20 ms around the joint keeps at least a third of the level around it.
  auto rms = [&](long from) {
    double s = 0;
    for (long f = from; f < from + 882; ++f) s += double(out[2 * f]) * out[2 * f];
    return std::sqrt(s / 882);
  };
  double level = 0;
  for (long f = joint - 44100; f < joint + 44100; f += 882) level += rms(f) / 100;
  for (long f = joint - 4410; f < joint + 4410; f += 882) EXPECT_GT(rms(f), level / 3) << f - joint;
}

}  // namespace
