#pragma once
// The scene's layout: the sea bottom, the placed instances and the camera and animal tracks.
// World units are metres; the sea surface lies at y = 100, the sand at about y = 30.
#include <string>
#include <vector>

#include "tools/seacontent/Formats.h"
#include "tools/seacontent/Models.h"

namespace content {

struct Scene {
  EldGrid bottom;
  EmpMap map;
  std::vector<EvdTrack> tracks;
  std::vector<std::string> trackNames;  // what each track is for (previews and tests)
};

// Grid size and spacing of the sea bottom: 65 x 65 points, 8 m apart, centred on the origin.
constexpr int kBottomPoints = 65;
constexpr float kBottomSpacing = 8.0f;

// The height of the sand at (x, z) as the bottom's triangles draw it.
float GroundAt(const EldGrid& grid, float x, float z);

Scene MakeScene(const std::vector<GeneratedModel>& models);

}  // namespace content
