#pragma once
// File helpers of the command-line tools: opening only regular files, and writing a whole
// buffer through short writes and interrupts.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace toolfiles {

// Opens path for reading if it is a regular file. It is opened without blocking, so that a
// FIFO or a device cannot hang the tool, then checked. Returns the descriptor (blocking again)
// and the file's status in *st, or -1 with the reason in *why: the system's error text, or "not
// a regular file".
inline int OpenRegular(const char* path, std::string* why, struct stat* st = nullptr) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  struct stat s;
  if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    *why = "not a regular file";
    ::close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (st) *st = s;
  return fd;
}

// Writes all n bytes; false with errno set when the system refuses (EIO for a write of none).
inline bool WriteAll(int fd, const void* data, size_t n) {
  const char* d = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, d, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    d += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace toolfiles
