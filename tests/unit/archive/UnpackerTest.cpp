#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/archive/TestArchive.h"
#include "tests/unit/archive/TestUtil.h"

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Unpacks a hand-made stream as a one-entry archive; the CRC is that of `expected`, so a
// wrong result fails extraction.
void expectUnpacks(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& expected) {
  auto archive = makeArchive({compressedEntry("e", stream, expected)});
  std::vector<uint8_t> out;
  EXPECT_TRUE(extractEntry(viewOf(archive), "e", nullptr, out));
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

TEST(Unpacker, LengthThreeCopyAtDistanceOneRepeatsTheLastByte) {
  StreamWriter w;
  w.lzTable(false);
  w.main('x');
  w.main(270);  // length slot 0: 3
  w.dist(0);    // distance 1
  expectUnpacks(w.finish(), bytes("xxxx"));
}

TEST(Unpacker, ZeroByteEntrySucceedsWithEmptyContents) {
  StreamWriter w;
  w.lzTable(false);
  expectUnpacks(w.finish(), {});
}

// With bit 14 set the new lengths are deltas to the previous ones: deltas of 0 keep the codes.
TEST(Unpacker, TableReadWithKeepBitAddsToThePreviousLengths) {
  StreamWriter w;
  w.lzTable(false);
  w.main('a');
  w.main(269);
  w.lzTable(true);
  w.main('b');
  expectUnpacks(w.finish(), bytes("ab"));
}

// LZ -> multimedia -> LZ inside one entry keeps the window and the last match.
TEST(Unpacker, ModeSwitchesKeepWindowAndDistances) {
  StreamWriter w;
  w.lzTable(false);
  w.main('a');
  w.main('b');
  w.main('c');
  w.main(270);
  w.dist(2);  // distance 3, length 3
  w.main(269);
  w.audioTable(1);
  w.delta(0);  // zero predictor state: byte 0
  w.delta(256);
  w.lzTable(false);
  w.main(256);  // the last match again: length 3 at distance 3
  w.main(257);  // the newest old distance (3) with repeat-length slot 1: length 3
  w.bits(1, 5);
  std::vector<uint8_t> expect = bytes("abcabc");
  expect.push_back(0);
  expect.push_back('b');
  expect.push_back('c');
  expect.push_back(0);
  expect.push_back('b');
  expect.push_back('c');
  expect.push_back(0);
  expectUnpacks(w.finish(), expect);
}

// Output alternates between the channel predictors, starting with the current channel; the
// second byte of one channel is predicted from the first (predictor weights start at 0).
TEST(Unpacker, AudioChannelsAlternate) {
  StreamWriter two;
  two.audioTable(2);
  two.delta(5);
  two.delta(7);
  expectUnpacks(two.finish(), {251, 249});
  StreamWriter one;
  one.audioTable(1);
  one.delta(5);
  one.delta(7);
  expectUnpacks(one.finish(), {251, 244});
}

// More than 1 MB of a 16-byte pattern: copies wrap across the end of the window, and a match
// at nearly the full window distance reads the byte written a window ago.
TEST(Unpacker, WindowWrapAndFarDistance) {
  const std::string pattern = "0123456789ABCDEF";
  StreamWriter w;
  w.lzTable(false);
  for (char c : pattern) w.main(uint8_t(c));
  w.main(270 + 27);
  w.bits(31, 5);  // length 224 + 3 + 31 = 258
  w.dist(7);
  w.bits(3, 2);  // distance 12 + 1 + 3 = 16
  const int repeats = 4100;
  for (int i = 0; i < repeats; ++i) w.main(256);
  w.main(270);   // length 3, +2 for a distance of at least 0x40000
  w.dist(47);
  w.bits(0xFFFEF - 983040, 16);  // distance 0xFFFF0
  const size_t total = 16 + 258 * size_t(repeats + 1) + 5;
  ASSERT_GT(total, size_t(0x100000));
  std::vector<uint8_t> expect(total);
  for (size_t i = 0; i < total; ++i) expect[i] = uint8_t(pattern[i % 16]);
  expectUnpacks(w.finish(), expect);
}

// A match past the declared size makes the flush fail: false, not an overrun.
TEST(Unpacker, OutputPastTheDeclaredSizeFails) {
  StreamWriter w;
  w.lzTable(false);
  w.main('x');
  w.main(270 + 27);
  w.bits(31, 5);
  w.dist(0);
  auto stream = w.finish();
  std::vector<uint8_t> claimed(100, 'x');
  auto archive = makeArchive({compressedEntry("e", stream, claimed)});
  std::vector<uint8_t> out;
  EXPECT_FALSE(extractEntry(viewOf(archive), "e", nullptr, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
