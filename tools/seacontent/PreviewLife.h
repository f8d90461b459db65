#pragma once
// The life table of seapreview: the scene played through one or more full lists of shots with
// the saver's own track cursor, map instance updates and shot director, and for every shot how
// many creatures are in view each second and what a frame submits.
#include <string>

namespace content {

struct LifeOptions {
  int seeds = 8;              // shot lists played, each shuffled with its own seed
  float sampleSeconds = 1.0f; // scene time between two looks
  float fps = 30.0f;          // frames per second of scene time
  bool perSample = false;     // also print every look
  bool squareProjection = false;  // the same scale across as up and down (before the aspect was corrected)
};

// Prints the table to stdout; returns 0.
int LifeTable(const LifeOptions& options);

}  // namespace content
