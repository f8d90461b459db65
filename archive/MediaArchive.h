#pragma once
// Reading entries of the media archives: RAR 2.0 archives (block layout of format versions
// 1.5-2.x) held in memory, typically a "MediaData" resource of the executable.
//
// Supported: stored entries, entries compressed with the version-20 method (LZ and multimedia
// mode), solid archives, entries encrypted with the version-20 cipher, directory entries
// (empty contents), extra bytes in the main header and block headers, blocks of other types
// (skipped). Not supported: old-style sub-blocks (type 0x77 ends a search with a failure),
// the compression and cipher of format versions below 20 (such entries fail their CRC),
// multi-volume entries and the 64-bit size fields.
//
// Every call is self-contained: it starts at the first byte of the view, allocates what it
// needs and releases it before it returns; the view may serve any number of calls in any order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Read-only bytes of one archive. The bytes are owned by someone else (the loaded module) and
// must outlive the view. An empty view (data null or size 0) makes every operation fail.
struct ArchiveView {
  const uint8_t* data;
  size_t size;
};

// Why an extraction failed.
enum class ExtractFailure {
  None,          // it did not
  NotAnArchive,  // the view holds no archive (empty, no marker, truncated main header)
  Missing,       // no entry of that name (or a name that cannot be one)
  Checksum,      // the contents fail their CRC, or an encrypted entry does not unpack: a
                 // wrong or missing password, or damage
  Damaged,       // the entry's header or packed data is inconsistent or cut short
  Unsupported,   // a format version outside 1.3-2.0, or an old-style sub-block on the way
  OutOfMemory,   // the buffers could not be allocated
};

// A short English phrase for a reason, e.g. "entry not found"; for logs and messages.
const char* describeExtractFailure(ExtractFailure failure);

// Extracts the entry `name` (zero-terminated, shorter than 260 characters) with `password`
// (zero-terminated, at most 254 characters used; null or empty: no password).
//
// Names match when they are equal after '\' and '/' have become '_' and a-z have become A-Z,
// so "Digits\digit_A.JPG" finds a stored "Digits\digit_A.jpg"; the first match in archive order
// is taken. On success `out` holds exactly the entry's unpacked size in bytes (a directory entry
// gives an empty buffer) and the result is true; the buffer belongs to the caller. On any failure
// (no archive, entry missing, damaged data, CRC mismatch - which includes a wrong or missing
// password) the result is false and `out` is empty. Nothing is logged. When `why` is given it
// receives the reason (None on success).
bool extractEntry(const ArchiveView& view, const char* name, const char* password,
                  std::vector<uint8_t>& out, ExtractFailure* why = nullptr);

// One listed entry, in a singly linked chain made by listEntries.
struct ArchiveEntryInfo {
  char* name;             // owned, zero-terminated, at most 259 characters
  uint16_t nameSize;      // NAME_SIZE after the cut to 259
  uint32_t packedSize;
  uint32_t unpackedSize;
  uint8_t hostOs;
  uint32_t fileCrc;
  uint32_t fileTime;      // MS-DOS date and time
  uint8_t unpackVersion;  // 10 * major + minor
  uint8_t method;         // 0x30 stored, 0x31-0x35 compressed
  uint32_t attributes;
  uint16_t flags;         // block flags: 0x0004 encrypted, 0x0010 solid, 0x00E0 directory
  ArchiveEntryInfo* next;
};

// Builds the chain of every file block in archive order into *list and returns the count
// (0 and a null list when the view holds no archive). Reads no entry data.
int listEntries(const ArchiveView& view, ArchiveEntryInfo** list);

// Releases every record of a chain and its name. Null is allowed.
void freeEntryList(ArchiveEntryInfo* list);

// Walks the archive once and extracts every file entry in order (the efficient way through a
// solid archive), calling visit(info, ok, contents) for each; directory entries are reported
// with ok = true and empty contents. visit returns false to stop the walk. The result is false
// when the view holds no archive or the walk met a malformed block.
using ArchiveVisitor =
    std::function<bool(const ArchiveEntryInfo& info, bool ok, const std::vector<uint8_t>& contents)>;
bool extractAllEntries(const ArchiveView& view, const char* password, const ArchiveVisitor& visit);
