#pragma once

// "prof.pro": version 351, the persistent game data (the 20 profiles) and
// the options. Its two buffers hold the last image read from or written to
// the file, against which the save manager decides whether a save is needed.

#include <cstdint>

#include "gamedata/saves/FileNand.h"

namespace MemCard {

class FileProfiles final : public FileNand {
public:
    static constexpr uint32_t kBlocks = 2;
    static constexpr uint32_t kVersion = 351;
    static constexpr uint32_t kPersistOffset = 4;
    static constexpr uint32_t kOptionsOffset = 13'072;
    static constexpr uint32_t kPersistImageSize = 13'068;
    static constexpr uint32_t kOptionsImageSize = 16;
    static_assert(kPersistOffset + kPersistImageSize == kOptionsOffset);

    static FileProfiles* GetInstance();

    bool IsCorrupted() override;
    void UpdateVersion() override {}
    void CreateFileDefaultBuffer(void* buffer, unsigned long size) override;
    void FileCreated(const void* buffer, unsigned long size) override;

    bool LoadProfilesAndOptions();
    bool SaveProfilesAndOptions();
    // True when the back-end profiles or options differ from the last image
    // loaded or saved.
    bool DiffersFromBackEnd() const;
    // The back-end data equals the file: it counts as saved (clean).
    void MarkBackEndSaved();

    uint8_t* mPersistBuffer = nullptr;
    uint8_t* mOptionsBuffer = nullptr;
    uint32_t mPersistBufferSize = 13'088;
    uint32_t mOptionsBufferSize = 32;

    static FileProfiles* mInstance;
    static bool sIsInstancied;

private:
    FileProfiles();
    // The buffers hold what the file holds; false after a failed save, whose
    // image never reached the file, so that the next save writes again.
    bool mBuffersMatchFile = false;

    void MarkDamaged();
};

}  // namespace MemCard
