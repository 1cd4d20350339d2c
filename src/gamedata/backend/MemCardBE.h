#pragma once

// The combined options-and-profiles record, its 16-bit CRC and the dirty
// test that the front end's options menu asks before offering to save.

#include <cstdint>

#include "gamedata/backend/PersistImage.h"

// The record is its big-endian image: version 351, the options, then the
// persistent game data.
struct tMCOptionsData {
    static constexpr uint32_t kSize = 13'088;
    static constexpr uint32_t kVersionOffset = 0;
    static constexpr uint32_t kOptionsOffset = 4;
    static constexpr uint32_t kPersistOffset = 20;
    uint8_t image[kSize];
};
static_assert(tMCOptionsData::kOptionsOffset + BESaveImage::kOptionsSize ==
              tMCOptionsData::kPersistOffset);
static_assert(tMCOptionsData::kPersistOffset + BESaveImage::kPersistSize == tMCOptionsData::kSize);

class cMemCardBE {
public:
    static constexpr uint32_t kVersion = 351;
    static constexpr uint16_t kCRCSeed = 0xBEEF;

    struct tMCOptionsDataState {
        uint32_t referenceCRC;  // the CRC of the data as last loaded or saved
        bool dirty;             // sticky until the next load or save
    };

    static tMCOptionsDataState mMCOptionsDataState;

    static void init() {}
    static void purge() {}

    static void FillMCOptionsData(tMCOptionsData& record);
    // The CRC of the options and persistent data (the image from offset 4).
    static uint16_t CalculateCRCMCOptionsData(const tMCOptionsData& record);
    static bool isMCOptionsDataDirty();

    // The save layer, after every load, save or recreation of the profiles
    // file that succeeded: the images it now holds become the reference and
    // the data counts as clean again.
    static void SetSavedImages(const uint8_t* persistImage, const uint8_t* optionsImage);
};
