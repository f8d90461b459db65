#pragma once
// A stand-in Direct3D 8 device that records the calls a drawing routine makes, in order, as
// short text lines ("SetRenderState ALPHABLENDENABLE 1", "DrawIndexedPrimitive TRIANGLELIST
// 0 3 0 1"), keeps the transforms it is given, and makes buffers that live in memory. Only the
// calls below are recorded; every other call succeeds and does nothing.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/win/models/NullDevice.h"

namespace testdevice {

template <class Base>
class CountedObject : public Base {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~CountedObject() = default;

 private:
  ULONG refs_ = 1;
};

// A buffer in memory; records the flags of each lock in `locks`.
template <class Base>
class MemoryBuffer : public CountedObject<Base> {
 public:
  MemoryBuffer(UINT bytes, std::vector<std::string>* log, std::string name)
      : data_(bytes), log_(log), name_(std::move(name)) {}
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT, BYTE** out, DWORD flags) override {
    log_->push_back("Lock " + name_ + " " + std::to_string(flags));
    *out = data_.data() + offset;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock() override { return D3D_OK; }
  const std::vector<uint8_t>& data() const { return data_; }
  const std::string& name() const { return name_; }

 private:
  std::vector<uint8_t> data_;
  std::vector<std::string>* log_;
  std::string name_;
};

using MemoryVertexBuffer = MemoryBuffer<NullVertexBuffer8>;
using MemoryIndexBuffer = MemoryBuffer<NullIndexBuffer8>;

class NamedTexture : public CountedObject<NullTexture8> {
 public:
  explicit NamedTexture(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class RecordingDevice : public CountedObject<NullDevice8> {
 public:
  // Lines of every recorded call, in order; `locks` gets buffer locks only.
  std::vector<std::string> calls;
  std::vector<std::string> locks;
  std::map<int, D3DMATRIX> transforms;
  std::vector<MemoryVertexBuffer*> vertexBuffers;  // owned by the pool (one reference each)
  std::vector<MemoryIndexBuffer*> indexBuffers;
  std::vector<DWORD> vertexUsage;

  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL,
                                               IDirect3DVertexBuffer8** out) override {
    auto* b = new MemoryVertexBuffer(length, &locks, "vb" + std::to_string(vertexBuffers.size()));
    vertexBuffers.push_back(b);
    vertexUsage.push_back(usage);
    *out = b;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DIndexBuffer8** out) override {
    auto* b = new MemoryIndexBuffer(length, &locks, "ib" + std::to_string(indexBuffers.size()));
    indexBuffers.push_back(b);
    *out = b;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override {
    calls.push_back("GetTransform " + Transform(state));
    auto it = transforms.find(static_cast<int>(state));
    if (it != transforms.end()) {
      *m = it->second;
    } else {
      *m = D3DMATRIX{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    }
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override {
    calls.push_back("SetTransform " + Transform(state));
    transforms[static_cast<int>(state)] = *m;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    calls.push_back("SetRenderState " + RenderState(state) + " " + std::to_string(value));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                 DWORD value) override {
    calls.push_back("SetTextureStageState " + std::to_string(stage) + " " + StageState(type) + " " +
                    std::to_string(value));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    std::string name = "none";
    if (texture != nullptr) name = static_cast<NamedTexture*>(static_cast<NullTexture8*>(
                                       static_cast<IDirect3DTexture8*>(texture)))->name();
    calls.push_back("SetTexture " + std::to_string(stage) + " " + name);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* b, UINT base) override {
    calls.push_back("SetIndices " + static_cast<MemoryIndexBuffer*>(b)->name() + " " +
                    std::to_string(base));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer8* b,
                                            UINT stride) override {
    calls.push_back("SetStreamSource " + std::to_string(stream) + " " +
                    static_cast<MemoryVertexBuffer*>(b)->name() + " " + std::to_string(stride));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT count,
                                                 UINT start, UINT primitives) override {
    calls.push_back(std::string("DrawIndexedPrimitive ") +
                    (type == D3DPT_TRIANGLELIST ? "TRIANGLELIST" : std::to_string(type)) + " " +
                    std::to_string(minIndex) + " " + std::to_string(count) + " " +
                    std::to_string(start) + " " + std::to_string(primitives));
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override {
    *caps = D3DCAPS8{};
    caps->MaxTextureWidth = caps->MaxTextureHeight = 2048;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* v) override {
    *v = D3DVIEWPORT8{0, 0, 640, 480, 0.0f, 1.0f};
    return D3D_OK;
  }

 private:
  static std::string Transform(D3DTRANSFORMSTATETYPE s) {
    const int v = static_cast<int>(s);
    if (v == static_cast<int>(D3DTS_WORLD)) return "WORLD";
    if (v == static_cast<int>(D3DTS_VIEW)) return "VIEW";
    if (v == static_cast<int>(D3DTS_PROJECTION)) return "PROJECTION";
    return std::to_string(v);
  }
  static std::string RenderState(D3DRENDERSTATETYPE s) {
    switch (s) {
      case D3DRS_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
      case D3DRS_ALPHATESTENABLE: return "ALPHATESTENABLE";
      case D3DRS_DESTBLEND: return "DESTBLEND";
      case D3DRS_SRCBLEND: return "SRCBLEND";
      case D3DRS_ALPHAREF: return "ALPHAREF";
      case D3DRS_ALPHAFUNC: return "ALPHAFUNC";
      case D3DRS_NORMALIZENORMALS: return "NORMALIZENORMALS";
      default: return std::to_string(s);
    }
  }
  static std::string StageState(D3DTEXTURESTAGESTATETYPE s) {
    switch (s) {
      case D3DTSS_ALPHAOP: return "ALPHAOP";
      case D3DTSS_ALPHAARG1: return "ALPHAARG1";
      case D3DTSS_ALPHAARG2: return "ALPHAARG2";
      case D3DTSS_COLOROP: return "COLOROP";
      default: return std::to_string(s);
    }
  }
};

}  // namespace testdevice
