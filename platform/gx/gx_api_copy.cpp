// Copies out of the embedded frame buffer and the render modes.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gx/efb_copy.h"
#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "gx/texture_decoder.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

namespace {

// Packs the rectangle into two registers, 10 bits per value. Sizes are stored less one: 640 by 480
// goes out as 639 | 479 << 10. The clamp comes first because a width of 0 would wrap when one is
// subtracted; 1024 becomes 1023, the most 10 bits hold.
void SendSource(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    uint32_t w = std::clamp<uint32_t>(width, 1, 1024) - 1;
    uint32_t h = std::clamp<uint32_t>(height, 1, 1024) - 1;
    WriteBp(kBpCopySourceTopLeft, (left & 0x3FFu) | (top & 0x3FFu) << 10);
    WriteBp(kBpCopySourceSize, w | h << 10);
}

}  // namespace

// Alpha sits above red and green above blue, so alpha 255 with red 16 gives 0xFF10. The depth
// keeps its low 24 bits.
void GXSetCopyClear(GXColor colour, uint32_t depth) {
    const ApiCall tick;
    WriteBp(kBpClearAr, uint32_t{colour.a} << 8 | colour.r);
    WriteBp(kBpClearGb, uint32_t{colour.g} << 8 | colour.b);
    WriteBp(kBpClearZ, depth & 0xFFFFFF);
}

// Only records the rectangle; GXCopyDisp sends it. GXSetDispCopyYScale counts its lines from
// dispCopyHeight, so call this first when that result matters.
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    const ApiCall tick;
    Ctx().dispCopyHeight = height;
    Ctx().dispSource[0] = left;
    Ctx().dispSource[1] = top;
    Ctx().dispSource[2] = width;
    Ctx().dispSource[3] = height;
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
    const ApiCall tick;
    Ctx().dispDestination[0] = width;
    Ctx().dispDestination[1] = height;
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
    const ApiCall tick;
    if (efbHeight == 0)
        return 1.0f;
    float scale = static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
    // The register holds 256 / scale in 9 bits; pick the value whose line
    // count reaches the requested height.
    uint32_t step = static_cast<uint32_t>(256.0f / scale);
    // A smaller step is a larger scale, so this steps down until enough lines come out or step is
    // 1. For 448 to 480 lines the search starts at 238, truncated from 238.9.
    while (step > 1 && DisplayCopyLines(efbHeight, step) < xfbHeight)
        --step;
    return 256.0f / static_cast<float>(step);
}

uint16_t GXGetNumXfbLines(uint16_t efbHeight, float scale) {
    const ApiCall tick;
    if (!(scale > 0.0f))
        return efbHeight;
    // The clamp keeps the step above 0 and within 9 bits: a scale of 2 gives 128, while 0.25 would
    // give 1024 and is held at 511.
    auto step = static_cast<uint32_t>(std::clamp(256.0f / scale, 1.0f, 511.0f));
    return static_cast<uint16_t>(DisplayCopyLines(efbHeight, step));
}

uint32_t GXSetDispCopyYScale(float scale) {
    const ApiCall tick;
    // The negated test catches NaN as well as zero and negative scales; they fall back to 1, which
    // is step 256.
    if (!(scale > 0.0f))
        scale = 1.0f;
    auto step = static_cast<uint32_t>(std::clamp(256.0f / scale, 1.0f, 511.0f));
    Ctx().yScaleStep = step;
    return DisplayCopyLines(Ctx().dispCopyHeight, step);
}

void GXSetDispCopyGamma(GXGamma gamma) {
    const ApiCall tick;
    Ctx().copyGamma = gamma & 3u;
}

void GXSetCopyFilter(BOOL antiAlias, const uint8_t samplePattern[12][2], BOOL verticalFilter,
                     const uint8_t coefficients[7]) {
    const ApiCall tick;
    Context& c = Ctx();
    // Three sample positions share a register, each a byte with x in the low four bits and y in
    // the high four. Without anti-aliasing or a pattern they are all 6, 6, making each word
    // 0x666666.
    for (int r = 0; r < 4; ++r) {
        uint32_t word = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t x = antiAlias && samplePattern ? samplePattern[r * 3 + i][0] & 15u : 6u;
            uint32_t y = antiAlias && samplePattern ? samplePattern[r * 3 + i][1] & 15u : 6u;
            word |= (x | y << 4) << (8 * i);
        }
        WriteBp(c, static_cast<uint8_t>(kBpSamplePattern0 + r), word);
    }
    // These taps stand when the filter is off or no coefficients are given.
    uint8_t taps[7] = {0, 0, 21, 22, 21, 0, 0};
    if (verticalFilter && coefficients) {
        std::memcpy(taps, coefficients, 7);
    }
    c.copyVerticalFilter = verticalFilter != 0;
    uint32_t low = 0, high = 0;
    // Six bits per tap, four taps in the first register and three in the second. The default taps
    // give low = 21 << 12 | 22 << 18 and high = 21.
    for (int i = 0; i < 4; ++i)
        low |= (taps[i] & 63u) << (6 * i);
    for (int i = 0; i < 3; ++i)
        high |= (taps[4 + i] & 63u) << (6 * i);
    WriteBp(c, kBpCopyFilter0, low);
    WriteBp(c, kBpCopyFilter1, high);
}

void GXSetCopyClamp(GXFBClamp clamp) {
    const ApiCall tick;
    Ctx().copyClamp = clamp & 3u;
}

// Turns the recorded display settings into register writes. The execute command goes last, once
// the source, destination, stride and scale it works from are set.
void GXCopyDisp(void* destination, BOOL clear) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::CopyDisp, clear);
    Context& c = Ctx();
    SendSource(c.dispSource[0], c.dispSource[1], c.dispSource[2], c.dispSource[3]);
    // What the copy writes: whole lines but the last, which ends with the
    // last pixel pair of the source's width.
    size_t stride = size_t{c.dispDestination[0]} * 2;
    // Two pixels take four bytes, so an odd width rounds up: 607 gives 304 * 4 = 1216 bytes. The
    // stride caps this when the destination is narrower than the source.
    size_t lastLine = std::min<size_t>((size_t{c.dispSource[2]} + 1) / 2 * 4, stride);
    size_t bytes = (DisplayCopyLines(c.dispSource[3], c.yScaleStep) - 1) * stride + lastLine;
    WriteBp(c, kBpCopyDestination, c.memory.Encode24(destination, bytes));
    WriteBp(c, kBpCopyDestinationSize, c.dispDestination[0] & 0xFFFu);
    WriteBp(c, kBpCopyYScale, c.yScaleStep & 0x1FFu);
    CopyCommand command;
    command.clampTop = c.copyClamp & GX_CLAMP_TOP;
    command.clampBottom = c.copyClamp & GX_CLAMP_BOTTOM;
    command.gamma = static_cast<uint8_t>(c.copyGamma);
    command.clear = clear != 0;
    command.display = true;
    command.verticalFilter = c.copyVerticalFilter;
    WriteBp(c, kBpCopyExecute, EncodeCopyCommand(command));
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    const ApiCall tick;
    Context& c = Ctx();
    c.texSource[0] = left;
    c.texSource[1] = top;
    c.texSource[2] = width;
    c.texSource[3] = height;
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, BOOL halve) {
    const ApiCall tick;
    Context& c = Ctx();
    c.texCopyWidth = width;
    c.texCopyHeight = height;
    c.texCopyFormat = format;
    c.texCopyHalve = halve != 0;
}

void GXCopyTex(void* destination, BOOL clear) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::CopyTex, clear);
    Context& c = Ctx();
    SendSource(c.texSource[0], c.texSource[1], c.texSource[2], c.texSource[3]);
    uint32_t step = c.texCopyHalve ? 2 : 1;
    // The destination's width is its row pitch: a copy narrower than the
    // texture fills the top-left of it (a narrower destination than the
    // copy keeps the copy's own width).
    const uint32_t copied = c.texSource[2] / step;
    // Halving a 640 wide source copies 320 pixels: a texture width of 512 makes the pitch 512, one
    // of 256 leaves it at 320.
    const uint32_t pitch = std::max<uint32_t>(copied, c.texCopyWidth);
    size_t bytes = LevelSize(c.texCopyFormat & 0x7Fu, pitch, c.texSource[3] / step);
    WriteBp(c, kBpCopyDestination, c.memory.Encode24(destination, bytes));
    WriteBp(c, kBpCopyDestinationSize, pitch & 0xFFFu);
    CopyCommand command;
    // Both edges are clamped here, whatever GXSetCopyClamp chose for display copies.
    command.clampTop = true;
    command.clampBottom = true;
    command.format = static_cast<uint8_t>(c.texCopyFormat & 0x7Fu);
    command.clear = clear != 0;
    command.halve = c.texCopyHalve;
    command.display = false;
    WriteBp(c, kBpCopyExecute, EncodeCopyCommand(command));
}

// Takes the margins off both sides, so sizes lose twice the margin and origins move by one. Both
// pointers may name the same object, since verticalEfb is worked out before either height changes.
void GXAdjustForOverscan(const GXRenderModeObj* source, GXRenderModeObj* destination,
                         uint16_t horizontal, uint16_t vertical) {
    if (source == nullptr || destination == nullptr)
        return;
    if (source != destination)
        *destination = *source;
    // The embedded frame buffer loses lines in proportion: an anti-aliased
    // mode draws half the picture per pass.
    uint16_t verticalEfb = static_cast<uint16_t>(
        source->xfbHeight != 0 ? vertical * source->efbHeight / source->xfbHeight : vertical);
    // With efbHeight 264 and xfbHeight 528, a vertical margin of 16 gives verticalEfb 8: the
    // heights become 248 and 496.
    destination->fbWidth = static_cast<uint16_t>(source->fbWidth - 2 * horizontal);
    destination->efbHeight = static_cast<uint16_t>(source->efbHeight - 2 * verticalEfb);
    destination->xfbHeight = static_cast<uint16_t>(source->xfbHeight - 2 * vertical);
    destination->viXOrigin = static_cast<uint16_t>(source->viXOrigin + horizontal);
    destination->viYOrigin = static_cast<uint16_t>(source->viYOrigin + vertical);
    destination->viWidth = static_cast<uint16_t>(source->viWidth - 2 * horizontal);
    destination->viHeight = static_cast<uint16_t>(source->viHeight - 2 * vertical);
}
