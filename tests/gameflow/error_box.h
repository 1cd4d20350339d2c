#pragma once

// The disc-error box on a shot: the pictures a run shoots read back, the
// count of near-white pixels in the middle band of the screen, where the
// box's text is, and of pixels of the box's inner panel colour.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace gameflow_test {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A PNG as 8-bit RGB; empty when it cannot be read.
inline RgbPicture ReadRgbPng(const std::filesystem::path& path) {
    RgbPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        picture.rgb.clear();
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// Near-white pixels in the middle band of the screen, where the box's text is.
inline int ErrorBoxTextPixels(const RgbPicture& picture) {
    int count = 0;
    for (int y = picture.height / 3; y < picture.height * 2 / 3; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200) {
                ++count;
            }
        }
    }
    return count;
}

// Pixels near the box's inner panel colour (15, 66, 96; a little off after
// the frame buffer's colour conversion) anywhere on the screen. The panel
// is 420 by 160 units, behind the text.
inline int ErrorBoxPanelPixels(const RgbPicture& picture) {
    constexpr int kPanel[3] = {15, 66, 96};
    constexpr int kTolerance = 12;
    int count = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        bool near = true;
        for (int c = 0; c < 3; ++c) {
            const int difference = picture.rgb[i + static_cast<size_t>(c)] - kPanel[c];
            near = near && difference <= kTolerance && difference >= -kTolerance;
        }
        count += near ? 1 : 0;
    }
    return count;
}

}  // namespace gameflow_test
