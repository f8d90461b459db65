#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/MediaArchive.h"

namespace {

std::vector<uint8_t> readFile(const std::string& rel) {
  std::ifstream in(std::string(VELLMAR_SOURCE_DIR) + "/tests/data/rar/" + rel, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ArchiveView viewOf(const std::vector<uint8_t>& v) { return ArchiveView{v.data(), v.size()}; }

TEST(RealArchives, EveryMethodOfTestV2GivesTheReference) {
  auto rar = readFile("test_v2.rar");
  auto etalon = readFile("etalon.bin");
  ASSERT_EQ(etalon.size(), 16384u);
  for (const char* name : {"p0.bin", "p1.bin", "p2.bin", "p3.bin", "p4.bin", "p5.bin", "pMM.bin"}) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(extractEntry(viewOf(rar), name, nullptr, out)) << name;
    EXPECT_EQ(out, etalon) << name;
  }
}

}  // namespace

namespace {

TEST(RealArchives, CommentArchivesWithAndWithoutPassword) {
  const std::vector<uint8_t> file1 = {'f', 'i', 'l', 'e', '1', '\r', '\n'};
  const std::vector<uint8_t> file2 = {'f', 'i', 'l', 'e', '2', '\r', '\n'};
  auto plain = readFile("rar202-comment-nopsw.rar");
  auto locked = readFile("rar202-comment-psw.rar");
  std::vector<uint8_t> out;
  EXPECT_TRUE(extractEntry(viewOf(plain), "FILE1.TXT", nullptr, out));
  EXPECT_EQ(out, file1);
  EXPECT_TRUE(extractEntry(viewOf(plain), "file2.txt", "ignored", out));
  EXPECT_EQ(out, file2);
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE1.TXT", "password", out));
  EXPECT_EQ(out, file1);
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE2.TXT", "password", out));
  EXPECT_EQ(out, file2);
  // The same entry twice in a row: keys are set up afresh per entry.
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE2.TXT", "password", out));
  EXPECT_EQ(out, file2);
  for (const char* bad : {static_cast<const char*>(nullptr), "", "Password", "passwor", "password1"}) {
    out.assign(3, 1);
    EXPECT_FALSE(extractEntry(viewOf(locked), "FILE1.TXT", bad, out)) << (bad ? bad : "(null)");
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
