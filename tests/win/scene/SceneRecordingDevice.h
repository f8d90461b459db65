#pragma once
// The models' recording device, with the calls of a whole frame recorded as well: scenes,
// clears, presents, non-indexed draws, vertex formats, the fixed-function light and material,
// and render and stage states by name.
#include <windows.h>
#include <d3d8.h>

#include <map>
#include <string>
#include <utility>

#include "tests/win/models/RecordingDevice.h"

namespace testdevice {

class SceneRecordingDevice : public RecordingDevice {
 public:
  std::map<DWORD, DWORD> renderStates;                     // last value of each
  std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;    // (stage, type) -> last value
  D3DMATERIAL8 material{};
  std::map<DWORD, D3DLIGHT8> lights;
  std::map<DWORD, BOOL> lightEnabled;

  HRESULT STDMETHODCALLTYPE BeginScene() override { return Log("BeginScene"); }
  HRESULT STDMETHODCALLTYPE EndScene() override { return Log("EndScene"); }
  HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    return Log("Present");
  }
  HRESULT STDMETHODCALLTYPE Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z,
                                  DWORD stencil) override {
    char line[96];
    snprintf(line, sizeof line, "Clear %lu %08lX %g %lu", static_cast<unsigned long>(flags),
             static_cast<unsigned long>(colour), z, static_cast<unsigned long>(stencil));
    return Log(line);
  }
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    return Log(std::string("DrawPrimitive ") + PrimitiveName(type) + " " + std::to_string(start) +
               " " + std::to_string(count));
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override {
    char line[40];
    snprintf(line, sizeof line, "SetVertexShader %lX", static_cast<unsigned long>(handle));
    return Log(line);
  }
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* m) override {
    material = *m;
    return Log("SetMaterial");
  }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8* light) override {
    lights[index] = *light;
    return Log("SetLight " + std::to_string(index));
  }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, WINBOOL on) override {
    lightEnabled[index] = on;
    return Log("LightEnable " + std::to_string(index) + " " + std::to_string(on));
  }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    renderStates[state] = value;
    return Log(RS(state, value));
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                 DWORD value) override {
    stageStates[{stage, type}] = value;
    return Log(TSS(stage, type, value));
  }

  // The lines SetRenderState and SetTextureStageState record.
  static std::string RS(D3DRENDERSTATETYPE state, DWORD value) {
    return "SetRenderState " + StateName(state) + " " + std::to_string(value);
  }
  static std::string TSS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return "SetTextureStageState " + std::to_string(stage) + " " + std::to_string(type) + " " +
           std::to_string(value);
  }

 private:
  HRESULT Log(std::string line) {
    calls.push_back(std::move(line));
    return D3D_OK;
  }
  static const char* PrimitiveName(D3DPRIMITIVETYPE t) {
    switch (t) {
      case D3DPT_TRIANGLELIST: return "TRIANGLELIST";
      case D3DPT_TRIANGLESTRIP: return "TRIANGLESTRIP";
      default: return "OTHER";
    }
  }
  static std::string StateName(D3DRENDERSTATETYPE s) {
    switch (s) {
      case D3DRS_ZENABLE: return "ZENABLE";
      case D3DRS_ZWRITEENABLE: return "ZWRITEENABLE";
      case D3DRS_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
      case D3DRS_ALPHATESTENABLE: return "ALPHATESTENABLE";
      case D3DRS_LIGHTING: return "LIGHTING";
      case D3DRS_FOGENABLE: return "FOGENABLE";
      case D3DRS_FOGSTART: return "FOGSTART";
      case D3DRS_FOGEND: return "FOGEND";
      case D3DRS_FOGCOLOR: return "FOGCOLOR";
      case D3DRS_AMBIENT: return "AMBIENT";
      case D3DRS_SRCBLEND: return "SRCBLEND";
      case D3DRS_DESTBLEND: return "DESTBLEND";
      default: return std::to_string(s);
    }
  }
};

}  // namespace testdevice
