#pragma once
// The scene's models, each with its own textures and, where it moves, its animation.
#include <string>
#include <vector>

#include "tools/seacontent/Formats.h"
#include "tools/seacontent/Picture.h"

namespace content {

struct ModelTexture {
  std::string file;  // name under Texture\ (".jpg" or ".tga")
  Picture picture;
};

struct GeneratedModel {
  std::string name;  // entries "Meshes\<name>.EMD" and, when animated, "Meshes\<name>.ESA"
  EmdModel emd;
  bool animated = false;
  EsaAnimation esa;
  std::vector<ModelTexture> textures;
  float waterline = 0;  // ship only: the file's y of the waterline
};

GeneratedModel MakeYellowTang();
GeneratedModel MakeSnapper();
GeneratedModel MakeClownfish();
GeneratedModel MakeShark();
GeneratedModel MakeRock(int kind, bool far = false);  // 0, 1, 2: three formations; far: a coarser
                                                      // form for rocks away from the camera's paths
GeneratedModel MakeStone(int kind);   // 0: rounded pebble, 1: flat slab
GeneratedModel MakeKelp();
GeneratedModel MakeSeaGrass();
GeneratedModel MakeShip();
GeneratedModel MakeCabin();
GeneratedModel MakeHold();

std::vector<GeneratedModel> MakeAllModels();

}  // namespace content
