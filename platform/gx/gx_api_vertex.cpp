// Vertex descriptors, formats, arrays and immediate-mode vertex writes.

#include <bit>
#include <cstdio>

#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

namespace {

// Turns vertex layout calls and immediate-mode vertex data into bytes of the graphics command
// stream. The layout calls edit the context's shadow words (vcdLow, vcdHigh, vat) and then send
// the whole words as register writes, since one word holds the fields of several attributes; the
// descriptor getters answer from the same shadow. GXBegin writes the primitive's header, and the
// calls after it append raw big-endian values to the open display list or the FIFO. Nothing here
// compares those values with the descriptors, so the caller must write them in the order, sizes
// and number that the layout and GXBegin announced.
void SendVcd() {
    Context& c = Ctx();
    WriteCp(c, kCpVcdLow, c.vcdLow);
    WriteCp(c, kCpVcdHigh, c.vcdHigh);
}

// Changes the shadow only; the caller must follow with SendVcd. A matrix index has a single bit,
// so whatever type other than GX_NONE is given turns it on and reads back as GX_DIRECT. The other
// attributes hold the two-bit type, and an attribute outside the branches changes nothing.
void SetDescField(GXAttr attr, GXAttrType type) {
    Context& c = Ctx();
    uint32_t t = type & 3;
    // Replaces one field and keeps its neighbours. For GX_VA_TEX1 the shift is 2 and the width 2,
    // so the mask is 0xC and type 3 sets just those bits.
    auto set = [](uint32_t& word, unsigned shift, unsigned bits, uint32_t value) {
        uint32_t mask = ((1u << bits) - 1u) << shift;
        word = (word & ~mask) | ((value << shift) & mask);
    };
    if (attr == GX_VA_PNMTXIDX) {
        set(c.vcdLow, 0, 1, t != GX_NONE);
    } else if (attr <= GX_VA_TEX7MTXIDX) {
        set(c.vcdLow, attr, 1, t != GX_NONE);
    } else if (attr == GX_VA_POS) {
        set(c.vcdLow, 9, 2, t);
    } else if (attr == GX_VA_NRM || attr == GX_VA_NBT) {
        set(c.vcdLow, 11, 2, t);
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        set(c.vcdLow, 13 + 2 * (attr - GX_VA_CLR0), 2, t);
    } else if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) {
        set(c.vcdHigh, 2 * (attr - GX_VA_TEX0), 2, t);
    }
}

GXAttrType DescField(GXAttr attr) {
    Context& c = Ctx();
    auto get = [](uint32_t word, unsigned shift, unsigned bits) {
        return (word >> shift) & ((1u << bits) - 1u);
    };
    uint32_t t = 0;
    if (attr <= GX_VA_TEX7MTXIDX) {
        t = get(c.vcdLow, attr, 1) ? GX_DIRECT : GX_NONE;
    } else if (attr == GX_VA_POS) {
        t = get(c.vcdLow, 9, 2);
    } else if (attr == GX_VA_NRM) {
        t = get(c.vcdLow, 11, 2);
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        t = get(c.vcdLow, 13 + 2 * (attr - GX_VA_CLR0), 2);
    } else if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) {
        t = get(c.vcdHigh, 2 * (attr - GX_VA_TEX0), 2);
    }
    return static_cast<GXAttrType>(t);
}

// Each format has three shadow words, and most attributes take a run of one count bit, three type
// bits and, where hasFrac is set, five fraction bits. The position therefore fills bits 0 to 8 of
// the first word and the normal starts at bit 9. Only the shadow changes; the caller sends it with
// SendVat.
void SetVatField(uint32_t format, GXAttr attr, uint32_t count, uint32_t type, uint32_t frac) {
    uint32_t* w = Ctx().vat[format & 7];
    auto set = [](uint32_t& word, unsigned shift, unsigned bits, uint32_t value) {
        uint32_t mask = ((1u << bits) - 1u) << shift;
        word = (word & ~mask) | ((value << shift) & mask);
    };
    auto field = [&](uint32_t& word, unsigned shift, bool hasFrac) {
        set(word, shift, 1, count);
        set(word, shift + 1, 3, type);
        if (hasFrac)
            set(word, shift + 4, 5, frac);
    };
    switch (attr) {
        case GX_VA_POS:
            field(w[0], 0, true);
            break;
        case GX_VA_NRM:
        case GX_VA_NBT:
            field(w[0], 9, false);
            break;
        case GX_VA_CLR0:
            field(w[0], 13, false);
            break;
        case GX_VA_CLR1:
            field(w[0], 17, false);
            break;
        case GX_VA_TEX0:
            field(w[0], 21, true);
            break;
        case GX_VA_TEX1:
            field(w[1], 0, true);
            break;
        case GX_VA_TEX2:
            field(w[1], 9, true);
            break;
        case GX_VA_TEX3:
            field(w[1], 18, true);
            break;
        // This attribute straddles two words: count and type fill bits 27 to 30 of the second, and
        // the fraction opens the third. That is why GX_VA_TEX5 starts at bit 5 there.
        case GX_VA_TEX4:
            set(w[1], 27, 1, count);
            set(w[1], 28, 3, type);
            set(w[2], 0, 5, frac);
            break;
        case GX_VA_TEX5:
            field(w[2], 5, true);
            break;
        case GX_VA_TEX6:
            field(w[2], 14, true);
            break;
        case GX_VA_TEX7:
            field(w[2], 23, true);
            break;
        default:
            break;
    }
}

void SendVat(uint32_t format) {
    Context& c = Ctx();
    const uint32_t* w = c.vat[format & 7];
    // The registers are grouped by word, not by format: format 3 goes to kCpVatA + 3, kCpVatB + 3
    // and kCpVatC + 3.
    WriteCp(c, static_cast<uint8_t>(kCpVatA + (format & 7)), w[0]);
    WriteCp(c, static_cast<uint8_t>(kCpVatB + (format & 7)), w[1]);
    WriteCp(c, static_cast<uint8_t>(kCpVatC + (format & 7)), w[2]);
}

}  // namespace

void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    // Must be a named object: it keeps the call depth raised until the return, so GX calls nested
    // inside cost no further tick.
    const ApiCall tick;
    SetDescField(attr, type);
    SendVcd();
}

// Applies the entries in order and sends the result once, so a later duplicate wins and attributes
// not listed keep their setting. The list must end with GX_VA_NULL; a null list just sends the
// current words again.
void GXSetVtxDescv(const GXVtxDescList* list) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetVtxDescv);
    for (; list != nullptr && list->attr != GX_VA_NULL; ++list) {
        SetDescField(list->attr, list->type);
    }
    SendVcd();
}

void GXGetVtxDesc(GXAttr attr, GXAttrType* type) {
    const ApiCall tick;
    if (type)
        *type = DescField(attr);
}

// The caller's array needs room for 22 entries: nine matrix indices, position, normal, two
// colours, eight texture coordinates and the closing GX_VA_NULL. That ending lets the result go
// straight back to GXSetVtxDescv.
void GXGetVtxDescv(GXVtxDescList* list) {
    const ApiCall tick;
    if (list == nullptr)
        return;
    int n = 0;
    for (uint32_t attr = GX_VA_PNMTXIDX; attr <= GX_VA_TEX7; ++attr) {
        list[n++] = GXVtxDescList{static_cast<GXAttr>(attr), DescField(static_cast<GXAttr>(attr))};
    }
    list[n] = GXVtxDescList{GX_VA_NULL, GX_NONE};
}

void GXClearVtxDesc() {
    const ApiCall tick;
    Ctx().vcdLow = 0;
    Ctx().vcdHigh = 0;
    SendVcd();
}

void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac) {
    const ApiCall tick;
    SetVatField(format, attr, count, type, frac);
    SendVat(format);
}

// Collects the whole list in the shadow before sending, so the three words go out once however
// many attributes change.
void GXSetVtxAttrFmtv(GXVtxFmt format, const GXVtxAttrFmtList* list) {
    const ApiCall tick;
    for (; list != nullptr && list->attr != GX_VA_NULL; ++list) {
        SetVatField(format, list->attr, list->cnt, list->type, list->frac);
    }
    SendVat(format);
}

void GXSetArray(GXAttr attr, const void* base, uint8_t stride) {
    const ApiCall tick;
    uint32_t array;
    if (attr >= GX_VA_POS && attr <= GX_VA_TEX7) {
        array = attr - GX_VA_POS;
    } else if (attr >= GX_POS_MTX_ARRAY && attr <= GX_LIGHT_ARRAY) {
        // Position to GX_VA_TEX7 take arrays 0 to 11, so the matrix and light arrays follow from
        // 12.
        array = 12 + (attr - GX_POS_MTX_ARRAY);
    } else if (attr == GX_VA_NBT) {
        // Shares the normal's array, which is GX_VA_NRM - GX_VA_POS = 1.
        array = 1;
    } else {
        return;
    }
    Context& c = Ctx();
    // The console call carries no size: an array has a bound only inside the
    // arenas or declared host memory. Any other array reads as zeros.
    if (base != nullptr && !c.memory.Bounded(base) && !c.warnedUnboundedArray) {
        c.warnedUnboundedArray = true;
        std::fprintf(stderr,
                     "gx: vertex array %p lies outside the arenas and declared memory; "
                     "its elements read as zeros\n",
                     base);
    }
    WriteCp(c, static_cast<uint8_t>(kCpArrayBase + array), c.memory.Encode32(base, 0));
    WriteCp(c, static_cast<uint8_t>(kCpArrayStride + array), stride);
}

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount) {
    const ApiCall tick;
    // The primitive's low three bits are free for the format: GX_TRIANGLES (0x90) with format 2
    // and three vertices gives the bytes 92 00 03.
    uint8_t bytes[3] = {static_cast<uint8_t>(type | (format & 7))};
    PutU16(bytes + 1, vertexCount);
    WriteValues(Ctx(), bytes, {1, 2});
}

// Writes nothing, because the count given to GXBegin already marks where the primitive ends.
void GXEnd() {}

namespace {

// A vertex's values go into the FIFO as separate writes would put them,
// with one lookup of the context.
void WriteFloats(float x, float y, float z) {
    uint8_t bytes[12];
    // The float's bits are kept and only their byte order is set: 1.0f becomes 3F 80 00 00.
    PutU32(bytes, std::bit_cast<uint32_t>(x));
    PutU32(bytes + 4, std::bit_cast<uint32_t>(y));
    PutU32(bytes + 8, std::bit_cast<uint32_t>(z));
    // The sizes matter when the bytes do not fit in one piece: each coordinate is then written or
    // dropped as a unit of four bytes.
    WriteValues(Ctx(), bytes, {4, 4, 4});
}

void WriteFloats(float x, float y) {
    uint8_t bytes[8];
    PutU32(bytes, std::bit_cast<uint32_t>(x));
    PutU32(bytes + 4, std::bit_cast<uint32_t>(y));
    WriteValues(Ctx(), bytes, {4, 4});
}

void WriteShorts(uint16_t x, uint16_t y, uint16_t z) {
    uint8_t bytes[6];
    PutU16(bytes, x);
    PutU16(bytes + 2, y);
    PutU16(bytes + 4, z);
    WriteValues(Ctx(), bytes, {2, 2, 2});
}

void WriteShorts(uint16_t x, uint16_t y) {
    uint8_t bytes[4];
    PutU16(bytes, x);
    PutU16(bytes + 2, y);
    WriteValues(Ctx(), bytes, {2, 2});
}

}  // namespace

void GXPosition3f32(float x, float y, float z) {
    WriteFloats(x, y, z);
}
void GXPosition2f32(float x, float y) {
    WriteFloats(x, y);
}
void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
    // The casts keep the two's complement bits, so -2 is written as FF FE.
    WriteShorts(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(z));
}
void GXPosition2s16(int16_t x, int16_t y) {
    WriteShorts(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}
void GXPosition1x16(uint16_t index) {
    WriteU16(Ctx(), index);
}
void GXPosition1x8(uint8_t index) {
    WriteU8(Ctx(), index);
}
void GXNormal3f32(float x, float y, float z) {
    WriteFloats(x, y, z);
}
void GXNormal3s16(int16_t x, int16_t y, int16_t z) {
    GXPosition3s16(x, y, z);
}
void GXNormal1x16(uint16_t index) {
    WriteU16(Ctx(), index);
}
void GXNormal1x8(uint8_t index) {
    WriteU8(Ctx(), index);
}
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    // The four components go as one write, so a full FIFO drops the colour whole.
    WriteBytes(Ctx(), bytes, 4);
}
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t bytes[3] = {r, g, b};
    WriteBytes(Ctx(), bytes, 3);
}
void GXColor1u32(uint32_t rgba) {
    // Red is the top byte: 0x11223344 yields the same bytes as GXColor4u8(0x11, 0x22, 0x33, 0x44).
    WriteU32(Ctx(), rgba);
}
void GXColor1u16(uint16_t packed) {
    WriteU16(Ctx(), packed);
}
void GXColor1x16(uint16_t index) {
    WriteU16(Ctx(), index);
}
void GXColor1x8(uint8_t index) {
    WriteU8(Ctx(), index);
}
void GXTexCoord2f32(float s, float t) {
    WriteFloats(s, t);
}
void GXTexCoord2u16(uint16_t s, uint16_t t) {
    WriteShorts(s, t);
}
void GXTexCoord2s16(int16_t s, int16_t t) {
    WriteShorts(static_cast<uint16_t>(s), static_cast<uint16_t>(t));
}
void GXTexCoord1f32(float s) {
    WriteU32(Ctx(), std::bit_cast<uint32_t>(s));
}
void GXTexCoord1x16(uint16_t index) {
    WriteU16(Ctx(), index);
}
void GXTexCoord1x8(uint8_t index) {
    WriteU8(Ctx(), index);
}
// In a vertex the matrix indices come before the position, so call this ahead of GXPosition.
void GXMatrixIndex1u8(uint8_t index) {
    WriteU8(Ctx(), index);
}
