/*
 * Wraps a Direct3D 8 device so that a derived class can see or alter chosen calls while the rest
 * reach the wrapped device untouched. Each interface method makes one call of the same name on
 * inner_, with the same arguments, and hands back its result, failures included. The wrapper keeps
 * no device state of its own: what the Get methods report comes from the inner device. Only calls
 * made through the wrapper's own pointer are seen, so the code under watch must be given the
 * wrapper and not the inner device. The inner device must outlive the last forwarded call.
 */
#pragma once
// A Direct3D 8 device that hands every call on to another device: the base of stand-ins that
// watch a real device (override a method, note the call, then call the base). Reference
// counting goes to the inner device too.
#include <windows.h>
#include <d3d8.h>

namespace testdevice {

// Concrete as it stands, so a derived class overrides only what it wants to watch. An override
// that does not call the base version keeps the call from the inner device, which then goes on
// with its old state.
class ForwardingDevice8 : public IDirect3DDevice8 {
 public:
  // Stores the pointer without a null check and without AddRef, so wrapping a device does not
  // change its reference count. The pointer must be valid by the first forwarded call.
  explicit ForwardingDevice8(IDirect3DDevice8* inner) : inner_(inner) {}
  // Leaves the inner device alone: destroying the wrapper releases nothing. Being virtual, it lets
  // a derived object be deleted through a ForwardingDevice8 pointer.
  virtual ~ForwardingDevice8() = default;
  // Adds no reference, so the caller must not release the result on its own account. Calls made
  // through it bypass the overrides.
  IDirect3DDevice8* inner() const { return inner_; }

  // On success the pointer written is the inner device's answer, not this wrapper. Calls made
  // through it are no longer seen by a derived class.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override { return inner_->QueryInterface(riid, ppvObject); }
  ULONG STDMETHODCALLTYPE AddRef() override { return inner_->AddRef(); }
  // The count is the inner device's alone. When it reaches zero that device is gone but this
  // object still exists: its creator must delete it separately and forward nothing more, since
  // inner_ then dangles.
  ULONG STDMETHODCALLTYPE Release() override { return inner_->Release(); }
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return inner_->GetAvailableTextureMem(); }
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD Bytes) override { return inner_->ResourceManagerDiscardBytes(Bytes); }
  // Gives the real IDirect3D8 object with a reference added. A device created through it is not
  // wrapped.
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8 ** ppD3D8) override { return inner_->GetDirect3D(ppD3D8); }
  // A derived class can call this first and then change fields in pCaps. Code that chooses its
  // path by the caps then takes another one on the same hardware.
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8 * pCaps) override { return inner_->GetDeviceCaps(pCaps); }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE * pMode) override { return inner_->GetDisplayMode(pMode); }
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * pParameters) override { return inner_->GetCreationParameters(pParameters); }
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8 * pCursorBitmap) override { return inner_->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap); }
  void STDMETHODCALLTYPE SetCursorPosition(UINT XScreenSpace, UINT YScreenSpace, DWORD Flags) override { inner_->SetCursorPosition(XScreenSpace, YScreenSpace, Flags); }
  // The result is no success code: it tells whether the cursor was visible before.
  WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL bShow) override { return inner_->ShowCursor(bShow); }
  // The new swap chain has a Present of its own, so frames shown through it do not pass through
  // Present below.
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS * pPresentationParameters, IDirect3DSwapChain8 ** pSwapChain) override { return inner_->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain); }
  // The inner device refuses this while resources in the default pool are still held. On success
  // its states return to their defaults without any Set call, so a derived class that mirrors
  // states must drop its copy here.
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS * pPresentationParameters) override { return inner_->Reset(pPresentationParameters); }
  // A lost device is reported unchanged, so the caller's recovery by TestCooperativeLevel and
  // Reset runs as it would without the wrapper.
  HRESULT STDMETHODCALLTYPE Present(const RECT *src_rect, const RECT *dst_rect, HWND dst_window_override, const RGNDATA *dirty_region) override { return inner_->Present(src_rect, dst_rect, dst_window_override, dirty_region); }
  // The caller gets a reference and must release it, or a later Reset fails. Locking the surface
  // goes straight to the surface and is not seen here.
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8 ** ppBackBuffer) override { return inner_->GetBackBuffer(BackBuffer, Type, ppBackBuffer); }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS * pRasterStatus) override { return inner_->GetRasterStatus(pRasterStatus); }
  void STDMETHODCALLTYPE SetGammaRamp(DWORD flags, const D3DGAMMARAMP *ramp) override { inner_->SetGammaRamp(flags, ramp); }
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP * pRamp) override { inner_->GetGammaRamp(pRamp); }
  // Textures, buffers and surfaces made through these Create methods belong to the inner device,
  // and their GetDevice returns that device, not the wrapper. They are not wrapped, so locks and
  // fills on them go unseen.
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8 ** ppTexture) override { return inner_->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture); }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8 ** ppVolumeTexture) override { return inner_->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool, ppVolumeTexture); }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8 ** ppCubeTexture) override { return inner_->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture); }
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8 ** ppVertexBuffer) override { return inner_->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer); }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8 ** ppIndexBuffer) override { return inner_->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer); }
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, WINBOOL Lockable, IDirect3DSurface8 ** ppSurface) override { return inner_->CreateRenderTarget(Width, Height, Format, MultiSample, Lockable, ppSurface); }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8 ** ppSurface) override { return inner_->CreateDepthStencilSurface(Width, Height, Format, MultiSample, ppSurface); }
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8 ** ppSurface) override { return inner_->CreateImageSurface(Width, Height, Format, ppSurface); }
  // Surfaces can be passed on as they are because they were never wrapped. The same goes for the
  // textures, buffers and surfaces given to the Set methods below.
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8 *src_surface, const RECT *src_rects, UINT rect_count, IDirect3DSurface8 *dst_surface, const POINT *dst_points) override { return inner_->CopyRects(src_surface, src_rects, rect_count, dst_surface, dst_points); }
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8 * pSourceTexture, IDirect3DBaseTexture8 * pDestinationTexture) override { return inner_->UpdateTexture(pSourceTexture, pDestinationTexture); }
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8 * pDestSurface) override { return inner_->GetFrontBuffer(pDestSurface); }
  // Sets colour target and depth surface in one call. The device also resets the viewport to cover
  // the new target, and that change does not pass through SetViewport.
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8 * pRenderTarget, IDirect3DSurface8 * pNewZStencil) override { return inner_->SetRenderTarget(pRenderTarget, pNewZStencil); }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8 ** ppRenderTarget) override { return inner_->GetRenderTarget(ppRenderTarget); }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8 ** ppZStencilSurface) override { return inner_->GetDepthStencilSurface(ppZStencilSurface); }
  // A failure here goes back to the caller, who must then neither draw nor call EndScene.
  HRESULT STDMETHODCALLTYPE BeginScene() override { return inner_->BeginScene(); }
  HRESULT STDMETHODCALLTYPE EndScene() override { return inner_->EndScene(); }
  // A count of 0 with null rects clears the whole viewport. A clear changes pixels without being a
  // draw call, so a derived class that counts draws does not see it there.
  HRESULT STDMETHODCALLTYPE Clear(DWORD rect_count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override { return inner_->Clear(rect_count, rects, flags, color, z, stencil); }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) override { return inner_->SetTransform(state, matrix); }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX * pMatrix) override { return inner_->GetTransform(State, pMatrix); }
  // Changes a matrix inside the inner device without a call to SetTransform. If SetTransform set a
  // scale of 2 and this multiplies it by 3, the device holds 6 while a watcher of SetTransform
  // alone still has 2.
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) override { return inner_->MultiplyTransform(state, matrix); }
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8 *viewport) override { return inner_->SetViewport(viewport); }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8 * pViewport) override { return inner_->GetViewport(pViewport); }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8 *material) override { return inner_->SetMaterial(material); }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8 *pMaterial) override { return inner_->GetMaterial(pMaterial); }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8 *light) override { return inner_->SetLight(index, light); }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8 * pLight) override { return inner_->GetLight(Index, pLight); }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, WINBOOL Enable) override { return inner_->LightEnable(Index, Enable); }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, WINBOOL * pEnable) override { return inner_->GetLightEnable(Index, pEnable); }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float *plane) override { return inner_->SetClipPlane(index, plane); }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float * pPlane) override { return inner_->GetClipPlane(Index, pPlane); }
  // Some states are floats passed as their bits, so a fog start of 1.0f arrives as 0x3F800000.
  // Noted values need reading by state.
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { return inner_->SetRenderState(State, Value); }
  // On a device created as pure, queries like this one fail. The error is passed on, so the caller
  // must not use pValue without checking the result.
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD * pValue) override { return inner_->GetRenderState(State, pValue); }
  // Until EndStateBlock, Set calls are recorded into the block and do not take effect. They still
  // pass through the overrides, so a watcher would note values that are not in force.
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return inner_->BeginStateBlock(); }
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD * pToken) override { return inner_->EndStateBlock(pToken); }
  // Puts many states in force at once inside the inner device, with none of them passing through
  // the Set methods here. A derived class that tracks state must handle this call as well.
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) override { return inner_->ApplyStateBlock(Token); }
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) override { return inner_->CaptureStateBlock(Token); }
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) override { return inner_->DeleteStateBlock(Token); }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD * pToken) override { return inner_->CreateStateBlock(Type, pToken); }
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8 *clip_status) override { return inner_->SetClipStatus(clip_status); }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8 * pClipStatus) override { return inner_->GetClipStatus(pClipStatus); }
  // Adds a reference to the texture it returns. Code that saves a binding and later restores it
  // must release that reference as well.
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8 ** ppTexture) override { return inner_->GetTexture(Stage, ppTexture); }
  // Null is passed on like any other texture and unbinds the stage.
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8 * pTexture) override { return inner_->SetTexture(Stage, pTexture); }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD * pValue) override { return inner_->GetTextureStageState(Stage, Type, pValue); }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return inner_->SetTextureStageState(Stage, Type, Value); }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD * pNumPasses) override { return inner_->ValidateDevice(pNumPasses); }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD DevInfoID, void * pDevInfoStruct, DWORD DevInfoStructSize) override { return inner_->GetInfo(DevInfoID, pDevInfoStruct, DevInfoStructSize); }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette_idx, const PALETTEENTRY *entries) override { return inner_->SetPaletteEntries(palette_idx, entries); }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY * pEntries) override { return inner_->GetPaletteEntries(PaletteNumber, pEntries); }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override { return inner_->SetCurrentTexturePalette(PaletteNumber); }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT * PaletteNumber) override { return inner_->GetCurrentTexturePalette(PaletteNumber); }
  // PrimitiveCount counts primitives, not vertices: 4 triangles read 12 vertices as a list but 6
  // as a strip.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return inner_->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount); }
  // minIndex and NumVertices describe the range of vertices used, while startIndex is the place in
  // the index buffer. Direct3D 8 takes the base vertex from SetIndices, so a watcher needs both
  // calls to know which vertices are drawn.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { return inner_->DrawIndexedPrimitive(PrimitiveType, minIndex, NumVertices, startIndex, primCount); }
  // Draws from the caller's memory and afterwards leaves stream 0 unset, without a call to
  // SetStreamSource. To see every draw a derived class must override this and the indexed form
  // too, not only the two methods above.
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT primitive_count, const void *data, UINT stride) override { return inner_->DrawPrimitiveUP(primitive_type, primitive_count, data, stride); }
  // Clears the index buffer binding as well as stream 0, so both must be set again before the next
  // DrawIndexedPrimitive.
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx, UINT vertex_count, UINT primitive_count, const void *index_data, D3DFORMAT index_format, const void *data, UINT stride) override { return inner_->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count, primitive_count, index_data, index_format, data, stride); }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8 * pDestBuffer, DWORD Flags) override { return inner_->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, Flags); }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD *declaration, const DWORD *byte_code, DWORD *shader, DWORD usage) override { return inner_->CreateVertexShader(declaration, byte_code, shader, usage); }
  // Handle is either a shader from CreateVertexShader or a plain FVF code for the fixed pipeline,
  // so a value that was never created here is normal.
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) override { return inner_->SetVertexShader(Handle); }
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD * pHandle) override { return inner_->GetVertexShader(pHandle); }
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override { return inner_->DeleteVertexShader(Handle); }
  // count is in registers of four floats: a 4 x 4 matrix is count 4, or 64 bytes. An override that
  // copies data must read count * 16 bytes. Pixel shader constants are counted the same way.
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD reg_idx, const void *data, DWORD count) override { return inner_->SetVertexShaderConstant(reg_idx, data, count); }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void * pConstantData, DWORD ConstantCount) override { return inner_->GetVertexShaderConstant(Register, pConstantData, ConstantCount); }
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void * pData, DWORD * pSizeOfData) override { return inner_->GetVertexShaderDeclaration(Handle, pData, pSizeOfData); }
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void * pData, DWORD * pSizeOfData) override { return inner_->GetVertexShaderFunction(Handle, pData, pSizeOfData); }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8 * pStreamData, UINT Stride) override { return inner_->SetStreamSource(StreamNumber, pStreamData, Stride); }
  // Adds a reference to the returned buffer, as GetIndices does, so the caller has to release it.
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8 ** ppStreamData, UINT * pStride) override { return inner_->GetStreamSource(StreamNumber, ppStreamData, pStride); }
  // BaseVertexIndex is added to each index of later indexed draws: with a base of 100, index 5
  // fetches vertex 105.
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8 * pIndexData, UINT BaseVertexIndex) override { return inner_->SetIndices(pIndexData, BaseVertexIndex); }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8 ** ppIndexData, UINT * pBaseVertexIndex) override { return inner_->GetIndices(ppIndexData, pBaseVertexIndex); }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD *byte_code, DWORD *shader) override { return inner_->CreatePixelShader(byte_code, shader); }
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override { return inner_->SetPixelShader(Handle); }
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD * pHandle) override { return inner_->GetPixelShader(pHandle); }
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) override { return inner_->DeletePixelShader(Handle); }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD reg_idx, const void *data, DWORD count) override { return inner_->SetPixelShaderConstant(reg_idx, data, count); }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void * pConstantData, DWORD ConstantCount) override { return inner_->GetPixelShaderConstant(Register, pConstantData, ConstantCount); }
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD Handle, void * pData, DWORD * pSizeOfData) override { return inner_->GetPixelShaderFunction(Handle, pData, pSizeOfData); }
  // This and DrawTriPatch also draw, so a count made only in the DrawPrimitive family leaves
  // patches out.
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float *segment_count, const D3DRECTPATCH_INFO *patch_info) override { return inner_->DrawRectPatch(handle, segment_count, patch_info); }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float *segment_count, const D3DTRIPATCH_INFO *patch_info) override { return inner_->DrawTriPatch(handle, segment_count, patch_info); }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override { return inner_->DeletePatch(Handle); }

 protected:
  // Not owned and not counted. Derived classes may use it to reach the device without going
  // through their own overrides, for example to query a state while handling a call.
  IDirect3DDevice8* inner_;
};

}  // namespace testdevice
