// shaderasm FILE [-o OUT]: assembles vs.1.1 / ps.1.4 program text into its Direct3D 8 token
// stream, written as little-endian 32-bit words to standard output or to OUT. Bad text: the
// message (with its line) on standard error and exit code 1; a file that cannot be read or
// written: exit code 2 with the system's reason. OUT is written through a temporary file
// renamed into place, so a failed write leaves no partial output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gfx/ShaderAssembler.h"
#include "tools/common/PosixFiles.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: shaderasm FILE [-o OUT]\n"
               "Exit status: 0 success, 1 the program text is wrong, 2 wrong usage or a file cannot be read or written.\n");
  return 2;
}

int ioError(const std::string& what) {
  std::fprintf(stderr, "shaderasm: %s\n", what.c_str());
  return 2;
}

// Program texts are small; anything larger is not one.
constexpr size_t kMaxText = 16 << 20;

}  // namespace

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

  std::string why;
  struct stat st;
  int fd = toolfiles::OpenRegular(input, &why, &st);
  if (fd < 0) return ioError(std::string("cannot read ") + input + ": " + why);
  if (size_t(st.st_size) > kMaxText) {
    ::close(fd);
    return ioError(std::string("cannot read ") + input + ": larger than a program text can be");
  }
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return ioError(std::string("cannot read ") + input + ": " + std::strerror(e));
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
    if (text.size() > kMaxText) {
      ::close(fd);
      return ioError(std::string("cannot read ") + input + ": larger than a program text can be");
    }
  }
  ::close(fd);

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
    const std::string tmp = std::string(output) + ".tmp-" + std::to_string(long(getpid()));
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) return ioError(std::string("cannot write ") + output + ": " + std::strerror(errno));
    bool ok = toolfiles::WriteAll(out, bytes.data(), bytes.size());
    int e = errno;
    if (::close(out) != 0 && ok) ok = false, e = errno;
    if (ok && std::rename(tmp.c_str(), output) != 0) ok = false, e = errno;
    if (!ok) {
      ::unlink(tmp.c_str());
      return ioError(std::string("cannot write ") + output + ": " + std::strerror(e));
    }
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    return ioError(std::string("cannot write standard output: ") + std::strerror(errno));
  }
  return 0;
}
