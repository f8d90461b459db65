// ESA animation bytes of any shape: loading must refuse or accept without reading or writing
// out of bounds, and an accepted skeleton must evaluate and skin a model cleanly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "models/Model.h"
#include "models/Skeleton.h"

namespace {

// A small model whose one mesh links every vertex to joints 0..3.
const uint8_t* ModelBytes(size_t* size) {
  static std::vector<uint8_t> bytes;
  if (bytes.empty()) {
    auto u32 = [](uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto f32 = [&](float f) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      u32(u);
    };
    const char head[] = {'e', 'm', 'd', 0, 0x00, 0x01};
    bytes.assign(head, head + 6);
    u32(0);
    u32(1);
    bytes.insert(bytes.end(), {'m', 0});
    u32(0xFFFFFFFFu);
    u32(3);
    const float v[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    for (float f : v) f32(f);
    u32(0);
    u32(1);
    u32(0), u32(1), u32(2);
    u32(4);
    for (uint32_t j = 0; j < 4; ++j) {
      u32(3);
      for (uint32_t i = 0; i < 3; ++i) u32(i), f32(0.25f);
    }
  }
  *size = bytes.size();
  return bytes.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Model model;
  static bool parsed = false;
  if (!parsed) {
    size_t n;
    const uint8_t* bytes = ModelBytes(&n);
    parsed = model.Parse(bytes, n) == kModelOk;
  }
  Skeleton& s = model.GetSkeleton();
  std::string reason;
  if (!s.Load("fuzz.esa", data, size, &reason)) {
    if (reason.empty()) __builtin_trap();
    return 0;
  }
  if (!reason.empty()) __builtin_trap();
  for (int clip = -1; clip <= s.ClipCount(); ++clip) {
    (void)s.ClipLength(clip);
    s.Evaluate(clip, 0);
    s.Evaluate(clip, 77);
    s.Evaluate(clip, 0xFFFFFFFFu);
  }
  model.SetAnimTime(1234.5f);
  model.SkinVertices();
  s.Release();
  return 0;
}
