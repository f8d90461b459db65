#pragma once
// The sea floor: the height grid of the sea-bottom file as one vertex buffer of two triangles
// per cell, drawn cell by cell where the view cone reaches it.
#include <windows.h>
#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "models/BottomGrid.h"

struct DevicePools;

class SeaBottom {
 public:
  // Builds the mesh from the file's bytes, or with no bytes from the named file on disk.
  // Returns 0, or 0x80004005 when the named file cannot be opened. Bytes that do not hold a
  // whole grid leave the bottom empty. When given, *reason says why the file was refused
  // (empty when it was read).
  HRESULT Load(DevicePools* pools, const char* name, const uint8_t* bytes, size_t size,
               std::string* reason = nullptr);
  // Culls against the device's world and view transforms and the view cone, and draws the
  // visible cells.
  void Draw(IDirect3DDevice8* device);

  ViewCone viewCone;  // of the projection, set by the scene
  int32_t texture = -1;  // texture store handle, set by the scene
  int32_t vertexBuffer = -1;
  const BottomGrid& grid() const { return grid_; }
  // Cells and draw calls of the last Draw.
  int32_t drawnCells = 0;
  int32_t drawCalls = 0;

 private:
  DevicePools* pools_ = nullptr;  // of the device the buffer is on
  BottomGrid grid_;
  std::vector<int32_t> cells_;
};
