#include "archive/MediaArchive.h"

#include <cstring>
#include <memory>
#include <new>

#include "archive/ArchiveCipher.h"
#include "archive/ArchiveFormat.h"
#include "archive/ArchiveUnpacker.h"
#include "archive/Crc32.h"
#include "archive/MemoryHint.h"

using namespace archivefmt;

namespace {

inline uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t rd32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct FileBlock {
  uint8_t type;
  uint16_t flags;
  uint16_t headSize;
  uint32_t packSize, unpSize;
  uint8_t hostOs;
  uint32_t crc, time;
  uint8_t version, method;
  uint16_t nameSize;
  uint32_t attributes;
  char name[kMaxName + 1];
  size_t start;  // offset of the block in the view
};

enum class BlockResult { None, File, OldSub };

// The block walk over a view. Every offset is checked against the bytes really there.
class BlockWalker {
 public:
  explicit BlockWalker(const ArchiveView& v) : view_(v) {}

  // Checks the marker and the main header and moves to the first block.
  bool open() {
    if (!view_.data || view_.size < 7) return false;
    const uint8_t* d = view_.data;
    if (std::memcmp(d, kMarker, 7) != 0 && std::memcmp(d, kAltMarker, 7) != 0) return false;
    if (view_.size < 7 + kMainHeaderSize) return false;
    mainFlags_ = rd16(d + 7 + 3);
    uint16_t headSize = rd16(d + 7 + 5);
    if (headSize < kMainHeaderSize) return false;
    offset_ = 7 + size_t(headSize);
    return true;
  }

  bool solid() const { return (mainFlags_ & kMainSolid) != 0; }

  // Reads the next file block (other block types are skipped) and moves past it.
  BlockResult next(FileBlock& b) {
    for (;;) {
      if (offset_ > view_.size || view_.size - offset_ < kFileHeaderSize) return BlockResult::None;
      const uint8_t* p = view_.data + offset_;
      b.start = offset_;
      b.type = p[2];
      b.flags = rd16(p + 3);
      b.headSize = rd16(p + 5);
      if (b.headSize < 7) return BlockResult::None;
      uint64_t next = uint64_t(offset_) + b.headSize;
      if (b.flags & kFlagLongBlock) next += rd32(p + 7);
      // next > start always holds here since the header is at least 7 bytes.
      if (b.type == kTypeOldSub) return BlockResult::OldSub;
      if (b.type != kTypeFile) {
        if (next > view_.size) return BlockResult::None;
        offset_ = size_t(next);
        continue;
      }
      b.packSize = rd32(p + 7);
      b.unpSize = rd32(p + 11);
      b.hostOs = p[15];
      b.crc = rd32(p + 16);
      b.time = rd32(p + 20);
      b.version = p[24];
      b.method = p[25];
      b.nameSize = rd16(p + 26);
      b.attributes = rd32(p + 28);
      uint32_t n = b.nameSize > kMaxName ? kMaxName : b.nameSize;
      if (view_.size - offset_ - kFileHeaderSize < n) return BlockResult::None;
      std::memcpy(b.name, p + kFileHeaderSize, n);
      b.name[n] = 0;
      b.nameSize = uint16_t(n);
      // Past the end of the view means there is no further block.
      offset_ = next > view_.size ? view_.size + 1 : size_t(next);
      return BlockResult::File;
    }
  }

 private:
  ArchiveView view_;
  size_t offset_ = 0;
  uint16_t mainFlags_ = 0;
};

inline char foldChar(char c) {
  if (c == '\\' || c == '/') return '_';
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  return c;
}

bool namesMatch(const char* stored, const char* asked) {
  for (;; ++stored, ++asked) {
    if (foldChar(*stored) != foldChar(*asked)) return false;
    if (!*stored) return true;
  }
}

// Packed bytes of one entry: cut to the entry's budget, each read served from the view in one
// piece (nothing when it would pass the end) and decrypted when the entry is encrypted.
class EntrySource : public ArchiveUnpacker::Source {
 public:
  EntrySource(const ArchiveView& v, size_t offset, uint32_t budget, ArchiveCipher* cipher)
      : view_(v), offset_(offset), budget_(budget), cipher_(cipher) {}
  size_t read(uint8_t* dst, size_t n) override {
    if (n > budget_) n = budget_;
    if (n == 0 || offset_ > view_.size || view_.size - offset_ < n) return 0;
    std::memcpy(dst, view_.data + offset_, n);
    offset_ += n;
    budget_ -= uint32_t(n);
    if (cipher_) cipher_->decrypt(dst, n);
    return n;
  }

 private:
  ArchiveView view_;
  size_t offset_;
  uint32_t budget_;
  ArchiveCipher* cipher_;
};

// The working state of one extraction; the password copy is wiped when it ends.
class Extraction {
 public:
  Extraction(const ArchiveView& v, const char* password) : view_(v) {
    std::memset(password_, 0, sizeof password_);
    if (password) {
      while (passwordLength_ < ArchiveCipher::kMaxPassword && password[passwordLength_]) {
        password_[passwordLength_] = password[passwordLength_];
        ++passwordLength_;
      }
    }
  }
  ~Extraction() {
    volatile char* p = password_;
    for (size_t i = 0; i < sizeof password_; ++i) p[i] = 0;
  }

  // Handles one entry: out == nullptr for an entry that is only run through the unpacker
  // (earlier entries of a solid archive). Anything but None: the entry cannot be delivered.
  ExtractFailure process(const FileBlock& b, std::vector<uint8_t>* out) {
    if ((b.flags & kFlagDirectory) == kFlagDirectory) {
      if (out) out->clear();
      return ExtractFailure::None;
    }
    if (b.version < 13 || b.version > 20) return ExtractFailure::Unsupported;
    const size_t dataStart = b.start + b.headSize;
    if (dataStart > view_.size || view_.size - dataStart < b.packSize) return ExtractFailure::Damaged;
    const bool decrypt = passwordLength_ && (b.flags & kFlagEncrypted) && b.version == 20;
    if (decrypt) {
      // Every entry starts from the same key; it is set up once per extraction.
      if (!keyReady_) {
        keyed_.setKey(password_, passwordLength_);
        keyReady_ = true;
      }
      cipher_ = keyed_;
    }

    try {
      if (b.method == kMethodStore) {
        if (!out) return ExtractFailure::None;
        if (b.unpSize > b.packSize) return ExtractFailure::Damaged;
        out->resize(b.unpSize);
        const uint8_t* src = view_.data + dataStart;
        if (decrypt) {
          // Whole cipher blocks as far as the packed data holds them; only unpSize bytes leave.
          size_t n = (size_t(b.unpSize) + 15) & ~size_t(15);
          if (n > b.packSize) n = b.packSize;
          std::vector<uint8_t> tmp(src, src + n);
          cipher_.decrypt(tmp.data(), n);
          if (b.unpSize) std::memcpy(out->data(), tmp.data(), b.unpSize);
          if (!tmp.empty()) std::memset(tmp.data(), 0, tmp.size());
        } else if (b.unpSize) {
          std::memcpy(out->data(), src, b.unpSize);
        }
      } else {
        // One packed bit yields at most 260 bytes: larger claims are damage, not data.
        if (uint64_t(b.unpSize) > uint64_t(b.packSize) * 8 * 260 + 4096) return ExtractFailure::Damaged;
        if (!unpacker_) unpacker_.reset(new (std::nothrow) ArchiveUnpacker);
        if (!unpacker_ || !unpacker_->init()) return ExtractFailure::OutOfMemory;
        if (out) {
          // Capacity only: the unpacker appends what it really produces.
          out->clear();
          if (out->capacity() < b.unpSize) {
            out->reserve(b.unpSize);
            adviseLargeBuffer(out->data(), out->capacity());
          }
        }
        EntrySource source(view_, dataStart, b.packSize, decrypt ? &cipher_ : nullptr);
        uint32_t got = unpacker_->unpack(out, b.unpSize, (b.flags & kFlagSolid) != 0, source);
        // Packed data deciphered with the wrong key (or none) unpacks to noise that ends early.
        if (out && got != b.unpSize) {
          return (b.flags & kFlagEncrypted) ? ExtractFailure::Checksum : ExtractFailure::Damaged;
        }
      }
    } catch (const std::bad_alloc&) {
      return ExtractFailure::OutOfMemory;
    }
    if (out && crc32::of(out->data(), out->size()) != b.crc) return ExtractFailure::Checksum;
    return ExtractFailure::None;
  }

 private:
  ArchiveView view_;
  char password_[255];
  size_t passwordLength_ = 0;
  ArchiveCipher keyed_;  // the key as set up from the password
  bool keyReady_ = false;
  ArchiveCipher cipher_;  // the running key of the current entry
  std::unique_ptr<ArchiveUnpacker> unpacker_;
};

ArchiveEntryInfo* makeInfo(const FileBlock& b) {
  ArchiveEntryInfo* e = new (std::nothrow) ArchiveEntryInfo;
  if (!e) return nullptr;
  e->name = new (std::nothrow) char[b.nameSize + 1];
  if (!e->name) {
    delete e;
    return nullptr;
  }
  std::memcpy(e->name, b.name, b.nameSize + 1);
  e->nameSize = b.nameSize;
  e->packedSize = b.packSize;
  e->unpackedSize = b.unpSize;
  e->hostOs = b.hostOs;
  e->fileCrc = b.crc;
  e->fileTime = b.time;
  e->unpackVersion = b.version;
  e->method = b.method;
  e->attributes = b.attributes;
  e->flags = b.flags;
  e->next = nullptr;
  return e;
}

}  // namespace

bool extractEntry(const ArchiveView& view, const char* name, const char* password,
                  std::vector<uint8_t>& out, ExtractFailure* why) {
  ExtractFailure scratch;
  ExtractFailure& failure = why ? *why : scratch;
  failure = ExtractFailure::None;
  out.clear();
  if (!name || std::strlen(name) > kMaxName) {
    failure = ExtractFailure::Missing;
    return false;
  }
  BlockWalker walker(view);
  if (!walker.open()) {
    failure = ExtractFailure::NotAnArchive;
    return false;
  }
  Extraction ex(view, password);
  FileBlock b;
  for (;;) {
    const BlockResult r = walker.next(b);
    if (r != BlockResult::File) {
      failure = r == BlockResult::OldSub ? ExtractFailure::Unsupported : ExtractFailure::Missing;
      return false;
    }
    bool match = namesMatch(b.name, name);
    if (match || walker.solid()) {
      failure = ex.process(b, match ? &out : nullptr);
      const bool ok = failure == ExtractFailure::None;
      if (!ok || match) {
        if (!ok) {
          out.clear();
          out.shrink_to_fit();
        }
        return ok;
      }
    }
  }
}

const char* describeExtractFailure(ExtractFailure failure) {
  switch (failure) {
    case ExtractFailure::None: return "no failure";
    case ExtractFailure::NotAnArchive: return "not an archive";
    case ExtractFailure::Missing: return "entry not found";
    case ExtractFailure::Checksum: return "wrong password or checksum mismatch";
    case ExtractFailure::Damaged: return "damaged data";
    case ExtractFailure::Unsupported: return "unsupported format version or method";
    case ExtractFailure::OutOfMemory: return "out of memory";
  }
  return "unknown failure";
}

int listEntries(const ArchiveView& view, ArchiveEntryInfo** list) {
  if (!list) return 0;
  *list = nullptr;
  BlockWalker walker(view);
  if (!walker.open()) return 0;
  int count = 0;
  ArchiveEntryInfo** tail = list;
  FileBlock b;
  while (walker.next(b) == BlockResult::File) {
    ArchiveEntryInfo* e = makeInfo(b);
    if (!e) break;
    *tail = e;
    tail = &e->next;
    ++count;
  }
  return count;
}

void freeEntryList(ArchiveEntryInfo* list) {
  while (list) {
    ArchiveEntryInfo* next = list->next;
    delete[] list->name;
    delete list;
    list = next;
  }
}

bool extractAllEntries(const ArchiveView& view, const char* password, const ArchiveVisitor& visit) {
  BlockWalker walker(view);
  if (!walker.open()) return false;
  Extraction ex(view, password);
  FileBlock b;
  std::vector<uint8_t> contents;
  for (;;) {
    BlockResult r = walker.next(b);
    if (r == BlockResult::None) return true;
    if (r == BlockResult::OldSub) return false;
    std::unique_ptr<ArchiveEntryInfo, void (*)(ArchiveEntryInfo*)> info(makeInfo(b), freeEntryList);
    if (!info) return false;
    bool ok = ex.process(b, &contents) == ExtractFailure::None;
    if (!ok) contents.clear();
    if (!visit(*info, ok, contents)) return true;
  }
}
