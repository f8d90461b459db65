/*
 * Keeps a fixed table of named textures and hands out positions in it as indices. Init must come
 * before Load, since it supplies the device and picks the fallback size limit and format that Load
 * passes to the creation call. Bind then uses the indices, and -1, which Load gives on refusal,
 * unbinds a stage. The device pointer is held without a reference of its own, while each texture
 * in the table is owned until ReleaseAll or Clear.
 */
#include <windows.h>
#include <d3d8.h>

#include "gfx/TextureStore.h"

#include <cstring>

// The table gets its full size once and does not grow, so pointers from Entry stay valid while
// textures are loaded.
TextureStore::TextureStore() : entries_(kCapacity) {}

void TextureStore::Init(IDirect3D8* d3d, IDirect3DDevice8* device, D3DFORMAT backBufferFormat,
                        HWND owner) {
  if (device == nullptr) return;
  owner_ = owner;
  device_ = device;
  D3DCAPS8 caps;
  maxTextureSize_ = SUCCEEDED(device->GetDeviceCaps(&caps)) ? static_cast<int>(caps.MaxTextureWidth) : 0;
  fallbackFormat_ = D3DFMT_R5G6B5;
  if (d3d != nullptr &&
      SUCCEEDED(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backBufferFormat, 0,
                                       D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5))) {
    fallbackFormat_ = D3DFMT_A1R5G5B5;
  }
}

int TextureStore::Load(const void* bytes, UINT size, const char* name) {
  if (device_ == nullptr || name == nullptr) return -1;
  const size_t length = std::strlen(name);
  if (length > static_cast<size_t>(kMaxNameLength)) return -1;
  for (int i = 0; i < count_; ++i) {
    // A known name returns before the bytes are looked at, even if its texture failed or was
    // released, so nothing is created again until Clear.
    if (std::strcmp(entries_[i].name, name) == 0) return i;
  }
  if (count_ >= kCapacity) return -1;

  // The slot is taken before creation, so a failed picture still uses up an index.
  const int index = count_++;
  TextureEntry& e = entries_[index];
  e.texture = nullptr;
  // The extra byte is the terminator: 127 characters and it fill the 128-byte field exactly.
  std::memcpy(e.name, name, length + 1);
  e.loaded = false;

  // The fallback: 256 x 256 (or the device's limit when smaller) in the format Init chose.
  const UINT side = (maxTextureSize_ > 0 && maxTextureSize_ < 256) ? static_cast<UINT>(maxTextureSize_) : 256u;
  const HRESULT hr = gfx::CreatePictureTexture(device_, bytes, size, side, fallbackFormat_, &e.texture, create_);
  if (e.texture != nullptr) {
    e.loaded = true;
    return index;
  }
  e.loaded = false;
  if (!warned_) {
    warned_ = true;
    const char* text = hr == D3DERR_OUTOFVIDEOMEMORY
                           ? "Not enought video memory. There why some objects will be white color."
                           : "Some textures was not loaded. There why some objects will be white color.";
    MessageBoxA(owner_, text, "Warning!", MB_OK | MB_ICONWARNING);
    // A null cursor removes the pointer that the message box brought up.
    SetCursor(nullptr);
  }
  return index;
}

void TextureStore::Bind(int stage, int index) {
  if (device_ == nullptr) return;
  if (index == -1) {
    if (stage >= 0 && stage < kStages) device_->SetTexture(static_cast<DWORD>(stage), nullptr);
    return;
  }
  if (index < 0 || index >= count_ || stage < 0 || stage >= kStages) return;
  device_->SetTexture(static_cast<DWORD>(stage), entries_[index].texture);
}

void TextureStore::ReleaseAll() {
  // Names and count stay, so indices remain in range and Bind sets a null texture for them.
  for (int i = 0; i < count_; ++i) {
    TextureEntry& e = entries_[i];
    if (e.texture != nullptr || e.loaded) {
      if (e.texture != nullptr) e.texture->Release();
      e.texture = nullptr;
      e.loaded = false;
    }
  }
}

void TextureStore::Clear() {
  // This must come first: overwriting the entries would lose the only pointers to the textures.
  ReleaseAll();
  for (int i = 0; i < count_; ++i) entries_[i] = TextureEntry();
  count_ = 0;
  device_ = nullptr;
  owner_ = nullptr;
  warned_ = false;
  maxTextureSize_ = 0;
  fallbackFormat_ = D3DFMT_R5G6B5;
}

void TextureStore::SetCreateFunction(CreateFunction create) {
  create_ = create != nullptr ? create : &gfx::CreateTextureFromFileInMemoryEx;
}
