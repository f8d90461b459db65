#pragma once
// The version-20 archive cipher: a 128-bit block cipher of 32 rounds over four key words and a
// password-permuted substitution table. The key runs on from block to block: after each block
// it absorbs the block's cipher text through the CRC-32 table, so a stream must be processed
// in order from the entry's first block.
#include <cstddef>
#include <cstdint>

class ArchiveCipher {
 public:
  static constexpr size_t kBlockSize = 16;
  static constexpr size_t kMaxPassword = 254;

  // Sets up key and table from a password of 1..254 bytes (longer ones are cut to 254).
  void setKey(const char* password, size_t length);

  // Process `size` bytes in place in whole 16-byte blocks; a trailing partial block is left
  // untouched (callers pad encrypted data to whole blocks).
  void encrypt(uint8_t* data, size_t size);
  void decrypt(uint8_t* data, size_t size);

  void encryptBlock(uint8_t* block);
  void decryptBlock(uint8_t* block);

  // Overwrites key and table.
  void wipe();
  ArchiveCipher() = default;
  // Copies carry the whole state, e.g. a key set up once for several entries.
  ArchiveCipher(const ArchiveCipher&) = default;
  ArchiveCipher& operator=(const ArchiveCipher&) = default;
  ~ArchiveCipher() { wipe(); }

  // The fixed table every key set-up starts from (exposed for tests).
  static const uint8_t kInitialTable[256];

 private:
  uint32_t subst(uint32_t t) const {
    return uint32_t(table_[t & 0xFF]) | uint32_t(table_[(t >> 8) & 0xFF]) << 8 |
           uint32_t(table_[(t >> 16) & 0xFF]) << 16 | uint32_t(table_[t >> 24]) << 24;
  }
  void updateKey(const uint8_t* bytes);
  // The 32 rounds over one block in place, in encryption order or in reverse.
  void runRounds(uint8_t* block, bool forward) const;

  uint32_t key_[4] = {};
  uint8_t table_[256] = {};
};
