#include "core/shell/console_config.h"

#include <new>

#include "rvl/sc.h"

cConsoleConfig* cConsoleConfig::construct() {
    return new (std::nothrow) cNGCConsoleConfig();
}

cNGCConsoleConfig::cNGCConsoleConfig() {
    // Only English, French and Spanish have texts of their own in this
    // release; every other console language plays in English.
    switch (SCGetLanguage()) {
        case SC_LANG_FRENCH:
            mLanguageCode = kLanguageFrench;
            break;
        case SC_LANG_SPANISH:
            mLanguageCode = kLanguageSpanish;
            break;
        default:
            mLanguageCode = kLanguageEnglish;
            break;
    }
    getSoundMode();
}

int cNGCConsoleConfig::getSoundMode() {
    switch (SCGetSoundMode()) {
        case SC_SOUND_MODE_MONO:
            mSoundMode = kSoundMono;
            break;
        case SC_SOUND_MODE_SURROUND:
            mSoundMode = kSoundSurround;
            break;
        default:
            // Stereo, and any mode this program does not know.
            mSoundMode = kSoundStereo;
            break;
    }
    return mSoundMode;
}
