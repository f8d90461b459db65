#pragma once
// A whole file's bytes, for the loaders that take a file name when no bytes are handed in.
#include <cstdint>
#include <vector>

// Appends the bytes of the file at path to out. False for a null path, a file that cannot be
// opened or a read error (out then holds what was read before it).
bool ReadFileBytes(const char* path, std::vector<uint8_t>& out);
