/*
 * Lets a test check what was drawn by keeping Direct3D 8 calls as plain data instead of rendering
 * them. The setters of RecordingDevice write into its one live DeviceState; its four draw methods
 * go through Record, which copies that state into a DrawCall, so later changes leave earlier draws
 * as they were. CountedObject adds the reference counting that the Null classes leave open.
 * Buffers write to the device's lock list through a plain pointer, so the device has to outlive
 * their last Lock. Snapshots copy texture names but only the addresses of buffers, so Describe
 * needs those buffers alive.
 */
#pragma once
// A stand-in Direct3D 8 device that keeps the state in force and, at every Draw*Primitive call,
// a snapshot of it: render and texture stage states (over Direct3D 8's defaults for a device
// with an automatic depth buffer), the texture bound to each stage, stream source 0, indices,
// vertex and pixel shader, transforms, material and lights. Tests say what is drawn with what
// from the snapshots, whatever order and whichever function set the states. The Get* calls of
// that state answer from it; buffers live in memory (each lock noted in `locks`); textures are
// NamedTexture objects. Every other call succeeds and does nothing.
#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/win/models/NullDevice.h"

namespace testdevice {

// Supplies IUnknown for a Null class by counting references and deleting itself at zero. The count
// is a plain integer, so use from several threads at once is not supported.
template <class Base>
class CountedObject : public Base {
 public:
  // Refuses whatever interface is asked for, IUnknown included, and takes no reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because refs_ is gone once the object deletes itself. A new object
    // goes from 1 to 0 and is destroyed; after one AddRef the same call takes it from 2 to 1 and
    // it lives on.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Virtual, so that the delete in Release also runs the derived destructor and frees members such
  // as a buffer's bytes.
  virtual ~CountedObject() = default;

 private:
  // Starts at one: that reference belongs to whoever created the object, as with COM creation
  // calls.
  ULONG refs_ = 1;
};

// A buffer in memory; records the flags of each lock in `locks`.
template <class Base>
class MemoryBuffer : public CountedObject<Base> {
 public:
  // The bytes start as zeros. The log is borrowed, not owned.
  MemoryBuffer(UINT bytes, std::vector<std::string>* log, std::string name)
      : data_(bytes), log_(log), name_(std::move(name)) {}
  // Hands out the buffer's own storage, so contents persist from one lock to the next, even with a
  // discard flag. The requested size is ignored, and the offset must lie within the buffer. Flags
  // are logged in decimal: D3DLOCK_DISCARD (0x2000) on the first vertex buffer gives "Lock vb0
  // 8192".
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT, BYTE** out, DWORD flags) override {
    log_->push_back("Lock " + name_ + " " + std::to_string(flags));
    *out = data_.data() + offset;
    return D3D_OK;
  }
  // Nothing to copy back, since writes went straight into data_; unlocks are not logged.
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

// A texture without pixels, known only by its name, which SetTexture copies into the state when it
// is bound.
class NamedTexture : public CountedObject<NullTexture8> {
 public:
  explicit NamedTexture(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

inline D3DMATRIX IdentityMatrix() { return D3DMATRIX{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}; }
// Compares bits, not values: 0.0 and -0.0 count as different.
inline bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Render states are DWORDs, so a float travels as its bit pattern: 1.0f becomes 0x3F800000.
// RsFloat is the inverse.
inline DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// What a draw is drawn with.
struct DeviceState {
  // Array sizes that also serve as limits: the device's state setters and getters reject an index
  // at or above them, while the accessors below index unchecked.
  static constexpr DWORD kRenderStates = 256;
  static constexpr DWORD kStages = 8;
  static constexpr DWORD kStageStates = 32;

  // Entries the constructor does not set stay zero.
  DWORD render[kRenderStates] = {};
  DWORD stage[kStages][kStageStates] = {};
  // Holds no reference. Use textureName once a texture may have been released.
  IDirect3DBaseTexture8* texture[kStages] = {};
  std::string textureName[kStages];  // the NamedTexture's name, "none" when nothing is bound
  // Holds no reference either, and neither does indices.
  IDirect3DVertexBuffer8* stream = nullptr;  // stream 0
  UINT stride = 0;
  IDirect3DIndexBuffer8* indices = nullptr;
  UINT baseVertex = 0;
  DWORD vertexShader = 0;  // a vertex format (FVF) or a shader handle
  DWORD pixelShader = 0;
  std::map<DWORD, D3DMATRIX> transforms;  // those set; identity for the others
  D3DMATERIAL8 material{};
  std::map<DWORD, D3DLIGHT8> lights;
  std::set<DWORD> lightsOn;

  // A new (or reset) device's state.
  DeviceState() {
    auto rs = [this](D3DRENDERSTATETYPE s, DWORD v) { render[s] = v; };
    rs(D3DRS_ZENABLE, D3DZB_TRUE);  // with an automatic depth buffer, as the saver creates it
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_ALPHATESTENABLE, FALSE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAREF, 0);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_DITHERENABLE, FALSE);
    rs(D3DRS_ALPHABLENDENABLE, FALSE);
    rs(D3DRS_FOGENABLE, FALSE);
    rs(D3DRS_SPECULARENABLE, FALSE);
    rs(D3DRS_FOGCOLOR, 0);
    rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    // Fog distances and density are floats, so they are stored as bits; a plain conversion of 1.0f
    // would store the integer 1.
    rs(D3DRS_FOGSTART, FloatBits(0.0f));
    rs(D3DRS_FOGEND, FloatBits(1.0f));
    rs(D3DRS_FOGDENSITY, FloatBits(1.0f));
    rs(D3DRS_RANGEFOGENABLE, FALSE);
    rs(D3DRS_STENCILENABLE, FALSE);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_AMBIENT, 0);
    rs(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_LOCALVIEWER, TRUE);
    rs(D3DRS_NORMALIZENORMALS, FALSE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    for (DWORD s = 0; s < kStages; ++s) {
      DWORD* t = stage[s];
      // Only stage 0 is active: it multiplies the texture by the current colour, which at the
      // first stage is the diffuse colour. Disabled colour operations end the chain at stage 1.
      t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
      t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
      t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
      t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
      t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
      t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
      // Stage n reads texture coordinate set n until told otherwise.
      t[D3DTSS_TEXCOORDINDEX] = s;
      t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
      t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
      t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
      t[D3DTSS_MAXANISOTROPY] = 1;
      t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
      t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
      textureName[s] = "none";
    }
  }

  DWORD Rs(D3DRENDERSTATETYPE s) const { return render[s]; }
  float RsFloat(D3DRENDERSTATETYPE s) const {
    float f;
    std::memcpy(&f, &render[s], sizeof f);
    return f;
  }
  DWORD Tss(DWORD s, D3DTEXTURESTAGESTATETYPE t) const { return stage[s][t]; }
  const std::string& Texture(DWORD s) const { return textureName[s]; }
  // A transform that was never set reads as identity, so transforms need no entries at start.
  D3DMATRIX Transform(D3DTRANSFORMSTATETYPE t) const {
    auto it = transforms.find(static_cast<DWORD>(t));
    return it != transforms.end() ? it->second : IdentityMatrix();
  }
  bool LightOn(DWORD index) const { return lightsOn.count(index) != 0; }
};

// One Draw*Primitive call and the state it was drawn with.
struct DrawCall {
  // The order must match the kinds table in Describe, which is indexed by these values.
  enum Kind { kPrimitive, kIndexedPrimitive, kPrimitiveUP, kIndexedPrimitiveUP };
  Kind kind;
  D3DPRIMITIVETYPE type;
  // Stays 0 for the two UP draws, which take their data from a pointer.
  UINT start;       // first vertex, or first index of an indexed draw
  UINT primitives;
  UINT minIndex;    // indexed draws: the vertex range used
  UINT vertices;
  DeviceState state;
};

// Finds the buffer's class by dynamic_cast, so the pointer must be null or refer to a live object.
// A buffer of another class gives "?".
inline std::string BufferName(IUnknown* buffer) {
  if (buffer == nullptr) return "none";
  if (auto* v = dynamic_cast<MemoryVertexBuffer*>(buffer)) return v->name();
  if (auto* i = dynamic_cast<MemoryIndexBuffer*>(buffer)) return i->name();
  return "?";
}

// "DrawPrimitive TRIANGLESTRIP 0 2 | stream vb3/36 | FVF 152 | sun, none", for failure messages.
inline std::string Describe(const DrawCall& d) {
  static const char* const kinds[] = {"DrawPrimitive", "DrawIndexedPrimitive", "DrawPrimitiveUP",
                                      "DrawIndexedPrimitiveUP"};
  const char* type = d.type == D3DPT_TRIANGLELIST    ? "TRIANGLELIST"
                     : d.type == D3DPT_TRIANGLESTRIP ? "TRIANGLESTRIP"
                                                     : "OTHER";
  char shader[16];
  // Hexadecimal without a prefix: position, normal, diffuse and one texture set are 0x002 + 0x010
  // + 0x040 + 0x100, printed as 152. Eight digits and the terminator fit in the 16 characters.
  std::snprintf(shader, sizeof shader, "%lX", static_cast<unsigned long>(d.state.vertexShader));
  std::string s = std::string(kinds[d.kind]) + " " + type + " " + std::to_string(d.start) + " " +
                  std::to_string(d.primitives) + " | stream " + BufferName(d.state.stream) + "/" +
                  std::to_string(d.state.stride);
  // The UP form gets its indices from a pointer, so the bound index buffer plays no part in it and
  // is left out.
  if (d.kind == DrawCall::kIndexedPrimitive) s += " indices " + BufferName(d.state.indices);
  return s + " | FVF " + shader + " | " + d.state.Texture(0) + ", " + d.state.Texture(1);
}

// Nothing here empties the recorded lists, so a test interested in one phase clears them or
// remembers their sizes first.
class RecordingDevice : public CountedObject<NullDevice8> {
 public:
  DeviceState state;            // in force now
  std::vector<DrawCall> draws;  // every draw, with the state it was drawn with
  // Buffers keep the address of this list, so the device must not be moved or copied while they
  // are in use.
  std::vector<std::string> locks;
  // Entries stay after a buffer is released; follow a pointer only while its owner still holds the
  // reference.
  std::vector<MemoryVertexBuffer*> vertexBuffers;  // owned by the pool (one reference each)
  std::vector<MemoryIndexBuffer*> indexBuffers;
  // Runs parallel to vertexBuffers: the same index gives the usage flags that buffer was created
  // with.
  std::vector<DWORD> vertexUsage;
  // SetTexture calls that bound the texture the stage already had.
  int redundantTextureBinds = 0;

  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL,
                                               IDirect3DVertexBuffer8** out) override {
    // Named by the list's size before it is added, so the first is vb0 and the name's number is
    // its index. The caller receives the only reference.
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

  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) override {
    *m = state.Transform(t);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) override {
    state.transforms[static_cast<DWORD>(t)] = *m;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE s, DWORD value) override {
    // Keeps the write inside the array: 255 is the last state accepted, 256 is refused.
    if (static_cast<DWORD>(s) >= DeviceState::kRenderStates) return D3DERR_INVALIDCALL;
    state.render[s] = value;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE s, DWORD* value) override {
    if (static_cast<DWORD>(s) >= DeviceState::kRenderStates) return D3DERR_INVALIDCALL;
    *value = state.render[s];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t,
                                                 DWORD value) override {
    if (s >= DeviceState::kStages || static_cast<DWORD>(t) >= DeviceState::kStageStates)
      return D3DERR_INVALIDCALL;
    state.stage[s][t] = value;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t,
                                                 DWORD* value) override {
    if (s >= DeviceState::kStages || static_cast<DWORD>(t) >= DeviceState::kStageStates)
      return D3DERR_INVALIDCALL;
    *value = state.stage[s][t];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD s, IDirect3DBaseTexture8* texture) override {
    if (s >= DeviceState::kStages) return D3DERR_INVALIDCALL;
    // Must compare before the new pointer is stored. Stages start empty, so binding null to an
    // untouched stage counts as redundant too.
    if (state.texture[s] == texture) ++redundantTextureBinds;
    state.texture[s] = texture;
    std::string name = "none";
    if (texture != nullptr) {
      // The name is copied now, which keeps snapshots readable after the texture is gone.
      auto* named = dynamic_cast<NamedTexture*>(texture);
      name = named != nullptr ? named->name() : "?";
    }
    state.textureName[s] = name;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* b, UINT base) override {
    state.indices = b;
    state.baseVertex = base;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer8* b,
                                            UINT stride) override {
    if (stream != 0) return D3D_OK;  // nothing here draws from more than one stream
    state.stream = b;
    state.stride = stride;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override {
    state.vertexShader = handle;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD handle) override {
    state.pixelShader = handle;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* m) override {
    state.material = *m;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* m) override {
    *m = state.material;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8* light) override {
    // Stores the light without switching it on; LightEnable keeps that separately in lightsOn.
    state.lights[index] = *light;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, WINBOOL on) override {
    if (on)
      state.lightsOn.insert(index);
    else
      state.lightsOn.erase(index);
    return D3D_OK;
  }

  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    Record(DrawCall::kPrimitive, type, start, count, 0, 0);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT count,
                                                 UINT start, UINT primitives) override {
    // Record takes its arguments in another order than Direct3D. A call with minIndex 0, 4
    // vertices, start 6 and 2 primitives is stored as start 6, primitives 2, minIndex 0, vertices
    // 4.
    Record(DrawCall::kIndexedPrimitive, type, start, primitives, minIndex, count);
    return D3D_OK;
  }
  // The vertex data and stride are not kept. The snapshot still shows the stream last set, which
  // does not describe this draw's vertices.
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void*,
                                            UINT) override {
    Record(DrawCall::kPrimitiveUP, type, 0, count, 0, 0);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex,
                                                   UINT vertices, UINT count, const void*,
                                                   D3DFORMAT, const void*, UINT) override {
    Record(DrawCall::kIndexedPrimitiveUP, type, 0, count, minIndex, vertices);
    return D3D_OK;
  }

  // Reports zero for everything but the texture size, so code that checks another capability finds
  // it absent.
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override {
    *caps = D3DCAPS8{};
    caps->MaxTextureWidth = caps->MaxTextureHeight = 2048;
    return D3D_OK;
  }
  // Fixed at 640 x 480; SetViewport is the inherited no-op and does not change it.
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* v) override {
    *v = D3DVIEWPORT8{0, 0, 640, 480, 0.0f, 1.0f};
    return D3D_OK;
  }

 protected:
  // The single point the draw methods pass through. An override that still wants draws filled must
  // call this one.
  virtual void Record(DrawCall::Kind kind, D3DPRIMITIVETYPE type, UINT start, UINT primitives,
                      UINT minIndex, UINT vertices) {
    // The values follow the field order of DrawCall, and state is copied whole.
    draws.push_back(DrawCall{kind, type, start, primitives, minIndex, vertices, state});
  }
};

}  // namespace testdevice
