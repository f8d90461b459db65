/*
 * Checks listing and extraction by the archive reader on two kinds of input: fixture files loaded
 * with readRarData, and small archives that makeArchive builds in memory, some of which are then
 * patched at fixed byte offsets. An extraction is judged by its return value together with the
 * output vector, which is filled beforehand in places to show that a failure or an empty entry
 * clears it. The caller owns a list from listEntries and gives it back through freeEntryList. In a
 * built archive without extra main-header bytes the first file block starts at byte 20, behind a
 * 7-byte marker and a 13-byte main header, and the patches rely on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/MediaArchive.h"

#include "tests/unit/archive/TestUtil.h"

namespace {

TEST(RealArchives, EveryMethodOfTestV2GivesTheReference) {
  auto rar = readRarData("test_v2.rar");
  auto etalon = readRarData("etalon.bin");
  ASSERT_EQ(etalon.size(), 16384u);
  // The seven entries hold the same contents packed in different ways, so one reference file
  // serves for all of them.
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
  auto plain = readRarData("rar202-comment-nopsw.rar");
  auto locked = readRarData("rar202-comment-psw.rar");
  std::vector<uint8_t> out;
  EXPECT_TRUE(extractEntry(viewOf(plain), "FILE1.TXT", nullptr, out));
  EXPECT_EQ(out, file1);
  // An entry that is not encrypted must extract even when a password is passed, and the lower-case
  // name must still match.
  EXPECT_TRUE(extractEntry(viewOf(plain), "file2.txt", "ignored", out));
  EXPECT_EQ(out, file2);
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE1.TXT", "password", out));
  EXPECT_EQ(out, file1);
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE2.TXT", "password", out));
  EXPECT_EQ(out, file2);
  // The same entry twice in a row: keys are set up afresh per entry.
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE2.TXT", "password", out));
  EXPECT_EQ(out, file2);
  // Near misses of "password": none, empty, wrong case, one character short and one too many. Each
  // must fail, so neither a prefix nor a longer string may pass for the real one.
  for (const char* bad : {static_cast<const char*>(nullptr), "", "Password", "passwor", "password1"}) {
    // Three stale bytes go in first, so the empty check proves that a failed extraction clears the
    // vector.
    out.assign(3, 1);
    EXPECT_FALSE(extractEntry(viewOf(locked), "FILE1.TXT", bad, out)) << (bad ? bad : "(null)");
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace

#include "tests/unit/archive/TestArchive.h"

namespace {

std::vector<uint8_t> str(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Names match when they are equal after a-z is folded and backslash, slash and underscore are
// treated alike; the first match in archive order wins. "Data_Map.emp" therefore gives "map" from
// the stored "Data\Map.emp", not "second" from the later "data_map.EMP". Bytes above ASCII are
// compared as they are, so 0xE9 does not match 0xC9.
TEST(Reader, NameRule) {
  RawEntry dir = storedEntry("Digits", {});
  // All three bits of 0xE0 set in the flags mark a directory entry.
  dir.flags = 0x00E0;
  dir.attributes = 0x10;
  auto archive = makeArchive({dir, storedEntry("Digits\\digit_A.jpg", str("A1")),
                              storedEntry("Data\\Map.emp", str("map")), storedEntry("data_map.EMP", str("second")),
                              storedEntry("x\xE9y", str("latin"))});
  struct Case {
    const char* asked;
    bool found;
    const char* contents;
  } cases[] = {
      {"Digits\\digit_A.JPG", true, "A1"},  {"DIGITS/DIGIT_A.JPG", true, "A1"},
      {"Data\\Map.emp", true, "map"},       {"Data/Map.emp", true, "map"},
      {"Data_Map.emp", true, "map"},        {"DATA\\MAP.EMP", true, "map"},
      {"x\xE9y", true, "latin"},            {"X\xC9Y", false, ""},  // only a-z fold
      {"Data\\Map.em", false, ""},          {"Data\\Map.emp2", false, ""},
      {"", false, ""},                      {"Missing.bin", false, ""},
      {"Digits", true, ""},  // the directory entry: empty contents
  };
  for (const Case& c : cases) {
    // The stale byte separates a cleared result from an untouched one, which matters for the
    // directory: it is found, yet its contents are empty.
    std::vector<uint8_t> out(1, 9);
    EXPECT_EQ(extractEntry(viewOf(archive), c.asked, nullptr, out), c.found) << c.asked;
    EXPECT_EQ(out, str(c.contents)) << c.asked;
  }
  std::vector<uint8_t> out;
  EXPECT_FALSE(extractEntry(viewOf(archive), std::string(260, 'a').c_str(), nullptr, out));
  EXPECT_FALSE(extractEntry(viewOf(archive), nullptr, nullptr, out));
}

// listEntries returns the number of entries and links them in archive order. The first six entries
// are p0.bin to p5.bin with methods 0x30 to 0x35 in step; for the seventh only the size and the
// name length are checked.
TEST(Reader, ListsEveryFileBlock) {
  auto rar = readRarData("test_v2.rar");
  ArchiveEntryInfo* list = nullptr;
  ASSERT_EQ(listEntries(viewOf(rar), &list), 7);
  int i = 0;
  const uint8_t methods[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35};
  for (ArchiveEntryInfo* e = list; e; e = e->next, ++i) {
    EXPECT_EQ(e->unpackedSize, 16384u);
    EXPECT_EQ(e->nameSize, std::strlen(e->name));
    if (i < 6) {
      EXPECT_EQ(e->name, "p" + std::to_string(i) + ".bin");
      EXPECT_EQ(e->method, methods[i]);
    }
  }
  freeEntryList(list);
  auto locked = readRarData("rar202-comment-psw.rar");
  ASSERT_EQ(listEntries(viewOf(locked), &list), 2);
  EXPECT_STREQ(list->name, "FILE1.TXT");
  // Flag 0x0004 marks an encrypted entry; listing needs no password to read its name.
  EXPECT_TRUE(list->flags & 0x0004);
  EXPECT_EQ(list->unpackVersion, 20);
  freeEntryList(list);
  // Freeing a null list must be harmless.
  freeEntryList(nullptr);
}

TEST(Reader, MarkersHeadersAndBlocks) {
  auto good = makeArchive({storedEntry("a", str("alpha"))});
  std::vector<uint8_t> out;
  ASSERT_TRUE(extractEntry(viewOf(good), "a", nullptr, out));

  // The reader accepts "UniquE!" as a second marker of the same 7-byte length, while the four-byte
  // "RE~^" marker below is refused.
  auto unique = good;
  std::memcpy(unique.data(), "UniquE!", 7);
  EXPECT_TRUE(extractEntry(viewOf(unique), "a", nullptr, out));

  auto old = good;
  std::memcpy(old.data(), "RE~^", 4);
  EXPECT_FALSE(extractEntry(viewOf(old), "a", nullptr, out));

  // Extra bytes behind the main header and behind a name are skipped through HEAD_SIZE.
  RawEntry padded = storedEntry("b", str("beta"));
  padded.extraHeader.assign(9, 0x55);
  // The main header grows to 13 + 38 = 51 bytes and the header of "b" to 32 + 1 + 9 = 42, so "c"
  // is reached only if both steps use the stored size rather than a fixed one.
  auto extra = makeArchive({padded, storedEntry("c", str("gamma"))}, 0, 38);
  EXPECT_TRUE(extractEntry(viewOf(extra), "c", nullptr, out));
  EXPECT_EQ(out, str("gamma"));

  // A block of another type is skipped; an old-style sub-block ends the search.
  std::vector<uint8_t> comment = {0, 0, 0x75, 0x00, 0x80, 7 + 4 + 25, 0, 25, 0, 0, 0};
  // The 11 bytes above and 25 of 0x11 make up the 36-byte header given in byte 5. The 25 bytes of
  // 0x22 added next are the data counted in bytes 7 to 10, announced by flag 0x8000, so the walk
  // has to step 36 + 25 = 61 bytes to meet the file block again.
  comment.resize(comment.size() + 25, 0x11);
  comment.resize(comment.size() + 25, 0x22);
  auto withComment = good;
  // Position 20 lies between the main header and the first file block.
  withComment.insert(withComment.begin() + 20, comment.begin(), comment.end());
  EXPECT_TRUE(extractEntry(viewOf(withComment), "a", nullptr, out));
  auto withSub = good;
  std::vector<uint8_t> sub(40, 0);
  // Byte 2 is the block type and byte 5 the low half of HEAD_SIZE, here the full 40 bytes. The
  // size is consistent, so it is the type that ends the search.
  sub[2] = 0x77;
  sub[5] = 40;
  withSub.insert(withSub.begin() + 20, sub.begin(), sub.end());
  EXPECT_FALSE(extractEntry(viewOf(withSub), "a", nullptr, out));

  // Versions outside 13-20 are refused; stored entries of version 13-19 read correctly.
  for (uint8_t v : {12, 13, 15, 20, 21, 29}) {
    RawEntry e = storedEntry("v", str("version"));
    e.version = v;
    auto a = makeArchive({e});
    EXPECT_EQ(extractEntry(viewOf(a), "v", nullptr, out), v >= 13 && v <= 20) << int(v);
  }

  EXPECT_FALSE(extractEntry(ArchiveView{nullptr, 0}, "a", nullptr, out));
  // Six bytes are one short of the marker, and 19 are one short of marker plus main header.
  EXPECT_FALSE(extractEntry(ArchiveView{good.data(), 6}, "a", nullptr, out));
  EXPECT_FALSE(extractEntry(ArchiveView{good.data(), 19}, "a", nullptr, out));
}

// A stored name longer than 259 bytes is cut to 259 when read; the walk still finds the next
// block from HEAD_SIZE.
TEST(Reader, LongStoredNameIsCut) {
  const std::string longName(300, 'n');
  auto archive = makeArchive({storedEntry(longName, str("long")), storedEntry("after", str("next"))});
  ArchiveEntryInfo* list = nullptr;
  ASSERT_EQ(listEntries(viewOf(archive), &list), 2);
  EXPECT_EQ(std::strlen(list->name), 259u);
  // The listed size is that of the cut name, not the 300 stored in the header, so it agrees with
  // strlen.
  EXPECT_EQ(list->nameSize, 259);
  freeEntryList(list);
  std::vector<uint8_t> out;
  EXPECT_TRUE(extractEntry(viewOf(archive), longName.substr(0, 259).c_str(), nullptr, out));
  EXPECT_EQ(out, str("long"));
  EXPECT_TRUE(extractEntry(viewOf(archive), "after", nullptr, out));
  EXPECT_EQ(out, str("next"));
}

// Sizes that the bytes cannot back are failures, never reads or allocations beyond them.
TEST(Reader, AbsurdSizesAndCounts) {
  std::vector<uint8_t> out;
  // packOverride is written over the finished archive because makeArchive takes PACK_SIZE from the
  // real byte count; the other two go in through RawEntry. In {4, 5, 0x30} the packed size is
  // true, but a stored entry claims five bytes and has four.
  struct Case {
    uint32_t packOverride, unpSize;
    uint8_t method;
  } cases[] = {
      {0xFFFFFFFF, 4, 0x30}, {4, 0xFFFFFFFF, 0x30}, {4, 5, 0x30},
      {0xFFFFFFF0, 4, 0x33}, {4, 0xFFFFFFFF, 0x33}, {4, 0x7FFFFFFF, 0x33},
  };
  for (const Case& c : cases) {
    RawEntry e = storedEntry("a", str("abcd"));
    e.method = c.method;
    e.unpSize = c.unpSize;
    auto a = makeArchive({e});
    // PACK_SIZE sits at offset 7 of the file header (block at 20).
    a[27] = uint8_t(c.packOverride);
    a[28] = uint8_t(c.packOverride >> 8);
    a[29] = uint8_t(c.packOverride >> 16);
    a[30] = uint8_t(c.packOverride >> 24);
    EXPECT_FALSE(extractEntry(viewOf(a), "a", nullptr, out));
    EXPECT_TRUE(out.empty());
  }
  // NAME_SIZE beyond the data, HEAD_SIZE below 7.
  auto a = makeArchive({storedEntry("a", str("abcd"))});
  auto badName = a;
  // NAME_SIZE is at offset 26 of the file header, so at 20 + 26 = 46 here; both bytes set make it
  // 65535.
  badName[46] = 0xFF;
  badName[47] = 0xFF;
  EXPECT_FALSE(extractEntry(viewOf(badName), "a", nullptr, out));
  auto badHead = a;
  // HEAD_SIZE is at offset 5 of the block. A value of 3 is less than the seven bytes every block
  // header has, so the listing must stop with no entries and a null list.
  badHead[25] = 3;
  badHead[26] = 0;
  EXPECT_FALSE(extractEntry(viewOf(badHead), "a", nullptr, out));
  ArchiveEntryInfo* list = nullptr;
  EXPECT_EQ(listEntries(viewOf(badHead), &list), 0);
  EXPECT_EQ(list, nullptr);
}

// Truncated and bit-flipped archives never read or write out of bounds (run under ASan and
// UBSan); a damaged compressed or encrypted entry fails.
TEST(Reader, TruncatedAndBitFlippedFixtures) {
  for (const char* file : {"test_v2.rar", "rar202-comment-psw.rar"}) {
    auto rar = readRarData(file);
    std::vector<uint8_t> out;
    for (size_t cut = 0; cut < rar.size(); cut += 331) {
      ArchiveView v{rar.data(), cut};
      extractEntry(v, "p3.bin", nullptr, out);
      extractEntry(v, "pMM.bin", nullptr, out);
      extractEntry(v, "FILE2.TXT", "password", out);
      ArchiveEntryInfo* list = nullptr;
      listEntries(v, &list);
      freeEntryList(list);
    }
    // The step of 89 leaves remainder 1 when divided by 8, so successive flips go through all
    // eight bit positions.
    for (size_t pos = 0; pos < rar.size(); pos += 89) {
      auto damaged = rar;
      damaged[pos] ^= uint8_t(1u << (pos % 8));
      for (const char* name : {"p1.bin", "p5.bin", "pMM.bin", "FILE1.TXT"}) {
        // The result may be either, since a flip can land outside the entry asked for; a success
        // must still bring contents.
        bool ok = extractEntry(viewOf(damaged), name, "password", out);
        if (ok) {
          EXPECT_FALSE(out.empty());
        }
      }
    }
  }
  // Flips inside the packed data of a compressed entry are caught by the CRC.
  auto rar = readRarData("test_v2.rar");
  // The test walks the blocks itself, from behind marker and main header, to find where the packed
  // data of the method 0x35 entry begins.
  size_t offset = 7 + 13;
  bool seen = false;
  while (offset + 32 <= rar.size() && rar[offset + 2] == 0x74) {
    size_t headSize = rar[offset + 5] | rar[offset + 6] << 8;
    size_t packSize = rar[offset + 7] | rar[offset + 8] << 8 | rar[offset + 9] << 16;
    if (rar[offset + 25] == 0x35) {
      seen = true;
      for (size_t k = 8; k < packSize; k += 301) {
        // Each flip starts from a fresh copy, so every failure comes from a single damaged bit.
        auto damaged = rar;
        damaged[offset + headSize + k] ^= 0x10;
        std::vector<uint8_t> out;
        EXPECT_FALSE(extractEntry(viewOf(damaged), "p5.bin", nullptr, out)) << k;
      }
    }
    offset += headSize + packSize;
  }
  // Without this the test would pass untested if the walk never met a method 0x35 entry.
  EXPECT_TRUE(seen);
}

}  // namespace

namespace {

// Every way an extraction fails names its reason, and a success clears an earlier one.
TEST(Reader, FailureReasons) {
  auto good = makeArchive({storedEntry("a", str("alpha"))});
  auto locked = readRarData("rar202-comment-psw.rar");
  auto oldVersion = [&] {
    RawEntry e = storedEntry("v", str("version"));
    e.version = 29;
    return makeArchive({e});
  }();
  RawEntry flipped = storedEntry("a", str("alpha"));
  flipped.crc ^= 1;
  auto badCrc = makeArchive({flipped});
  auto cutShort = good;
  const std::string alpha = "alpha";
  // The cut falls two bytes into the contents, leaving "al" of "alpha" while the header still
  // promises five bytes.
  cutShort.resize(size_t(std::search(good.begin(), good.end(), alpha.begin(), alpha.end()) - good.begin()) + 2);
  auto withSub = good;
  std::vector<uint8_t> sub(40, 0);
  sub[2] = 0x77;
  sub[5] = 40;
  withSub.insert(withSub.begin() + 20, sub.begin(), sub.end());

  // A wrong or absent password is expected as Checksum, the same reason as flipped contents: it
  // shows only when the unpacked bytes fail their CRC.
  struct Case {
    const char* what;
    ArchiveView view;
    const char* name;
    const char* password;
    ExtractFailure expected;
  } cases[] = {
      {"empty view", ArchiveView{nullptr, 0}, "a", nullptr, ExtractFailure::NotAnArchive},
      {"no marker", ArchiveView{locked.data() + 1, locked.size() - 1}, "FILE1.TXT", nullptr,
       ExtractFailure::NotAnArchive},
      {"no such entry", viewOf(good), "b", nullptr, ExtractFailure::Missing},
      {"null name", viewOf(good), nullptr, nullptr, ExtractFailure::Missing},
      {"wrong password", viewOf(locked), "FILE1.TXT", "Password", ExtractFailure::Checksum},
      {"no password", viewOf(locked), "FILE1.TXT", nullptr, ExtractFailure::Checksum},
      {"flipped contents", viewOf(badCrc), "a", nullptr, ExtractFailure::Checksum},
      {"cut short", viewOf(cutShort), "a", nullptr, ExtractFailure::Damaged},
      {"version 2.9", viewOf(oldVersion), "v", nullptr, ExtractFailure::Unsupported},
      {"old-style sub-block", viewOf(withSub), "a", nullptr, ExtractFailure::Unsupported},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ExtractFailure why = ExtractFailure::None;
    EXPECT_FALSE(extractEntry(c.view, c.name, c.password, out, &why)) << c.what;
    EXPECT_EQ(why, c.expected) << c.what << ": " << describeExtractFailure(why);
    EXPECT_TRUE(out.empty()) << c.what;
  }
  std::vector<uint8_t> out;
  // Starting from a failure value proves that a success writes None instead of leaving the
  // variable alone.
  ExtractFailure why = ExtractFailure::Missing;
  EXPECT_TRUE(extractEntry(viewOf(locked), "FILE1.TXT", "password", out, &why));
  EXPECT_EQ(why, ExtractFailure::None);
  EXPECT_STREQ(describeExtractFailure(ExtractFailure::Checksum), "wrong password or checksum mismatch");
}

}  // namespace
