// Pixel engine state: depth, alpha compare, blending, fog, pixel format.

#include <algorithm>

#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

namespace {

// Replaces one field of a register word and keeps its neighbours. A value too wide is cut: shift
// 3, bits 3 and value 5 give mask 0x38 and store 0x28. The width must stay below 32, or the shift
// is undefined.
void Set(uint32_t& word, unsigned shift, unsigned bits, uint32_t value) {
    uint32_t mask = ((1u << bits) - 1u) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
}

}  // namespace

void GXSetZMode(BOOL compare, GXCompare function, BOOL update) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetZMode, compare, function, update);
    // Compare on, function 3 and update on give 1 + 6 + 16 = 23.
    uint32_t word = (compare ? 1u : 0u) | (function & 7u) << 1 | (update ? 1u << 4 : 0u);
    Ctx().zMode = word;
    WriteBp(kBpZMode, word);
}

void GXSetZCompLoc(BOOL beforeTexturing) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetZCompLoc, beforeTexturing);
    // Bit 6 sits in the same word as the formats of GXSetPixelFmt, so the kept copy is changed and
    // sent whole.
    Set(Ctx().pixelControl, 6, 1, beforeTexturing ? 1 : 0);
    WriteBp(kBpPixelControl, Ctx().pixelControl);
}

void GXSetPixelFmt(GXPixelFmt format, GXZFmt16 depthFormat) {
    const ApiCall tick;
    Set(Ctx().pixelControl, 0, 3, format);
    Set(Ctx().pixelControl, 3, 3, depthFormat);
    WriteBp(kBpPixelControl, Ctx().pixelControl);
    // The anti-aliased format turns on multisampling in the set-up unit.
    Context& c = Ctx();
    // genMode also carries the cull mode and the stage, channel and texgen counts, so one bit is
    // replaced and the rest sent again.
    Set(c.genMode, 16, 1, format == GX_PF_RGB565_Z16 ? 1 : 0);
    WriteBp(c, kBpGenMode, c.genMode);
}

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetAlphaCompare, comp0, ref0, op, comp1);
    WriteBp(kBpAlphaCompare, uint32_t{ref0} | uint32_t{ref1} << 8 | (comp0 & 7u) << 16 |
                                 (comp1 & 7u) << 19 | (op & 3u) << 22);
}

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination,
                    GXLogicOp logic) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetBlendMode, mode, source, destination, logic);
    uint32_t& word = Ctx().blendMode;
    // Subtracting sets the blend bit as well as bit 11. Bits 2 to 4 are left alone because they
    // belong to dither, colour update and alpha update.
    Set(word, 0, 1, mode == GX_BM_BLEND || mode == GX_BM_SUBTRACT);
    Set(word, 1, 1, mode == GX_BM_LOGIC);
    Set(word, 5, 3, destination);
    Set(word, 8, 3, source);
    Set(word, 11, 1, mode == GX_BM_SUBTRACT);
    Set(word, 12, 4, logic);
    WriteBp(kBpBlendMode, word);
}

void GXSetColorUpdate(BOOL update) {
    const ApiCall tick;
    Set(Ctx().blendMode, 3, 1, update ? 1 : 0);
    WriteBp(kBpBlendMode, Ctx().blendMode);
}

void GXSetAlphaUpdate(BOOL update) {
    const ApiCall tick;
    Set(Ctx().blendMode, 4, 1, update ? 1 : 0);
    WriteBp(kBpBlendMode, Ctx().blendMode);
}

void GXSetDither(BOOL dither) {
    const ApiCall tick;
    Set(Ctx().blendMode, 2, 1, dither ? 1 : 0);
    WriteBp(kBpBlendMode, Ctx().blendMode);
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetFog, type);
    // Eye depth from screen depth z (0 near plane, 1 far plane):
    // perspective a / (b - z), orthographic a × z; the fog distance is
    // (eye depth - start) / (end - start) = eye depth' - c with a scaled.
    float a = 0.0f, b = 0.5f, c = 0.0f;
    float range = endZ - startZ;
    // A zero range or equal planes would divide by zero; the neutral a, b and c above are sent
    // instead.
    if (type != GX_FOG_NONE && farZ != nearZ && range != 0.0f) {
        // Bit 3 of the type selects the orthographic form. Near 10, far 110, start 60, end 110
        // give a = 2 and c = 1: z = 0.5 yields 0 and z = 1 yields 1.
        if (type & 8) {
            a = (farZ - nearZ) / range;
            c = (startZ - nearZ) / range;
        } else {
            // Near 1, far 2, start 1, end 2 give a = 2, b = 2 and c = 1: z = 0 yields 2 / 2 - 1 =
            // 0, z = 1 yields 2 / 1 - 1 = 1.
            a = (farZ * nearZ) / ((farZ - nearZ) * range);
            b = farZ / (farZ - nearZ);
            c = startZ / range;
        }
    }
    WriteBp(kBpFogA, FloatTo24(a));
    WriteBp(kBpFogB, FloatTo24(b));
    WriteBp(kBpFogC, FloatTo24(c));
    WriteBp(kBpFogType, type & 15u);
    WriteBp(kBpFogColour, uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b);
}
