#pragma once
// The diagnostic text log. Constructed enabled and closed; every line written while it is not
// open is dropped, so callers report their milestones whether or not a log was opened.
#include <cstdio>

class Logger {
 public:
  Logger() = default;
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Creates or truncates the file. On failure a warning box is shown and the log stays closed.
  bool Open(const char* fileName);
  void Write(const char* text);
  void Close();

  bool isOpen() const { return open_; }
  bool isEnabled() const { return enabled_; }

 private:
  FILE* stream_ = nullptr;
  bool open_ = false;
  bool enabled_ = true;
};
