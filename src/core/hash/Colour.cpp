#include "core/hash/Colour.h"

const tRGB tRGB::kRed = {1.0f, 0.0f, 0.0f};
const tRGB tRGB::kGreen = {0.0f, 1.0f, 0.0f};
const tRGB tRGB::kBlue = {0.0f, 0.0f, 1.0f};
const tRGB tRGB::kYellow = {1.0f, 1.0f, 0.0f};
const tRGB tRGB::kPurple = {1.0f, 0.0f, 1.0f};
const tRGB tRGB::kOrange = {1.0f, 0.5f, 0.0f};
const tRGB tRGB::kBlack = {0.0f, 0.0f, 0.0f};
const tRGB tRGB::kWhite = {1.0f, 1.0f, 1.0f};
const tRGB tRGB::kGray = {0.25f, 0.25f, 0.25f};

float tHSL::HueToRgb(float p, float q, float t) {
    if (t < 0.0f) {
        t += 1.0f;
    }
    if (t > 1.0f) {
        t -= 1.0f;
    }
    if (t < 0.16666667f) {
        return p + t * 6.0f * (q - p);
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < 0.6666667f) {
        return p + 6.0f * (q - p) * (0.6666667f - t);
    }
    return p;
}
