#pragma once
// The media archives carried by the running executable as resources of type "MediaData".
#include "archive/MediaArchive.h"

// Looks the resource up by numeric ID in the executable's own module (FindResourceA,
// LoadResource, SizeofResource, LockResource). The bytes stay owned by the module for the
// life of the process. A missing or unloadable resource gives an empty view (null, 0).
ArchiveView openMediaResource(int resourceId);
