#include "gamedata/saves/FileBanner.h"

#include <cstring>
#include <new>

#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/SaveLayerLifetime.h"
#include "rvl/nand.h"

namespace MemCard {

FileBanner* FileBanner::mInstance = nullptr;
bool FileBanner::sIsInstancied = false;

FileBanner* FileBanner::GetInstance() {
    if (!sIsInstancied) {
        void* memory = AllocateMemSize("FileBanner", sizeof(FileBanner), 32, 0, 0);
        if (memory == nullptr) {
            return nullptr;
        }
        mInstance = new (memory) FileBanner();
        sIsInstancied = true;
        TieSaveLayerToMachine();
    }
    return mInstance;
}

FileBanner::FileBanner() {
    mBlocks = kBlocks;
    SetFileName("banner.bin");
}

void FileBanner::SetBannerImage(const void* image, int size) {
    mBannerImage = static_cast<const uint8_t*>(image);
    mBannerImageSize = size;
}

void FileBanner::SetIconImages(uint16_t count, const void* images, int size) {
    mIconCount = count > kMaxIcons ? static_cast<uint16_t>(kMaxIcons) : count;
    mIconImages = static_cast<const uint8_t*>(images);
    mIconImagesSize = size;
}

void FileBanner::CreateFileDefaultBuffer(void* buffer, unsigned long size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (size < GetFileSize()) {
        return;
    }
    NANDBanner header{};
    NANDInitBanner(&header, 0, mGameLine1, mGameLine2);
    std::memcpy(bytes, header.header, kHeaderSize);

    // Sources come from the disc: a missing or short one leaves zeros
    // rather than reading past its end.
    std::memset(bytes + kHeaderSize, 0, kImageSize);
    if (mBannerImage != nullptr && mBannerImageSize > 0) {
        const uint32_t available = static_cast<uint32_t>(mBannerImageSize);
        std::memcpy(bytes + kHeaderSize, mBannerImage,
                    available < kImageSize ? available : kImageSize);
    }

    uint16_t speeds = 0;
    const uint32_t iconBytes = mIconImagesSize > 0 ? static_cast<uint32_t>(mIconImagesSize) : 0;
    const uint32_t stride = mIconCount == 0 ? 0 : 2 * (iconBytes / (2u * mIconCount));
    for (uint32_t icon = 0; icon < mIconCount; ++icon) {
        uint8_t* to = bytes + kIconsOffset + icon * kIconSize;
        std::memset(to, 0, kIconSize);
        const uint32_t from = icon * stride;
        if (mIconImages != nullptr && from < iconBytes) {
            const uint32_t available = iconBytes - from;
            std::memcpy(to, mIconImages + from, available < kIconSize ? available : kIconSize);
        }
        speeds = static_cast<uint16_t>(speeds | (1u << (2 * icon)));
    }
    // With fewer than 8 icons the pair after the last stays 0, which ends
    // the animation there.
    bytes[NAND_BANNER_ICON_SPEED_OFFSET] = static_cast<uint8_t>(speeds >> 8);
    bytes[NAND_BANNER_ICON_SPEED_OFFSET + 1] = static_cast<uint8_t>(speeds);
}

}  // namespace MemCard
