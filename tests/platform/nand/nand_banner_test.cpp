#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rvl/nand.h"

namespace {

// The banner followed by a canary, to see that nothing past its 61,600 bytes
// is touched.
struct BannerBuffer {
    NANDBanner banner;
    uint8_t after[32];
};

std::u16string UnitsAt(const uint8_t* bytes) {
    std::u16string units;
    for (uint32_t i = 0; i < NAND_BANNER_TEXT_UNITS; ++i) {
        units.push_back(static_cast<char16_t>((bytes[i * 2] << 8) | bytes[i * 2 + 1]));
    }
    return units;
}

std::u16string Padded(std::u16string text) {
    text.resize(NAND_BANNER_TEXT_UNITS, u'\0');
    return text;
}

TEST(NandBanner, WritesSignatureFlagsAndBigEndianLines) {
    const std::u16string longTitle(40, u'W');
    struct Case {
        const char16_t* title;
        const char16_t* comment;
        std::u16string expectedTitle;
        std::u16string expectedComment;
    };
    const Case cases[] = {
        {u"Encore \u2122", u"\u00A9 rights", Padded(u"Encore \u2122"), Padded(u"\u00A9 rights")},
        {u"", nullptr, Padded(u" "), Padded(u" ")},
        {longTitle.c_str(), u"x", std::u16string(32, u'W'), Padded(u"x")},
    };
    for (const Case& c : cases) {
        BannerBuffer buffer;
        std::memset(&buffer, 0xCC, sizeof(buffer));
        NANDInitBanner(&buffer.banner, 0x12345678, c.title, c.comment);
        const uint8_t* header = buffer.banner.header;
        EXPECT_EQ(std::memcmp(header, "WIBN", 4), 0);
        EXPECT_EQ(header[4], 0x12);
        EXPECT_EQ(header[7], 0x78);
        for (uint32_t i = 8; i < NAND_BANNER_TITLE_OFFSET; ++i) {
            EXPECT_EQ(header[i], 0) << i;  // speeds and reserved bytes cleared
        }
        // The image and every icon frame are cleared too.
        const auto* whole = reinterpret_cast<const uint8_t*>(&buffer.banner);
        size_t nonZero = 0;
        for (size_t i = NAND_BANNER_HEADER_SIZE; i < sizeof(NANDBanner); ++i) {
            nonZero += whole[i] != 0 ? 1 : 0;
        }
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(UnitsAt(header + NAND_BANNER_TITLE_OFFSET), c.expectedTitle);
        EXPECT_EQ(UnitsAt(header + NAND_BANNER_COMMENT_OFFSET), c.expectedComment);
        for (uint8_t byte : buffer.after) {
            EXPECT_EQ(byte, 0xCC);
        }
    }
    EXPECT_EQ(NANDBannerSize(8), 61'600u);
}

}  // namespace
