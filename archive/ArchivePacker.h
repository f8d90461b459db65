#pragma once
// Writes RAR 2.0 archives that the media archive reader (and other RAR readers) accept: the
// marker, a main header, one file header per entry with correct header CRCs, a directory
// entry for every folder of the names, and the closing block. Entries are stored (method
// 0x30) or compressed with the version-20 method (0x33); optionally every file entry is
// encrypted with the version-20 cipher, and optionally the archive is solid (then the folder
// entries and the empty files come first, ahead of the one compression stream).
//
// Contents are streamed: an entry is read piece by piece and its packed bytes are written as
// they are made, so memory does not grow with the size of the input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/ArchiveEncoder.h"

// Contents of one entry, read in order from the start.
struct PackReader {
  virtual ~PackReader() = default;
  // Up to n bytes into dst: how many (0 at the end), or -1 on an error (reason in *error).
  virtual long long read(uint8_t* dst, size_t n, std::string* error) = 0;
  // Back to the first byte (an entry that does not compress is read again to be stored).
  virtual bool rewind(std::string* error) = 0;
};

struct PackInput {
  PackInput() = default;
  PackInput(std::string n, std::vector<uint8_t> d) : name(std::move(n)), data(std::move(d)) {}
  std::string name;  // with '\' between folders, e.g. "Data\Map.emp"; '/' is taken as '\'
  std::vector<uint8_t> data;
  // When set, the contents come from the reader it makes instead of `data`, and `size` is their
  // expected size (it only orders the entries; the bytes actually read are packed).
  std::function<std::unique_ptr<PackReader>(std::string* error)> open;
  uint64_t size = 0;
};

// Where the archive goes. Bytes are appended in order; the header of an entry is written again
// in place once its entry is done, and the data of an entry may be cut off to store it instead.
struct PackOutput {
  virtual ~PackOutput() = default;
  virtual bool write(const uint8_t* data, size_t n) = 0;
  virtual bool writeAt(uint64_t offset, const uint8_t* data, size_t n) = 0;
  virtual bool truncate(uint64_t size) = 0;
  virtual uint64_t size() const = 0;
  // The reason of the last failure.
  virtual std::string error() const { return "write failed"; }
};

struct PackOptions {
  bool store = false;    // method 0x30 for every entry
  bool solid = false;    // one compression stream through all compressed entries
  std::string password;  // non-empty: encrypt every file entry (at most 127 bytes, no NUL)
  uint32_t dosTime = (uint32_t((2024 - 1980) << 9 | 1 << 5 | 1) << 16);  // fixed: reproducible
  EncoderOptions encoder;
};

// Longest password that every reader of the format takes.
constexpr size_t kMaxPackPassword = 127;

// Why `name` (with '\' between folders) cannot be an entry name, or null when it can: the rule
// that extraction applies, so that everything packed can be unpacked again. No empty part, no
// "." or "..", no drive or ':' anywhere, no control character, no '/' and at most 259 bytes.
const char* entryNameProblem(const std::string& name);

// Builds the archive into `out`. False (with a reason in *error) for names, sizes or passwords
// the format cannot hold, two entries that would unpack to the same path (names equal but for
// case, or a file beside a folder of the same name), and read or write failures.
bool packArchive(const std::vector<PackInput>& entries, const PackOptions& options, PackOutput& out,
                 std::string* error = nullptr);
bool packArchive(const std::vector<PackInput>& entries, const PackOptions& options,
                 std::vector<uint8_t>& out, std::string* error = nullptr);
