#pragma once
// Reads little-endian fields front to back from a byte buffer and never past its end: a read
// that does not fit fails, leaves its output as it was and marks the reader failed, so a
// parser can read a whole record and check once.
#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  bool ok() const { return ok_; }
  size_t offset() const { return offset_; }
  size_t remaining() const { return size_ - offset_; }

  bool Bytes(void* out, size_t count) {
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return false;
    }
    if (count) std::memcpy(out, data_ + offset_, count);
    offset_ += count;
    return true;
  }
  bool Skip(size_t count) {
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return false;
    }
    offset_ += count;
    return true;
  }
  bool U8(uint8_t& out) { return Bytes(&out, 1); }
  bool U32(uint32_t& out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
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
  // A NUL-terminated string of at most capacity - 1 characters, copied with its NUL. A string
  // without its NUL inside the buffer, or too long for the field, fails.
  bool CString(char* out, size_t capacity) {
    if (!ok_) return false;
    const void* nul = std::memchr(data_ + offset_, 0, remaining());
    if (!nul) {
      ok_ = false;
      return false;
    }
    const size_t length = static_cast<const uint8_t*>(nul) - (data_ + offset_);
    if (length + 1 > capacity) {
      ok_ = false;
      return false;
    }
    std::memcpy(out, data_ + offset_, length + 1);
    offset_ += length + 1;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};
