#pragma once
// Direct3D 8 constants that the MinGW-w64 headers leave out, with their documented values.
#include <d3d8.h>

#ifndef D3DPRESENT_RATE_DEFAULT
#define D3DPRESENT_RATE_DEFAULT 0x00000000
#endif
#ifndef D3DSGR_NO_CALIBRATION
#define D3DSGR_NO_CALIBRATION 0x00000000L
#endif
#ifndef D3DSGR_CALIBRATE
#define D3DSGR_CALIBRATE 0x00000001L
#endif
