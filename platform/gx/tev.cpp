#include "gx/tev.h"

#include <algorithm>

namespace gx {

namespace {

constexpr int32_t kOne = 256;         // 1.0 in x.8
constexpr int32_t kMax = 255 * kOne;  // clamp ceiling (255.0)
constexpr int32_t kRegisterMin = -1024 * kOne;
constexpr int32_t kRegisterMax = 1023 * kOne + 255;

int32_t Fixed(uint8_t v) {
    return int32_t{v} * kOne;
}

// a and b of a lerp read 0-255 (with fraction); c reads the integer part
// 0-255 and is stretched so that 255 means exactly one.
int32_t AsInput(int32_t v) {
    return std::clamp(v, 0, kMax + 255);
}
int32_t AsWeight(int32_t v) {
    int32_t c = std::clamp(v >> 8, 0, 255);
    return c + (c >> 7);
}

}  // namespace

int32_t KonstComponent(const GpuState& s, uint8_t selection, int component) {
    if (selection < 8) {
        // 1, 7/8, 3/4, 5/8, 1/2, 3/8, 1/4, 1/8.
        static constexpr int32_t kFractions[8] = {255, 224, 192, 160, 128, 96, 64, 32};
        return kFractions[selection];
    }
    if (selection >= 0x0C && selection < 0x10) {
        const Rgba& k = s.konst[selection - 0x0C];
        const uint8_t v[4] = {k.r, k.g, k.b, k.a};
        return v[component];
    }
    if (selection >= 0x10 && selection < 0x20) {
        const Rgba& k = s.konst[selection & 3];
        const uint8_t v[4] = {k.r, k.g, k.b, k.a};
        return v[(selection - 0x10) >> 2];
    }
    return 0;
}

int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, const TevStageConfig::Combiner& op) {
    int32_t weight = AsWeight(c);
    int64_t lerp = (int64_t{AsInput(a)} * (256 - weight) + int64_t{AsInput(b)} * weight) >> 8;
    int64_t bias = op.bias == 1 ? kOne * 128 : op.bias == 2 ? -kOne * 128 : 0;
    int64_t value = op.subtract ? int64_t{d} - lerp : int64_t{d} + lerp;
    value += bias;
    switch (op.scale) {
        case 1:
            value *= 2;
            break;
        case 2:
            value *= 4;
            break;
        case 3:
            value >>= 1;
            break;
        default:
            break;
    }
    if (op.clamp) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMax));
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, kRegisterMin, kRegisterMax));
}

namespace {

// The compare operations: d + (a op b ? c : 0), comparing 8-bit parts.
int32_t Compare(const int32_t a[4], const int32_t b[4], int32_t c, int32_t d, int component,
                uint32_t mode, bool alphaCombiner, const TevStageConfig::Combiner& op) {
    auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v >> 8, 0, 255)); };
    bool equal = mode & 1;
    uint32_t left = 0, right = 0;
    switch (mode >> 1) {
        case 0:  // R8
            left = byte(a[0]);
            right = byte(b[0]);
            break;
        case 1:  // GR16
            left = byte(a[1]) << 8 | byte(a[0]);
            right = byte(b[1]) << 8 | byte(b[0]);
            break;
        case 2:  // BGR24
            left = byte(a[2]) << 16 | byte(a[1]) << 8 | byte(a[0]);
            right = byte(b[2]) << 16 | byte(b[1]) << 8 | byte(b[0]);
            break;
        default:  // per component (RGB8 for colour, A8 for alpha)
            left = byte(a[alphaCombiner ? 3 : component]);
            right = byte(b[alphaCombiner ? 3 : component]);
            break;
    }
    bool pass = equal ? left == right : left > right;
    int64_t value = int64_t{d} + (pass ? AsInput(c) : 0);
    if (op.clamp) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMax));
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, kRegisterMin, kRegisterMax));
}

}  // namespace

Rgba RunTev(const GpuState& s, const TevInputs& inputs) {
    TevColour reg[4];
    // Register 0 is PREV; registers 1-3 hold C0-C2 (numbered 0-2 by the API).
    for (int r = 0; r < 4; ++r) {
        int index = r == 0 ? 0 : r;
        for (int i = 0; i < 4; ++i) {
            reg[r].c[i] = int32_t{s.tevRegister[index][i]} * kOne;
        }
    }
    int stages = std::clamp<int>(s.numTevStages, 1, 16);
    for (int n = 0; n < stages; ++n) {
        const TevStageConfig& stage = s.stages[n];
        const Rgba& tex = inputs.texture[n];
        const Rgba& ras = inputs.rasterised[n];
        int32_t texc[4] = {Fixed(tex.r), Fixed(tex.g), Fixed(tex.b), Fixed(tex.a)};
        int32_t rasc[4] = {Fixed(ras.r), Fixed(ras.g), Fixed(ras.b), Fixed(ras.a)};
        int32_t konst[4];
        for (int i = 0; i < 3; ++i)
            konst[i] = KonstComponent(s, stage.konstColourSelect, i) * kOne;
        konst[3] = KonstComponent(s, stage.konstAlphaSelect, 3) * kOne;

        // Colour arguments per component.
        auto colourArg = [&](uint8_t arg, int i) -> int32_t {
            switch (arg) {
                case 0:
                    return reg[0].c[i];
                case 1:
                    return reg[0].c[3];
                case 2:
                    return reg[1].c[i];
                case 3:
                    return reg[1].c[3];
                case 4:
                    return reg[2].c[i];
                case 5:
                    return reg[2].c[3];
                case 6:
                    return reg[3].c[i];
                case 7:
                    return reg[3].c[3];
                case 8:
                    return texc[i];
                case 9:
                    return texc[3];
                case 10:
                    return rasc[i];
                case 11:
                    return rasc[3];
                case 12:
                    return kMax;
                case 13:
                    return 128 * kOne;
                case 14:
                    return konst[i];
                default:
                    return 0;
            }
        };
        auto alphaArg = [&](uint8_t arg) -> int32_t {
            switch (arg) {
                case 0:
                    return reg[0].c[3];
                case 1:
                    return reg[1].c[3];
                case 2:
                    return reg[2].c[3];
                case 3:
                    return reg[3].c[3];
                case 4:
                    return texc[3];
                case 5:
                    return rasc[3];
                case 6:
                    return konst[3];
                default:
                    return 0;
            }
        };

        TevColour out;
        const auto& co = stage.colour;
        const auto& ao = stage.alpha;
        if (co.bias == 3) {
            int32_t a[4], b[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = colourArg(co.a, i < 3 ? i : 0);
                b[i] = colourArg(co.b, i < 3 ? i : 0);
            }
            uint32_t mode = static_cast<uint32_t>(co.scale) << 1 | (co.subtract ? 1u : 0u);
            for (int i = 0; i < 3; ++i) {
                out.c[i] =
                    Compare(a, b, colourArg(co.c, i), colourArg(co.d, i), i, mode, false, co);
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                out.c[i] = TevCombine(colourArg(co.a, i), colourArg(co.b, i), colourArg(co.c, i),
                                      colourArg(co.d, i), co);
            }
        }
        if (ao.bias == 3) {
            int32_t a[4] = {0, 0, 0, alphaArg(ao.a)};
            int32_t b[4] = {0, 0, 0, alphaArg(ao.b)};
            // The wide compares of the alpha combiner read the colour inputs'
            // red, green and blue; the game uses only the A8 forms.
            uint32_t mode = static_cast<uint32_t>(ao.scale) << 1 | (ao.subtract ? 1u : 0u);
            out.c[3] = Compare(a, b, alphaArg(ao.c), alphaArg(ao.d), 3,
                               mode >= 6 ? mode : 6 | (mode & 1), true, ao);
        } else {
            out.c[3] =
                TevCombine(alphaArg(ao.a), alphaArg(ao.b), alphaArg(ao.c), alphaArg(ao.d), ao);
        }
        for (int i = 0; i < 3; ++i)
            reg[co.dest & 3].c[i] = out.c[i];
        reg[ao.dest & 3].c[3] = out.c[3];
    }
    // The last stage's output leaves through PREV.
    auto final8 = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 8, 0, 255)); };
    return Rgba{final8(reg[0].c[0]), final8(reg[0].c[1]), final8(reg[0].c[2]), final8(reg[0].c[3])};
}

}  // namespace gx
