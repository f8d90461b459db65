// seacontent: generates every model, animation, texture and data file of the sea scene.
//   seacontent OUTDIR   (or --list: the entry names, one a line)
// Each archive entry "Folder\name" is written to OUTDIR/Folder/name. Deterministic: fixed
// seeds, no clock, no environment.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/seacontent/Content.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seacontent OUTDIR | --list\n");
    return 2;
  }
  if (std::string(argv[1]) == "--list") {
    for (const content::ContentFile& f : content::GenerateAll()) std::printf("%s\n", f.entry.c_str());
    return 0;
  }
  const std::filesystem::path root = argv[1];
  const std::vector<content::ContentFile> files = content::GenerateAll();
  for (const content::ContentFile& f : files) {
    std::string rel = f.entry;
    for (char& c : rel)
      if (c == '\\') c = '/';
    const std::filesystem::path path = root / rel;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!content::WriteFile(path.string(), f.bytes)) {
      std::fprintf(stderr, "seacontent: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
