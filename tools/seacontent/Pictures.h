#pragma once
// The scene's stand-alone pictures: the tileable sand of the sea bottom, its detail, and the
// sun glare.
#include "tools/seacontent/Picture.h"

namespace content {

Picture MakeGround();      // 512 x 512 tileable sand seen from afar: sand waves, patches, silt
Picture MakeSandDetail();  // 512 x 512 tileable fine sand, grain and ripples, mean grey 0.5
Picture MakeSun();     // 256 x 256 radial glare, black at the edges

}  // namespace content
