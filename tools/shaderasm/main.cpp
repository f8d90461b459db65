// shaderasm FILE [-o OUT]: assembles vs.1.1 / ps.1.4 program text into its Direct3D 8 token
// stream, written as little-endian 32-bit words to standard output or to OUT. Bad text: the
// message (with its line) on standard error and exit code 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/ShaderAssembler.h"

static int usage() {
  std::fprintf(stderr, "usage: shaderasm FILE [-o OUT]\n");
  return 2;
}

int main(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0) {
      if (++i >= argc || output) return usage();
      output = argv[i];
    } else if (!input) {
      input = argv[i];
    } else {
      return usage();
    }
  }
  if (!input) return usage();

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "shaderasm: cannot read %s\n", input);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::vector<uint32_t> tokens;
  std::string error;
  if (assembleShader(text.data(), text.size(), tokens, error) != 0) {
    std::fprintf(stderr, "%s: %s\n", input, error.c_str());
    return 1;
  }

  std::string bytes;
  bytes.reserve(tokens.size() * 4);
  for (uint32_t t : tokens)
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((t >> (8 * b)) & 0xFF);

  if (output) {
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "shaderasm: cannot write %s\n", output);
      return 1;
    }
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
    std::fprintf(stderr, "shaderasm: cannot write standard output\n");
    return 1;
  }
  return 0;
}
