// Texture environment stages, registers and konst colours.

#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "gx/register_file.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

namespace {

// The CPU keeps the combiner words so that the inputs and the operation,
// set by separate calls, go out together.
struct TevShadow {
    // One word per stage, with the inputs in the low 16 bits and the operation in bits 16 to 23.
    uint32_t colour[16] = {};
    uint32_t alpha[16] = {};
};

// The single copy lasts for the whole run and is not part of the Context, so GXInit's reset of the
// Context does not reach it.
TevShadow& Shadow() {
    static TevShadow shadow;
    return shadow;
}

// Both the mask and the shifted value are limited to the field, so an oversized argument cannot
// spill into the next one.
void Set(uint32_t& word, unsigned shift, unsigned bits, uint32_t value) {
    uint32_t mask = ((1u << bits) - 1u) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
}

// Operation fields: a compare op is stored as bias 3 with the compare mode
// in scale (high bits) and sub (low bit).
void SetOp(uint32_t& word, GXTevOp op, GXTevBias bias, GXTevScale scale, BOOL clamp,
           GXTevRegID out) {
    if (op >= GX_TEV_COMP_R8_GT) {
        // An op five above GX_TEV_COMP_R8_GT has mode 5: bit 18 gets 1 and bits 20 to 21 get 2.
        // The caller's bias and scale are not used on this path.
        uint32_t mode = op - GX_TEV_COMP_R8_GT;
        Set(word, 16, 2, 3);
        Set(word, 18, 1, mode & 1);
        Set(word, 20, 2, mode >> 1);
    } else {
        Set(word, 16, 2, bias);
        // Any op below the compare range other than GX_TEV_SUB is stored as an add.
        Set(word, 18, 1, op == GX_TEV_SUB);
        Set(word, 20, 2, scale);
    }
    Set(word, 19, 1, clamp ? 1 : 0);
    Set(word, 22, 2, out);
}

}  // namespace

// Clears the CPU copy and sends nothing; the registers follow when the stage setters next write
// their words.
void ResetTevShadow() {
    Shadow() = TevShadow{};
}

void GXSetNumTevStages(uint8_t count) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetNumTevStages, count);
    Context& c = Ctx();
    // The field holds the count less one, so 16 stages fit in four bits as 15. A count of 0 is
    // stored like 1, which avoids wrapping below zero.
    uint32_t stages = count == 0 ? 0 : count - 1u;
    c.genMode = (c.genMode & ~(15u << 10)) | (stages & 15u) << 10;
    WriteBp(c, kBpGenMode, c.genMode);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID channel) {
    const ApiCall tick;
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    Context& c = Ctx();
    // Two stages share a word, the odd one in the upper half: stage 5 uses word 2 from bit 12. The
    // kept word preserves the other stage's half when this one is sent.
    uint32_t& word = c.tevOrder[stage / 2];
    unsigned base = (stage & 1) ? 12 : 0;
    bool enabled = map != GX_TEXMAP_NULL;
    uint32_t channelCode = 7;
    // A colour channel and its alpha partner select the same rasterised channel, since the field
    // names the pair; values outside the two pairs send 7.
    switch (channel) {
        case GX_COLOR0:
        case GX_ALPHA0:
        case GX_COLOR0A0:
            channelCode = 0;
            break;
        case GX_COLOR1:
        case GX_ALPHA1:
        case GX_COLOR1A1:
            channelCode = 1;
            break;
        default:
            channelCode = 7;
            break;
    }
    // A stage without a map gets map 0 with its enable bit off, so the null enumerator never
    // reaches the three-bit field.
    Set(word, base, 3, enabled ? map & 7u : 0u);
    Set(word, base + 3, 3, coord == GX_TEXCOORD_NULL ? 0u : coord & 7u);
    Set(word, base + 6, 1, enabled ? 1u : 0u);
    Set(word, base + 7, 3, channelCode);
    WriteBp(c, static_cast<uint8_t>(kBpTevOrder0 + stage / 2), word);
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetTevColorIn, stage, a, b, c);
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    uint32_t& word = Shadow().colour[stage];
    // The inputs are packed in reverse, d lowest and a highest. The operation bits above them stay
    // as GXSetTevColorOp left them.
    Set(word, 0, 4, d);
    Set(word, 4, 4, c);
    Set(word, 8, 4, b);
    Set(word, 12, 4, a);
    // Colour and alpha registers alternate, hence the step of two: stage 3 is six registers past
    // the first.
    WriteBp(static_cast<uint8_t>(kBpTevColourEnv0 + 2 * stage), word);
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d) {
    const ApiCall tick;
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    uint32_t& word = Shadow().alpha[stage];
    // Alpha inputs are three bits wide and start at bit 4. Bits 0 to 3 are not written by the
    // setters here and keep the zero from the reset.
    Set(word, 4, 3, d);
    Set(word, 7, 3, c);
    Set(word, 10, 3, b);
    Set(word, 13, 3, a);
    WriteBp(static_cast<uint8_t>(kBpTevAlphaEnv0 + 2 * stage), word);
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, BOOL clamp,
                     GXTevRegID out) {
    const ApiCall tick;
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    uint32_t& word = Shadow().colour[stage];
    // Changes bits 16 to 23 alone, so this call and GXSetTevColorIn may come in either order.
    SetOp(word, op, bias, scale, clamp, out);
    WriteBp(static_cast<uint8_t>(kBpTevColourEnv0 + 2 * stage), word);
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, BOOL clamp,
                     GXTevRegID out) {
    const ApiCall tick;
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    uint32_t& word = Shadow().alpha[stage];
    // The operation fields lie at the same bits in the alpha word, so SetOp serves both.
    SetOp(word, op, bias, scale, clamp, out);
    WriteBp(static_cast<uint8_t>(kBpTevAlphaEnv0 + 2 * stage), word);
}

namespace {

// Splits a colour over two registers, red with alpha and blue with green. Konst colours use the
// same register numbers as the ordinary ones; bit 23 tells them apart and must be set in both
// halves.
void SendRegister(uint32_t reg, int32_t r, int32_t g, int32_t b, int32_t a, bool konst) {
    // Keeps eleven bits in two's complement: 255 stays 0xFF and -1 becomes 0x7FF. Values outside
    // -1024 to 1023 wrap.
    auto s11 = [](int32_t v) { return static_cast<uint32_t>(v) & 0x7FFu; };
    uint32_t flag = konst ? 1u << 23 : 0u;
    WriteBp(static_cast<uint8_t>(kBpTevRegisterLow0 + 2 * reg), s11(r) | s11(a) << 12 | flag);
    WriteBp(static_cast<uint8_t>(kBpTevRegisterHigh0 + 2 * reg), s11(b) | s11(g) << 12 | flag);
}

}  // namespace

void GXSetTevColor(GXTevRegID reg, GXColor colour) {
    const ApiCall tick;
    SendRegister(reg & 3u, colour.r, colour.g, colour.b, colour.a, false);
}

// Unlike the 8-bit form above, this one can load negative components and values over 255.
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 colour) {
    const ApiCall tick;
    SendRegister(reg & 3u, colour.r, colour.g, colour.b, colour.a, false);
}

void GXSetTevKColor(GXTevKColorID id, GXColor colour) {
    const ApiCall tick;
    SendRegister(id & 3u, colour.r, colour.g, colour.b, colour.a, true);
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel selection) {
    const ApiCall tick;
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    uint32_t& word = Ctx().konstSelect[stage / 2];
    // A word serves two stages, with colour selections at bits 4 and 14 and alpha selections at 9
    // and 19. Stage 3 therefore changes bits 14 to 18 of word 1.
    Set(word, (stage & 1) ? 14 : 4, 5, selection);
    WriteBp(static_cast<uint8_t>(kBpKonstSelect0 + stage / 2), word);
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel selection) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetTevKAlphaSel, stage, selection);
    if (stage >= GX_MAX_TEVSTAGE)
        return;
    uint32_t& word = Ctx().konstSelect[stage / 2];
    // Sits just above the colour selection of the same stage, so the two setters do not disturb
    // each other.
    Set(word, (stage & 1) ? 19 : 9, 5, selection);
    WriteBp(static_cast<uint8_t>(kBpKonstSelect0 + stage / 2), word);
}
