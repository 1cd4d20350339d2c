#pragma once

// Pictures kept as text, so that the banner and icons in content/ can be read
// and edited in any editor and reviewed line by line:
//
//   # a comment (outside the frames)
//   picture 48 48          width and height in texels
//   frames 8               optional, 1 when left out
//   colour . 10204a        a key character and RRGGBB (opaque) or RRGGBBAA
//   frame                  then `height` rows of exactly `width` key characters
//
// Keys are printable ASCII characters other than the space. Every frame
// starts with a line "frame"; trailing spaces and carriage returns are
// ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bannerwriter {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Rgba&) const = default;
};

struct TextPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    // frames[f][y * width + x]
    std::vector<std::vector<Rgba>> frames;
};

// The largest picture side and frame count accepted.
constexpr uint32_t kMaxPictureSide = 1024;
constexpr uint32_t kMaxPictureFrames = 64;

// Reads `text`; false with `error` naming the line when it is not a whole
// picture as described above.
bool ParseTextPicture(std::string_view text, TextPicture* picture, std::string* error);

}  // namespace bannerwriter
