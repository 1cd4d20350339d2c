// The banner writer: RGB5A3 texels as the platform's decoder reads them, the
// console's 4x4 tiled layout, the two disc files at their exact sizes from
// content/, and sources that are missing or of the wrong shape refused with
// nothing written.

#include <gtest/gtest.h>

#include <unistd.h>
#include "support/temp_folder_test.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "banner_writer.h"
#include "gx/texture_decoder.h"
#include "rgb5a3_tiles.h"
#include "text_picture.h"

namespace {

namespace fs = std::filesystem;
using bannerwriter::EncodeRgb5a3;
using bannerwriter::Rgba;

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

uint16_t TexelAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint16_t>((bytes.at(offset) << 8) | bytes.at(offset + 1));
}

// The byte offset of texel (x, y) in a tiled RGB5A3 image `width` texels
// wide, worked out by hand from the layout rather than by the writer's loop.
size_t TiledOffset(uint32_t width, uint32_t x, uint32_t y) {
    const size_t tile = size_t{y / 4} * (width / 4) + x / 4;
    return tile * 32 + ((y % 4) * 4 + x % 4) * 2;
}

TEST(Rgb5a3, EncodesOpaqueAndTranslucentTexels) {
    struct Case {
        Rgba colour;
        uint16_t texel;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, 0xFFFF},
        {{0, 0, 0, 255}, 0x8000},
        {{255, 0, 0, 255}, 0xFC00},  // red in bits 10 to 14
        {{0, 255, 0, 255}, 0x83E0},
        {{0, 0, 255, 255}, 0x801F},
        {{0x1B, 0x14, 0x46, 255}, 0x8C49},  // rounded to the nearest 5-bit step
        {{0, 0, 0, 0}, 0x0000},
        {{255, 255, 255, 0}, 0x0FFF},        // transparent keeps its colour
        {{0xFF, 0xD2, 0x4A, 0x80}, 0x4FC4},  // alpha 4 of 7, 4-bit colour
        {{0x10, 0x20, 0x30, 0x40}, 0x2123},  // alpha 2 of 7
        {{0xFF, 0x00, 0x00, 0xF0}, 0xFC00},  // alpha rounding to full is opaque
        {{0xFF, 0x00, 0x00, 0xDB}, 0x6F00},  // the last step below full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.colour.r} << " " << int{c.colour.g} << " "
                                        << int{c.colour.b} << " " << int{c.colour.a});
        EXPECT_EQ(c.texel, EncodeRgb5a3(c.colour));
    }
}

TEST(Rgb5a3, ThePlatformsDecoderGivesBackTheColourWithinItsPrecision) {
    // Channel order or field placement going wrong shows as a large error.
    for (int a : {0, 40, 100, 128, 200, 230, 255}) {
        for (int r = 0; r < 256; r += 17) {
            for (int g = 5; g < 256; g += 25) {
                for (int b = 250; b >= 0; b -= 50) {
                    const Rgba colour{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                      static_cast<uint8_t>(b), static_cast<uint8_t>(a)};
                    const gx::Rgba decoded = gx::DecodeRgb5a3(EncodeRgb5a3(colour));
                    const bool opaque = decoded.a == 255;
                    const int colourError = opaque ? 5 : 9;  // half a 5-bit or 4-bit step
                    EXPECT_LE(std::abs(decoded.r - r), colourError);
                    EXPECT_LE(std::abs(decoded.g - g), colourError);
                    EXPECT_LE(std::abs(decoded.b - b), colourError);
                    EXPECT_LE(std::abs(decoded.a - a), 19);  // half a 3-bit step
                }
            }
        }
    }
}

TEST(Rgb5a3, TilesInFourByFourBlocksThatThePlatformSamples) {
    // Every texel its own colour, so a texel in the wrong place cannot go
    // unseen; 12x8 is 3 tiles across and 2 down.
    const uint32_t width = 12;
    const uint32_t height = 8;
    std::vector<Rgba> texels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            texels.push_back(Rgba{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30),
                                  static_cast<uint8_t>(255 - x * 10), 255});
        }
    }
    const std::vector<uint8_t> bytes = bannerwriter::TileRgb5a3(texels, width, height);
    ASSERT_EQ(size_t{width} * height * 2, bytes.size());

    // Texel (5, 2): tile 1 of the first row, row 2 and column 1 inside it.
    EXPECT_EQ(32u + 18u, TiledOffset(width, 5, 2));
    EXPECT_EQ(EncodeRgb5a3(texels[2 * width + 5]), TexelAt(bytes, 50));
    // Texel (4, 4) starts the second row's second tile: 4 tiles in.
    EXPECT_EQ(EncodeRgb5a3(texels[4 * width + 4]), TexelAt(bytes, 4 * 32));

    gx::TextureImage image;
    image.data = bytes.data();
    image.size = bytes.size();
    image.format = 0x5;  // RGB5A3
    image.width = width;
    image.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const gx::Rgba expected = gx::DecodeRgb5a3(EncodeRgb5a3(texels[y * width + x]));
            EXPECT_EQ(expected, gx::FetchTexel(image, x, y)) << x << "," << y;
        }
    }
}

TEST(Rgb5a3, RefusesSizesThatDoNotTile) {
    EXPECT_TRUE(bannerwriter::TileRgb5a3(std::vector<Rgba>(6 * 4), 6, 4).empty());
    EXPECT_TRUE(bannerwriter::TileRgb5a3(std::vector<Rgba>(4 * 4 - 1), 4, 4).empty());
    EXPECT_TRUE(bannerwriter::TileRgb5a3({}, 0, 0).empty());
}

class BannerFiles : public support::TempFolderTest {
protected:
    BannerFiles() : TempFolderTest("bannerwriter") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directories(mFolder / "content" / "memcard");
    }

    // A picture of `frames` frames, black with one red texel at (f + x, f + y)
    // in frame f.
    void WritePicture(const char* name, uint32_t width, uint32_t height, uint32_t frames,
                      uint32_t x, uint32_t y) {
        std::ofstream out(mFolder / "content" / "memcard" / name);
        out << "picture " << width << " " << height << "\nframes " << frames
            << "\ncolour . 000000\ncolour r ff0000\n";
        for (uint32_t frame = 0; frame < frames; ++frame) {
            out << "frame\n";
            for (uint32_t row = 0; row < height; ++row) {
                std::string line(width, '.');
                if (row == y + frame) {
                    line[x + frame] = 'r';
                }
                out << line << "\n";
            }
        }
    }

    bool Write(std::string* error) {
        return bannerwriter::WriteBannerFiles(mFolder / "content", mFolder / "disc", error);
    }

    fs::path Target(const char* name) const { return mFolder / "disc" / "data" / "memcard" / name; }
};

TEST_F(BannerFiles, WritesBothFilesWithEachTexelInItsTile) {
    WritePicture("banner.txt", 192, 64, 1, 77, 13);
    WritePicture("icon.txt", 48, 48, 8, 2, 1);
    std::string error;
    ASSERT_TRUE(Write(&error)) << error;

    const std::vector<uint8_t> banner = ReadFile(Target("banner.gci"));
    ASSERT_EQ(24'576u, banner.size());
    // (77, 13): tile row 3 of 48 tiles, tile 19 in it, row 1 column 1 inside.
    const size_t red = TiledOffset(192, 77, 13);
    EXPECT_EQ((3u * 48u + 19u) * 32u + 10u, red);
    for (size_t at = 0; at < banner.size(); at += 2) {
        EXPECT_EQ(at == red ? 0xFC00 : 0x8000, TexelAt(banner, at)) << at;
    }

    const std::vector<uint8_t> icons = ReadFile(Target("icon.gci"));
    ASSERT_EQ(8u * 4'608u, icons.size());
    for (uint32_t frame = 0; frame < 8; ++frame) {
        const size_t at = frame * 4'608 + TiledOffset(48, 2 + frame, 1 + frame);
        EXPECT_EQ(0xFC00, TexelAt(icons, at)) << frame;
        EXPECT_EQ(0x8000, TexelAt(icons, frame * 4'608)) << frame;
    }
}

TEST_F(BannerFiles, TheCommittedContentConverts) {
    std::string error;
    ASSERT_TRUE(bannerwriter::WriteBannerFiles(ENCORE_CONTENT_DIR, mFolder / "disc", &error))
        << error;
    EXPECT_EQ(24'576u, fs::file_size(Target("banner.gci")));
    EXPECT_EQ(36'864u, fs::file_size(Target("icon.gci")));
    // The icon's rounded corners are transparent; the banner is opaque.
    const std::vector<uint8_t> icons = ReadFile(Target("icon.gci"));
    EXPECT_EQ(0x0000, TexelAt(icons, 0));
    const std::vector<uint8_t> banner = ReadFile(Target("banner.gci"));
    for (size_t at = 0; at < banner.size(); at += 2) {
        ASSERT_NE(0, TexelAt(banner, at) & 0x8000) << at;
    }
}

TEST_F(BannerFiles, RefusesMissingOrMisshapenSourcesAndWritesNothing) {
    struct Case {
        const char* what;
        uint32_t bannerWidth;
        uint32_t bannerHeight;
        uint32_t iconFrames;
        bool writeIcons;
        const char* message;
    };
    const Case cases[] = {
        {"icons missing", 192, 64, 8, false, "icon.txt: "},
        {"banner too short", 192, 60, 8, true, "banner.txt: 1 frames of 192x60, 1 of 192x64"},
        {"seven icons", 192, 64, 7, true, "icon.txt: 7 frames of 48x48, 8 of 48x48 expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mFolder / "content" / "memcard");
        fs::remove_all(mFolder / "disc");
        fs::create_directories(mFolder / "content" / "memcard");
        WritePicture("banner.txt", c.bannerWidth, c.bannerHeight, 1, 0, 0);
        if (c.writeIcons) {
            WritePicture("icon.txt", 48, 48, c.iconFrames, 0, 0);
        }
        std::string error;
        EXPECT_FALSE(Write(&error));
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
        EXPECT_FALSE(fs::exists(Target("banner.gci")));
        EXPECT_FALSE(fs::exists(Target("icon.gci")));
    }

    // A malformed source names its line.
    std::ofstream(mFolder / "content" / "memcard" / "banner.txt") << "picture 192 64\nframe\n";
    std::string error;
    EXPECT_FALSE(Write(&error));
    EXPECT_NE(std::string::npos, error.find("banner.txt: line 3: the frame ends after 0")) << error;
}

}  // namespace
