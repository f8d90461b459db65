/*
 * Checks the packer against two independent readers, the project's own extractEntry and, where
 * installed, the unar program, and then the encoder underneath it. Generators build text, audio,
 * records and noise from fixed seeds, so a failure can be repeated. The parameterised test packs
 * one shared corpus in several modes and compares every entry; the later tests cover compressed
 * size, refused names and passwords, code lengths, and input fed in pieces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/ArchivePacker.h"
#include "tests/unit/archive/TestUtil.h"

namespace fs = std::filesystem;

namespace {

// Builds n bytes of words picked by noise bytes from the 14-word list; the final resize cuts the
// last word to the exact length. With n of 0 the loop never runs, so the empty noise vector is
// never used as a divisor.
std::vector<uint8_t> text(size_t n, uint32_t seed) {
  static const char* words[] = {"the ", "ship ", "sails ", "over ", "a ", "calm ", "sea, ", "while ",
                                "fish ", "swim ", "below.\n", "Data\\Map.emp ", "light ", "rays "};
  std::vector<uint8_t> v;
  auto r = noise(n, seed);
  for (size_t i = 0; v.size() < n; ++i) {
    const char* w = words[r[i % r.size()] % 14];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

// Interleaved PCM-like samples: `channels` channels of 8- or 16-bit little-endian.
std::vector<uint8_t> audio(size_t frames, int channels, int bytesPerSample) {
  std::vector<uint8_t> v;
  // One noise byte per sample, reduced below to a jitter of -3 to 3.
  auto jitter = noise(frames * channels, 99);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      // The amplitudes add up to 0.9 at most, so 16-bit samples stay within 10800 + 48 and 8-bit
      // ones between 35 and 221, and no sample wraps. The first frequency rises with the channel
      // number, so the channels differ.
      double s = std::sin(double(i) * (0.011 + 0.004 * c)) * 0.6 + std::sin(double(i) * 0.0017) * 0.3;
      int noiseBits = int(jitter[i * channels + c] % 7) - 3;
      if (bytesPerSample == 2) {
        int x = int(s * 12000) + noiseBits * 16;
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
      } else {
        v.push_back(uint8_t(128 + int(s * 100) + noiseBits));
      }
    }
  return v;
}

// Builds 16-byte records of four floats, where some fields change slowly and the last is constant,
// and cuts the result to n bytes.
std::vector<uint8_t> records(size_t n) {
  std::vector<uint8_t> v;
  for (uint32_t i = 0; v.size() < n; ++i) {
    float f[4] = {float(i) * 0.5f, float(i % 17), std::sin(float(i)), 1.0f};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(f);
    v.insert(v.end(), p, p + sizeof f);
  }
  v.resize(n);
  return v;
}

std::vector<PackInput> corpus() {
  std::vector<PackInput> in;
  auto add = [&](const std::string& name, std::vector<uint8_t> d) { in.push_back(PackInput{name, std::move(d)}); };
  add("Data\\empty.bin", {});
  add("Data\\one.bin", {42});
  add("Data\\short.txt", text(17, 1));
  add("Data\\text.txt", text(200000, 2));
  add("Data\\zeros.bin", std::vector<uint8_t>(300000, 0));
  add("Meshes\\noise.bin", noise(70000, 3));
  add("Meshes\\records.bin", records(150000));
  add("Sound\\mono8.raw", audio(60000, 1, 1));
  add("Sound\\silence.raw", {});
  add("Sound\\stereo16.raw", audio(80000, 2, 2));
  add("Sound\\three8.raw", audio(30000, 3, 1));
  add("Sound\\quad8.raw", audio(30000, 4, 1));
  // Text and audio in one entry: the packer switches modes inside it.
  std::vector<uint8_t> mixed = text(100000, 5);
  auto pcm = audio(50000, 2, 2);
  mixed.insert(mixed.end(), pcm.begin(), pcm.end());
  auto more = text(100000, 6);
  mixed.insert(mixed.end(), more.begin(), more.end());
  add("Data\\mixed.bin", mixed);
  // Over 3 MB with repeats about 1 MB apart: matches reach across the window's wrap.
  std::vector<uint8_t> big;
  auto block = noise(900000, 8);
  for (int i = 0; i < 3; ++i) {
    big.insert(big.end(), block.begin(), block.end());
    // The seed changes each round, so different text separates the copies of the same noise block.
    auto t = text(150000, 10 + i);
    big.insert(big.end(), t.begin(), t.end());
  }
  add("Data\\Deep\\Deeper\\big.bin", big);
  return in;
}

bool haveUnar() { return std::system("unar -v >/dev/null 2>&1") == 0; }

// A file that cannot be opened reads as empty, which differs from every input that has contents.
std::vector<uint8_t> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parameters are store, solid and encrypt, in that order.
class RoundTrip : public ::testing::TestWithParam<std::tuple<bool, bool, bool>> {};

TEST_P(RoundTrip, OurReaderAndUnarGiveBackEveryEntry) {
  const bool store = std::get<0>(GetParam()), solid = std::get<1>(GetParam()), encrypt = std::get<2>(GetParam());
  // Built once and shared by all modes, so it must stay unchanged.
  static const std::vector<PackInput> inputs = corpus();
  PackOptions opt;
  opt.store = store;
  opt.solid = solid;
  // 21 characters, an odd count, so the last one has no partner within the password.
  if (encrypt) opt.password = "Odd-length pass 21ch!";
  std::vector<uint8_t> archive;
  ASSERT_TRUE(packArchive(inputs, opt, archive));

  const char* pw = encrypt ? opt.password.c_str() : nullptr;
  for (const PackInput& in : inputs) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(extractEntry(viewOf(archive), in.name.c_str(), pw, out)) << in.name;
    EXPECT_TRUE(out == in.data) << in.name;
  }
  // Folders of the names are listed as directory entries; every file entry is encrypted.
  ArchiveEntryInfo* list = nullptr;
  int n = listEntries(viewOf(archive), &list);
  int dirs = 0;
  for (ArchiveEntryInfo* e = list; e; e = e->next) {
    // Directory entries carry all three bits; they are counted and left out of the checks meant
    // for files.
    if ((e->flags & 0xE0) == 0xE0) {
      ++dirs;
      continue;
    }
    EXPECT_EQ(bool(e->flags & 0x0004), encrypt) << e->name;
    // An entry is stored exactly when storing was asked for, when it is empty, or when packing
    // outside solid mode did not make it smaller. In solid mode a non-empty entry keeps its
    // compressed method even if it grew.
    EXPECT_EQ(e->method == 0x30, store || e->unpackedSize == 0 || (!solid && e->packedSize >= e->unpackedSize))
        << e->name;
  }
  freeEntryList(list);
  // Data appears again after Sound in the corpus but is listed once, and Data\Deep gets its own
  // entry though no file lies directly in it.
  EXPECT_EQ(dirs, 5);  // Data, Data\Deep, Data\Deep\Deeper, Meshes, Sound
  EXPECT_EQ(n, int(inputs.size()) + dirs);
  if (encrypt) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(extractEntry(viewOf(archive), "Data\\text.txt", "wrong password", out));
    EXPECT_FALSE(extractEntry(viewOf(archive), "Data\\text.txt", nullptr, out));
  }

  // Our own reader's checks are done by now, so only the comparison with unar is skipped.
  if (!haveUnar()) GTEST_SKIP() << "unar is not installed";
  // The name joins the mode digits, the test seed and a random number, to keep runs apart.
  fs::path dir = fs::temp_directory_path() /
                 ("vellmar-roundtrip-" + std::to_string(store) + std::to_string(solid) + std::to_string(encrypt) + "-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + std::to_string(std::rand()));
  fs::create_directories(dir);
  fs::path file = dir / "test.rar";
  {
    // The enclosing block closes the stream, so the whole archive is on disk before unar opens it.
    std::ofstream o(file, std::ios::binary);
    o.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
  }
  // The quotes keep the spaces of the password together in the shell. With -d unar puts the files
  // in a folder named after the archive, hence out/test below.
  std::string cmd = "unar -q -f -d -o '" + (dir / "out").string() + "'" +
                    (encrypt ? " -p '" + opt.password + "'" : std::string()) + " '" + file.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (const PackInput& in : inputs) {
    // The names use backslashes, while unar creates real folders.
    std::string rel = in.name;
    for (char& c : rel)
      if (c == '\\') c = '/';
    EXPECT_TRUE(slurp(dir / "out" / "test" / rel) == in.data) << "unar: " << in.name;
  }
  fs::remove_all(dir);
}

// Six of the eight combinations run; storing together with solid is left out.
INSTANTIATE_TEST_SUITE_P(Modes, RoundTrip,
                         ::testing::Values(std::make_tuple(false, false, false), std::make_tuple(false, false, true),
                                           std::make_tuple(false, true, false), std::make_tuple(false, true, true),
                                           std::make_tuple(true, false, false), std::make_tuple(true, false, true)));

// The multimedia mode is taken where it codes smaller, and compression beats storing.
TEST(Packer, MultimediaModePaysOnAudio) {
  auto pcm = audio(100000, 2, 2);
  EncoderOptions on, off;
  off.multimedia = false;
  ArchiveEncoder a(on), b(off);
  size_t withMm = a.compress(pcm.data(), pcm.size(), false).size();
  size_t without = b.compress(pcm.data(), pcm.size(), false).size();
  // Multimedia mode must bring the size below 80 percent of the size without it.
  EXPECT_LT(withMm * 10, without * 8) << withMm << " vs " << without;
  auto t = text(100000, 3);
  ArchiveEncoder c(on);
  EXPECT_LT(c.compress(t.data(), t.size(), false).size(), t.size() / 3);
}

TEST(Packer, RefusesNamesAndPasswordsTheFormatCannotHold) {
  std::vector<uint8_t> out;
  PackOptions opt;
  // An empty name, a leading or trailing backslash and a doubled one would each give an empty path
  // part.
  for (const char* bad : {"", "\\lead", "trail\\", "two\\\\slashes"})
    EXPECT_FALSE(packArchive({PackInput{bad, {1}}}, opt, out)) << bad;
  EXPECT_FALSE(packArchive({PackInput{std::string(260, 'n'), {1}}}, opt, out));
  // 259 characters is the longest name the reader keeps whole, so this is the last accepted
  // length.
  EXPECT_TRUE(packArchive({PackInput{std::string(259, 'n'), {1}}}, opt, out));
  // One more than the 254 characters the cipher uses.
  opt.password = std::string(255, 'p');
  EXPECT_FALSE(packArchive({PackInput{"a", {1}}}, opt, out));
}

// Code lengths stay within 15 bits even for very skewed frequencies, and form a complete code.
TEST(Packer, CodeLengthsAreLimitedAndComplete) {
  std::vector<uint32_t> freq(298);
  uint32_t f = 1;
  // The counts run 1, 2, 4, 7, 11, 17 and reach nearly 18 million at the fortieth, a spread far
  // beyond 2^15, so the length limit has to act.
  for (size_t i = 0; i < 40; ++i, f = f * 3 / 2 + 1) freq[i] = f;  // Fibonacci-like skew
  std::vector<uint8_t> len(298);
  buildCodeLengths(freq.data(), 298, 15, len.data());
  // A code of length n takes 2^-n of the code space. A sum of exactly 1 means no bit pattern is
  // left over and none is used twice.
  double kraft = 0;
  for (size_t i = 0; i < 298; ++i) {
    EXPECT_LE(len[i], 15);
    EXPECT_EQ(len[i] != 0, freq[i] != 0);
    if (len[i]) kraft += std::ldexp(1.0, -len[i]);
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  // A single 1-bit code fills only half of the space, so a second symbol gets a code although its
  // count is zero.
  std::vector<uint32_t> single(19);
  single[4] = 10;
  std::vector<uint8_t> l2(19);
  buildCodeLengths(single.data(), 19, 15, l2.data());
  EXPECT_EQ(l2[4], 1);
  int coded = 0;
  for (uint8_t l : l2) coded += l != 0;
  EXPECT_EQ(coded, 2);
}

}  // namespace

namespace {

std::vector<uint8_t> compressInPieces(const std::vector<uint8_t>& d, size_t piece) {
  ArchiveEncoder e;
  std::vector<uint8_t> out;
  // The encoder hands over its output in chunks, which are joined here; the stream is complete
  // only after finish.
  e.begin(false, [&out](const uint8_t* b, size_t n) {
    out.insert(out.end(), b, b + n);
    return true;
  });
  for (size_t at = 0; at < d.size(); at += piece) e.feed(d.data() + at, std::min(piece, d.size() - at));
  EXPECT_TRUE(e.finish());
  return out;
}

}  // namespace

// Streaming gives the same bytes however the input is cut, also past the encoder's buffers,
// and the stream unpacks to the input.
TEST(Packer, StreamedInputGivesTheSameStream) {
  std::vector<uint8_t> d = text(3000000, 5);
  auto n = noise(1500000, 6);
  d.insert(d.end(), n.begin(), n.end());
  auto pcm = audio(300000, 2, 2);
  d.insert(d.end(), pcm.begin(), pcm.end());
  d.insert(d.end(), d.begin() + 100000, d.begin() + 600000);
  ArchiveEncoder whole;
  const std::vector<uint8_t> expected = whole.compress(d.data(), d.size(), false);
  // One piece size is a power of two and the other is not, so the cuts fall at different places in
  // the encoder's buffers.
  for (size_t piece : {size_t(1) << 20, size_t(77777)}) EXPECT_TRUE(compressInPieces(d, piece) == expected) << piece;

  std::vector<uint8_t> archive;
  ASSERT_TRUE(packArchive({PackInput{"big.bin", d}}, PackOptions(), archive));
  EXPECT_LT(archive.size(), d.size() * 3 / 4);
  std::vector<uint8_t> back;
  ASSERT_TRUE(extractEntry(viewOf(archive), "big.bin", nullptr, back));
  EXPECT_TRUE(back == d);
}

// Random bytes take the fast literal path, yet a repeat of them further on is still found;
// an entry that does not compress is stored.
TEST(Packer, RandomSegmentsAreLiteralsButRepeatsAreFound) {
  auto n = noise(300000, 8);
  std::vector<uint8_t> twice = n;
  twice.insert(twice.end(), n.begin(), n.end());
  ArchiveEncoder e;
  // The limit is 315000 bytes for 600000 of input: the first half cannot shrink, which leaves
  // about 15000 for the repeat.
  EXPECT_LT(e.compress(twice.data(), twice.size(), false).size(), n.size() + n.size() / 20);
  // A repeat from the far end of the window: found on the chains of long matches.
  auto far = noise(1040000, 9);
  far.insert(far.end(), far.begin() + 8000, far.begin() + 48000);
  ArchiveEncoder f;
  EXPECT_LT(f.compress(far.data(), far.size(), false).size(), size_t(1040000 + 2000));
  std::vector<uint8_t> archive;
  ASSERT_TRUE(packArchive({PackInput{"r.bin", n}}, PackOptions(), archive));
  ArchiveEntryInfo* list = nullptr;
  ASSERT_EQ(1, listEntries(viewOf(archive), &list));
  // Method 0x30 with a packed size equal to the input shows that the bytes were stored unchanged.
  EXPECT_EQ(0x30, list->method);
  EXPECT_EQ(n.size(), list->packedSize);
  freeEntryList(list);
}
