#pragma once
// The controls of the two dialogs (templates IDD_CONFIGURATION and IDD_ABOUT). Included by the
// resource script and by the code, so both always agree. Plain macros only.
#include "ResourceIds.h"

// The configuration dialog.
#define IDC_VIDEO_GROUP 1110
#define IDC_MODE_LIST 1011
#define IDC_USE_DESKTOP 1012
#define IDC_SOUND_GROUP 1111
#define IDC_VOLUME_LABEL 1023
#define IDC_VOLUME 1020
#define IDC_MUSIC 1021
#define IDC_SFX 1022
#define IDC_PICTURE 65535
#define IDC_GRAPHICS_GROUP 1112
#define IDC_GAMMA_LABEL 1106
#define IDC_GAMMA 1046
#define IDC_DETAIL_LABEL 1130
#define IDC_DETAIL_LIST 1105
#define IDC_ANTIALIAS_LABEL 1116
#define IDC_ANTIALIAS_LIST 1047
#define IDC_UNDERWATER 1048
#define IDC_COMPLEX_SEA 1101
#define IDC_MISC_GROUP 1115
#define IDC_SHOW_FPS 1044
#define IDC_SHOW_TIME 1043
#define IDC_CLOCK_24H 1108
#define IDC_CLOCK_12H 1109
#define IDC_EXIT_ON_MOVE 1045
#define IDC_ALL_MONITORS 1051
#define IDC_PRODUCTS_GROUP 1113
#define IDC_VISIT_TEXT 1117
#define IDC_VISIT 1061
#define IDC_ABOUT 1062
#define IDC_RESTORE_DEFAULTS 1063
#define IDC_FRAME_GROUP 1118
#define IDC_FRAME_LIMIT_LABEL 1119
#define IDC_FRAME_LIMIT 1049
#define IDC_BATTERY_SAVING 1050

// The about box: seven lines of text, top to bottom.
#define IDC_ABOUT_LINE_FIRST 1129
#define IDC_ABOUT_LINE_LAST 1135
