/*
 * Feeds byte sequences to decodeUtf8Char and compares the UTF-16 units that come out, along with
 * how the cursor moves. decodeAll repeats the call until the cursor reaches the end, so a table
 * row covers both the value and the number of bytes taken: a sequence cut by the end must give one
 * U+FFFD, not one per byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Utf8.h"

namespace {

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::u16string units;  // every unit decoded until the end of the bytes
};

std::u16string decodeAll(const std::vector<uint8_t>& bytes) {
  std::u16string out;
  const uint8_t* cursor = bytes.data();
  const uint8_t* end = bytes.data() + bytes.size();
  while (cursor < end) {
    const uint8_t* before = cursor;
    out.push_back(decodeUtf8Char(cursor, end));
    // A call that took no byte would keep this loop from ending.
    EXPECT_GT(cursor, before);
    EXPECT_LE(cursor, end);
  }
  return out;
}

}  // namespace

TEST(DecodeUtf8Char, Table) {
  // 0xC3 0x29 gives 0xE9 because the low six bits of the second byte are used whatever its top
  // bits are: 0xC0 | 0x29.
  const DecodeCase cases[] = {
      {"ascii", {'A', 'z', '\r', '\n'}, u"Az\r\n"},
      {"bom gives 0", {0xEF, 0xBB, 0xBF, 'x'}, std::u16string(1, u'\0') + u"x"},
      {"bom in the middle", {'a', 0xEF, 0xBB, 0xBF, 'b'}, std::u16string(u"a") + u'\0' + u"b"},
      {"two bytes", {0xC3, 0xA9}, u"\u00E9"},
      {"three bytes", {0xE2, 0x82, 0xAC}, u"\u20AC"},
      {"three-byte max", {0xEF, 0xBF, 0xBF}, u"\uFFFF"},
      {"continuation bits unchecked", {0xC3, 0x29}, u"\u00E9"},
      {"stray continuation", {0x80, 'a', 0xBF}, u"\uFFFDa\uFFFD"},
      {"four-byte lead", {0xF0, 0x9F, 0x98, 0x80}, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"0xF8..0xFF", {0xF8, 0xFE, 0xFF}, u"\uFFFD\uFFFD\uFFFD"},
      {"two-byte cut by the end", {'a', 0xC3}, u"a\uFFFD"},
      {"three-byte cut after one", {0xE2}, u"\uFFFD"},
      {"three-byte cut after two", {0xE2, 0x82}, u"\uFFFD"},
      {"bom cut by the end", {0xEF, 0xBB}, u"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAll(c.bytes), c.units);
  }
}

TEST(DecodeUtf8Char, AtEndGivesZeroWithoutMoving) {
  const uint8_t byte = 'a';
  const uint8_t* cursor = &byte + 1;
  EXPECT_EQ(decodeUtf8Char(cursor, &byte + 1), 0);
  EXPECT_EQ(cursor, &byte + 1);
}
