/*
 * Builds a whole archive in one pass over the inputs: names are checked first, then the marker,
 * main header, folder and file entries and end block go to a PackOutput. Each file's data runs
 * from its reader through the encoder (or straight, when stored) into DataWriter, which encrypts
 * if there is a password. Sizes and CRC are known only after the data has passed, so a header is
 * written with zeros first and overwritten in place afterwards. The output must therefore allow
 * writing back and truncating. One encoder serves all entries and carries its history between them
 * in a solid archive.
 */
#include "archive/ArchivePacker.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "archive/ArchiveCipher.h"
#include "archive/ArchiveFormat.h"
#include "archive/Crc32.h"

using namespace archivefmt;

namespace {

// Both the size of one read and the amount of data DataWriter gathers before it encrypts.
constexpr size_t kChunk = 1 << 20;

// Low byte first; bits above the sixteenth are dropped, so 0x12345 is stored as 45 23.
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// A block whose header bytes from offset 2 on are `body`, with its header CRC in front.
std::vector<uint8_t> block(const std::vector<uint8_t>& body) {
  // The CRC field is the low half of a CRC-32 over the body alone. Size fields inside the body
  // must still count these two bytes.
  std::vector<uint8_t> out;
  put16(out, crc32::of(body.data(), body.size()) & 0xFFFF);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Borrows the name, so the string must outlive the fileHeader() call.
struct FileHeader {
  uint16_t flags;
  uint32_t packSize, unpSize, crc, time, attributes;
  uint8_t method;
  const std::string* name;
};

// The fixed fields take 30 bytes and the CRC from block() two more, which gives kFileHeaderSize.
// The total length depends only on the name, and that is what lets packArchive() rewrite a header
// in place.
std::vector<uint8_t> fileHeader(const FileHeader& h) {
  std::vector<uint8_t> b;
  b.push_back(kTypeFile);
  put16(b, h.flags | kFlagLongBlock);
  put16(b, kFileHeaderSize + uint32_t(h.name->size()));
  put32(b, h.packSize);
  put32(b, h.unpSize);
  b.push_back(2);  // host: Win32
  put32(b, h.crc);
  put32(b, h.time);
  b.push_back(20);  // version needed to unpack
  b.push_back(h.method);
  put16(b, uint32_t(h.name->size()));
  put32(b, h.attributes);
  b.insert(b.end(), h.name->begin(), h.name->end());
  return block(b);
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Keeps a reference to the caller's bytes, which must stay alive and unchanged while it reads. At
// the end it returns 0.
class MemoryReader : public PackReader {
 public:
  explicit MemoryReader(const std::vector<uint8_t>& d) : d_(d) {}
  long long read(uint8_t* dst, size_t n, std::string*) override {
    n = std::min(n, d_.size() - at_);
    if (n) std::memcpy(dst, d_.data() + at_, n);
    at_ += n;
    return (long long)n;
  }
  bool rewind(std::string*) override {
    at_ = 0;
    return true;
  }

 private:
  const std::vector<uint8_t>& d_;
  size_t at_ = 0;
};

class VectorOutput : public PackOutput {
 public:
  explicit VectorOutput(std::vector<uint8_t>& v) : v_(v) {}
  bool write(const uint8_t* d, size_t n) override {
    v_.insert(v_.end(), d, d + n);
    return true;
  }
  // Only overwrites bytes already present and never grows the vector.
  bool writeAt(uint64_t off, const uint8_t* d, size_t n) override {
    if (off + n > v_.size()) return false;
    std::memcpy(v_.data() + off, d, n);
    return true;
  }
  bool truncate(uint64_t size) override {
    v_.resize(size_t(size));
    return true;
  }
  uint64_t size() const override { return v_.size(); }

 private:
  std::vector<uint8_t>& v_;
};

// Writes an entry's packed bytes, encrypting them in whole cipher blocks on the way.
class DataWriter {
 public:
  DataWriter(PackOutput& out, ArchiveCipher* cipher) : out_(out), cipher_(cipher) {}
  bool put(const uint8_t* d, size_t n) {
    // Counts bytes accepted, not bytes already passed on; in finish() it also takes in the
    // padding.
    written_ += n;
    // Once a write has failed, ok_ stays false and later writes are skipped, so a caller may
    // ignore put() and check finish() alone.
    if (!cipher_) return ok_ = ok_ && out_.write(d, n);
    buf_.insert(buf_.end(), d, d + n);
    if (buf_.size() >= kChunk) flushBlocks();
    return ok_;
  }
  // Pads to a whole cipher block (when encrypting) and writes what is left.
  bool finish() {
    if (cipher_) {
      // Flushes remove whole blocks only, so the total modulo the block size equals that of the
      // buffer. With 16-byte blocks, 35 bytes get 13 zeros and written() becomes 48.
      while (written_ % ArchiveCipher::kBlockSize) {
        buf_.push_back(0);
        ++written_;
      }
      flushBlocks();
    }
    return ok_;
  }
  uint64_t written() const { return written_; }

 private:
  void flushBlocks() {
    // The incomplete block at the end stays in the buffer for the next put() or for the padding in
    // finish().
    const size_t whole = buf_.size() - buf_.size() % ArchiveCipher::kBlockSize;
    cipher_->encrypt(buf_.data(), whole);
    ok_ = ok_ && out_.write(buf_.data(), whole);
    buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(whole));
  }
  PackOutput& out_;
  ArchiveCipher* cipher_;
  std::vector<uint8_t> buf_;
  uint64_t written_ = 0;
  bool ok_ = true;
};

// Folds ASCII letters only; other bytes must match exactly for two names to count as equal.
std::string folded(const std::string& s) {
  std::string f = s;
  for (char& c : f)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return f;
}

}  // namespace

// Returns null for an acceptable name, otherwise a fixed text. Expects '\\' as the separator, so
// callers convert '/' beforehand.
const char* entryNameProblem(const std::string& name) {
  if (name.empty()) return "empty name";
  if (name.size() > kMaxName) return "name longer than 259 bytes";
  // Read as unsigned so that bytes from 0x80 up are not taken for control characters where char is
  // signed.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "control character in the name";
    if (c == '/') return "'/' in the name";
    if (c == ':') return "drive or ':' in the name";
  }
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('\\', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A leading separator gives an empty part at position 0. A doubled or trailing one, as in
    // "a\\", gives it further on.
    if (part.empty()) return start == 0 ? "absolute name" : "empty folder name";
    if (part == "." || part == "..") return "'.' or '..' in the name";
    if (end == std::string::npos) return nullptr;
    start = end + 1;
  }
}

bool packArchive(const std::vector<PackInput>& given, const PackOptions& opt, PackOutput& out, std::string* error) {
  if (opt.password.size() > kMaxPackPassword)
    return fail(error, "password longer than 127 bytes (other readers of the format cannot open the archive)");
  if (opt.password.find('\0') != std::string::npos) return fail(error, "password contains a NUL byte");

  // Names as stored: '/' taken as the folder separator; then the extraction rule, and no two
  // entries that land on the same path.
  std::vector<PackInput> entries;
  std::vector<std::string> names;
  names.reserve(given.size());
  std::map<std::string, std::string> files;  // folded name -> name
  std::set<std::string> folderSet;           // folded folder names
  for (const PackInput& e : given) {
    std::string n = e.name;
    std::replace(n.begin(), n.end(), '/', '\\');
    if (const char* why = entryNameProblem(n)) return fail(error, std::string(why) + ": " + e.name);
    // The format's size fields have 32 bits. This limit is a multiple of 16, so even the largest
    // entry still fits when stored and padded to cipher blocks. Sizes given here are only a first
    // check; readAll() tests what is really read.
    if (e.data.size() > 0xFFFFFFF0u || e.size > 0xFFFFFFF0u) return fail(error, "entry too large: " + e.name);
    const std::string f = folded(n);
    // emplace() keeps the first name when the folded key exists, so the message can show both.
    if (!files.emplace(f, n).second)
      return fail(error, "two entries unpack to the same file: " + files[f] + " and " + n);
    // Adds each parent level: "A\\B\\C.TXT" gives "A" and "A\\B".
    for (size_t pos = f.find('\\'); pos != std::string::npos; pos = f.find('\\', pos + 1)) folderSet.insert(f.substr(0, pos));
    names.push_back(n);
  }
  // Done after all names are gathered, because the file may come before or after the entry that
  // implies the folder.
  for (const auto& kv : files)
    if (folderSet.count(kv.first)) return fail(error, "a file and a folder of the same name: " + kv.second);

  if (!out.write(kMarker, 7)) return fail(error, out.error());
  {
    std::vector<uint8_t> b;
    b.push_back(kTypeMain);
    put16(b, opt.solid ? kMainSolid : 0);
    put16(b, kMainHeaderSize);
    put16(b, 0);
    put32(b, 0);
    std::vector<uint8_t> h = block(b);
    if (!out.write(h.data(), h.size())) return fail(error, out.error());
  }

  const bool encrypt = !opt.password.empty();
  // The key is set up once; each entry then encrypts with its own copy, so that it starts from the
  // same cipher state whatever came before.
  ArchiveCipher keyed;
  if (encrypt) keyed.setKey(opt.password.data(), opt.password.size());
  ArchiveEncoder encoder(opt.encoder);
  bool streamStarted = false;
  std::set<std::string> folders;
  bool ok = true;
  std::string why;

  // Folder entries for every level of the names, each before the first file inside it. In a
  // solid archive they all come first: some readers lose the compression stream when a folder
  // entry sits between two of its parts.
  auto announceFolders = [&](const std::string& name) {
    // The set makes repeated calls harmless: a level already announced is skipped. A failure is
    // left in ok and why, which the caller must test.
    for (size_t pos = name.find('\\'); ok && pos != std::string::npos; pos = name.find('\\', pos + 1)) {
      std::string folder = name.substr(0, pos);
      if (!folders.insert(folder).second) continue;
      std::vector<uint8_t> h = fileHeader(FileHeader{kFlagDirectory, 0, 0, 0, opt.dosTime, 0x10, kMethodStore, &folder});
      if (!out.write(h.data(), h.size())) ok = false, why = out.error();
    }
  };
  auto expectedSize = [&](size_t i) { return given[i].open ? given[i].size : given[i].data.size(); };
  // Empty files are stored; in a solid archive they too come before the compression stream.
  std::vector<size_t> order;
  // Ordering matters only when entries share one compression stream; with store there is none, and
  // the given order is kept.
  const bool chain = opt.solid && !opt.store;
  if (chain) {
    for (const std::string& n : names) announceFolders(n);
    for (size_t i = 0; i < given.size(); ++i)
      if (expectedSize(i) == 0) order.push_back(i);
  }
  for (size_t i = 0; i < given.size(); ++i)
    if (!chain || expectedSize(i) != 0) order.push_back(i);

  std::vector<uint8_t> chunk(kChunk);
  // These are indices into both given and names, which run in parallel.
  for (size_t i : order) {
    if (!ok) break;
    const PackInput& e = given[i];
    const std::string& name = names[i];
    announceFolders(name);
    if (!ok) break;
    std::unique_ptr<PackReader> reader;
    if (e.open) {
      reader = e.open(&why);
      if (!reader) return fail(error, why);
    } else {
      reader.reset(new MemoryReader(e.data));
    }
    // The first piece tells an empty file from one to compress.
    long long got = reader->read(chunk.data(), chunk.size(), &why);
    if (got < 0) return fail(error, why);

    // Remembered for the final header; the one written now only reserves the space.
    const uint64_t headerAt = out.size();
    uint16_t flags = encrypt ? kFlagEncrypted : 0;
    uint8_t method = (opt.store || got == 0) ? kMethodStore : 0x33;
    FileHeader fh{flags, 0, 0, 0, opt.dosTime, 0x20, method, &name};
    std::vector<uint8_t> h = fileHeader(fh);
    if (!out.write(h.data(), h.size())) return fail(error, out.error());
    const uint64_t dataAt = out.size();

    // Reads the rest of the entry through `take`; the size and CRC of what was read.
    uint64_t size = 0;
    uint32_t crc = 0;
    // `first` is the count of bytes already in chunk, so the piece read to choose the method is
    // not lost. Size and CRC restart on each call because an entry may be read twice.
    auto readAll = [&](long long first, const std::function<void(const uint8_t*, size_t)>& take) {
      size = 0;
      crc = 0;
      long long n = first;
      for (; n > 0; n = reader->read(chunk.data(), chunk.size(), &why)) {
        crc = crc32::update(crc, chunk.data(), size_t(n));
        size += uint64_t(n);
        if (size > 0xFFFFFFF0u) {
          why = "entry too large: " + name;
          return false;
        }
        take(chunk.data(), size_t(n));
      }
      return n == 0;  // a read error left its reason in why
    };
    auto storeAll = [&](long long first) {
      ArchiveCipher cipher = keyed;
      DataWriter dw(out, encrypt ? &cipher : nullptr);
      why.clear();
      bool r = readAll(first, [&](const uint8_t* d, size_t n) { dw.put(d, n); });
      // Checked before the read result, so an output error replaces a read error in why.
      if (!dw.finish()) return why = out.error(), false;
      return r;
    };

    uint64_t packed = 0;
    why.clear();
    if (method == kMethodStore) {
      if (!storeAll(got)) return fail(error, why);
      packed = out.size() - dataAt;
    } else {
      // Without this the entry would refer back to data of earlier files, which a reader of a
      // non-solid archive does not have.
      if (!opt.solid) encoder.reset();
      ArchiveCipher cipher = keyed;
      DataWriter dw(out, encrypt ? &cipher : nullptr);
      encoder.begin(encrypt, [&](const uint8_t* d, size_t n) { return dw.put(d, n); });
      bool r = readAll(got, [&](const uint8_t* d, size_t n) { encoder.feed(d, n); });
      // Must precede dw.finish(): the encoder may still hand over bytes, and these have to arrive
      // before the last cipher block is padded.
      const bool sunk = encoder.finish();
      if (!r) return fail(error, why);
      if (!sunk || !dw.finish()) return fail(error, out.error());
      packed = dw.written();
      if (opt.solid) {
        // The first compressed entry starts the stream and goes without the flag; later ones
        // continue it.
        if (streamStarted) fh.flags |= kFlagSolid;
        // For 100 bytes the limit is 112, the size of the stored form with cipher padding. Solid
        // entries never fall back, since later ones build on the encoder's history of them.
        streamStarted = true;
      } else if (packed >= ((size + 15) & ~uint64_t(15))) {
        // Compression would not pay: the entry is read again and stored.
        const uint64_t compressedSize = size;
        const uint32_t compressedCrc = crc;
        // Drops the compressed data but keeps the reserved header in front of it.
        if (!out.truncate(dataAt)) return fail(error, out.error());
        if (!reader->rewind(&why)) return fail(error, why);
        got = reader->read(chunk.data(), chunk.size(), &why);
        if (got < 0 || !storeAll(got)) return fail(error, why);
        // The second reading must match the first.
        if (size != compressedSize || crc != compressedCrc) return fail(error, e.name + " changed while it was packed");
        fh.method = kMethodStore;
        packed = out.size() - dataAt;
      }
    }
    if (packed > 0xFFFFFFFFu) return fail(error, "packed entry too large: " + name);
    fh.packSize = uint32_t(packed);
    fh.unpSize = uint32_t(size);
    fh.crc = crc;
    h = fileHeader(fh);
    if (!out.writeAt(headerAt, h.data(), h.size())) return fail(error, out.error());
  }
  // Reached with ok false when a folder entry could not be written.
  if (!ok) return fail(error, why);

  std::vector<uint8_t> end;
  end.push_back(kTypeEnd);
  put16(end, 0x4000);
  put16(end, 7);
  std::vector<uint8_t> b = block(end);
  if (!out.write(b.data(), b.size())) return fail(error, out.error());
  return true;
}

// On failure the vector is left empty, whereas the overload above leaves whatever was already
// written in its output.
bool packArchive(const std::vector<PackInput>& entries, const PackOptions& options, std::vector<uint8_t>& out,
                 std::string* error) {
  out.clear();
  VectorOutput v(out);
  if (packArchive(entries, options, v, error)) return true;
  out.clear();
  return false;
}
