#pragma once
// The models' recording device (state in force, a snapshot of it at each draw) with the frame
// around the draws as well: `frame` lists "BeginScene", "Clear FLAGS COLOUR Z STENCIL", "Draw"
// (one per draw, in the order of `draws`), "EndScene" and "Present".
#include <windows.h>
#include <d3d8.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/win/models/RecordingDevice.h"

namespace testdevice {

class SceneRecordingDevice : public RecordingDevice {
 public:
  std::vector<std::string> frame;

  HRESULT STDMETHODCALLTYPE BeginScene() override { return Log("BeginScene"); }
  HRESULT STDMETHODCALLTYPE EndScene() override { return Log("EndScene"); }
  HRESULT STDMETHODCALLTYPE Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    return Log("Present");
  }
  HRESULT STDMETHODCALLTYPE Clear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z,
                                  DWORD stencil) override {
    char line[96];
    std::snprintf(line, sizeof line, "Clear %lu %08lX %g %lu", static_cast<unsigned long>(flags),
                  static_cast<unsigned long>(colour), z, static_cast<unsigned long>(stencil));
    return Log(line);
  }

 protected:
  void Record(DrawCall::Kind kind, D3DPRIMITIVETYPE type, UINT start, UINT primitives,
              UINT minIndex, UINT vertices) override {
    RecordingDevice::Record(kind, type, start, primitives, minIndex, vertices);
    frame.push_back("Draw");
  }

 private:
  HRESULT Log(std::string line) {
    frame.push_back(std::move(line));
    return D3D_OK;
  }
};

}  // namespace testdevice
