/*
 * Reads a file in binary blocks of 16 KB until fread gives nothing, then tells end of file from
 * error.
 */
#include "base/FileBytes.h"

#include <cstdio>

bool ReadFileBytes(const char* path, std::vector<uint8_t>& out) {
  if (path == nullptr) return false;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t chunk[16384];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
