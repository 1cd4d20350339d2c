#pragma once

// "banner.bin": the banner and icons the console shows for the game's save
// data, built from the banner image and icon frames loaded from the disc and
// the two text lines. It is never considered damaged: it holds no player
// data, so a banner of the wrong size or signature, or one whose images
// differ from the disc's, is simply written again (IsWhole answers false).

#include <cstdint>

#include "gamedata/saves/FileNand.h"

namespace MemCard {

class FileBanner final : public FileNand {
public:
    static constexpr uint32_t kBlocks = 4;
    static constexpr uint32_t kHeaderSize = 160;
    static constexpr uint32_t kImageSize = 24'576;
    static constexpr uint32_t kIconSize = 4'608;
    static constexpr uint32_t kMaxIcons = 8;
    static constexpr uint32_t kIconsOffset = kHeaderSize + kImageSize;
    static_assert(kIconsOffset == 24'736);

    static FileBanner* GetInstance();

    bool IsCorrupted() override { return false; }
    void UpdateVersion() override {}
    void CreateFileDefaultBuffer(void* buffer, unsigned long size) override;
    uint32_t GetFileSize() override { return kIconsOffset + kIconSize * mIconCount; }
    // The stored banner has the size for the icons set, the signature, and
    // the header and the images (those whose disc source was found) that
    // CreateFileDefaultBuffer would write now.
    bool IsWhole() override;

    void SetBannerImage(const void* image, int size);
    // At most 8 icons are kept.
    void SetIconImages(uint16_t count, const void* images, int size);
    void SetGameLine1(const char16_t* line) { mGameLine1 = line; }
    void SetGameLine2(const char16_t* line) { mGameLine2 = line; }

    const uint8_t* mBannerImage = nullptr;
    uint16_t mIconCount = 0;
    const uint8_t* mIconImages = nullptr;
    int mBannerImageSize = 0;
    int mIconImagesSize = 0;
    const char16_t* mGameLine1 = nullptr;
    const char16_t* mGameLine2 = nullptr;

    static FileBanner* mInstance;
    static bool sIsInstancied;

private:
    FileBanner();
};

}  // namespace MemCard
