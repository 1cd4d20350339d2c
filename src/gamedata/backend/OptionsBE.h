#pragma once

// The user options, and a copy of them as last applied or loaded, against
// which the front end compares and to which it restores on cancel.

#include <cstdint>

class cOptionsBE {
public:
    // 16 bytes as saved.
    struct tOptionsData {
        float musicVolume;
        float soundVolume;
        float micVolume;
        uint32_t vocalAssistType;
    };

    // The microphone's default input volume.
    static constexpr float kDefaultMicInputVolume = 0.4f;

    static tOptionsData Data;
    static tOptionsData DataPrev;
    static bool IsInitialized;

    static void init();
    // The defaults into Data; DataPrev is kept.
    static void resetToDefault(bool unused);
    // A profile load: Data and DataPrev both become the loaded options.
    static void applyPersistOptionsData(const tOptionsData* data);
    static int getLanguage();
    static void purge() {}
};
