// Fuzz target: any bytes as program text. A success must be a well-formed stream (version,
// instructions whose parameters carry bit 31, the end token); a failure must name a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/ShaderAssembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ShaderToken;
  std::vector<uint32_t> tokens, constants;
  std::string error;
  int rc = assembleShader(reinterpret_cast<const char*>(data), size, tokens, error, &constants);
  if (rc != 0) {
    if (!tokens.empty() || error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  if (tokens.size() < 2 || tokens.back() != kEnd) std::abort();
  if (tokens[0] != kVertexVersion11 && tokens[0] != kPixelVersion14) std::abort();
  if (constants.size() % 5 != 0 || (tokens[0] == kPixelVersion14 && !constants.empty())) std::abort();
  size_t i = 1;
  while (tokens[i] != kEnd) {
    uint32_t op = tokens[i] & kOpcodeMask;
    if (tokens[i] & kParamBit) std::abort();
    ++i;
    if (op == kDef) i += 5;
    else
      while (tokens[i] & kParamBit) ++i;
    if (i >= tokens.size()) std::abort();
  }
  if (i != tokens.size() - 1) std::abort();
  return 0;
}
