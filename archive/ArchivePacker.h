#pragma once
// Writes RAR 2.0 archives that the media archive reader (and other RAR readers) accept: the
// marker, a main header, one file header per entry with correct header CRCs, a directory
// entry for every folder of the names, and the closing block. Entries are stored (method
// 0x30) or compressed with the version-20 method (0x33); optionally every file entry is
// encrypted with the version-20 cipher, and optionally the archive is solid (then the folder
// entries and the empty files come first, ahead of the one compression stream).
#include <cstdint>
#include <string>
#include <vector>

#include "archive/ArchiveEncoder.h"

struct PackInput {
  std::string name;  // with '\' between folders, e.g. "Data\Map.emp"
  std::vector<uint8_t> data;
};

struct PackOptions {
  bool store = false;    // method 0x30 for every entry
  bool solid = false;    // one compression stream through all compressed entries
  std::string password;  // non-empty: encrypt every file entry (at most 254 characters)
  uint32_t dosTime = (uint32_t((2024 - 1980) << 9 | 1 << 5 | 1) << 16);  // fixed: reproducible
  EncoderOptions encoder;
};

// Builds the archive into `out`. False (with a reason in *error) for names or sizes the
// format cannot hold.
bool packArchive(const std::vector<PackInput>& entries, const PackOptions& options,
                 std::vector<uint8_t>& out, std::string* error = nullptr);
