#pragma once
// The sea floor: the height grid of the sea-bottom file as one vertex buffer of two triangles
// per cell, drawn cell by cell where the view cone reaches it, in one indexed call.
//
// The file's texture coordinates lay one ground picture over seven cells, and the caustic
// picture on stage 1 reuses them. For the draw of the bottom only, a texture transform on
// stage 1 repeats the caustic picture BottomGrid::kCausticRepeat times across those
// coordinates, so its cells on the sand are as large as on the rocks, and, where the device
// has a third stage, a detail picture of fine sand (grain and ripples) is modulated in on
// stage 2, repeated and turned by BottomGrid::kDetailRepeat. Every state and transform
// changed for the draw is read first and given back after it, so that nothing drawn later
// sees them.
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
  int32_t texture = -1;        // texture store handle, set by the scene
  int32_t detailTexture = -1;  // the detail picture's handle, set by the scene (-1: none)
  int32_t vertexBuffer = -1;
  // The visible cells' vertex numbers, written each frame, so that the cells go out in one
  // call (-1 where the grid has more vertices than 16-bit numbers reach: then each run of
  // neighbouring cells is a call of its own).
  int32_t indexBuffer = -1;
  const BottomGrid& grid() const { return grid_; }
  // Cells and draw calls of the last Draw.
  int32_t drawnCells = 0;
  int32_t drawCalls = 0;

 private:
  // Sets the stage transforms (and stage 2 when it is used) for the bottom's draw, and back.
  void SetStages(IDirect3DDevice8* device);
  void ResetStages(IDirect3DDevice8* device);

  DevicePools* pools_ = nullptr;  // of the device the buffer is on
  IDirect3DDevice8* capsOf_ = nullptr;  // the device whose caps were read
  bool threeStages_ = false;            // it blends three stages with MODULATE2X
  bool detailOn_ = false;               // stage 2 is set for this draw
  struct StageState {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  std::vector<StageState> saved_;  // what SetStages changed, with the values before
  D3DMATRIX savedMatrix_[2] = {};  // the stage 1 and stage 2 texture matrices before
  BottomGrid grid_;
  std::vector<int32_t> cells_;
};
