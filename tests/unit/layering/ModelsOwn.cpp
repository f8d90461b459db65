// What the models see: their own headers and those of gfx, archive and base.
#include "archive/MediaArchive.h"
#include "base/ByteReader.h"
#include "gfx/Matrix.h"
#include "models/CameraTrackSet.h"
int probe() { return CameraTrackSet::kMaxTracks; }
