/*
 * Walks the Win32 resource calls in order, find, load, lock, size, and returns the empty result at
 * the first that fails.
 */
#include <windows.h>

#include "base/ResourceData.h"

ResourceData findResourceData(int id, const char* type, const void* module) {
  HMODULE handle = static_cast<HMODULE>(const_cast<void*>(module));
  ResourceData result;
  if (type == nullptr) return result;
  // The id travels as a number in the pointer argument.
  HRSRC info = FindResourceA(handle, MAKEINTRESOURCEA(id), type);
  if (info == nullptr) return result;
  HGLOBAL loaded = LoadResource(handle, info);
  if (loaded == nullptr) return result;
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) return result;
  result.data = static_cast<const uint8_t*>(bytes);
  result.size = SizeofResource(handle, info);
  return result;
}
