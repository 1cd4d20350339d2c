#include "gamedata/backend/MemCardBE.h"

#include <cstring>

#include "core/system/mem_util.h"
#include "gamedata/backend/BEImage.h"

cMemCardBE::tMCOptionsDataState cMemCardBE::mMCOptionsDataState{};

namespace {

bool OptionsChangedSinceApplied() {
    uint8_t current[BESaveImage::kOptionsSize];
    uint8_t applied[BESaveImage::kOptionsSize];
    BESaveImage::WriteOptions(cOptionsBE::Data, current);
    BESaveImage::WriteOptions(cOptionsBE::DataPrev, applied);
    return std::memcmp(current, applied, sizeof(current)) != 0;
}

}  // namespace

void cMemCardBE::FillMCOptionsData(tMCOptionsData& record) {
    std::memset(record.image, 0, sizeof(record.image));
    BEImage::Put32(record.image + tMCOptionsData::kVersionOffset, kVersion);
    BESaveImage::WriteOptions(cOptionsBE::Data, record.image + tMCOptionsData::kOptionsOffset);
    BESaveImage::WritePersist(cCommonBE::Data.persist,
                              record.image + tMCOptionsData::kPersistOffset);
}

uint16_t cMemCardBE::CalculateCRCMCOptionsData(const tMCOptionsData& record) {
    return MEM_crc16(record.image + tMCOptionsData::kOptionsOffset,
                     static_cast<int32_t>(tMCOptionsData::kSize - tMCOptionsData::kOptionsOffset),
                     kCRCSeed);
}

bool cMemCardBE::isMCOptionsDataDirty() {
    if (mMCOptionsDataState.dirty) {
        return true;
    }
    if (OptionsChangedSinceApplied()) {
        mMCOptionsDataState.dirty = true;
        return true;
    }
    static tMCOptionsData record;
    FillMCOptionsData(record);
    mMCOptionsDataState.dirty =
        CalculateCRCMCOptionsData(record) != mMCOptionsDataState.referenceCRC;
    return mMCOptionsDataState.dirty;
}

void cMemCardBE::SetSavedImages(const uint8_t* persistImage, const uint8_t* optionsImage) {
    static tMCOptionsData record;
    std::memset(record.image, 0, sizeof(record.image));
    BEImage::Put32(record.image + tMCOptionsData::kVersionOffset, kVersion);
    std::memcpy(record.image + tMCOptionsData::kOptionsOffset, optionsImage,
                BESaveImage::kOptionsSize);
    std::memcpy(record.image + tMCOptionsData::kPersistOffset, persistImage,
                BESaveImage::kPersistSize);
    mMCOptionsDataState.referenceCRC = CalculateCRCMCOptionsData(record);
    mMCOptionsDataState.dirty = false;
}
