#pragma once
// The vertex and index buffers of one device. Objects hold integer handles (0-based, in
// creation order, never reused; vertex and index handles are separate number spaces) and the
// pool creates, locks, fills and binds the Direct3D 8 buffers behind them. Buffers stay until
// ReleaseAll, which the pool's owner calls before it releases the device. Handles out of range
// are ignored (Lock* give null); creating beyond the 10000 entries of a table, or before
// AttachDevice, gives -1.
//
// Static buffers live in the managed pool and survive a Reset of the device. Dynamic buffers
// (vertex or index) must be in the default pool: InvalidateDeviceObjects releases them before a Reset and
// RestoreDeviceObjects makes them again after it, under the same handles and sizes; what they
// held is gone, so their owners write them again.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <vector>

#include "gfx/ScreenQuad.h"

class GeometryPool {
 public:
  static constexpr int kMaxVertexBuffers = 10000;
  static constexpr int kMaxIndexBuffers = 10000;

  GeometryPool() = default;
  ~GeometryPool() { ReleaseAll(); }
  GeometryPool(const GeometryPool&) = delete;
  GeometryPool& operator=(const GeometryPool&) = delete;

  void AttachDevice(IDirect3DDevice8* device);
  IDirect3DDevice8* Device() const { return device_; }
  // Before a Reset: the dynamic buffers go (their handles stay valid, with no buffer behind).
  void InvalidateDeviceObjects();
  // After a Reset: the dynamic buffers are made again; E_FAIL when one could not be.
  HRESULT RestoreDeviceObjects();
  // Releases every buffer and forgets every entry and the device (each buffer holds a
  // reference on its device). Handles given out before are out of range afterwards.
  void ReleaseAll();
  int CreateVertexBuffer(DWORD formatCode, UINT vertexCount);
  // A buffer rewritten by the CPU while in use (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, default
  // pool), to be locked with D3DLOCK_DISCARD or D3DLOCK_NOOVERWRITE.
  int CreateDynamicVertexBuffer(DWORD formatCode, UINT vertexCount);
  // A quad of four screen vertices at depth z and 1/w rhw that WriteScreenQuad rewrites with
  // D3DLOCK_DISCARD (a dynamic buffer), so that a quad drawn many times a frame (a glyph at a
  // time, a fade's two passes) never waits for the draws before it to finish.
  int CreateDynamicScreenQuad(float z, float rhw);
  int CreateIndexBuffer(UINT indexCount);
  // 16-bit indices rewritten by the CPU every frame (dynamic, default pool, as the dynamic
  // vertex buffers), to be locked with D3DLOCK_DISCARD.
  int CreateDynamicIndexBuffer(UINT indexCount);
  void* LockVertices(int handle);
  void* LockVertices(int handle, DWORD lockFlags);
  void UnlockVertices(int handle);
  void FillVertices(int handle, const void* source, UINT byteCount);  // at most the buffer's size
  uint16_t* LockIndices(int handle);
  uint16_t* LockIndices(int handle, DWORD lockFlags);
  void UnlockIndices(int handle);
  void BindIndices(int handle);
  void BindVertices(UINT stream, int handle);
  // A quad over the part (x, y, w, h) of the viewport, as fractions of it. A dynamic screen quad
  // is written whole with D3DLOCK_DISCARD; any other buffer of screen vertices in place, its z
  // and rhw kept as its owner wrote them.
  void WriteScreenQuad(int handle, float x, float y, float w, float h, D3DCOLOR colour, float u0,
                       float v0, float u1, float v1);

  int VertexBufferCount() const { return static_cast<int>(vertices_.size()); }
  int IndexBufferCount() const { return static_cast<int>(indices_.size()); }
  IDirect3DVertexBuffer8* VertexBuffer(int handle) const;
  IDirect3DIndexBuffer8* IndexBuffer(int handle) const;
  UINT Stride(int handle) const;
  const D3DVIEWPORT8& Viewport() const { return viewport_; }

 private:
  struct VertexEntry {
    DWORD format = 0;
    UINT stride = 0;
    UINT bytes = 0;
    DWORD usage = 0;
    IDirect3DVertexBuffer8* buffer = nullptr;
    bool screenQuad = false;  // made by CreateDynamicScreenQuad, with its depth and rhw
    float quadZ = 0.0f, quadRhw = 1.0f;
  };
  struct IndexEntry {
    UINT bytes = 0;
    DWORD usage = D3DUSAGE_WRITEONLY;
    IDirect3DIndexBuffer8* buffer = nullptr;
  };
  int CreateIndexBufferWithUsage(UINT indexCount, DWORD usage);
  HRESULT MakeIndexBuffer(IndexEntry& e);
  int CreateVertexBufferWithUsage(DWORD formatCode, UINT vertexCount, DWORD usage);
  bool ValidVertex(int h) const { return h >= 0 && h < VertexBufferCount(); }
  bool ValidIndex(int h) const { return h >= 0 && h < IndexBufferCount(); }
  HRESULT MakeVertexBuffer(VertexEntry& e);

  std::vector<VertexEntry> vertices_;
  std::vector<IndexEntry> indices_;
  IDirect3DDevice8* device_ = nullptr;
  D3DVIEWPORT8 viewport_ = {0, 0, 0, 0, 0.0f, 1.0f};
};
