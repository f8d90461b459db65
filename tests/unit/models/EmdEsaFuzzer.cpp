// Any EMD model skinned by any ESA animation: the input holds both. Its first 4 bytes (little
// endian, taken modulo the bytes that follow plus one) give the length of the EMD part; the ESA
// part is the rest. Parsing either may refuse; a refusal must say why, and a model that parses
// must place, cull and skin with whatever skeleton loaded (joints that its bone links name
// beyond the skeleton's, clips of length 0, times far outside the clip) without reading or
// writing out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "models/Model.h"
#include "models/Skeleton.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint64_t declared = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint64_t>(data[3]) << 24;
  const size_t rest = size - 4;
  const size_t emdSize = static_cast<size_t>(declared % (rest + 1));
  const uint8_t* emd = data + 4;
  const uint8_t* esa = emd + emdSize;
  const size_t esaSize = rest - emdSize;

  Model model;
  std::string reason;
  if (model.Parse(emd, emdSize, &reason) != kModelOk) {
    if (reason.empty()) __builtin_trap();
    return 0;
  }
  Skeleton& skeleton = model.GetSkeleton();
  const bool loaded = skeleton.Load("fuzz.esa", esa, esaSize, &reason);
  if (loaded != reason.empty() || loaded != skeleton.IsLoaded()) __builtin_trap();

  model.FitToHeight(10.0f);
  model.SetAngles(10, 20, 30);
  model.SetPosition(1, 2, 3);
  for (int i = 0; i < model.MeshCount(); ++i) (void)model.CullMesh(i, model.WorldMatrix());
  const float clip = static_cast<float>(skeleton.ClipLength(0));
  for (float t : {0.0f, 77.5f, clip, clip + 0.5f, -3.0f, 4.4e27f}) {
    model.SetAnimTime(t);
    if (model.SkinVertices() != loaded) __builtin_trap();
    if (Model::WrapAnimTime(t, skeleton.ClipLength(0)) > skeleton.ClipLength(0)) __builtin_trap();
  }
  skeleton.Release();
  if (model.SkinVertices()) __builtin_trap();
  return 0;
}
