// The scene archive as built: every registered file is in it, in name order, compressed with
// the version-20 method and encrypted; our reader and unar give the files back with the
// password and refuse them without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ArchivePassword.h"
#include "archive/MediaArchive.h"

namespace fs = std::filesystem;

namespace {

// Checks a built archive against a manifest that pairs each entry name with the disk file whose
// bytes it must hold. The fixture loads both afresh before each test, so the tests share no state.
// One test walks the entry list for order and header fields, one extracts in memory through
// extractEntry, and one runs the external unar in a temporary directory and compares what lands on
// disk.
std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ManifestLine {
  std::string entry;
  std::string file;
};

// Splits at the first tab; a line without one is skipped.
std::vector<ManifestLine> ReadManifest() {
  std::vector<ManifestLine> lines;
  std::ifstream in(VELLMAR_MEDIA453_MANIFEST);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return lines;
}

// Gives the key for the order check: ASCII letters only, and '/' (0x2F) sorts before digits and
// letters where '\' (0x5C) would sort after capitals. So "a\b" becomes "A/B", ahead of "A1".
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c == '\\') c = '/';
  }
  return s;
}

class Media453 : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; with an empty manifest its loops would
  // check nothing and pass.
  void SetUp() override {
    manifest_ = ReadManifest();
    archive_ = Slurp(VELLMAR_MEDIA453);
    ASSERT_FALSE(manifest_.empty()) << VELLMAR_MEDIA453_MANIFEST;
    ASSERT_FALSE(archive_.empty()) << VELLMAR_MEDIA453;
  }
  // Borrows archive_'s memory, so the view holds only while that vector is unchanged.
  ArchiveView View() const { return {archive_.data(), archive_.size()}; }
  std::vector<ManifestLine> manifest_;
  std::vector<uint8_t> archive_;
};

TEST_F(Media453, HoldsEveryEntrySortedCompressedAndEncrypted) {
  ArchiveEntryInfo* list = nullptr;
  listEntries(View(), &list);
  std::vector<std::string> files;
  for (ArchiveEntryInfo* e = list; e; e = e->next) {
    // All three bits must be set: 0x0060 still counts as a file.
    if ((e->flags & 0x00E0) == 0x00E0) continue;  // folders
    files.push_back(e->name);
    EXPECT_TRUE(e->flags & 0x0004) << e->name << " is not encrypted";
    EXPECT_EQ(e->method, 0x33) << e->name;
    EXPECT_EQ(e->unpackVersion, 20) << e->name;
  }
  freeEntryList(list);
  // Fatal, because the loop indexes manifest_ by positions in files.
  ASSERT_EQ(files.size(), manifest_.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i], manifest_[i].entry);
    if (i > 0) {
      // Strictly less, so two names differing only in case or slash direction fail too.
      EXPECT_LT(Upper(files[i - 1]), Upper(files[i]));
    }
  }
}

TEST_F(Media453, OurReaderGivesBackEveryFileWithThePasswordOnly) {
  for (const ManifestLine& m : manifest_) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(extractEntry(View(), m.entry.c_str(), kArchivePassword, out)) << m.entry;
    EXPECT_TRUE(out == Slurp(m.file)) << m.entry;
    EXPECT_FALSE(extractEntry(View(), m.entry.c_str(), nullptr, out)) << m.entry;
    EXPECT_FALSE(extractEntry(View(), m.entry.c_str(), "not the password", out)) << m.entry;
  }
}

TEST_F(Media453, UnarExtractsWithThePasswordAndRefusesWithout) {
  if (std::system("unar -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unar is not installed";
  const fs::path dir = fs::temp_directory_path() / ("vellmar-media453-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const std::string archive = VELLMAR_MEDIA453;
  // -D stops unar from adding an enclosing folder, so entries land where the loop looks for them.
  const std::string with = "unar -q -f -D -o '" + (dir / "with").string() + "' -p '" + kArchivePassword + "' '" +
                           archive + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(with.c_str()), 0);
  for (const ManifestLine& m : manifest_) {
    std::string rel = m.entry;
    for (char& c : rel)
      if (c == '\\') c = '/';
    EXPECT_TRUE(Slurp(dir / "with" / rel) == Slurp(m.file)) << m.entry;
  }
  // With stdin at /dev/null a password prompt meets end of file instead of waiting.
  const std::string without = "unar -q -f -D -o '" + (dir / "without").string() + "' '" + archive +
                              "' </dev/null >/dev/null 2>&1";
  EXPECT_NE(std::system(without.c_str()), 0);
  for (const ManifestLine& m : manifest_) {
    std::string rel = m.entry;
    for (char& c : rel)
      if (c == '\\') c = '/';
    const fs::path p = dir / "without" / rel;
    // A leftover file is tolerated as long as its bytes differ from the source.
    EXPECT_FALSE(fs::exists(p) && Slurp(p) == Slurp(m.file)) << m.entry;
  }
  fs::remove_all(dir);
}

}  // namespace
