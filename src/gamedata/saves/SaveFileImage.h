#pragma once

// Readers of the two data files' images as the storage hands them over.
// They take bytes of any length and content and answer a clear result;
// nothing outside the given bytes is read, and a refused image changes none
// of the outputs.

#include <cstddef>
#include <cstdint>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/OptionsBE.h"

namespace SaveFileImage {

enum class eResult {
    kOk,
    kWrongSize,
    kWrongVersion,
    kBadContents,
};

const char* ResultName(eResult result);

// "prof.pro".
constexpr uint32_t kProfilesFileSize = 32'768;
constexpr uint32_t kProfilesVersion = 351;
constexpr uint32_t kProfilesPersistOffset = 4;
constexpr uint32_t kProfilesOptionsOffset = 13'072;

// "chor.bco".
constexpr uint32_t kChoreoFileSize = 1'507'328;
constexpr uint32_t kChoreoVersion = 3;
constexpr uint32_t kChoreoIndexSize = 72'032;
constexpr uint32_t kChoreoRecordsOffset = 72'032;

// A whole "prof.pro" image.
eResult ReadProfiles(const uint8_t* bytes, size_t size, cCommonBE::tPersistGameData& persist,
                     cOptionsBE::tOptionsData& options);

// The user index block (the first 72,032 bytes of "chor.bco"): version 3,
// and every used header at its own song, player count and slot with both
// names terminated inside their fields. Headers not in use may hold anything.
eResult CheckChoreographyIndex(const uint8_t* bytes, size_t size);

}  // namespace SaveFileImage
