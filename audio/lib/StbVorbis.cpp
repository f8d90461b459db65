// The Vorbis decoder itself (Debian's libstb-dev), compiled once with the configuration that
// AudioEngine.cpp declares it with: memory input only.
#include "audio/lib/StbVorbisConfig.h"

#undef STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>
