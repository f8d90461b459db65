/*
 * Keeps two tables of Direct3D 8 buffers and hands out table indexes as handles. A device must be
 * attached first; after that the owners create entries, lock and write them, and bind them for
 * drawing. An entry remembers its size and usage apart from its buffer, which lets the dynamic
 * buffers be dropped before a Reset and rebuilt behind the same handle. An entry can therefore
 * stand without a buffer, and the lock, unlock and fill methods check for that.
 */
#include <windows.h>
#include <d3d8.h>

#include "gfx/GeometryPool.h"

#include <cstring>

// No reference is taken on the device, so its owner must keep it alive until ReleaseAll.
void GeometryPool::AttachDevice(IDirect3DDevice8* device) {
  if (device == nullptr) return;
  device_ = device;
  device_->GetViewport(&viewport_);
}

// A second run, as from the destructor after the owner's own call, finds empty tables and releases
// nothing twice.
void GeometryPool::ReleaseAll() {
  for (VertexEntry& e : vertices_) {
    if (e.buffer) e.buffer->Release();
  }
  for (IndexEntry& e : indices_) {
    if (e.buffer) e.buffer->Release();
  }
  vertices_.clear();
  indices_.clear();
  device_ = nullptr;
}

// Direct3D 8 refuses a Reset while default pool buffers exist. Only the pointer is cleared; the
// size, usage and vertex format stay for RestoreDeviceObjects.
void GeometryPool::InvalidateDeviceObjects() {
  for (VertexEntry& e : vertices_) {
    if ((e.usage & D3DUSAGE_DYNAMIC) && e.buffer) {
      e.buffer->Release();
      e.buffer = nullptr;
    }
  }
  for (IndexEntry& e : indices_) {
    if ((e.usage & D3DUSAGE_DYNAMIC) && e.buffer) {
      e.buffer->Release();
      e.buffer = nullptr;
    }
  }
}

HRESULT GeometryPool::RestoreDeviceObjects() {
  HRESULT result = D3D_OK;
  for (VertexEntry& e : vertices_) {
    // Skips static buffers, buffers still in place (so a second call makes no duplicates) and
    // entries whose first creation failed, marked by size 0.
    if (!(e.usage & D3DUSAGE_DYNAMIC) || e.buffer || e.bytes == 0) continue;
    // One failure does not end the loop, and the entry keeps its size, so a later call tries it
    // again.
    if (FAILED(MakeVertexBuffer(e))) result = E_FAIL;
  }
  for (IndexEntry& e : indices_) {
    if (!(e.usage & D3DUSAGE_DYNAMIC) || e.buffer || e.bytes == 0) continue;
    if (FAILED(MakeIndexBuffer(e))) result = E_FAIL;
  }
  return result;
}

// Uses device_ unchecked: creation tests it first, and entries to restore exist only while a
// device is attached.
HRESULT GeometryPool::MakeVertexBuffer(VertexEntry& e) {
  // Dynamic buffers can only be in the default pool; everything else is managed, so that it
  // outlives a Reset.
  const D3DPOOL where = (e.usage & D3DUSAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  if (FAILED(device_->CreateVertexBuffer(e.bytes, e.usage, e.format, where, &e.buffer))) {
    e.buffer = nullptr;
    return E_FAIL;
  }
  return D3D_OK;
}

int GeometryPool::CreateVertexBuffer(DWORD formatCode, UINT vertexCount) {
  return CreateVertexBufferWithUsage(formatCode, vertexCount, D3DUSAGE_WRITEONLY);
}

int GeometryPool::CreateDynamicScreenQuad(float z, float rhw) {
  const int handle = CreateDynamicVertexBuffer(kScreenVertexFormat, 4);
  if (handle < 0) return handle;
  VertexEntry& e = vertices_[static_cast<size_t>(handle)];
  e.screenQuad = true;
  e.quadZ = z;
  e.quadRhw = rhw;
  return handle;
}

int GeometryPool::CreateDynamicVertexBuffer(DWORD formatCode, UINT vertexCount) {
  return CreateVertexBufferWithUsage(formatCode, vertexCount,
                                     D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
}

int GeometryPool::CreateVertexBufferWithUsage(DWORD formatCode, UINT vertexCount, DWORD usage) {
  if (device_ == nullptr || VertexBufferCount() >= kMaxVertexBuffers) return -1;
  VertexEntry e;
  e.format = formatCode;
  e.stride = VertexStride(formatCode);
  e.usage = usage;
  // Multiplied in 64 bits so that a huge count cannot wrap to a small size: 134217728 vertices of
  // 32 bytes make 4294967296, one past the limit, and get no buffer.
  const uint64_t bytes = static_cast<uint64_t>(vertexCount) * e.stride;
  if (bytes <= 0xFFFFFFFFull) {
    e.bytes = static_cast<UINT>(bytes);
    MakeVertexBuffer(e);
  }
  // Size 0 marks the failure for good: RestoreDeviceObjects passes it over and WriteScreenQuad
  // refuses it. The entry is added all the same, so the caller gets a valid handle whose locks
  // give null.
  if (e.buffer == nullptr) e.bytes = 0;
  vertices_.push_back(e);
  return VertexBufferCount() - 1;
}

HRESULT GeometryPool::MakeIndexBuffer(IndexEntry& e) {
  const D3DPOOL where = (e.usage & D3DUSAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
  if (FAILED(device_->CreateIndexBuffer(e.bytes, e.usage, D3DFMT_INDEX16, where, &e.buffer))) {
    e.buffer = nullptr;
    return E_FAIL;
  }
  return D3D_OK;
}

int GeometryPool::CreateIndexBuffer(UINT indexCount) {
  return CreateIndexBufferWithUsage(indexCount, D3DUSAGE_WRITEONLY);
}

int GeometryPool::CreateDynamicIndexBuffer(UINT indexCount) {
  return CreateIndexBufferWithUsage(indexCount, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
}

int GeometryPool::CreateIndexBufferWithUsage(UINT indexCount, DWORD usage) {
  if (device_ == nullptr || IndexBufferCount() >= kMaxIndexBuffers) return -1;
  IndexEntry e;
  e.usage = usage;
  const uint64_t bytes = static_cast<uint64_t>(indexCount) * 2u;
  if (bytes <= 0xFFFFFFFFull) {
    e.bytes = static_cast<UINT>(bytes);
    MakeIndexBuffer(e);
  }
  if (e.buffer == nullptr) e.bytes = 0;
  indices_.push_back(e);
  return IndexBufferCount() - 1;
}

void* GeometryPool::LockVertices(int handle) { return LockVertices(handle, 0); }

void* GeometryPool::LockVertices(int handle, DWORD lockFlags) {
  if (!ValidVertex(handle) || vertices_[handle].buffer == nullptr) return nullptr;
  BYTE* data = nullptr;
  if (FAILED(vertices_[handle].buffer->Lock(0, 0, &data, lockFlags))) return nullptr;
  return data;
}

void GeometryPool::UnlockVertices(int handle) {
  if (!ValidVertex(handle) || vertices_[handle].buffer == nullptr) return;
  vertices_[handle].buffer->Unlock();
}

void GeometryPool::FillVertices(int handle, const void* source, UINT byteCount) {
  if (source == nullptr) return;
  void* data = LockVertices(handle);
  if (data == nullptr) return;
  // Copying 100 bytes into a 64-byte buffer stops at 64; a shorter source leaves the rest
  // unwritten.
  const UINT n = byteCount < vertices_[handle].bytes ? byteCount : vertices_[handle].bytes;
  std::memcpy(data, source, n);
  UnlockVertices(handle);
}

uint16_t* GeometryPool::LockIndices(int handle) { return LockIndices(handle, 0); }

uint16_t* GeometryPool::LockIndices(int handle, DWORD lockFlags) {
  if (!ValidIndex(handle) || indices_[handle].buffer == nullptr) return nullptr;
  BYTE* data = nullptr;
  if (FAILED(indices_[handle].buffer->Lock(0, 0, &data, lockFlags))) return nullptr;
  return reinterpret_cast<uint16_t*>(data);
}

void GeometryPool::UnlockIndices(int handle) {
  if (!ValidIndex(handle) || indices_[handle].buffer == nullptr) return;
  indices_[handle].buffer->Unlock();
}

void GeometryPool::BindIndices(int handle) {
  if (device_ == nullptr || !ValidIndex(handle)) return;
  // An entry without a buffer binds null, which leaves the device with no indices.
  device_->SetIndices(indices_[handle].buffer, 0);
}

void GeometryPool::BindVertices(UINT stream, int handle) {
  if (device_ == nullptr || !ValidVertex(handle)) return;
  device_->SetStreamSource(stream, vertices_[handle].buffer, vertices_[handle].stride);
}

void GeometryPool::WriteScreenQuad(int handle, float x, float y, float w, float h, D3DCOLOR colour,
                                   float u0, float v0, float u1, float v1) {
  if (device_ == nullptr || !ValidVertex(handle)) return;
  // Read afresh on each call, so the quad follows a viewport changed since the last write;
  // Viewport() then returns this one too.
  device_->GetViewport(&viewport_);
  // Only a buffer of at least four screen vertices can take the quad.
  if (vertices_[handle].stride != sizeof(ScreenVertex) || vertices_[handle].bytes < 4 * sizeof(ScreenVertex)) {
    return;
  }
  const VertexEntry& e = vertices_[static_cast<size_t>(handle)];
  // A dynamic quad gets a fresh buffer and every field; a static one is written in place (it is
  // write-only: none is read, so z and rhw keep what the owner wrote when it created it).
  void* data = LockVertices(handle, e.screenQuad ? D3DLOCK_DISCARD : 0);
  if (data == nullptr) return;
  // This goes first because memory locked with discard holds nothing usable, and PlaceScreenQuad
  // alone would leave z and rhw unset.
  if (e.screenQuad) InitScreenQuad(static_cast<ScreenVertex*>(data), e.quadZ, e.quadRhw);
  ScreenRect rect;
  rect.X = viewport_.X;
  rect.Y = viewport_.Y;
  rect.Width = viewport_.Width;
  rect.Height = viewport_.Height;
  PlaceScreenQuad(static_cast<ScreenVertex*>(data), rect, x, y, w, h, colour, u0, v0, u1, v1);
  UnlockVertices(handle);
}

// The pointer is lent without AddRef, and for a dynamic buffer it must not be used past the next
// InvalidateDeviceObjects.
IDirect3DVertexBuffer8* GeometryPool::VertexBuffer(int handle) const {
  return ValidVertex(handle) ? vertices_[handle].buffer : nullptr;
}

IDirect3DIndexBuffer8* GeometryPool::IndexBuffer(int handle) const {
  return ValidIndex(handle) ? indices_[handle].buffer : nullptr;
}

UINT GeometryPool::Stride(int handle) const {
  return ValidVertex(handle) ? vertices_[handle].stride : 0;
}
