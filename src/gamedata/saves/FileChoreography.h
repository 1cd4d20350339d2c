#pragma once

// "chor.bco": version 3, the 1,440 user-choreography headers (the
// choreography index's user block) and the 1,440 choreography records.

#include <cstdint>

#include "gamedata/saves/FileNand.h"

namespace MemCard {

class FileChoreography final : public FileNand {
public:
    static constexpr uint32_t kVersion = 3;
    static constexpr uint32_t kRecordsOffset = 72'032;
    // A record read is rounded up to the next multiple of 32 bytes.
    static constexpr uint32_t kRecordReadSize = 1'024;

    static FileChoreography* GetInstance();

    bool IsCorrupted() override;
    void UpdateVersion() override {}
    void CreateFileDefaultBuffer(void* buffer, unsigned long size) override;

    bool LoadChoreographyHeaders();
    bool LoadChoreography();
    bool SaveChoreographyHeaders();
    bool SaveChoreography();

    // A new file keeps the active choreography (set around a boot check that
    // follows a failed choreography save).
    bool mKeepActive = false;

    static FileChoreography* mInstance;
    static bool sIsInstancied;

private:
    explicit FileChoreography(uint32_t blocks);
    void MarkDamaged();
};

}  // namespace MemCard
