#include "gx/pixel_engine.h"

#include <algorithm>
#include <cmath>

namespace gx {

bool CompareValues(uint8_t function, uint32_t value, uint32_t reference) {
    switch (function & 7) {
        case 0:
            return false;
        case 1:
            return value < reference;
        case 2:
            return value == reference;
        case 3:
            return value <= reference;
        case 4:
            return value > reference;
        case 5:
            return value != reference;
        case 6:
            return value >= reference;
        default:
            return true;
    }
}

bool AlphaTest(const GpuState& s, uint8_t alpha) {
    bool first = CompareValues(s.alphaComp[0], alpha, s.alphaRef[0]);
    bool second = CompareValues(s.alphaComp[1], alpha, s.alphaRef[1]);
    switch (s.alphaOp & 3) {
        case 0:
            return first && second;
        case 1:
            return first || second;
        case 2:
            return first != second;
        default:
            return first == second;
    }
}

namespace {

// A blend factor per component, 0-255.
uint32_t Factor(uint8_t factor, bool isSource, const Rgba& src, const Rgba& dst, int i) {
    const uint8_t s[4] = {src.r, src.g, src.b, src.a};
    const uint8_t d[4] = {dst.r, dst.g, dst.b, dst.a};
    switch (factor) {
        case 0:
            return 0;
        case 1:
            return 255;
        case 2:
            return isSource ? d[i] : s[i];  // DSTCLR / SRCCLR
        case 3:
            return 255u - (isSource ? d[i] : s[i]);  // INVDSTCLR / INVSRCCLR
        case 4:
            return s[3];
        case 5:
            return 255u - s[3];
        case 6:
            return d[3];
        default:
            return 255u - d[3];
    }
}

uint8_t Scale255(uint32_t value, uint32_t factor) {
    // value × factor / 255 with a 255 factor exact.
    return static_cast<uint8_t>((value * (factor + (factor >> 7))) >> 8);
}

}  // namespace

Rgba Blend(const GpuState& s, Rgba src, Rgba dst) {
    if (s.pixelFormat != 1) {
        dst.a = 255;  // formats without alpha read it as one
    }
    if (s.blendSubtract) {
        return Rgba{static_cast<uint8_t>(std::max(0, dst.r - src.r)),
                    static_cast<uint8_t>(std::max(0, dst.g - src.g)),
                    static_cast<uint8_t>(std::max(0, dst.b - src.b)),
                    static_cast<uint8_t>(std::max(0, dst.a - src.a))};
    }
    if (!s.blendEnable) {
        return src;
    }
    const uint8_t sv[4] = {src.r, src.g, src.b, src.a};
    const uint8_t dv[4] = {dst.r, dst.g, dst.b, dst.a};
    uint8_t out[4];
    for (int i = 0; i < 4; ++i) {
        uint32_t value = Scale255(sv[i], Factor(s.blendSource, true, src, dst, i)) +
                         Scale255(dv[i], Factor(s.blendDestination, false, src, dst, i));
        out[i] = static_cast<uint8_t>(std::min(value, 255u));
    }
    return Rgba{out[0], out[1], out[2], out[3]};
}

Rgba ApplyFog(const GpuState& s, Rgba colour, uint32_t z) {
    if (s.fogType == 0) {
        return colour;
    }
    float screen = static_cast<float>(z) / 16777215.0f;
    float eyeDepth;
    if (s.fogType & 8) {  // orthographic: linear in screen depth
        eyeDepth = s.fogA * screen;
    } else {
        float denominator = s.fogB - screen;
        eyeDepth = denominator != 0.0f ? s.fogA / denominator : 0.0f;
    }
    float distance = eyeDepth - s.fogC;
    float fog = 0.0f;
    switch (s.fogType & 7) {
        case 2:  // linear
            fog = distance;
            break;
        case 4:  // exponential
            fog = 1.0f - std::exp2(-8.0f * std::max(distance, 0.0f));
            break;
        case 5:  // exponential squared
            fog = 1.0f - std::exp2(-8.0f * distance * distance);
            if (distance < 0.0f)
                fog = 0.0f;
            break;
        case 6:  // reverse exponential
            fog = std::exp2(-8.0f * (1.0f - std::clamp(distance, 0.0f, 1.0f)));
            break;
        case 7:  // reverse exponential squared
        {
            float r = 1.0f - std::clamp(distance, 0.0f, 1.0f);
            fog = std::exp2(-8.0f * r * r);
            break;
        }
        default:
            break;
    }
    if (!std::isfinite(fog)) {
        fog = 0.0f;
    }
    auto amount = static_cast<uint32_t>(std::clamp(fog, 0.0f, 1.0f) * 256.0f);
    auto mix = [&](uint8_t c, uint8_t f) {
        return static_cast<uint8_t>((c * (256 - amount) + f * amount) >> 8);
    };
    return Rgba{mix(colour.r, s.fogColour.r), mix(colour.g, s.fogColour.g),
                mix(colour.b, s.fogColour.b), colour.a};
}

void WriteColour(const GpuState& s, Efb& efb, int x, int y, Rgba colour) {
    Rgba old = efb.colour(x, y);
    Rgba out = old;
    if (s.colourUpdate) {
        out.r = colour.r;
        out.g = colour.g;
        out.b = colour.b;
    }
    if (s.alphaUpdate) {
        out.a = colour.a;
    }
    if (s.pixelFormat == 2) {  // RGB565: the anti-aliased mode keeps 5/6/5 bits
        out.r = static_cast<uint8_t>((out.r >> 3) << 3 | out.r >> 5);
        out.g = static_cast<uint8_t>((out.g >> 2) << 2 | out.g >> 6);
        out.b = static_cast<uint8_t>((out.b >> 3) << 3 | out.b >> 5);
    } else if (s.pixelFormat == 1) {  // RGBA6
        out.r = static_cast<uint8_t>((out.r >> 2) << 2 | out.r >> 6);
        out.g = static_cast<uint8_t>((out.g >> 2) << 2 | out.g >> 6);
        out.b = static_cast<uint8_t>((out.b >> 2) << 2 | out.b >> 6);
        out.a = static_cast<uint8_t>((out.a >> 2) << 2 | out.a >> 6);
    }
    efb.setColour(x, y, out);
}

}  // namespace gx
