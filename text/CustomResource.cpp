/*
 * Goes through the Win32 find, load and lock steps for one resource and sets the outputs after the
 * last check, so a failure leaves them null and zero.
 */
#include <windows.h>

#include "text/CustomResource.h"

bool findCustomData(int id, const uint8_t*& data, size_t& size) {
  data = nullptr;
  size = 0;
  HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "CustomData");
  if (info == nullptr) return false;
  HGLOBAL handle = LoadResource(nullptr, info);
  if (handle == nullptr) return false;
  const void* bytes = LockResource(handle);
  const DWORD length = SizeofResource(nullptr, info);
  if (bytes == nullptr) return false;
  data = static_cast<const uint8_t*>(bytes);
  size = length;
  return true;
}
