#include "gx/efb_copy.h"

#include <algorithm>
#include <cmath>

#include "gx/gx_regs.h"
#include "gx/texture_decoder.h"

namespace gx {

Yuv RgbToYuv(uint8_t r, uint8_t g, uint8_t b) {
    int y = ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
    int u = ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
    int v = ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
    return Yuv{static_cast<uint8_t>(std::clamp(y, 0, 255)),
               static_cast<uint8_t>(std::clamp(u, 0, 255)),
               static_cast<uint8_t>(std::clamp(v, 0, 255))};
}

Rgba YuvToRgb(uint8_t y, uint8_t u, uint8_t v) {
    int c = y - 16, d = u - 128, e = v - 128;
    int r = (298 * c + 409 * e + 128) >> 8;
    int g = (298 * c - 100 * d - 208 * e + 128) >> 8;
    int b = (298 * c + 516 * d + 128) >> 8;
    return Rgba{static_cast<uint8_t>(std::clamp(r, 0, 255)),
                static_cast<uint8_t>(std::clamp(g, 0, 255)),
                static_cast<uint8_t>(std::clamp(b, 0, 255)), 255};
}

CopyCommand DecodeCopyCommand(uint32_t v) {
    CopyCommand c;
    c.clampTop = Bits(v, 0, 1);
    c.clampBottom = Bits(v, 1, 1);
    c.format = static_cast<uint8_t>(Bits(v, 2, 7));
    c.gamma = static_cast<uint8_t>(Bits(v, 9, 2));
    c.clear = Bits(v, 11, 1);
    c.halve = Bits(v, 12, 1);
    c.display = Bits(v, 13, 1);
    c.verticalFilter = Bits(v, 14, 1);
    return c;
}

uint32_t EncodeCopyCommand(const CopyCommand& c) {
    return uint32_t{c.clampTop} | uint32_t{c.clampBottom} << 1 | uint32_t{c.format & 0x7Fu} << 2 |
           uint32_t{c.gamma & 3u} << 9 | uint32_t{c.clear} << 11 | uint32_t{c.halve} << 12 |
           uint32_t{c.display} << 13 | uint32_t{c.verticalFilter} << 14;
}

uint32_t DisplayCopyLines(uint32_t sourceHeight, uint32_t yScale) {
    if (yScale == 0) {
        return sourceHeight;
    }
    // Lines step through the source by yScale / 256.
    uint32_t lines = ((sourceHeight - 1) * 256u) / yScale + 1;
    return std::min(lines, 1024u);
}

namespace {

uint8_t ApplyGamma(uint8_t value, uint8_t gamma) {
    if (gamma == 0) {
        return value;
    }
    float exponent = gamma == 1 ? 1.0f / 1.7f : 1.0f / 2.2f;
    float out = std::pow(static_cast<float>(value) / 255.0f, exponent) * 255.0f + 0.5f;
    return static_cast<uint8_t>(std::clamp(out, 0.0f, 255.0f));
}

// A source pixel with the vertical filter applied (weights sum to 64).
Rgba FilteredPixel(const GpuState& s, const Efb& efb, const CopyCommand& c, int x, int y) {
    const CopyState& copy = s.copy;
    int top = copy.sourceTop;
    int bottom = copy.sourceTop + copy.sourceHeight - 1;
    auto pixel = [&](int row) {
        // Lines beyond the source rectangle repeat its edge when clamped,
        // else read the neighbouring frame-buffer lines.
        if (row < top && c.clampTop)
            row = top;
        if (row > bottom && c.clampBottom)
            row = bottom;
        row = std::clamp(row, 0, Efb::kHeight - 1);
        return efb.colour(std::clamp(x, 0, Efb::kWidth - 1), row);
    };
    if (!c.verticalFilter) {
        return pixel(y);
    }
    // Seven taps on lines y-1, y, y+1 (the outer pairs stand for the
    // neighbouring samples of an anti-aliased line).
    static constexpr int kOffsets[7] = {-1, -1, 0, 0, 0, 1, 1};
    uint32_t sum[3] = {0, 0, 0};
    uint32_t weight = 0;
    for (int i = 0; i < 7; ++i) {
        Rgba p = pixel(y + kOffsets[i]);
        uint32_t w = copy.verticalFilter[i];
        sum[0] += p.r * w;
        sum[1] += p.g * w;
        sum[2] += p.b * w;
        weight += w;
    }
    if (weight == 0) {
        return Rgba{0, 0, 0, 255};
    }
    // The hardware divides by 64 whatever the weights add up to.
    auto out = [](uint32_t v) { return static_cast<uint8_t>(std::min(v >> 6, 255u)); };
    return Rgba{out(sum[0]), out(sum[1]), out(sum[2]), 255};
}

uint32_t DisplayCopy(const GpuState& s, const Efb& efb, const AddressMap& memory,
                     const CopyCommand& c) {
    const CopyState& copy = s.copy;
    MemorySpan span = memory.Resolve24(copy.destination);
    if (!span.valid()) {
        return 0;
    }
    uint32_t width = copy.sourceWidth;
    uint32_t stride = uint32_t{copy.destinationWidth} * 2;
    uint32_t lines = DisplayCopyLines(copy.sourceHeight, copy.yScale);
    uint32_t written = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        int sourceY = copy.sourceTop + static_cast<int>(line * copy.yScale / 256u);
        size_t rowOffset = size_t{line} * stride;
        for (uint32_t x = 0; x < width; x += 2) {
            size_t offset = rowOffset + size_t{x} * 2;
            if (offset + 4 > span.size || x * 2 + 4 > stride) {
                break;
            }
            int sx = copy.sourceLeft + static_cast<int>(x);
            Rgba p0 = FilteredPixel(s, efb, c, sx, sourceY);
            Rgba p1 = x + 1 < width ? FilteredPixel(s, efb, c, sx + 1, sourceY) : p0;
            p0 = Rgba{ApplyGamma(p0.r, c.gamma), ApplyGamma(p0.g, c.gamma),
                      ApplyGamma(p0.b, c.gamma), 255};
            p1 = Rgba{ApplyGamma(p1.r, c.gamma), ApplyGamma(p1.g, c.gamma),
                      ApplyGamma(p1.b, c.gamma), 255};
            Yuv y0 = RgbToYuv(p0.r, p0.g, p0.b);
            Yuv y1 = RgbToYuv(p1.r, p1.g, p1.b);
            span.data[offset] = y0.y;
            span.data[offset + 1] = static_cast<uint8_t>((y0.u + y1.u + 1) / 2);
            span.data[offset + 2] = y1.y;
            span.data[offset + 3] = static_cast<uint8_t>((y0.v + y1.v + 1) / 2);
            written += 4;
        }
    }
    return written;
}

uint8_t Luma(const Rgba& c) {
    return RgbToYuv(c.r, c.g, c.b).y;
}

}  // namespace

void StoreTexel(uint8_t* image, size_t size, uint32_t format, uint32_t width, uint32_t x,
                uint32_t y, Rgba c, uint32_t depth) {
    TileShape tile = TileShapeOf(format);
    if (tile.bytes == 0) {
        return;
    }
    uint32_t across = (width + tile.width - 1) / tile.width;
    size_t base = (size_t{y / tile.height} * across + x / tile.width) * tile.bytes;
    uint32_t i = (y % tile.height) * tile.width + x % tile.width;
    auto put = [&](size_t offset, uint8_t value) {
        if (offset < size)
            image[offset] = value;
    };
    auto put16 = [&](size_t offset, uint16_t value) {
        put(offset, static_cast<uint8_t>(value >> 8));
        put(offset + 1, static_cast<uint8_t>(value));
    };
    auto putNibble = [&](uint8_t value) {
        size_t offset = base + i / 2;
        if (offset >= size)
            return;
        uint8_t old = image[offset];
        image[offset] = i & 1 ? static_cast<uint8_t>((old & 0xF0) | (value >> 4))
                              : static_cast<uint8_t>((old & 0x0F) | (value & 0xF0));
    };
    switch (format) {
        case 0x0:  // I4
            putNibble(Luma(c));
            break;
        case 0x20:  // R4
            putNibble(c.r);
            break;
        case 0x1:  // I8
            put(base + i, Luma(c));
            break;
        case 0x27:
            put(base + i, c.a);
            break;
        case 0x28:
            put(base + i, c.r);
            break;
        case 0x29:
            put(base + i, c.g);
            break;
        case 0x2A:
            put(base + i, c.b);
            break;
        case 0x2:  // IA4
            put(base + i, static_cast<uint8_t>((c.a & 0xF0) | Luma(c) >> 4));
            break;
        case 0x22:
            put(base + i, static_cast<uint8_t>((c.a & 0xF0) | c.r >> 4));
            break;
        case 0x3:  // IA8
            put16(base + 2 * i, static_cast<uint16_t>(c.a << 8 | Luma(c)));
            break;
        case 0x23:
            put16(base + 2 * i, static_cast<uint16_t>(c.a << 8 | c.r));
            break;
        case 0x2B:
            put16(base + 2 * i, static_cast<uint16_t>(c.r << 8 | c.g));
            break;
        case 0x2C:
            put16(base + 2 * i, static_cast<uint16_t>(c.g << 8 | c.b));
            break;
        case 0x4:
            put16(base + 2 * i,
                  static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3));
            break;
        case 0x5:
            if (c.a >= 224) {
                put16(base + 2 * i, static_cast<uint16_t>(0x8000 | (c.r >> 3) << 10 |
                                                          (c.g >> 3) << 5 | c.b >> 3));
            } else {
                put16(base + 2 * i, static_cast<uint16_t>((c.a >> 5) << 12 | (c.r >> 4) << 8 |
                                                          (c.g >> 4) << 4 | c.b >> 4));
            }
            break;
        case 0x6:
            put(base + 2 * i, c.a);
            put(base + 2 * i + 1, c.r);
            put(base + 32 + 2 * i, c.g);
            put(base + 32 + 2 * i + 1, c.b);
            break;
        case 0x16:  // Z24X8: X, Z high in the first half; Z middle, Z low in the second
            put(base + 2 * i, 0xFF);
            put(base + 2 * i + 1, static_cast<uint8_t>(depth >> 16));
            put(base + 32 + 2 * i, static_cast<uint8_t>(depth >> 8));
            put(base + 32 + 2 * i + 1, static_cast<uint8_t>(depth));
            break;
        case 0x11:  // Z8
            put(base + i, static_cast<uint8_t>(depth >> 16));
            break;
        case 0x13:  // Z16
            put16(base + 2 * i, static_cast<uint16_t>(depth >> 8));
            break;
        default:
            break;
    }
}

namespace {

uint32_t TextureCopy(const GpuState& s, const Efb& efb, const AddressMap& memory,
                     const CopyCommand& c) {
    const CopyState& copy = s.copy;
    MemorySpan span = memory.Resolve24(copy.destination);
    if (!span.valid()) {
        return 0;
    }
    uint32_t step = c.halve ? 2 : 1;
    uint32_t width = copy.sourceWidth / step;
    uint32_t height = copy.sourceHeight / step;
    uint32_t size = LevelSize(c.format, width, height);
    size_t limit = std::min<size_t>(span.size, size);
    bool rgb8 = s.pixelFormat != 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            uint64_t depthSum = 0;
            for (uint32_t dy = 0; dy < step; ++dy) {
                for (uint32_t dx = 0; dx < step; ++dx) {
                    int ex = std::clamp<int>(copy.sourceLeft + static_cast<int>(x * step + dx), 0,
                                             Efb::kWidth - 1);
                    int ey = std::clamp<int>(copy.sourceTop + static_cast<int>(y * step + dy), 0,
                                             Efb::kHeight - 1);
                    Rgba p = efb.colour(ex, ey);
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    sum[3] += rgb8 ? 255 : p.a;  // formats without alpha copy it as one
                    depthSum += efb.depth(ex, ey);
                }
            }
            uint32_t n = step * step;
            Rgba average{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                         static_cast<uint8_t>(sum[2] / n), static_cast<uint8_t>(sum[3] / n)};
            StoreTexel(span.data, limit, c.format, width, x, y, average,
                       static_cast<uint32_t>(depthSum / n));
        }
    }
    return static_cast<uint32_t>(limit);
}

void ClearSource(const GpuState& s, Efb& efb) {
    const CopyState& copy = s.copy;
    for (int y = copy.sourceTop; y < copy.sourceTop + copy.sourceHeight; ++y) {
        for (int x = copy.sourceLeft; x < copy.sourceLeft + copy.sourceWidth; ++x) {
            if (Efb::Inside(x, y)) {
                efb.setColour(x, y, copy.clearColour);
                efb.setDepth(x, y, copy.clearDepth & 0xFFFFFF);
            }
        }
    }
}

}  // namespace

uint32_t ExecuteCopy(const GpuState& s, Efb& efb, const AddressMap& memory, const CopyCommand& c) {
    uint32_t written = c.display ? DisplayCopy(s, efb, memory, c) : TextureCopy(s, efb, memory, c);
    if (c.clear) {
        ClearSource(s, efb);
    }
    return written;
}

}  // namespace gx
