#pragma once
// Everything the scene archive holds that this generator makes, by entry name.
#include <string>
#include <vector>

#include "tools/seacontent/Picture.h"

namespace content {

struct ContentFile {
  std::string entry;  // archive entry name, "Folder\name"
  std::vector<unsigned char> bytes;
};

// Every file, in a fixed order.
std::vector<ContentFile> GenerateAll();

}  // namespace content
