#pragma once
// Do-nothing implementations of the Direct3D 8 device and buffer interfaces, for test doubles
// that override only what they observe: every method succeeds and returns zeros. Reference
// counting is left to the derived class (IUnknown's three methods stay pure here).
#include <windows.h>
#include <d3d8.h>

namespace testdevice {

class NullDevice8 : public IDirect3DDevice8 {
 public:
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return D3D_OK; }
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return UINT(); }
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD /*Bytes*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8 ** /*ppD3D8*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8 * /*pCaps*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE * /*pMode*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * /*pParameters*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT /*XHotSpot*/, UINT /*YHotSpot*/, IDirect3DSurface8 * /*pCursorBitmap*/) override { return D3D_OK; }
  void STDMETHODCALLTYPE SetCursorPosition(UINT /*XScreenSpace*/, UINT /*YScreenSpace*/,DWORD /*Flags*/) override {}
  WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL /*bShow*/) override { return WINBOOL(); }
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS * /*pPresentationParameters*/, IDirect3DSwapChain8 ** /*pSwapChain*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS * /*pPresentationParameters*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Present(const RECT */*src_rect*/, const RECT */*dst_rect*/, HWND /*dst_window_override*/, const RGNDATA */*dirty_region*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT /*BackBuffer*/,D3DBACKBUFFER_TYPE /*Type*/,IDirect3DSurface8 ** /*ppBackBuffer*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS * /*pRasterStatus*/) override { return D3D_OK; }
  void STDMETHODCALLTYPE SetGammaRamp(DWORD /*flags*/, const D3DGAMMARAMP */*ramp*/) override {}
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP * /*pRamp*/) override {}
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT /*Width*/,UINT /*Height*/,UINT /*Levels*/,DWORD /*Usage*/,D3DFORMAT /*Format*/,D3DPOOL /*Pool*/,IDirect3DTexture8 ** /*ppTexture*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT /*Width*/,UINT /*Height*/,UINT /*Depth*/,UINT /*Levels*/,DWORD /*Usage*/,D3DFORMAT /*Format*/,D3DPOOL /*Pool*/,IDirect3DVolumeTexture8 ** /*ppVolumeTexture*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT /*EdgeLength*/,UINT /*Levels*/,DWORD /*Usage*/,D3DFORMAT /*Format*/,D3DPOOL /*Pool*/,IDirect3DCubeTexture8 ** /*ppCubeTexture*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT /*Length*/,DWORD /*Usage*/,DWORD /*FVF*/,D3DPOOL /*Pool*/,IDirect3DVertexBuffer8 ** /*ppVertexBuffer*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT /*Length*/,DWORD /*Usage*/,D3DFORMAT /*Format*/,D3DPOOL /*Pool*/,IDirect3DIndexBuffer8 ** /*ppIndexBuffer*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT /*Width*/,UINT /*Height*/,D3DFORMAT /*Format*/,D3DMULTISAMPLE_TYPE /*MultiSample*/,WINBOOL /*Lockable*/,IDirect3DSurface8 ** /*ppSurface*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT /*Width*/,UINT /*Height*/,D3DFORMAT /*Format*/,D3DMULTISAMPLE_TYPE /*MultiSample*/,IDirect3DSurface8 ** /*ppSurface*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT /*Width*/,UINT /*Height*/,D3DFORMAT /*Format*/,IDirect3DSurface8 ** /*ppSurface*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8 */*src_surface*/, const RECT */*src_rects*/, UINT /*rect_count*/, IDirect3DSurface8 */*dst_surface*/, const POINT */*dst_points*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8 * /*pSourceTexture*/,IDirect3DBaseTexture8 * /*pDestinationTexture*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8 * /*pDestSurface*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8 * /*pRenderTarget*/,IDirect3DSurface8 * /*pNewZStencil*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8 ** /*ppRenderTarget*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8 ** /*ppZStencilSurface*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE BeginScene() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE EndScene() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Clear(DWORD /*rect_count*/, const D3DRECT */*rects*/, DWORD /*flags*/, D3DCOLOR /*color*/, float /*z*/, DWORD /*stencil*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE /*state*/, const D3DMATRIX */*matrix*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE /*State*/,D3DMATRIX * /*pMatrix*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE /*state*/, const D3DMATRIX */*matrix*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8 */*viewport*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8 * /*pViewport*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8 */*material*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8 */*pMaterial*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD /*index*/, const D3DLIGHT8 */*light*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD /*Index*/,D3DLIGHT8 * /*pLight*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD /*Index*/,WINBOOL /*Enable*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD /*Index*/,WINBOOL * /*pEnable*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD /*index*/, const float */*plane*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD /*Index*/,float * /*pPlane*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE /*State*/,DWORD /*Value*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE /*State*/,DWORD * /*pValue*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD * /*pToken*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD /*Token*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD /*Token*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD /*Token*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE /*Type*/,DWORD * /*pToken*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8 */*clip_status*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8 * /*pClipStatus*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD /*Stage*/,IDirect3DBaseTexture8 ** /*ppTexture*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD /*Stage*/,IDirect3DBaseTexture8 * /*pTexture*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD /*Stage*/,D3DTEXTURESTAGESTATETYPE /*Type*/,DWORD * /*pValue*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD /*Stage*/,D3DTEXTURESTAGESTATETYPE /*Type*/,DWORD /*Value*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD * /*pNumPasses*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD /*DevInfoID*/,void * /*pDevInfoStruct*/,DWORD /*DevInfoStructSize*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT /*palette_idx*/, const PALETTEENTRY */*entries*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT /*PaletteNumber*/,PALETTEENTRY * /*pEntries*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT /*PaletteNumber*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT * /*PaletteNumber*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE /*PrimitiveType*/,UINT /*StartVertex*/,UINT /*PrimitiveCount*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE /*PrimitiveType*/,UINT /*minIndex*/,UINT /*NumVertices*/,UINT /*startIndex*/,UINT /*primCount*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE /*primitive_type*/, UINT /*primitive_count*/, const void */*data*/, UINT /*stride*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE /*primitive_type*/, UINT /*min_vertex_idx*/, UINT /*vertex_count*/, UINT /*primitive_count*/, const void */*index_data*/, D3DFORMAT /*index_format*/, const void */*data*/, UINT /*stride*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT /*SrcStartIndex*/,UINT /*DestIndex*/,UINT /*VertexCount*/,IDirect3DVertexBuffer8 * /*pDestBuffer*/,DWORD /*Flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD */*declaration*/, const DWORD */*byte_code*/, DWORD */*shader*/, DWORD /*usage*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD /*Handle*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD * /*pHandle*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD /*Handle*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD /*reg_idx*/, const void */*data*/, DWORD /*count*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD /*Register*/,void * /*pConstantData*/,DWORD /*ConstantCount*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD /*Handle*/,void * /*pData*/,DWORD * /*pSizeOfData*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD /*Handle*/,void * /*pData*/,DWORD * /*pSizeOfData*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT /*StreamNumber*/,IDirect3DVertexBuffer8 * /*pStreamData*/,UINT /*Stride*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT /*StreamNumber*/,IDirect3DVertexBuffer8 ** /*ppStreamData*/,UINT * /*pStride*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8 * /*pIndexData*/,UINT /*BaseVertexIndex*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8 ** /*ppIndexData*/,UINT * /*pBaseVertexIndex*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD */*byte_code*/, DWORD */*shader*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD /*Handle*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD * /*pHandle*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD /*Handle*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD /*reg_idx*/, const void */*data*/, DWORD /*count*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD /*Register*/,void * /*pConstantData*/,DWORD /*ConstantCount*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD /*Handle*/,void * /*pData*/,DWORD * /*pSizeOfData*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT /*handle*/, const float */*segment_count*/, const D3DRECTPATCH_INFO */*patch_info*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT /*handle*/, const float */*segment_count*/, const D3DTRIPATCH_INFO */*patch_info*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT /*Handle*/) override { return D3D_OK; }
};

class NullVertexBuffer8 : public IDirect3DVertexBuffer8 {
 public:
  HRESULT STDMETHODCALLTYPE GetDevice(struct IDirect3DDevice8 ** /*ppDevice*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID /*refguid*/, const void */*data*/, DWORD /*data_size*/, DWORD /*flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID /*refguid*/, void * /*pData*/, DWORD * /*pSizeOfData*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID /*refguid*/) override { return D3D_OK; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD /*PriorityNew*/) override { return DWORD(); }
  DWORD STDMETHODCALLTYPE GetPriority() override { return DWORD(); }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRESOURCETYPE(); }
  HRESULT STDMETHODCALLTYPE Lock(UINT /*OffsetToLock*/, UINT /*SizeToLock*/, BYTE ** /*ppbData*/, DWORD /*Flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Unlock() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC * /*pDesc*/) override { return D3D_OK; }
};

class NullIndexBuffer8 : public IDirect3DIndexBuffer8 {
 public:
  HRESULT STDMETHODCALLTYPE GetDevice(struct IDirect3DDevice8 ** /*ppDevice*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID /*refguid*/, const void */*data*/, DWORD /*data_size*/, DWORD /*flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID /*refguid*/, void * /*pData*/, DWORD * /*pSizeOfData*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID /*refguid*/) override { return D3D_OK; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD /*PriorityNew*/) override { return DWORD(); }
  DWORD STDMETHODCALLTYPE GetPriority() override { return DWORD(); }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRESOURCETYPE(); }
  HRESULT STDMETHODCALLTYPE Lock(UINT /*OffsetToLock*/, UINT /*SizeToLock*/, BYTE ** /*ppbData*/, DWORD /*Flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Unlock() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC * /*pDesc*/) override { return D3D_OK; }
};

class NullTexture8 : public IDirect3DTexture8 {
 public:
  HRESULT STDMETHODCALLTYPE GetDevice(struct IDirect3DDevice8 ** /*ppDevice*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID /*refguid*/, const void */*data*/, DWORD /*data_size*/, DWORD /*flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID /*refguid*/, void * /*pData*/, DWORD * /*pSizeOfData*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID /*refguid*/) override { return D3D_OK; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD /*PriorityNew*/) override { return DWORD(); }
  DWORD STDMETHODCALLTYPE GetPriority() override { return DWORD(); }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRESOURCETYPE(); }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD /*LODNew*/) override { return DWORD(); }
  DWORD STDMETHODCALLTYPE GetLOD() override { return DWORD(); }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return DWORD(); }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT /*Level*/,D3DSURFACE_DESC * /*pDesc*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT /*Level*/,IDirect3DSurface8 ** /*ppSurfaceLevel*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE LockRect(UINT /*level*/, D3DLOCKED_RECT */*locked_rect*/, const RECT */*rect*/, DWORD /*flags*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT /*Level*/) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT */*dirty_rect*/) override { return D3D_OK; }
};

}  // namespace testdevice
