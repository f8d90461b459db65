#pragma once
// The scene's stand-alone pictures: the tileable sand of the sea bottom and the sun glare.
#include "tools/seacontent/Picture.h"

namespace content {

Picture MakeGround();  // 512 x 512 tileable sand with ripples and pebbles
Picture MakeSun();     // 256 x 256 radial glare, black at the edges

}  // namespace content
