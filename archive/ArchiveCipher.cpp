/*
 * Encrypts and decrypts 16-byte blocks in place, with a key schedule driven by the data itself.
 * Key set-up shuffles the substitution table with the password, then runs the password through the
 * cipher so that the four key words depend on it too. After that the table stays fixed until the
 * next set-up or wipe, while the key words change with each block. Both directions share one round
 * routine and absorb the same cipher text, so their keys stay in step only if blocks are handled
 * in the same order.
 */
#include "archive/ArchiveCipher.h"

#include <cstring>

#include "archive/Crc32.h"

const uint8_t ArchiveCipher::kInitialTable[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84};

namespace {

// n must be 1 to 31, since a shift by 32 would be undefined; the rounds use 11 and 17.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

void ArchiveCipher::setKey(const char* password, size_t length) {
  if (length > kMaxPassword) length = kMaxPassword;
  const uint32_t* crc = crc32::table();
  key_[0] = 0xD3A3B879u;
  key_[1] = 0x3F6D12F7u;
  key_[2] = 0x7515A235u;
  key_[3] = 0xA4E7F123u;
  // The password block: one byte longer than the longest password so that the partner of an
  // odd last character (the terminating zero) is always inside it.
  uint8_t block[256] = {};
  std::memcpy(block, password, length);
  std::memcpy(table_, kInitialTable, sizeof table_);
  for (unsigned j = 0; j < 256; ++j) {
    for (size_t i = 0; i < length; i += 2) {
      // Unsigned wrap plus the mask keeps the index in the table: a byte of 65 with j = 70 gives
      // 251.
      unsigned n1 = crc[(block[i] - j) & 0xFF] & 0xFF;
      unsigned n2 = crc[(block[i + 1] + j) & 0xFF] & 0xFF;
      // Walks n1 upward, wrapping at 256, until it meets n2: from 250 to 3 makes nine swaps, and
      // equal values make none. Swapping keeps the table a permutation.
      for (unsigned k = 1; n1 != n2; n1 = (n1 + 1) & 0xFF, ++k) {
        uint8_t& a = table_[n1];
        uint8_t& b = table_[(n1 + i + k) & 0xFF];
        uint8_t t = a;
        a = b;
        b = t;
      }
    }
  }
  // Run for its effect on key_; the encrypted password is discarded. The table must be complete by
  // now, because the rounds read it.
  for (size_t i = 0; i < length; i += 16) encryptBlock(block + i);
  volatile uint8_t* wipeBlock = block;
  for (size_t i = 0; i < sizeof block; ++i) wipeBlock[i] = 0;
}

void ArchiveCipher::updateKey(const uint8_t* x) {
  const uint32_t* crc = crc32::table();
  for (int i = 0; i < 16; i += 4) {
    key_[0] ^= crc[x[i]];
    key_[1] ^= crc[x[i + 1]];
    key_[2] ^= crc[x[i + 2]];
    key_[3] ^= crc[x[i + 3]];
  }
}

void ArchiveCipher::runRounds(uint8_t* buf, bool forward) const {
  uint32_t a = load32(buf) ^ key_[0], b = load32(buf + 4) ^ key_[1];
  uint32_t c = load32(buf + 8) ^ key_[2], d = load32(buf + 12) ^ key_[3];
  for (int i = 0; i < 32; ++i) {
    // Decryption takes the key words backwards, starting with word 3 (31 & 3).
    const uint32_t k = key_[(forward ? i : 31 - i) & 3];
    uint32_t ta = a ^ subst((c + rol(d, 11)) ^ k);
    uint32_t tb = b ^ subst((d ^ rol(c, 17)) + k);
    a = c;
    b = d;
    c = ta;
    d = tb;
  }
  // Storing c and d first undoes the last round's swap, which lets the same loop invert itself.
  store32(buf, c ^ key_[0]);
  store32(buf + 4, d ^ key_[1]);
  store32(buf + 8, a ^ key_[2]);
  store32(buf + 12, b ^ key_[3]);
}

void ArchiveCipher::encryptBlock(uint8_t* buf) {
  runRounds(buf, true);
  updateKey(buf);  // the key follows the ciphertext
}

void ArchiveCipher::decryptBlock(uint8_t* buf) {
  uint8_t cipherText[16];
  // Saved because the rounds overwrite buf, and the key must absorb cipher text, not plain text.
  std::memcpy(cipherText, buf, 16);
  runRounds(buf, false);
  updateKey(cipherText);
}

void ArchiveCipher::encrypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i + kBlockSize <= size; i += kBlockSize) encryptBlock(data + i);
}

void ArchiveCipher::decrypt(uint8_t* data, size_t size) {
  for (size_t i = 0; i + kBlockSize <= size; i += kBlockSize) decryptBlock(data + i);
}

void ArchiveCipher::wipe() {
  // Volatile keeps the compiler from dropping these writes as dead stores when the destructor
  // calls this.
  volatile uint32_t* k = key_;
  for (int i = 0; i < 4; ++i) k[i] = 0;
  volatile uint8_t* t = table_;
  for (int i = 0; i < 256; ++i) t[i] = 0;
}
