#pragma once
// The device states of a lit test scene: a camera at the origin looking along +z with a
// 90-degree view, one white directional light shining along +z, no ambient light, z-buffer on,
// no renormalised normals, no culling, textures modulated by the lit colour and point-sampled, the model vertex format.
#include <windows.h>
#include <d3d8.h>

#include "gfx/ScreenQuad.h"

namespace testdevice {

inline void LitScene(IDirect3DDevice8* dev) {
  D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  const float zn = 1, zf = 500, q = zf / (zf - zn);
  D3DMATRIX projection = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0}}};
  dev->SetTransform(D3DTS_VIEW, &identity);
  dev->SetTransform(D3DTS_WORLD, &identity);
  dev->SetTransform(D3DTS_PROJECTION, &projection);
  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  D3DMATERIAL8 material = {};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  dev->SetMaterial(&material);
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);  // a scaled model turns it on itself
  dev->SetRenderState(D3DRS_AMBIENT, 0);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  dev->SetVertexShader(kMeshVertexFormat);
}

}  // namespace testdevice
