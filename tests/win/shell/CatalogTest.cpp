// The adapter catalog against Wine's Direct3D 8 inside a virtual desktop, which offers the
// usual list of display modes in 16 and 32 bits.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "shell/AdapterCatalog.h"
#include "shell/Logger.h"

namespace {

// Drives the adapter catalog through one life cycle: the log is set, the modes are enumerated, a
// mode is selected, and Direct3D is released last. The mode list is checked first, because the
// expectations on the selection rest on its being sorted. Separate tests pin the error texts and
// the exact bytes of a log file.
TEST(AdapterCatalog, EnumeratesDistinctSortedModesOfAtLeast640x400) {
  Logger log;
  AdapterCatalog catalog;
  catalog.SetLog(&log);
  ASSERT_EQ(catalog.Enumerate(), 0);
  ASSERT_NE(catalog.d3d, nullptr);
  ASSERT_GE(catalog.adapterCount, 1);
  EXPECT_EQ(catalog.currentAdapter, 0);

  const DeviceInfo& dev = catalog.current();
  ASSERT_GT(dev.modeCount, 1u) << "a virtual desktop offers several modes";
  // The format is part of the key, so one size may appear once for each format.
  std::set<std::tuple<uint32_t, uint32_t, int32_t>> seen;
  for (uint32_t i = 0; i < dev.modeCount; ++i) {
    const ModeInfo& m = dev.modes[i];
    EXPECT_GE(m.width, 640u);
    EXPECT_GE(m.height, 400u);
    EXPECT_TRUE(seen.insert({m.width, m.height, m.format}).second)
        << "duplicate " << m.width << "x" << m.height << " format " << m.format;
    if (i > 0) {
      const ModeInfo& p = dev.modes[i - 1];
      // Sorted by width, then by height. Equal sizes are allowed side by side because they may
      // differ in format.
      EXPECT_TRUE(p.width < m.width || (p.width == m.width && p.height <= m.height));
    }
  }
  // The first choice is the smallest mode without antialiasing, with a depth format found.
  EXPECT_EQ(dev.currentMode, 0);
  // The list is sorted, so mode 0 is the smallest.
  EXPECT_EQ(catalog.selection.width, dev.modes[0].width);
  EXPECT_EQ(catalog.selection.height, dev.modes[0].height);
  EXPECT_EQ(catalog.selection.multiSample, 0);
  EXPECT_TRUE(dev.depthFormat == D3DFMT_D32 || dev.depthFormat == D3DFMT_D24X8 ||
              dev.depthFormat == D3DFMT_D16);
  EXPECT_TRUE(dev.multiSampleOk[0]);

  // A mode the adapter does not have keeps the smallest one; a known one is chosen.
  catalog.SelectMode(123, 45, 32, 0);
  // 123x45 lies below the 640x400 minimum checked above, so it cannot be in the list.
  EXPECT_EQ(catalog.current().currentMode, 0);
  EXPECT_EQ(catalog.selection.width, dev.modes[0].width);
  const ModeInfo last = dev.modes[dev.modeCount - 1];
  catalog.SelectMode(static_cast<int32_t>(last.width), static_cast<int32_t>(last.height),
                     BitCountOfFormat(last.format), 1);
  EXPECT_EQ(catalog.selection.width, last.width);
  EXPECT_EQ(catalog.selection.height, last.height);
  // SelectMode is given a bit count and not a format, so only the bit count is sure to match: two
  // formats may share one.
  EXPECT_EQ(BitCountOfFormat(catalog.selection.format), BitCountOfFormat(last.format));
  EXPECT_EQ(catalog.selection.multiSample, 0) << "type 1 does not exist";

  catalog.ReleaseDirect3D();
  EXPECT_EQ(catalog.d3d, nullptr);
}

TEST(AdapterCatalog, ErrorTexts) {
  EXPECT_STREQ(CatalogErrorText(kErrNoDirect3D),
               "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
               "DirectX is correctly installed on your\nsystem.");
  EXPECT_STREQ(CatalogErrorText(kErrNoCompatibleDevice),
               "Could not find any compatible Direct3D\ndevices.");
  // E_FAIL is neither of the two catalog codes and gets the general text.
  EXPECT_STREQ(CatalogErrorText(E_FAIL), "Generic application error.");
}

TEST(Logger, NeverOpenedLogDropsEverythingAndOpenWritesTheFrame) {
  Logger never;
  never.Write("dropped");
  never.Close();
  never.Close();
  EXPECT_FALSE(never.isOpen());
  // Enabled and open are separate states: a log that was never opened still counts as enabled.
  EXPECT_TRUE(never.isEnabled());

  char dir[MAX_PATH], path[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // With 0 as the number, Windows picks a unique name and creates the empty file, which is why the
  // test deletes it at the end.
  GetTempFileNameA(dir, "vlg", 0, path);
  {
    Logger log;
    ASSERT_TRUE(log.Open(path));
    log.Write("one line");
    log.Close();
    // The second Close has to add nothing: the text expected below has a single closing line.
    log.Close();
  }
  // Binary mode, so that the CR LF pairs reach the comparison untranslated.
  FILE* f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  DeleteFileA(path);
  // Text mode: every line ends in CR LF on Windows.
  EXPECT_EQ(std::string(buf, n), "Log started\r\n\r\none line\r\n\r\nLog finished\r\n");
}

}  // namespace
