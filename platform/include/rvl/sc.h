#pragma once

// The console's settings as the game reads them at start-up. The host takes
// them from its options (see host/settings.h).

#include "rvl/types.h"

enum : uint8_t {
    SC_LANG_JAPANESE = 0,
    SC_LANG_ENGLISH = 1,
    SC_LANG_GERMAN = 2,
    SC_LANG_FRENCH = 3,
    SC_LANG_SPANISH = 4,
    SC_LANG_ITALIAN = 5,
    SC_LANG_DUTCH = 6,
};

enum : uint8_t {
    SC_ASPECT_RATIO_4x3 = 0,
    SC_ASPECT_RATIO_16x9 = 1,
};

enum : uint8_t {
    SC_PROGRESSIVE_MODE_OFF = 0,
    SC_PROGRESSIVE_MODE_ON = 1,
};

enum : uint8_t {
    SC_SOUND_MODE_MONO = 0,
    SC_SOUND_MODE_STEREO = 1,
    SC_SOUND_MODE_SURROUND = 2,
};

uint8_t SCGetLanguage();
uint8_t SCGetAspectRatio();
uint8_t SCGetProgressiveMode();
uint8_t SCGetSoundMode();
