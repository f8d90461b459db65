#pragma once
// Reads little-endian fields front to back from a byte buffer and never past its end. Every
// file format of the scene (models, animations, map, sea bottom, tracks) is read with it.
//
// A read that does not fit fails and marks the reader failed; once failed, every later read
// fails too, so a parser can read a whole record and check ok() once. Two forms of each read:
// - the checked form, `bool U32(uint32_t& out)`, leaves its output as it was on failure;
// - the value form, `uint32_t U32()`, gives 0 on failure.
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
 public:
  ByteReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  bool ok() const { return ok_; }
  size_t offset() const { return offset_; }
  // What is left to read; 0 once the reader has failed.
  size_t remaining() const { return ok_ ? size_ - offset_ : 0; }
  // True when n items of `each` bytes are still there (no overflow).
  bool Has(uint64_t n, uint64_t each) const {
    return ok_ && (each == 0 || n <= (size_ - offset_) / each);
  }
  bool Fail() {
    ok_ = false;
    return false;
  }

  // count bytes into out; on failure out is left as it was.
  bool Bytes(void* out, size_t count) {
    if (!ok_ || count > size_ - offset_) return Fail();
    if (count) std::memcpy(out, data_ + offset_, count);
    offset_ += count;
    return true;
  }
  // count bytes into out; on failure out is zeroed.
  bool Read(void* out, size_t count) {
    if (count == 0) return ok_;
    if (Bytes(out, count)) return true;
    std::memset(out, 0, count);
    return false;
  }
  bool Skip(size_t count) {
    if (!ok_ || count > size_ - offset_) return Fail();
    offset_ += count;
    return true;
  }

  // Checked forms.
  bool U8(uint8_t& out) { return Bytes(&out, 1); }
  bool U16(uint16_t& out) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t& out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    out = LoadLE32(b);
    return true;
  }
  bool I32(int32_t& out) {
    uint32_t u;
    if (!U32(u)) return false;
    std::memcpy(&out, &u, 4);
    return true;
  }
  bool F32(float& out) {
    uint32_t u;
    if (!U32(u)) return false;
    std::memcpy(&out, &u, 4);
    return true;
  }

  // Value forms: 0 on failure.
  uint16_t U16() {
    uint16_t v = 0;
    U16(v);
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    U32(v);
    return v;
  }
  int32_t I32() {
    int32_t v = 0;
    I32(v);
    return v;
  }
  float F32() {
    float v = 0.0f;
    F32(v);
    return v;
  }

  // A NUL-terminated string of at most capacity - 1 characters, copied with its NUL. A string
  // without its NUL inside the buffer, or too long for the field, fails.
  bool CString(char* out, size_t capacity) {
    size_t length = 0;
    const size_t start = offset_;
    const char* s = CString(&length);
    if (!s) return false;
    if (length + 1 > capacity) {
      offset_ = start;
      return Fail();
    }
    std::memcpy(out, s, length + 1);
    return true;
  }
  // A NUL-terminated string in place; *length gets its length without the NUL. Null (and the
  // reader failed) when no NUL is left.
  const char* CString(size_t* length) {
    if (!ok_ || offset_ >= size_) {
      Fail();
      return nullptr;
    }
    const void* nul = std::memchr(data_ + offset_, 0, size_ - offset_);
    if (nul == nullptr) {
      Fail();
      return nullptr;
    }
    const char* s = reinterpret_cast<const char*>(data_ + offset_);
    *length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_ + offset_));
    offset_ += *length + 1;
    return s;
  }

  // The little-endian 32-bit number at p (4 bytes the caller has checked are there).
  static uint32_t LoadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};
