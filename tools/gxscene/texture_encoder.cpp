#include "texture_encoder.h"

#include <algorithm>
#include <array>

namespace gxscene {

namespace {

struct Layout {
    uint32_t bits;  // per texel
    uint32_t tileWidth;
    uint32_t tileHeight;
};

Layout LayoutOf(uint32_t format) {
    switch (format) {
        case GX_TF_I4:
        case GX_TF_C4:
            return {4, 8, 8};
        case GX_TF_I8:
        case GX_TF_C8:
            return {8, 8, 4};
        case GX_TF_RGBA8:
            return {32, 4, 4};
        default:  // IA8, RGB565, RGB5A3
            return {16, 4, 4};
    }
}

int Luma(Rgb c) {
    return c.r * 299 + c.g * 587 + c.b * 114;
}

int Distance(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

Rgb Expand565(uint16_t v) {
    auto five = [](uint32_t x) { return static_cast<uint8_t>(x << 3 | x >> 2); };
    auto six = [](uint32_t x) { return static_cast<uint8_t>(x << 2 | x >> 4); };
    return Rgb{five(v >> 11 & 31u), six(v >> 5 & 63u), five(v & 31u)};
}

// One 4×4 block of a CMPR tile: 8 bytes.
void EncodeCmprBlock(const std::array<Rgb, 16>& texels, uint8_t* out) {
    Rgb dark = texels[0], bright = texels[0];
    for (const Rgb& t : texels) {
        if (Luma(t) < Luma(dark))
            dark = t;
        if (Luma(t) > Luma(bright))
            bright = t;
    }
    uint16_t c0 = PackRgb565(bright.r, bright.g, bright.b);
    uint16_t c1 = PackRgb565(dark.r, dark.g, dark.b);
    if (c0 < c1)
        std::swap(c0, c1);
    out[0] = static_cast<uint8_t>(c0 >> 8);
    out[1] = static_cast<uint8_t>(c0);
    out[2] = static_cast<uint8_t>(c1 >> 8);
    out[3] = static_cast<uint8_t>(c1);
    // With c0 > c1 the four colours are c0, c1, 2/3 c0 + 1/3 c1 and
    // 1/3 c0 + 2/3 c1; with c0 == c1 every code gives (about) that colour.
    Rgb a = Expand565(c0), b = Expand565(c1);
    auto mix = [](uint8_t x, uint8_t y, int wx, int wy) {
        return static_cast<uint8_t>((x * wx + y * wy) / 3);
    };
    const std::array<Rgb, 4> palette{
        a, b, Rgb{mix(a.r, b.r, 2, 1), mix(a.g, b.g, 2, 1), mix(a.b, b.b, 2, 1)},
        Rgb{mix(a.r, b.r, 1, 2), mix(a.g, b.g, 1, 2), mix(a.b, b.b, 1, 2)}};
    const int codes = c0 == c1 ? 1 : 4;
    for (uint32_t row = 0; row < 4; ++row) {
        uint8_t packed = 0;
        for (uint32_t column = 0; column < 4; ++column) {
            const Rgb& t = texels[row * 4 + column];
            int best = 0;
            for (int code = 1; code < codes; ++code) {
                if (Distance(t, palette[code]) < Distance(t, palette[best]))
                    best = code;
            }
            packed = static_cast<uint8_t>(packed | best << (6 - 2 * column));
        }
        out[4 + row] = packed;
    }
}

}  // namespace

std::vector<uint8_t> EncodeTexture(uint32_t format, uint32_t width, uint32_t height,
                                   const TexelFunction& texel) {
    const Layout layout = LayoutOf(format);
    const uint32_t tileBytes = layout.bits == 32 ? 64 : 32;
    const uint32_t across = (width + layout.tileWidth - 1) / layout.tileWidth;
    const uint32_t down = (height + layout.tileHeight - 1) / layout.tileHeight;
    std::vector<uint8_t> out(size_t{across} * down * tileBytes, 0);
    size_t tile = 0;
    for (uint32_t ty = 0; ty < down; ++ty) {
        for (uint32_t tx = 0; tx < across; ++tx, tile += tileBytes) {
            for (uint32_t y = 0; y < layout.tileHeight; ++y) {
                for (uint32_t x = 0; x < layout.tileWidth; ++x) {
                    const uint32_t px = tx * layout.tileWidth + x, py = ty * layout.tileHeight + y;
                    // Texels past the image's edge pad the last tiles.
                    const uint32_t v = px < width && py < height ? texel(px, py) : 0;
                    const uint32_t i = y * layout.tileWidth + x;
                    uint8_t* o = out.data() + tile;
                    switch (layout.bits) {
                        case 4:
                            o[i / 2] |= static_cast<uint8_t>(i % 2 ? (v & 15u) : (v & 15u) << 4);
                            break;
                        case 8:
                            o[i] = static_cast<uint8_t>(v);
                            break;
                        case 16:
                            o[2 * i] = static_cast<uint8_t>(v >> 8);
                            o[2 * i + 1] = static_cast<uint8_t>(v);
                            break;
                        default:  // RGBA8: alpha-red half, then green-blue half
                            o[2 * i] = static_cast<uint8_t>(v >> 24);
                            o[2 * i + 1] = static_cast<uint8_t>(v >> 16);
                            o[32 + 2 * i] = static_cast<uint8_t>(v >> 8);
                            o[32 + 2 * i + 1] = static_cast<uint8_t>(v);
                            break;
                    }
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> EncodeCmpr(uint32_t width, uint32_t height,
                                const std::function<Rgb(uint32_t x, uint32_t y)>& texel) {
    const uint32_t across = (width + 7) / 8, down = (height + 7) / 8;
    std::vector<uint8_t> out(size_t{across} * down * 32, 0);
    size_t at = 0;
    for (uint32_t ty = 0; ty < down; ++ty) {
        for (uint32_t tx = 0; tx < across; ++tx) {
            // An 8×8 tile holds four blocks: top left, top right, bottom
            // left, bottom right.
            for (uint32_t block = 0; block < 4; ++block, at += 8) {
                const uint32_t bx = tx * 8 + (block & 1) * 4, by = ty * 8 + (block >> 1) * 4;
                std::array<Rgb, 16> texels{};
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = std::min(bx + i % 4, width - 1);
                    const uint32_t y = std::min(by + i / 4, height - 1);
                    texels[i] = texel(x, y);
                }
                EncodeCmprBlock(texels, out.data() + at);
            }
        }
    }
    return out;
}

std::vector<uint8_t> EncodeMipmappedI8(uint32_t size, const TexelFunction& intensity) {
    std::vector<uint8_t> level(size_t{size} * size);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            level[size_t{y} * size + x] = static_cast<uint8_t>(intensity(x, y));
        }
    }
    std::vector<uint8_t> out;
    for (uint32_t s = size; s >= 1; s /= 2) {
        const std::vector<uint8_t> bytes = EncodeTexture(
            GX_TF_I8, s, s, [&](uint32_t x, uint32_t y) { return level[size_t{y} * s + x]; });
        out.insert(out.end(), bytes.begin(), bytes.end());
        if (s == 1)
            break;
        const uint32_t half = s / 2;
        std::vector<uint8_t> next(size_t{half} * half);
        for (uint32_t y = 0; y < half; ++y) {
            for (uint32_t x = 0; x < half; ++x) {
                const uint32_t sum =
                    level[size_t{2 * y} * s + 2 * x] + level[size_t{2 * y} * s + 2 * x + 1] +
                    level[size_t{2 * y + 1} * s + 2 * x] + level[size_t{2 * y + 1} * s + 2 * x + 1];
                next[size_t{y} * half + x] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
        level = std::move(next);
    }
    return out;
}

uint16_t PackRgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

uint16_t PackRgb5A3(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a >= 0xE0) {
        return static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    }
    return static_cast<uint16_t>((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
}

std::vector<uint8_t> EncodePalette(const std::vector<uint16_t>& entries) {
    std::vector<uint8_t> out;
    out.reserve(entries.size() * 2);
    for (uint16_t e : entries) {
        out.push_back(static_cast<uint8_t>(e >> 8));
        out.push_back(static_cast<uint8_t>(e));
    }
    return out;
}

}  // namespace gxscene
