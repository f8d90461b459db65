/*
 * Opens archives carried as resources and extracts entries from them, checking the results against
 * files on disk and known text. The view from openMediaResource goes straight to extractEntry and
 * listEntries; a missing resource shows up as a null view, for which extraction returns false and
 * the listing has no entries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/MediaResource.h"
#include "resources/ResourceIds.h"

namespace {

std::vector<uint8_t> readFile(const std::string& rel) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen((std::string(VELLMAR_SOURCE_DIR) + "/tests/data/rar/" + rel).c_str(), "rb");
  if (!f) return v;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

TEST(MediaResource, OpensTheCarriedArchivesAndExtractsFromThem) {
  ArchiveView plain = openMediaResource(IDR_GLYPH_ARCHIVE);
  ASSERT_NE(plain.data, nullptr);
  EXPECT_EQ(plain.size, readFile("test_v2.rar").size());
  const std::vector<uint8_t> etalon = readFile("etalon.bin");
  // Fatal, because readFile gives an empty vector for a file it can't open, and the comparisons
  // below would then mean nothing.
  ASSERT_EQ(etalon.size(), 16384u);
  std::vector<uint8_t> out;
  // Extractions in a row through the same view, in any order.
  for (const char* name : {"pMM.bin", "p0.bin", "P3.BIN", "p5.bin"}) {
    EXPECT_TRUE(extractEntry(plain, name, "unused", out)) << name;
    EXPECT_EQ(out, etalon) << name;
  }

  ArchiveView locked = openMediaResource(IDR_SCENE_ARCHIVE);
  ASSERT_NE(locked.data, nullptr);
  EXPECT_TRUE(extractEntry(locked, "FILE1.TXT", "password", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "file1\r\n");
  EXPECT_FALSE(extractEntry(locked, "FILE1.TXT", nullptr, out));
  // The call before left the text of file1 in out, so this shows that a failed extraction empties
  // it.
  EXPECT_TRUE(out.empty());
}

TEST(MediaResource, MissingResourceGivesAnEmptyViewThatFailsEveryCall) {
  ArchiveView none = openMediaResource(999);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.size, 0u);
  std::vector<uint8_t> out;
  EXPECT_FALSE(extractEntry(none, "p0.bin", nullptr, out));
  ArchiveEntryInfo* list = nullptr;
  EXPECT_EQ(listEntries(none, &list), 0);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
