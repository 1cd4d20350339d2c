// The 2 x 2 reduction of every texel type, mip chains built from it, and the
// channel multiply of the shading rows.

#include <algorithm>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "render/shape/ClutElement.h"
#include "render/shape/MemObject.h"
#include "render/shape/Shape.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

constexpr TexelType k8888 = 22;
constexpr TexelType kDxt1 = 30;

// Converts a linear element's texels into a linear element of another type
// through the library's row chains.
int ConvertLinearAt(const TextureElement& from, TextureElement to) {
    ConversionContext context;
    Converter list[kMaxChainSteps + 2];
    int count = 0;
    from.GetConverterList(context, ConvertStruct(to.GetType(), 0, 0, -1, nullptr), list, &count);
    return from.ConvertAt(context, to, list, count);
}

// Flags and extra words carry over from `shape`, except that the result is linear. The caller must
// test the result before use and destroy it afterwards.
TextureElement LinearLike(const TextureElement& shape, TexelType type, int width, int height,
                          int mips) {
    CreateStruct request;
    shape.FillCreateStruct(&request);
    request.texelType = type;
    request.width = width;
    request.height = height;
    request.mipCount = mips;
    request.swizzled = 0;
    return TextureElement::Create(request, kTemporaryFlags);
}

// The filters work on linear level-0 data: `src` rows of `srcRow` bytes,
// `dst` rows of `dstRow` bytes.
struct Planes {
    const unsigned char* src;
    int64_t srcRow;
    unsigned char* dst;
    int64_t dstRow;
    int width;  // destination texels
    int height;
};

// Averages each byte on its own, so it fits types whose channels are whole bytes. The remainder is
// dropped: 10, 20, 30 and 41 sum to 101 and give 25. The sum is at most 1020, so the result fits a
// byte.
void AverageBytes(const Planes& p, int bytesPerTexel) {
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* top = p.src + 2 * y * p.srcRow;
        const unsigned char* bottom = top + p.srcRow;
        unsigned char* out = p.dst + y * p.dstRow;
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < bytesPerTexel; ++c) {
                const int left = 2 * x * bytesPerTexel + c;
                const int right = left + bytesPerTexel;
                out[x * bytesPerTexel + c] = static_cast<unsigned char>(
                    (top[left] + top[right] + bottom[left] + bottom[right]) >> 2);
            }
        }
    }
}

void Average565(const Planes& p) {
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* top = p.src + 2 * y * p.srcRow;
        const unsigned char* bottom = top + p.srcRow;
        unsigned char* out = p.dst + y * p.dstRow;
        for (int x = 0; x < p.width; ++x) {
            const unsigned int texels[4] = {
                static_cast<unsigned>(JX::Endian::big_get(top + 4 * x, 2)),
                static_cast<unsigned>(JX::Endian::big_get(top + 4 * x + 2, 2)),
                static_cast<unsigned>(JX::Endian::big_get(bottom + 4 * x, 2)),
                static_cast<unsigned>(JX::Endian::big_get(bottom + 4 * x + 2, 2))};
            unsigned int red = 0;
            unsigned int green = 0;
            unsigned int blue = 0;
            // The fields are summed apart so that a carry in blue cannot run into green. Four
            // 5-bit values sum to at most 124, which shifts back to 31; reds of 31, 31, 31 and 30
            // give 123 >> 2 = 30.
            for (unsigned int t : texels) {
                red += t >> 11;
                green += t >> 5 & 63;
                blue += t & 31;
            }
            JX::Endian::big_put(out + 2 * x, (red >> 2) << 11 | (green >> 2) << 5 | blue >> 2, 2);
        }
    }
}

// Takes the top left texel of each 2 x 2 group instead of a mean, so no value appears that the
// source did not hold.
void SampleBytes(const Planes& p) {
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* top = p.src + 2 * y * p.srcRow;
        unsigned char* out = p.dst + y * p.dstRow;
        for (int x = 0; x < p.width; ++x) {
            out[x] = top[2 * x];
        }
    }
}

// Texel 2x of the row pair's top row: the high nibble of source byte x.
// Each destination row starts on its own byte; an odd width leaves the last
// low nibble 0.
void SampleNibbles(const Planes& p) {
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* top = p.src + 2 * y * p.srcRow;
        unsigned char* out = p.dst + y * p.dstRow;
        for (int x = 0; x < p.width; x += 2) {
            const unsigned int high = top[x] >> 4;
            // For a width of 3, source bytes 12 34 56 in hex become 13 50. The test also keeps an
            // odd width from reading one byte further, which can belong to the next row.
            const unsigned int low = x + 1 < p.width ? top[x + 1] >> 4 : 0u;
            out[x / 2] = static_cast<unsigned char>(high << 4 | low);
        }
    }
}

// DXT1 blocks are reduced as the colours they decode to and encoded again
// into the destination; their block order is their storage, never untiled.
int HalfSizeDxt(const TextureElement& source, TextureElement dst) {
    // Each pass decodes and encodes again, so a chain built level from level adds up the coding
    // loss of its steps.
    TextureElement wide = source.DxtDecode(kTemporaryFlags);
    TextureElement narrow = LinearLike(dst, k8888, dst.GetWidth(), dst.GetHeight(), 0);
    int result = 0;
    if (wide && narrow) {
        AverageBytes({wide.GetData(), wide.GetRowBytes(0), narrow.GetData(), narrow.GetRowBytes(0),
                      dst.GetWidth(), dst.GetHeight()},
                     4);
        // Blocks the level does not reach are cleared, so the same source
        // always gives the same bytes.
        dst.Clear();
        result = narrow.DxtEncodeAt(dst, kDxt1, 100, nullptr);
    }
    for (const TextureElement& e : {wide, narrow}) {
        if (e) {
            TextureElement::Destroy(e);
        }
    }
    return result;
}

}  // namespace

// Takes one of three ways: copy the level 1 already stored, reduce DXT through decoded colours, or
// filter linear rows, with 8888 temporaries for types that have no filter. On the last way a tiled
// source is made linear first and a tiled destination is tiled again at the end.
int TextureElement::HalfSizeAt(TextureElement dst) const {
    if (!dst || dst.GetType() != GetType() || !HoldsLevels() || !dst.HoldsLevels() ||
        GetData() == nullptr || dst.GetData() == nullptr) {
        return 0;
    }
    const int ws = GetWidth();
    const int hs = GetHeight();
    const int wd = dst.GetWidth();
    const int hd = dst.GetHeight();
    // A source side of 1 gives a limit of 0, which no destination can meet, so such textures are
    // refused. The limit also keeps the filters inside the source's rows and columns.
    if (wd < 1 || hd < 1 || wd > ws / 2 || hd > hs / 2) {
        return 0;
    }
    // A chain already built: its level 1 on is the half-size texture.
    if (GetMipCount() > 0) {
        const int64_t start = LevelStart(1);
        const int64_t bytes = std::min<int64_t>(dst.GetDataSize(), GetDataSize() - start);
        if (bytes > 0) {
            std::memcpy(dst.GetData(), GetData() + start, static_cast<size_t>(bytes));
        }
        return 1;
    }

    const TexelType type = GetType();
    if (TexelTypeHelper::IsDxt(type)) {
        return HalfSizeDxt(*this, dst);
    }
    // These types have a filter in the switch below. A type added here needs a case there, or the
    // default treats its texels as four bytes.
    const bool direct = type == 19 || type == 20 || type == k8888 || type == 24 || type == 25;
    TextureElement source = *this;
    TextureElement unswizzled;
    TextureElement wide;
    TextureElement narrow;
    // `source` and `target` may name these same temporaries, so they are destroyed through these
    // three handles alone, after the last use of either.
    auto release = [&] {
        for (TextureElement* e : {&unswizzled, &wide, &narrow}) {
            if (*e) {
                Destroy(*e);
            }
        }
    };
    if (IsSwizzled()) {
        unswizzled = Unswizzle(kTemporaryFlags);
        if (!unswizzled) {
            return 0;
        }
        source = unswizzled;
    }
    const bool reswizzle = dst.IsSwizzled();
    // From here on the destination is written as linear rows, so a later exit has to put the flag
    // back or tile the data again.
    dst.SetSwizzledFlag(0);
    TextureElement target = dst;
    if (!direct) {
        // Everything else is reduced as 8888 and packed back.
        wide = LinearLike(*this, k8888, ws, hs, 0);
        narrow = LinearLike(dst, k8888, wd, hd, 0);
        if (!wide || !narrow || ConvertLinearAt(source, wide) == 0) {
            release();
            dst.SetSwizzledFlag(reswizzle ? 1 : 0);
            return 0;
        }
        source = wide;
        target = narrow;
    }
    const Planes planes{
        source.GetData(), source.GetRowBytes(0), target.GetData(), target.GetRowBytes(0), wd, hd};
    switch (source.GetType()) {
        case 19:
            AverageBytes(planes, 2);
            break;
        case 20:
            Average565(planes);
            break;
        case 24:
            SampleNibbles(planes);
            break;
        case 25:
            SampleBytes(planes);
            break;
        default:
            AverageBytes(planes, 4);
            break;
    }
    int result = 1;
    if (!direct) {
        // Packs into the still linear destination. It must come before release(), which destroys
        // `narrow`.
        result = ConvertLinearAt(narrow, dst);
    }
    release();
    if (reswizzle && dst.InPlaceSwizzle() == 0) {
        result = 0;
    }
    return result;
}

TextureElement TextureElement::HalfSize(int flags) const {
    CreateStruct request;
    FillCreateStruct(&request);
    // A side of 1 becomes 0, which HalfSizeAt refuses, so the result is empty. The mip count is
    // copied along, and a source with levels of its own takes the chain copy there.
    request.width = GetWidth() >> 1;
    request.height = GetHeight() >> 1;
    TextureElement half = Create(request, flags);
    if (!half) {
        return {};
    }
    if (HalfSizeAt(half) == 0) {
        Destroy(half);
        return {};
    }
    return half;
}

int TextureElement::LargestMipCount() const {
    int side = std::min(GetWidth(), GetHeight());
    int log2 = -1;
    // Counts the shifts until the side is gone, starting from -1. For 64 x 16 texels the side 16
    // takes five shifts, so log2 is 4 and the result 2, with short sides of 16, 8 and 4. A zero
    // side gives -3.
    while (side > 0) {
        side >>= 1;
        ++log2;
    }
    return log2 - 2;
}

// Type and sides must match, so that a level starts at the same offset in both elements and can be
// copied as bytes.
int TextureElement::MipmapAt(TextureElement dst, int levels) const {
    if (!dst || dst.GetType() != GetType() || dst.GetWidth() != GetWidth() ||
        dst.GetHeight() != GetHeight() || !HoldsLevels() || !dst.HoldsLevels() ||
        GetData() == nullptr || dst.GetData() == nullptr) {
        return 0;
    }
    const int largest = LargestMipCount();
    const int n = std::min(levels == 0 ? largest : levels, largest);
    const int m = GetMipCount();
    // Nothing to build: the source has the levels already, or is so small that n is 0 or less, as
    // for 4 x 4 texels.
    if (m >= n) {
        const int bytes = std::min(dst.GetDataSize(), GetDataSize());
        std::memcpy(dst.GetData(), GetData(), static_cast<size_t>(bytes));
        return 1;
    }
    // The destination must have room for every level the chain writes.
    if (dst.GetMipCount() < n) {
        return 0;
    }

    // DXT1 levels stay in their block order throughout.
    const bool dxt = TexelTypeHelper::IsDxt(GetType()) != 0;
    TextureElement linear = *this;
    if (IsSwizzled() && !dxt) {
        linear = Unswizzle(kTemporaryFlags);
        if (!linear) {
            return 0;
        }
    }
    const bool reswizzle = dst.IsSwizzled() && !dxt;
    if (!dxt) {
        dst.SetSwizzledFlag(0);
    }

    // Levels 0 to m as they are, then each new level halved from the last.
    const int64_t existing =
        linear.LevelStart(m) + LevelBytes(GetType(), linear.LevelWidth(m), linear.LevelHeight(m));
    std::memcpy(dst.GetData(), linear.GetData(), static_cast<size_t>(existing));
    // Needs a mip count of 0: with more, HalfSizeAt would copy a stored level instead of
    // filtering.
    TextureElement current =
        LinearLike(linear, GetType(), linear.LevelWidth(m), linear.LevelHeight(m), 0);
    int result = current ? 1 : 0;
    if (current) {
        std::memcpy(
            current.GetData(), linear.GetData() + linear.LevelStart(m),
            static_cast<size_t>(LevelBytes(GetType(), current.GetWidth(), current.GetHeight())));
    }
    // For 32 x 32 texels with m = 1 and n = 3, level 2 is made from 16 x 16 and level 3 from 8 x
    // 8. Since n is at most LargestMipCount, no side shrinks below 4 and the halved sides agree
    // with LevelWidth and LevelHeight.
    for (int level = m + 1; level <= n && result == 1; ++level) {
        TextureElement half = current.HalfSize(kTemporaryFlags);
        Destroy(current);
        // Assigned before the test, so that the level just destroyed is not destroyed again below
        // when the halving failed.
        current = half;
        if (!half) {
            result = 0;
            break;
        }
        const int64_t start = dst.LevelStart(level);
        const int64_t bytes = LevelBytes(GetType(), half.GetWidth(), half.GetHeight());
        if (bytes > dst.GetDataSize() - start) {
            result = 0;
            break;
        }
        std::memcpy(dst.GetData() + start, half.GetData(), static_cast<size_t>(bytes));
    }
    if (current) {
        Destroy(current);
    }
    // When nothing was untiled, `linear` is this very element, which must not be destroyed.
    if (linear.Address() != Address()) {
        Destroy(linear);
    }
    if (reswizzle) {
        if (result == 1) {
            result = dst.InPlaceSwizzle();
        } else {
            dst.SetSwizzledFlag(1);
        }
    }
    return result;
}

TextureElement TextureElement::Mipmap(int levels, int flags) const {
    // Never more levels than the texture has room for, and never a negative
    // count in the 4-bit field.
    const int largest = LargestMipCount();
    // For 2 x 2 texels the largest count is -1, so n is 0; MipmapAt then works out -1 for itself
    // and just copies the data.
    const int n = std::max(0, std::min(levels == 0 ? largest : levels, largest));
    CreateStruct request;
    FillCreateStruct(&request);
    request.mipCount = n;
    TextureElement mipmapped = Create(request, flags);
    if (!mipmapped) {
        return {};
    }
    if (MipmapAt(mipmapped, n) == 0) {
        Destroy(mipmapped);
        return {};
    }
    return mipmapped;
}

Shape Shape::Mipmap(int levels, int flags) const {
    const TextureElement texture = GetTexture();
    if (!texture) {
        return {};
    }
    const int largest = texture.LargestMipCount();
    // A count of 0 or less, or one past the largest, asks for the full chain.
    const int n = (levels > 0 && levels < largest) ? levels : std::max(largest, 0);
    CreateStruct request;
    texture.FillCreateStruct(&request);
    request.elementMask = kKindTexture;
    request.mipCount = n;
    request.owned = 0;
    Shape clone = CompoundClone(request, kCompoundReplace, flags);
    if (!clone) {
        return {};
    }
    if (texture.MipmapAt(clone.GetTexture(), n) == 0) {
        clone.Destroy();
        return {};
    }
    return clone;
}

void ARGBHelper::Shade(ARGB* colour, ARGB shade) {
    auto mul = [](uint8_t c, uint8_t s) {
        // Adding 255 before the shift makes a shade of 255 leave the channel as it is (100 x 255 +
        // 255 = 25755, >> 8 = 100), while a shade of 0 still gives 0. A channel of 200 with shade
        // 128 gives 100.
        return static_cast<uint8_t>((static_cast<unsigned>(c) * s + 255u) >> 8);
    };
    colour->red = mul(colour->red, shade.red);
    colour->green = mul(colour->green, shade.green);
    colour->blue = mul(colour->blue, shade.blue);
    colour->alpha = mul(colour->alpha, shade.alpha);
}

}  // namespace KilnShape
