#include "tools/seacontent/Models.h"

namespace content {

std::vector<GeneratedModel> MakeAllModels() {
  std::vector<GeneratedModel> m;
  m.push_back(MakeYellowTang());
  m.push_back(MakeSnapper());
  m.push_back(MakeClownfish());
  m.push_back(MakeShark());
  // Rocks near the camera's paths change to their far form from five heights away; those
  // away from every path stand in the far form alone.
  for (int k = 0; k < 3; ++k) m.push_back(WithFarForm(MakeRock(k), MakeRock(k, true), 5.0f));
  for (int k = 0; k < 3; ++k) m.push_back(MakeRock(k, true));
  // Kelp and sea grass change to their far forms from twelve and twenty heights away (seven
  // eighths as far at detail 2, seven tenths at detail 1, as every switch depth).
  m.push_back(WithFarForm(MakeKelp(), MakeKelp(true), 12.0f));
  m.push_back(MakeShip());
  m.push_back(MakeCabin());
  m.push_back(MakeHold());
  m.push_back(MakeJack());
  m.push_back(MakeRay());
  m.push_back(MakeGrouper());
  for (int k = 0; k < 3; ++k) m.push_back(MakeFloorPatch(k));
  m.push_back(WithFarForm(MakeSeaGrassBed(), MakeSeaGrassBed(true), 20.0f));
  return m;
}

}  // namespace content
