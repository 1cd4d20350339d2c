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

namespace {

// Fills `banner` (cleared whole by NANDInitBanner) with the lines, the image
// and `iconCount` icon frames. Sources come from the disc: a missing or short
// one leaves zeros rather than reading past its end.
void BuildBanner(NANDBanner& banner, const char16_t* line1, const char16_t* line2,
                 const uint8_t* image, int imageSize, uint16_t iconCount, const uint8_t* icons,
                 int iconsSize) {
    NANDInitBanner(&banner, 0, line1, line2);
    if (image != nullptr && imageSize > 0) {
        const uint32_t available = static_cast<uint32_t>(imageSize);
        std::memcpy(banner.image, image,
                    available < FileBanner::kImageSize ? available : FileBanner::kImageSize);
    }
    uint16_t speeds = 0;
    const uint32_t iconBytes = iconsSize > 0 ? static_cast<uint32_t>(iconsSize) : 0;
    const uint32_t stride = iconCount == 0 ? 0 : 2 * (iconBytes / (2u * iconCount));
    for (uint32_t icon = 0; icon < iconCount; ++icon) {
        const uint32_t from = icon * stride;
        if (icons != nullptr && from < iconBytes) {
            const uint32_t available = iconBytes - from;
            std::memcpy(banner.icons[icon], icons + from,
                        available < FileBanner::kIconSize ? available : FileBanner::kIconSize);
        }
        speeds = static_cast<uint16_t>(speeds | (1u << (2 * icon)));
    }
    // With fewer than 8 icons the pair after the last stays 0, which ends
    // the animation there.
    banner.header[NAND_BANNER_ICON_SPEED_OFFSET] = static_cast<uint8_t>(speeds >> 8);
    banner.header[NAND_BANNER_ICON_SPEED_OFFSET + 1] = static_cast<uint8_t>(speeds);
}

}  // namespace

void FileBanner::CreateFileDefaultBuffer(void* buffer, unsigned long size) {
    const uint32_t fileSize = GetFileSize();
    if (buffer == nullptr || size < fileSize) {
        return;
    }
    if (size >= sizeof(NANDBanner)) {
        // The game's banner has all eight icons: it is built in place.
        auto* banner = new (buffer) NANDBanner;
        BuildBanner(*banner, mGameLine1, mGameLine2, mBannerImage, mBannerImageSize, mIconCount,
                    mIconImages, mIconImagesSize);
        return;
    }
    // A buffer for fewer icons is too small for the whole banner: build it
    // aside and keep the file's part of it.
    void* memory = AllocateMemSize("Banner", sizeof(NANDBanner), 32, 0, 0);
    if (memory == nullptr) {
        std::memset(buffer, 0, fileSize);
        return;
    }
    auto* banner = new (memory) NANDBanner;
    BuildBanner(*banner, mGameLine1, mGameLine2, mBannerImage, mBannerImageSize, mIconCount,
                mIconImages, mIconImagesSize);
    std::memcpy(buffer, banner, fileSize);
    FreeMemSize(memory, sizeof(NANDBanner));
}

bool FileBanner::IsWhole() {
    const uint32_t size = GetFileSize();
    const int64_t length = StoredLength();
    if (length < 0 || static_cast<uint64_t>(length) != size) {
        return false;
    }
    auto* stored = static_cast<uint8_t*>(AllocateMemSize("Banner check", size, 32, 0, 0));
    auto* wanted = static_cast<uint8_t*>(AllocateMemSize("Banner check", size, 32, 0, 0));
    bool whole = true;
    if (stored != nullptr && wanted != nullptr) {
        const bool read = Open() && Read(stored, size, 0);
        const bool closed = Close();
        if (!read || !closed) {
            whole = false;
        } else {
            CreateFileDefaultBuffer(wanted, size);
            // The header (signature, speeds, lines) always; an image only when
            // its source was found, so that a banner written from the disc is
            // not traded for a blank one when a later disc lacks the source.
            whole = std::memcmp(stored, wanted, kHeaderSize) == 0;
            if (whole && mBannerImage != nullptr && mBannerImageSize > 0) {
                whole = std::memcmp(stored + kHeaderSize, wanted + kHeaderSize, kImageSize) == 0;
            }
            if (whole && mIconImages != nullptr && mIconImagesSize > 0) {
                whole = std::memcmp(stored + kIconsOffset, wanted + kIconsOffset,
                                    size - kIconsOffset) == 0;
            }
        }
    }
    // Without memory for the comparison only the size is known to be right.
    if (wanted != nullptr) {
        FreeMemSize(wanted, size);
    }
    if (stored != nullptr) {
        FreeMemSize(stored, size);
    }
    return whole;
}

}  // namespace MemCard
