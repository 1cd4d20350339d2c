#include "gamedata/saves/SaveFileImage.h"

#include "gamedata/backend/BEImage.h"
#include "gamedata/backend/PersistImage.h"
#include "gamedata/saves/ChoreoManager.h"

namespace SaveFileImage {

static_assert(kProfilesPersistOffset + BESaveImage::kPersistSize == kProfilesOptionsOffset);
static_assert(kChoreoIndexSize == ChoreoManager::GetPaddedUserChoreoHeadersSize());

namespace {

bool NameTerminated(const uint8_t* field, uint32_t units) {
    for (uint32_t unit = 0; unit < units; ++unit) {
        if (BEImage::Get16(field + 2 * unit) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* ResultName(eResult result) {
    switch (result) {
        case eResult::kOk:
            return "ok";
        case eResult::kWrongSize:
            return "wrong size";
        case eResult::kWrongVersion:
            return "wrong version";
        case eResult::kBadContents:
            return "bad contents";
    }
    return "unknown";
}

eResult ReadProfiles(const uint8_t* bytes, size_t size, cCommonBE::tPersistGameData& persist,
                     cOptionsBE::tOptionsData& options) {
    if (bytes == nullptr || size != kProfilesFileSize) {
        return eResult::kWrongSize;
    }
    if (BEImage::Get32(bytes) != kProfilesVersion) {
        return eResult::kWrongVersion;
    }
    cCommonBE::tPersistGameData readPersist{};
    cOptionsBE::tOptionsData readOptions{};
    if (!BESaveImage::ReadPersist(bytes + kProfilesPersistOffset, readPersist) ||
        !BESaveImage::ReadOptions(bytes + kProfilesOptionsOffset, readOptions)) {
        return eResult::kBadContents;
    }
    persist = readPersist;
    options = readOptions;
    return eResult::kOk;
}

eResult CheckChoreographyIndex(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kChoreoIndexSize) {
        return eResult::kWrongSize;
    }
    if (BEImage::Get32(bytes) != kChoreoVersion) {
        return eResult::kWrongVersion;
    }
    for (int index = 0; index < ChoreoManager::kUserChoreoCount; ++index) {
        const uint8_t* header = bytes + 4 + index * ChoreoManager::kUserHeaderSize;
        const uint8_t used = header[ChoreoManager::kHeaderUsed];
        if (used > 1) {
            return eResult::kBadContents;
        }
        if (used == 0) {
            continue;
        }
        const int song = index / 20;
        const int players = (index % 20) / 10 + 1;
        const int slot = index % 10;
        if (header[ChoreoManager::kHeaderSong] != song ||
            header[ChoreoManager::kHeaderPlayers] != players ||
            header[ChoreoManager::kHeaderSlot] != slot ||
            !NameTerminated(header + ChoreoManager::kHeaderName, ChoreoManager::kHeaderNameUnits) ||
            !NameTerminated(header + ChoreoManager::kHeaderCreator,
                            ChoreoManager::kHeaderCreatorUnits)) {
            return eResult::kBadContents;
        }
    }
    return eResult::kOk;
}

}  // namespace SaveFileImage
