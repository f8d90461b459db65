#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/ArchiveCipher.h"
#include "archive/Crc32.h"
#include "tests/unit/archive/TestUtil.h"

namespace {

// The folding path of the CRC (long inputs, where the processor has it) agrees with the
// tables for every length around its block and step sizes, at unaligned starts, and when a
// running value is continued in pieces; the check value of "123456789" holds.
TEST(Crc32, FastPathMatchesTheTables) {
  EXPECT_EQ(crc32::of(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
  const std::vector<uint8_t> data = noise(70000, 3);
  const size_t lengths[] = {0, 1, 15, 63, 64, 255, 256, 257, 271, 319, 320, 321, 1000, 4096, 65537, 69990};
  for (size_t start : {size_t(0), size_t(1), size_t(7)}) {
    for (size_t n : lengths) {
      const uint8_t* p = data.data() + start;
      const uint32_t want = crc32::updateTableOnly(0, p, n);
      EXPECT_EQ(crc32::of(p, n), want) << start << " " << n;
      const size_t half = n / 3;
      EXPECT_EQ(crc32::update(crc32::update(0, p, half), p + half, n - half), want) << start << " " << n;
      EXPECT_EQ(crc32::update(0x12345678u, p, n), crc32::updateTableOnly(0x12345678u, p, n)) << start << " " << n;
    }
  }
}

TEST(Cipher, InitialTableIsAPermutation) {
  bool seen[256] = {};
  for (uint8_t v : ArchiveCipher::kInitialTable) {
    EXPECT_FALSE(seen[v]);
    seen[v] = true;
  }
}

// Encrypting with one set-up and decrypting with a fresh set-up restores the data, for odd,
// even, one-block and multi-block passwords; a different password does not.
TEST(Cipher, EncryptThenDecryptWithFreshKeys) {
  const std::string passwords[] = {"a", "ab", "abc", "password", "0123456789abcdef",
                                   "0123456789abcdefg", "Kx7#qLm2@Rv9pT4!wZs8N", std::string(254, 'z')};
  const std::vector<uint8_t> plain = noise(4096, 7);
  for (const std::string& pw : passwords) {
    std::vector<uint8_t> data = plain;
    ArchiveCipher enc;
    enc.setKey(pw.data(), pw.size());
    enc.encrypt(data.data(), data.size());
    EXPECT_NE(data, plain) << pw;
    std::vector<uint8_t> copy = data;
    ArchiveCipher dec;
    dec.setKey(pw.data(), pw.size());
    dec.decrypt(data.data(), data.size());
    EXPECT_EQ(data, plain) << pw;
    std::string other = pw;
    other[0] ^= 1;
    dec.setKey(other.data(), other.size());
    dec.decrypt(copy.data(), copy.size());
    EXPECT_NE(copy, plain) << pw;
  }
}

// The key runs on through the stream: the same block encrypts differently at each position,
// and an odd password's last character pairs with the terminating zero (so "abc" and "abc\0x"
// cut to three characters agree).
TEST(Cipher, KeyRunsOnAndOddPasswordPairsWithZero) {
  uint8_t a[32] = {};
  ArchiveCipher c;
  c.setKey("abc", 3);
  c.encrypt(a, 32);
  EXPECT_NE(std::memcmp(a, a + 16, 16), 0);
  uint8_t b[32] = {};
  c.setKey("abc\0x", 3);
  c.encrypt(b, 32);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);
  uint8_t d[32] = {};
  c.setKey("abd", 3);
  c.encrypt(d, 32);
  EXPECT_NE(std::memcmp(a, d, 32), 0);
}

// Passwords longer than 254 characters are cut, as the reader's password buffer is.
TEST(Cipher, ArchivePasswordLimit) {
  const std::string longPw(300, 'q');
  uint8_t a[16] = {}, b[16] = {};
  ArchiveCipher c;
  c.setKey(longPw.data(), longPw.size());
  c.encrypt(a, 16);
  c.setKey(longPw.data(), 254);
  c.encrypt(b, 16);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);
}

}  // namespace
