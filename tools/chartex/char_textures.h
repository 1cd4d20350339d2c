#pragma once

// Character texture archives: per body part an 8-bit indexed texture with a
// 256-entry RGB5A3 palette laid out in the recolouring bands (0-63 the
// secondary colour, 64-127 the primary colour, 128-195 the skin, 196-255
// fixed colours), stored tiled, and beside it its luminance companion
// ("head_kit…" has "headg_kit…"), which shades the picture.
//
// Source text, one record a line, '#' starts a comment:
//   texture FILE WIDTH HEIGHT   a member FILE.gsh whose one entry is named
//                               FILE; its first four letters are the body part
//                               ("head", "body", "legs", "shoe")
//   secondary RRGGBB            the band's lightest colour; its 64 entries run
//   primary RRGGBB              from dark (shade 0) to that colour (shade 63)
//   skin RRGGBB
//   fixed RRGGBB ...            fixed colours, entries 196 on (60 at most)
//   fill BAND SHADE             BAND: secondary, primary, skin or fixed;
//   rect X Y W H BAND SHADE     SHADE 0-63 (for fixed: the colour's number)
//   end
// Drawing commands paint over the picture in order.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "big_writer.h"

namespace chartex {

constexpr int kSecondaryFirst = 0;
constexpr int kPrimaryFirst = 64;
constexpr int kSkinFirst = 128;
constexpr int kFixedFirst = 196;
constexpr int kBandShades = 64;
constexpr int kFixedColours = 60;
constexpr int kMaxSide = 512;

struct CharTexture {
    std::string file;
    int width = 0;
    int height = 0;
    uint32_t bands[3] = {0x808080, 0x808080, 0x808080};  // secondary, primary, skin
    std::vector<uint32_t> fixed;                         // RRGGBB
    std::vector<uint8_t> indices;                        // width x height, rows from the top
};

// Reads a source; false with `error` naming the line when it is not valid.
bool ParseTextures(const std::string& text, std::vector<CharTexture>& textures, std::string* error);

// The palette entries (RRGGBB) of a texture, 256 of them.
std::vector<uint32_t> BandPalette(const CharTexture& texture);

// The members of a character texture archive: each texture and its
// luminance companion, as shape files.
bool TextureMembers(const std::vector<CharTexture>& textures, std::vector<bigtool::Member>& members,
                    std::string* error);

// The archive of a source text.
bool BuildTextureArchive(const std::string& text, std::vector<uint8_t>& archive,
                         std::string* error);

// For each content/char/NAME/textures.txt, the disc's data/char/NAME_texngc.big.
bool WriteTextureArchives(const std::filesystem::path& content, const std::filesystem::path& disc,
                          int* files, std::string* error);

}  // namespace chartex
