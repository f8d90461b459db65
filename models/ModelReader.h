#pragma once
// Bounds-checked little-endian reading of model and animation file bytes. Every read past the
// end fails, and once failed the reader stays failed and yields zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>

class ModelReader {
 public:
  ModelReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  // True when n items of `each` bytes are still there (no overflow).
  bool Has(uint64_t n, uint64_t each) const {
    return ok_ && (each == 0 || n <= (size_ - pos_) / each);
  }

  uint32_t U32() {
    uint8_t b[4];
    if (!Read(b, 4)) return 0;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  uint16_t U16() {
    uint8_t b[2];
    if (!Read(b, 2)) return 0;
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  int32_t I32() {
    const uint32_t u = U32();
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  float F32() {
    const uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  bool Skip(size_t n) {
    if (!ok_ || n > size_ - pos_) return Fail();
    pos_ += n;
    return true;
  }
  bool Read(void* out, size_t n) {
    if (n == 0) return ok_;
    if (!ok_ || n > size_ - pos_) {
      std::memset(out, 0, n);
      return Fail();
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A NUL-terminated string; *length gets its length without the NUL. Null when no NUL is left.
  const char* CString(size_t* length) {
    if (!ok_ || pos_ >= size_) {
      Fail();
      return nullptr;
    }
    const void* nul = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (nul == nullptr) {
      Fail();
      return nullptr;
    }
    const char* s = reinterpret_cast<const char*>(data_ + pos_);
    *length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (data_ + pos_));
    pos_ += *length + 1;
    return s;
  }
  bool Fail() {
    ok_ = false;
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};
