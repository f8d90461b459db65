// EMD model bytes of any shape: parsing must refuse or accept without reading or writing out
// of bounds, and an accepted model must place, cull and skin cleanly.
#include <cstddef>
#include <cstdint>

#include "models/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Model m;
  if (m.Parse(data, size) != kModelOk) return 0;
  m.FitToHeight(10.0f);
  m.SetAngles(10, 20, 30);
  m.SetPosition(1, 2, 3);
  for (int i = 0; i < m.MeshCount(); ++i) (void)m.CullMesh(i, m.WorldMatrix());
  m.SetAnimTime(123.5f);
  m.SkinVertices();
  return 0;
}
