/*
 * Generates the compositing rows from one template, Row, crossed with nine destination classes and
 * five operations. For each texel Row takes a 4-byte ARGB source colour, shades it if asked,
 * merges it with the destination colour when it is not opaque, and writes the result in place. The
 * class supplies the texel format through Read and Write, and the context supplies the palette and
 * the shade colour. CompositorFor then picks one record by destination type, blend mode and shade
 * flag.
 */
#include "render/shape/RowCompositors.h"

#include <cstring>

#include "render/shape/ConversionContext.h"
#include "render/shape/RowTexels.h"

namespace KilnShape {

int ARGBHelper::ShiftBy8(int value) {
    // Halves round away from zero on both sides.
    return value >= 0 ? (value + 128) >> 8 : -((128 - value) >> 8);
}

void ARGBHelper::AlphaBlend(ARGB* d, ARGB s) {
    // The rounding constant goes in twice, and the colour weight is over 256,
    // so an opaque source lands within one step of its colour.
    d->alpha = static_cast<uint8_t>(ShiftBy8(255 * s.alpha + (255 - s.alpha) * d->alpha + 128));
    auto mix = [&s](uint8_t& dc, uint8_t sc) {
        // Moves the channel towards the source by alpha/256 of the difference: from 100 to 200 at
        // alpha 128 the step is 50, giving 150.
        dc = static_cast<uint8_t>(dc + ShiftBy8((sc - dc) * s.alpha));
    };
    mix(d->red, s.red);
    mix(d->green, s.green);
    mix(d->blue, s.blue);
}

void ARGBHelper::Composite(ARGB* d, ARGB s) {
    const int destinationAlpha = d->alpha;
    // The transparent shares multiply: alphas 128 and 128 give 255 - 127 * 127 / 255 = 192.
    const int out = 255 - (255 - s.alpha) * (255 - destinationAlpha) / 255;
    d->alpha = static_cast<uint8_t>(out);
    // Zero only when both alphas are 0. Returning here keeps the division by out below from
    // dividing by zero.
    if (out == 0) {
        d->red = s.red;
        d->green = s.green;
        d->blue = s.blue;
        return;
    }
    const int w = (255 - s.alpha) * destinationAlpha;
    auto over = [&](uint8_t& dc, uint8_t sc) {
        // The weighted sum is divided by the new alpha, so the stored colour is not premultiplied.
        // With both alphas 128, source 200 over destination 100 gives (25600 + 6374) / 192 = 166.
        const int c = (s.alpha * sc + w * dc / 255) / out;
        dc = static_cast<uint8_t>(c > 255 ? 255 : c);
    };
    over(d->red, s.red);
    over(d->green, s.green);
    over(d->blue, s.blue);
}

namespace {

using namespace rows;

ARGB Decoded(unsigned int texel, void (ARGB::*from)(unsigned int)) {
    ARGB c;
    (c.*from)(texel);
    return c;
}
// Index4 and Index8 read through this same context palette, so it must be the destination's own
// before a row runs.
unsigned int IndexOf(ConversionContext& context, const ARGB& c) {
    return static_cast<unsigned int>(
        c.GetTexelIndex(context, context.currentARGBClut, context.currentClutNumColours));
}

// How each destination class reads a texel as a colour and writes one back.
struct Index4 {
    static constexpr bool kShades = true;
    static ARGB Read(ConversionContext& x, const unsigned char* row, int i) {
        return x.currentARGBClut[Nibble(row, i)];
    }
    static void Write(ConversionContext& x, unsigned char* row, int i, const ARGB& c) {
        PutNibble(row, i, IndexOf(x, c));
    }
};
struct Index8 {
    static constexpr bool kShades = true;
    static ARGB Read(ConversionContext& x, const unsigned char* row, int i) {
        return x.currentARGBClut[row[i]];
    }
    static void Write(ConversionContext& x, unsigned char* row, int i, const ARGB& c) {
        row[i] = static_cast<unsigned char>(IndexOf(x, c));
    }
};
struct Class5A3 {
    static constexpr bool kShades = true;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        return Decoded(Get16(row, i), &ARGB::FromTexel5A3);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        Put16(row, i, c.GetTexel5A3());
    }
};
struct Class565 {
    static constexpr bool kShades = true;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        return Decoded(Get16(row, i), &ARGB::FromTexel565);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        Put16(row, i, c.GetTexel565());
    }
};
struct Class8888 {
    static constexpr bool kShades = true;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        return Decoded(Get32(row, i), &ARGB::FromTexel8888);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        Put32(row, i, c.GetTexel8888());
    }
};
struct ClassL4 {
    static constexpr bool kShades = true;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        // The nibble becomes the high half and the low half stays 0, so 15 reads as 240. Write
        // shifts it back down, and an unchanged texel keeps its value.
        const int l = static_cast<int>(Nibble(row, i) << 4);
        return ARGB(255, l, l, l);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        PutNibble(row, i, c.red >> 4);
    }
};
// The three luminance-with-alpha-or-not classes below keep their colours:
// the shading rows leave them unshaded.
struct ClassL8 {
    static constexpr bool kShades = false;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        return ARGB(255, row[i], row[i], row[i]);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        // Grey is taken from red alone; green, blue and alpha are dropped.
        row[i] = c.red;
    }
};
struct ClassAL44 {
    static constexpr bool kShades = false;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        return Decoded(row[i], &ARGB::FromTexelAL44);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        row[i] = static_cast<unsigned char>(c.GetTexelAL44());
    }
};
struct ClassAL88 {
    static constexpr bool kShades = false;
    static ARGB Read(ConversionContext&, const unsigned char* row, int i) {
        return Decoded(Get16(row, i), &ARGB::FromTexelAL88);
    }
    static void Write(ConversionContext&, unsigned char* row, int i, const ARGB& c) {
        // Alpha goes in the high byte and red stands for the luminance: alpha 0x80 with red 0x40
        // is stored as 0x8040.
        Put16(row, i, unsigned{c.alpha} << 8 | c.red);
    }
};

enum class Op { kBlend, kComposite, kShadeBlend, kShadeComposite, kShade };

template <class Class, Op op>
void Row(ConversionContext& context, unsigned char* dst, const unsigned char* src, int count) {
    // Settled at compile time from both the class and the operation, so a shading table's L8, AL44
    // and AL88 records act like their unshaded counterparts, and in the plain shade table they
    // just store the source colour.
    constexpr bool shading =
        Class::kShades && (op == Op::kShadeBlend || op == Op::kShadeComposite || op == Op::kShade);
    for (int i = 0; i < count; ++i) {
        ARGB c;
        std::memcpy(&c, src + 4 * i, 4);
        if constexpr (op != Op::kShade) {
            // A fully transparent source texel leaves the destination as it
            // was, bit for bit.
            if (c.alpha == 0) {
                continue;
            }
        }
        if constexpr (shading) {
            ARGBHelper::Shade(&c, context.shadeArgb);
        }
        if constexpr (op != Op::kShade) {
            // Tested after shading. An opaque colour is stored as it is, without reading the
            // destination, which also avoids the blend's rounding: white over black at alpha 255
            // would come out as 254.
            if (c.alpha < 255) {
                ARGB d = Class::Read(context, dst, i);
                if constexpr (op == Op::kBlend || op == Op::kShadeBlend) {
                    ARGBHelper::AlphaBlend(&d, c);
                } else {
                    ARGBHelper::Composite(&d, c);
                }
                c = d;
            }
        }
        Class::Write(context, dst, i, c);
    }
}

// Output type and bit counts are filled in when the chain builder appends a
// record; the rows work texel by texel, so tiled streams suit them too.
constexpr Converter Record(RowFunction function) {
    return {function, 0, 1, 0, 0};
}

// The records must stand in the order of TypeToIndex, whose result CompositorFor uses as the
// subscript; swapping two would write texels in the wrong format.
#define KILNSHAPE_TABLE(op)                                                                  \
    {                                                                                        \
        Record(Row<Index4, op>), Record(Row<Index8, op>), Record(Row<Class5A3, op>),         \
            Record(Row<Class565, op>), Record(Row<Class8888, op>), Record(Row<ClassL4, op>), \
            Record(Row<ClassL8, op>), Record(Row<ClassAL44, op>), Record(Row<ClassAL88, op>) \
    }

}  // namespace

const Converter alphaBlenders[kCompositorClasses] = KILNSHAPE_TABLE(Op::kBlend);
const Converter compositors[kCompositorClasses] = KILNSHAPE_TABLE(Op::kComposite);
const Converter shadeAlphaBlenders[kCompositorClasses] = KILNSHAPE_TABLE(Op::kShadeBlend);
const Converter shadeCompositors[kCompositorClasses] = KILNSHAPE_TABLE(Op::kShadeComposite);
const Converter shaders[kCompositorClasses] = KILNSHAPE_TABLE(Op::kShade);

#undef KILNSHAPE_TABLE

const Converter* CompositorFor(TexelType type, int blendMode, int shade) {
    const int index = TypeToIndex(type);
    if (index < 0 || index >= kCompositorClasses) {
        return nullptr;
    }
    if (shade == 1) {
        // With shading on, blend modes other than 1 and 3 still get a row, the plain shader. With
        // shading off, the same modes give null.
        const Converter* table = blendMode == 1   ? shadeAlphaBlenders
                                 : blendMode == 3 ? shadeCompositors
                                                  : shaders;
        return &table[index];
    }
    if (blendMode == 1) {
        return &alphaBlenders[index];
    }
    if (blendMode == 3) {
        return &compositors[index];
    }
    return nullptr;
}

}  // namespace KilnShape
