#include <bitset>
#include <memory>

#include "gamedata/backend/BEImage.h"
#include "gamedata/saves/FileBanner.h"
#include "rvl/nand.h"
#include "save_printers.h"
#include "save_text.h"

namespace savedump {

namespace {

using MemCard::FileBanner;

static_assert(FileBanner::kHeaderSize == NAND_BANNER_HEADER_SIZE);
static_assert(FileBanner::kImageSize == NAND_BANNER_IMAGE_SIZE);
static_assert(FileBanner::kIconSize == NAND_BANNER_ICON_SIZE);

// A banner holds 1 to 8 icon frames after its image; its size says how many.
int IconCountOfSize(size_t size) {
    for (uint32_t icons = 1; icons <= FileBanner::kMaxIcons; ++icons) {
        if (size == NANDBannerSize(icons)) {
            return static_cast<int>(icons);
        }
    }
    return -1;
}

// The texels are RGB5A3, big-endian: the top bit set means opaque 5:5:5,
// clear means 3 bits of alpha, so a texel with its top four bits clear is
// fully transparent.
void PrintTexels(std::FILE* out, const char* label, const uint8_t* texels, uint32_t size) {
    auto seen = std::make_unique<std::bitset<65536>>();
    uint32_t transparent = 0;
    for (uint32_t at = 0; at + 1 < size; at += 2) {
        const uint16_t texel = BEImage::Get16(texels + at);
        seen->set(texel);
        transparent += (texel & 0xF000) == 0 ? 1 : 0;
    }
    std::fprintf(out, "%s: %zu distinct texels, %u transparent, first texel %04x\n", label,
                 seen->count(), transparent, BEImage::Get16(texels));
}

}  // namespace

bool PrintBanner(const std::vector<uint8_t>& bytes, std::FILE* out, std::FILE* err) {
    const int icons = IconCountOfSize(bytes.size());
    if (icons < 0) {
        std::fprintf(err,
                     "banner.bin: wrong size: %s bytes, a banner has %s plus %s per icon, 1 to %u "
                     "icons (%s with the game's 8)\n",
                     Grouped(bytes.size()).c_str(), Grouped(FileBanner::kIconsOffset).c_str(),
                     Grouped(FileBanner::kIconSize).c_str(), FileBanner::kMaxIcons,
                     Grouped(NANDBannerSize(FileBanner::kMaxIcons)).c_str());
        return false;
    }
    const uint32_t signature = BEImage::Get32(bytes.data());
    if (signature != NAND_BANNER_SIGNATURE) {
        std::fprintf(err, "banner.bin: wrong signature %08x, a banner starts \"WIBN\"\n",
                     signature);
        return false;
    }

    std::fprintf(out, "banner.bin: signature \"WIBN\", %s bytes, %d icons\n",
                 Grouped(bytes.size()).c_str(), icons);
    std::fprintf(out, "flags: %u\n", BEImage::Get32(bytes.data() + NAND_BANNER_FLAGS_OFFSET));
    const uint16_t speeds = BEImage::Get16(bytes.data() + NAND_BANNER_ICON_SPEED_OFFSET);
    // The animation runs up to the first icon whose speed is 0.
    int animated = 0;
    std::fprintf(out, "icon speeds:");
    for (uint32_t icon = 0; icon < FileBanner::kMaxIcons; ++icon) {
        const int speed = (speeds >> (2 * icon)) & 3;
        std::fprintf(out, " %d", speed);
        if (speed != 0 && animated == static_cast<int>(icon)) {
            ++animated;
        }
    }
    std::fprintf(out, " (%d frames animated)\n", animated);
    std::fprintf(
        out, "title: %s\n",
        QuoteUtf16(bytes.data() + NAND_BANNER_TITLE_OFFSET, NAND_BANNER_TEXT_UNITS).c_str());
    std::fprintf(
        out, "comment: %s\n",
        QuoteUtf16(bytes.data() + NAND_BANNER_COMMENT_OFFSET, NAND_BANNER_TEXT_UNITS).c_str());
    PrintTexels(out, "banner image 192x64", bytes.data() + FileBanner::kHeaderSize,
                FileBanner::kImageSize);
    for (int icon = 0; icon < icons; ++icon) {
        char label[32];
        std::snprintf(label, sizeof label, "icon %d 48x48", icon);
        PrintTexels(out, label,
                    bytes.data() + FileBanner::kIconsOffset + icon * FileBanner::kIconSize,
                    FileBanner::kIconSize);
    }
    return true;
}

}  // namespace savedump
