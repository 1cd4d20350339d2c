// Conversion of the external frame buffer's YUV 4:2:2 to RGB, in integers so
// that every host gives the same bytes.

#include <algorithm>
#include <array>
#include <cmath>

#include "host/video.h"

namespace host::video {

namespace {

uint8_t Clamp255(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The gamma table for a setting (ten times the gamma). 1.0 is the identity;
// other settings use a table computed once in double precision and rounded,
// which is exact and the same on every host.
std::array<uint8_t, 256> GammaTable(int32_t gamma) {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        table[value] = static_cast<uint8_t>(value);
    }
    if (gamma <= 0 || gamma == 10) {
        return table;
    }
    const double exponent = 10.0 / gamma;
    for (int value = 0; value < 256; ++value) {
        table[value] = Clamp255(static_cast<int>(std::lround(255.0 * std::pow(value / 255.0, exponent))));
    }
    return table;
}

}  // namespace

Picture ConvertFrameBuffer(const uint8_t* yuv, int width, int height, int stride, int32_t gamma) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    const std::array<uint8_t, 256> table = GammaTable(gamma);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = yuv + static_cast<size_t>(y) * stride * 2;
        uint8_t* out = picture.rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const uint8_t* pair = row + (x & ~1) * 2;
            const int luma = (x & 1) ? pair[2] : pair[0];
            const int u = pair[1] - 128;
            const int v = pair[3] - 128;
            // BT.601 studio range, scaled by 2^16.
            const int c = (luma - 16) * 76284;
            const int r = (c + 104595 * v + 32768) >> 16;
            const int g = (c - 25624 * u - 53281 * v + 32768) >> 16;
            const int b = (c + 132252 * u + 32768) >> 16;
            out[x * 3 + 0] = table[Clamp255(r)];
            out[x * 3 + 1] = table[Clamp255(g)];
            out[x * 3 + 2] = table[Clamp255(b)];
        }
    }
    return picture;
}

}  // namespace host::video
