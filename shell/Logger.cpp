/*
 * Writes text lines to a file and flushes after each one, so that lines already written survive a
 * crash of the process. Close() adds a closing line, while destroying an open log just closes the
 * file.
 */
#include <windows.h>

#include "shell/Logger.h"

Logger::~Logger() {
  if (stream_) std::fclose(stream_);
}

bool Logger::Open(const char* fileName) {
  // Opening an open log again keeps the first file and returns true.
  if (!enabled_ || open_ || !fileName) return open_;
  stream_ = std::fopen(fileName, "w");
  if (!stream_) {
    MessageBoxA(nullptr, "Warning", "Cant create log  file", MB_OK);
    return false;
  }
  open_ = true;
  std::fputs("Log started\n\n", stream_);
  std::fflush(stream_);
  return true;
}

void Logger::Write(const char* text) {
  if (!enabled_ || !open_ || !text) return;
  std::fputs(text, stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

void Logger::Close() {
  if (!enabled_ || !open_) return;
  std::fputs("\nLog finished\n", stream_);
  std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
}
