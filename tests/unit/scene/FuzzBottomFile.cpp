// Fuzz target: the sea-bottom reader over arbitrary bytes, then the mesh built and culled
// against two views.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "models/BottomGrid.h"
#include "scene/ViewMatrices.h"

// A broken promise ends in a trap, which the fuzzer records as a crash: a refused input must leave
// zero cells and a reason, an accepted one an empty reason and six vertices per cell.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BottomGrid grid;
  std::string reason;
  if (!grid.Parse(data, size, &reason)) {
    if (grid.cellCount() != 0 || reason.empty()) __builtin_trap();
    return 0;
  }
  if (!reason.empty()) __builtin_trap();
  const std::vector<MeshVertex> vertices = grid.BuildVertices();
  if (vertices.size() != size_t(grid.cellCount()) * 6) __builtin_trap();
  gfx::Matrix4 view;
  std::vector<int32_t> cells;
  LookAtViewMatrix(&view, {0, 20, 0}, {1, 19, 0.5f}, {0, 1, 0});
  grid.Cull(view, ViewCone{}, cells);
  // With zero cells no index can pass, so the list must then be empty.
  for (int32_t c : cells)
    if (c < 0 || c >= grid.cellCount()) __builtin_trap();
  LookAtViewMatrix(&view, {100, 50, -30}, {0, 0, 0}, {0, 1, 0});
  grid.Cull(view, ViewCone{}, cells);
  return 0;
}
