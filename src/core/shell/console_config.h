#pragma once

// The console settings the program depends on: the system language, reduced
// to the languages this release offers, and the sound output mode. Built
// first of all by the application and kept for the whole run.

#include <cstdint>

class cConsoleConfig {
public:
    enum eSoundMode : int32_t {
        kSoundMono = 0,
        kSoundStereo = 1,
        kSoundSurround = 2,
    };
    // Language codes; German, Italian and Dutch are known to the readers but
    // never stored by this release.
    enum eLanguage : int32_t {
        kLanguageEnglish = 1,
        kLanguageFrench = 2,
        kLanguageSpanish = 3,
        kLanguageGerman = 4,
        kLanguageItalian = 5,
        kLanguageDutch = 6,
    };

    // The console's configuration; null when out of memory.
    static cConsoleConfig* construct();

    virtual ~cConsoleConfig() = default;
    virtual int getSoundMode() { return mSoundMode; }

    int32_t getLanguageCode() const { return mLanguageCode; }

protected:
    cConsoleConfig() = default;

    int32_t mSoundMode = kSoundStereo;
    int32_t mLanguageCode = kLanguageEnglish;
};

class cNGCConsoleConfig final : public cConsoleConfig {
public:
    cNGCConsoleConfig();
    // Reads the console's sound mode, stores it and returns it.
    int getSoundMode() override;
};
