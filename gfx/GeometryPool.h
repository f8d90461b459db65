#pragma once
// The process-wide table of vertex and index buffers. Objects hold integer handles (0-based,
// in creation order, never reused; vertex and index handles are separate number spaces) and
// the pool creates, locks, fills and binds the Direct3D 8 buffers behind them. Buffers stay
// until ReleaseAll, which the shell calls before it releases the device. Handles out of range are ignored (Lock* give null); creating beyond
// the 10000 entries of a table, or before AttachDevice, gives -1.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>

#include "gfx/ScreenQuad.h"

class GeometryPool {
 public:
  static constexpr int kMaxVertexBuffers = 10000;
  static constexpr int kMaxIndexBuffers = 10000;

  // The one pool of the process.
  static GeometryPool& Instance();

  void AttachDevice(IDirect3DDevice8* device);
  // Releases every buffer and forgets every entry and the device (each buffer holds a
  // reference on its device). Handles given out before are out of range afterwards.
  void ReleaseAll();
  int CreateVertexBuffer(DWORD formatCode, UINT vertexCount);
  // A buffer rewritten by the CPU while in use (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, default
  // pool), to be locked with D3DLOCK_DISCARD or D3DLOCK_NOOVERWRITE.
  int CreateDynamicVertexBuffer(DWORD formatCode, UINT vertexCount);
  int CreateIndexBuffer(UINT indexCount);
  void* LockVertices(int handle);
  void* LockVertices(int handle, DWORD lockFlags);
  void UnlockVertices(int handle);
  void FillVertices(int handle, const void* source, UINT byteCount);  // at most the buffer's size
  uint16_t* LockIndices(int handle);
  void UnlockIndices(int handle);
  void BindIndices(int handle);
  void BindVertices(UINT stream, int handle);
  void WriteScreenQuad(int handle, float x, float y, float w, float h, D3DCOLOR colour, float u0,
                       float v0, float u1, float v1);

  int VertexBufferCount() const { return vertexCount_; }
  int IndexBufferCount() const { return indexCount_; }
  IDirect3DVertexBuffer8* VertexBuffer(int handle) const;
  IDirect3DIndexBuffer8* IndexBuffer(int handle) const;
  UINT Stride(int handle) const;
  const D3DVIEWPORT8& Viewport() const { return viewport_; }

 private:
  struct VertexEntry {
    DWORD format = 0;
    UINT stride = 0;
    UINT bytes = 0;
    IDirect3DVertexBuffer8* buffer = nullptr;
  };
  struct IndexEntry {
    UINT bytes = 0;
    IDirect3DIndexBuffer8* buffer = nullptr;
  };
  int CreateVertexBufferWithUsage(DWORD formatCode, UINT vertexCount, DWORD usage);
  bool ValidVertex(int h) const { return h >= 0 && h < vertexCount_; }
  bool ValidIndex(int h) const { return h >= 0 && h < indexCount_; }

  int vertexCount_ = 0;
  VertexEntry vertices_[kMaxVertexBuffers];
  int indexCount_ = 0;
  IndexEntry indices_[kMaxIndexBuffers];
  IDirect3DDevice8* device_ = nullptr;
  D3DVIEWPORT8 viewport_ = {0, 0, 0, 0, 0.0f, 1.0f};
};
