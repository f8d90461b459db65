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
GeneratedModel MakeKelp(bool far = false);      // far: stems and blades in fewer pieces
GeneratedModel MakeSeaGrass(bool far = false);  // far: half the blades, wider, in fewer pieces
GeneratedModel MakeShip();
GeneratedModel MakeCabin();
GeneratedModel MakeHold();

GeneratedModel MakeJack();
GeneratedModel MakeRay();
GeneratedModel MakeGrouper();
// Patches of the sea floor (0, 1, 2): stones with shells, starfish, urchins and coral; a bed
// of three tufts of sea grass swaying out of step.
GeneratedModel MakeFloorPatch(int kind);
GeneratedModel MakeSeaGrassBed(bool far = false);

// One model made of placed copies of others: meshes and textures merged (textures shared by
// name), and every animated part with a copy of its skeleton whose clip starts `phase` of the
// way through (parts of one model share a clip length; animated parts are not scaled).
struct Part {
  const GeneratedModel* model;
  float yaw = 0;    // about y, the scene's sense (+x turns to +z)
  Vec3 offset;      // where the part's origin goes
  float scale = 1;  // still parts only
  float phase = 0;  // animated parts: 0 ... 1 of the clip
};
GeneratedModel Compose(const std::string& name, const std::vector<Part>& parts);
// The near form with the far form's meshes added: the near ones named "@nearD", the far ones
// "@farD", D = the near form's box height x depthPerHeight (models/Model.h).
GeneratedModel WithFarForm(GeneratedModel nearForm, const GeneratedModel& farForm, float depthPerHeight);

std::vector<GeneratedModel> MakeAllModels();

}  // namespace content
