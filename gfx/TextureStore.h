#pragma once
// The named textures of one device. Pictures come in as file bytes (JPEG, TGA, BMP), go out as
// small integer indices; loading a known name gives its old index. A picture the device cannot
// take keeps its index with no texture behind it (drawn untextured) and the user is warned once
// per run. Every texture is in the managed pool, so the store outlives a Reset of its device.
#include <windows.h>
#include <d3d8.h>

#include <vector>

#include "gfx/TextureFactory.h"

struct TextureEntry {
  IDirect3DTexture8* texture = nullptr;  // null when creation failed
  char name[128] = {};                   // at most 127 characters
  bool loaded = false;                   // the texture was created
};

class TextureStore {
 public:
  static constexpr int kCapacity = 1000;
  static constexpr int kMaxNameLength = 127;
  static constexpr int kStages = 8;

  // The picture-to-texture call behind Load (the same arguments and results as
  // gfx::CreateTextureFromFileInMemoryEx, which is the default).
  using CreateFunction = gfx::TextureCreateFunction;

  TextureStore();
  ~TextureStore() { Clear(); }
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;

  void Init(IDirect3D8* d3d, IDirect3DDevice8* device, D3DFORMAT backBufferFormat, HWND owner);
  // Index 0..count-1; -1 without a device, for a null name, a name longer than 127 characters
  // or a new name when all 1000 entries are in use.
  int Load(const void* bytes, UINT size, const char* name);
  void Bind(int stage, int index);
  void ReleaseAll();

  // Releases every texture and forgets every entry, the device and the warning: a new run.
  void Clear();
  // Replaces the texture creation call (a test seam; null restores the default).
  void SetCreateFunction(CreateFunction create);

  int Count() const { return count_; }
  const TextureEntry* Entry(int index) const {
    return index >= 0 && index < count_ ? &entries_[index] : nullptr;
  }
  bool Warned() const { return warned_; }
  D3DFORMAT FallbackFormat() const { return fallbackFormat_; }
  int MaxTextureSize() const { return maxTextureSize_; }

 private:
  D3DFORMAT fallbackFormat_ = D3DFMT_R5G6B5;
  int maxTextureSize_ = 0;
  int count_ = 0;
  std::vector<TextureEntry> entries_;
  HWND owner_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
  bool warned_ = false;
  CreateFunction create_ = &gfx::CreateTextureFromFileInMemoryEx;
};
