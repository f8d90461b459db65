#include <windows.h>

#include "archive/MediaResource.h"

ArchiveView openMediaResource(int resourceId) {
  const ArchiveView empty{nullptr, 0};
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "MediaData");
  if (!info) return empty;
  HGLOBAL handle = LoadResource(module, info);
  if (!handle) return empty;
  DWORD size = SizeofResource(module, info);
  const void* data = LockResource(handle);
  if (!data || size == 0) return empty;
  return ArchiveView{static_cast<const uint8_t*>(data), size_t(size)};
}
