#pragma once
// The identifiers of the executable's resources, in one place for the resource scripts and
// the C++ code. Plain macros only: the resource compiler reads this file too.

// Media archives ("MediaData").
#define IDR_GLYPH_ARCHIVE 452  // the clock's digit pictures, stored, not encrypted
#define IDR_SCENE_ARCHIVE 453  // every asset of the sea scene, compressed and encrypted

// Music ("SOUND") and the audio library ("BASS").
#define IDR_MUSIC_INTRO 455  // played once
#define IDR_MUSIC_LOOP 456   // looped after the intro
#define IDR_AUDIO_LIBRARY 472

// Texts and pictures ("CustomData").
#define IDR_LANGUAGE_TEXT 458     // the interface texts, UTF-8
#define IDR_LOADING_LOGO 463      // 32-bit TGA, 256 x 128, with alpha
#define IDR_LOADING_BACKGROUND 466  // JPEG
#define IDR_DEFAULT_SETTINGS 474  // the factory defaults, Windows-1251

// Dialog templates.
#define IDD_CONFIGURATION 2003
#define IDD_ABOUT 235

// Bitmaps and the icon.
#define IDB_PREVIEW 432        // the preview picture, 155 x 115
#define IDB_CONFIG_PICTURE 434  // the configuration dialog's decoration, 190 x 142
#define IDB_ABOUT_PICTURE 437   // the About box's picture, 70 x 70
#define IDI_SAVER 224

// The resource type names, as the C++ code passes them to the resource functions. The
// resource scripts write the same names as bare words.
#define RT_VELLMAR_MEDIA "MediaData"
#define RT_VELLMAR_CUSTOM "CustomData"
#define RT_VELLMAR_SOUND "SOUND"
#define RT_VELLMAR_AUDIO_LIBRARY "BASS"
