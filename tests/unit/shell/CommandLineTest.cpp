#include <gtest/gtest.h>

#include "shell/CommandLine.h"

namespace {

struct Case {
  const char* line;
  RunMode mode;
  uintptr_t window;
};

TEST(ParseCommandLine, ModesAndWindowNumbers) {
  const Case cases[] = {
      {"saver.scr", Configure, 0},
      {"saver.scr ", Configure, 0},
      {"", Configure, 0},
      {"saver.scr /s", FullScreen, 0},
      {"saver.scr /S", FullScreen, 0},
      {"saver.scr /x", FullScreen, 0},
      {"saver.scr -s", FullScreen, 0},
      {"\"C:\\path with blanks\\saver.scr\" /S", FullScreen, 0},
      // A dash inside the quoted program name does not count.
      {"\"C:\\my-saver\\saver.scr\"", Configure, 0},
      {"\"C:\\my-saver\\saver.scr\" /p 77", Preview, 77},
      {"saver.scr x-y", FullScreen, 0},
      {"saver.scr x-p5", Preview, 5},
      {"saver.scr /p 1234", Preview, 1234},
      {"saver.scr /p:1234", Preview, 1234},
      {"saver.scr -P1234", Preview, 1234},
      {"saver.scr /p", Preview, 0},
      {"saver.scr /p abc", Preview, 0},
      {"saver.scr /p 12ab34", Preview, 12},
      {"saver.scr /c", Configure, 0},
      {"saver.scr /c:0", Configure, 0},
      {"saver.scr /c:4242", Configure, 4242},
      {"saver.scr /C 17", Configure, 17},
      {"saver.scr /t", RunMode::Test, 0},
      {"saver.scr /t 99", RunMode::Test, 0},
      {"saver.scr /T", RunMode::Test, 0},
      {"saver.scr /a 3003", ChangePassword, 3003},
      {"saver.scr /A", ChangePassword, 0},
      // Only one blank after an unquoted program name is skipped; a slash right at the end.
      {"saver.scr  /s", FullScreen, 0},
      {"saver.scr /", FullScreen, 0},
      // The program name itself is skipped even when it holds a slash or a dash.
      {"C:/dir/saver-x.scr /p 9", Preview, 9},
  };
  for (const Case& c : cases) {
    uintptr_t window = 12345;
    EXPECT_EQ(ParseCommandLine(c.line, window), c.mode) << c.line;
    EXPECT_EQ(window, c.window) << c.line;
  }
}

TEST(ParseCommandLine, HugeWindowNumberDoesNotWrap) {
  uintptr_t window = 0;
  EXPECT_EQ(ParseCommandLine("s.scr /p 999999999999999999999999999999", window), Preview);
  EXPECT_EQ(window, ~static_cast<uintptr_t>(0));
}

TEST(ParseCommandLine, NullTextIsConfigure) {
  uintptr_t window = 5;
  EXPECT_EQ(ParseCommandLine(nullptr, window), Configure);
  EXPECT_EQ(window, 0u);
}

}  // namespace
