#pragma once

// Writes the save banner's sources onto the disc:
//   data/memcard/banner.gci  the 192x64 banner picture, 24,576 bytes
//   data/memcard/icon.gci    8 icon frames of 48x48, 4,608 bytes each
// both RGB5A3 in the console's tiled layout, from the text pictures
// memcard/banner.txt and memcard/icon.txt under the content folder. The game
// copies these bytes unchanged into "banner.bin".

#include <cstdint>
#include <filesystem>
#include <string>

namespace bannerwriter {

constexpr uint32_t kBannerWidth = 192;
constexpr uint32_t kBannerHeight = 64;
constexpr uint32_t kIconSide = 48;
constexpr uint32_t kIconFrames = 8;
constexpr uint32_t kBannerBytes = kBannerWidth * kBannerHeight * 2;
constexpr uint32_t kIconBytes = kIconSide * kIconSide * 2;
static_assert(kBannerBytes == 24'576);
static_assert(kIconBytes == 4'608);

// False with `error` saying which source or target failed and why; a
// refused source writes nothing.
bool WriteBannerFiles(const std::filesystem::path& contentDir, const std::filesystem::path& discDir,
                      std::string* error);

}  // namespace bannerwriter
