#pragma once
// How the audio library builds the Vorbis decoder: from memory only (no stdio), pull API only.
#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1
#define STB_VORBIS_MAX_CHANNELS 8
