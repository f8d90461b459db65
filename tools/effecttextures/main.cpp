// effecttextures: writes the pictures of the underwater effects.
//   effecttextures OUTDIR [--sheet]
// Each archive entry "Texture\name" goes to OUTDIR/Texture/name. With --sheet, also
// OUTDIR/sheets/*.png: every tileable picture tiled 3 x 3, and the caustic loop as a contact
// sheet, for looking at them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/effecttextures/EffectTextures.h"

namespace {

content::Picture Tiled(const content::Picture& p) {
  content::Picture out(p.Width() * 3, p.Height() * 3);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.At(x, y) = p.At(x % p.Width(), y % p.Height());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: effecttextures OUTDIR [--sheet]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const effects::EffectFile& f : effects::GenerateAll()) {
    std::string rel = f.entry;
    for (char& c : rel)
      if (c == '\\') c = '/';
    const std::filesystem::path path = root / rel;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!content::WriteFile(path.string(), f.bytes)) {
      std::fprintf(stderr, "effecttextures: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  if (argc > 2 && std::strcmp(argv[2], "--sheet") == 0) {
    const std::filesystem::path sheets = root / "sheets";
    std::filesystem::create_directories(sheets);
    content::WriteFile((sheets / "caustic_tiled.png").string(), Tiled(effects::CausticFrame(0)).EncodePng());
    content::WriteFile((sheets / "height_tiled.png").string(), Tiled(effects::WaterHeight()).EncodePng());
    content::WriteFile((sheets / "sky_tiled.png").string(), Tiled(effects::SkyFromBelow()).EncodePng());
    // 8 x 4 frames at half size, then frame 31 beside frame 0 to show the seam of the loop.
    const int s = effects::kCausticSize / 2;
    content::Picture sheet(8 * s, 5 * s);
    for (int f = 0; f < effects::kCausticFrames + 2; ++f) {
      const content::Picture p = effects::CausticFrame(f < effects::kCausticFrames ? f : (f == 32 ? 31 : 0));
      const int ox = (f % 8) * s, oy = (f / 8) * s;
      for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) sheet.At(ox + x, oy + y) = p.At(2 * x, 2 * y);
    }
    content::WriteFile((sheets / "caustic_loop.png").string(), sheet.EncodePng());
    content::WriteFile((sheets / "rays.png").string(), effects::LightRays().EncodePng());
    content::WriteFile((sheets / "plankton.png").string(), effects::Plankton().EncodePng());
    content::WriteFile((sheets / "gradient.png").string(), effects::OceanGradient().EncodePng());
  }
  return 0;
}
