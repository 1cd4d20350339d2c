// Matrices, projection, viewport, scissor, culling, colour channels, lights
// and texture-coordinate generation.

#include <bit>
#include <cstring>

#include "gx/gx_context.h"
#include "gx/gx_regs.h"
#include "host/gx_call_log.h"
#include "rvl/gx.h"

using namespace gx;

namespace {

// Keeps the bit pattern and does not convert the number: 1.0 becomes 0x3F800000.
uint32_t Word(float value) {
    return std::bit_cast<uint32_t>(value);
}

// The buffer holds 16 words, so count must not exceed that; the callers here pass 8, 9 or 12.
void LoadRows(uint16_t address, const float* values, uint32_t count) {
    uint32_t words[16];
    for (uint32_t i = 0; i < count; ++i)
        words[i] = Word(values[i]);
    WriteXfRegisters(address, words, count);
}

void SendGenMode() {
    WriteBp(kBpGenMode, Ctx().genMode);
}

// Culling, channel count and texgen count are fields of one register shared with the stage count
// and the multisample bit. The kept word is updated and sent whole so the other fields survive.
void SetGenModeField(unsigned shift, unsigned bits, uint32_t value) {
    uint32_t mask = ((1u << bits) - 1u) << shift;
    Ctx().genMode = (Ctx().genMode & ~mask) | ((value << shift) & mask);
    SendGenMode();
}

// The vertex loader and the transform unit each hold a copy of the matrix indices. Both get both
// words here, so they cannot drift apart.
void SendMatrixIndex() {
    Context& c = Ctx();
    WriteCp(c, kCpMatrixIndexA, c.matrixIndexA);
    WriteCp(c, kCpMatrixIndexB, c.matrixIndexB);
    WriteXfRegister(c, kXfMatrixIndexA, c.matrixIndexA);
    WriteXfRegister(c, kXfMatrixIndexB, c.matrixIndexB);
}

// A load of XF registers from an indexed array: the opcode, the element's
// index and the registers' count and address.
void WriteIndexedLoad(uint8_t opcode, uint16_t index, uint16_t word) {
    uint8_t bytes[5] = {opcode};
    PutU16(bytes + 1, index);
    PutU16(bytes + 3, word);
    // The list gives the width of each value, one opcode byte and two 16-bit words, which together
    // make the five bytes.
    WriteValues(Ctx(), bytes, {1, 2, 2});
}

// Red goes in the top byte and alpha in the lowest: opaque black packs to 0x000000FF.
uint32_t PackColour(GXColor c) {
    return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
}

}  // namespace

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetProjection, type);
    float values[7];
    values[0] = static_cast<float>(type);
    // The transform unit needs six matrix entries. The x and y offsets sit in the third column for
    // perspective and in the fourth for orthographic.
    if (type == GX_PERSPECTIVE) {
        values[1] = m[0][0];
        values[2] = m[0][2];
        values[3] = m[1][1];
        values[4] = m[1][2];
    } else {
        values[1] = m[0][0];
        values[2] = m[0][3];
        values[3] = m[1][1];
        values[4] = m[1][3];
    }
    values[5] = m[2][2];
    values[6] = m[2][3];
    GXSetProjectionv(values);
}

void GXSetProjectionv(const float* values) {
    const ApiCall tick;
    Context& c = Ctx();
    // Keeps the caller's layout, type first, so what GXGetProjectionv returns can be passed
    // straight back in.
    std::memcpy(c.projection, values, sizeof(c.projection));
    uint32_t words[7];
    for (int i = 0; i < 6; ++i)
        words[i] = Word(values[i + 1]);
    // The registers want the type last and as an integer, while the array has it first and as a
    // float.
    words[6] = values[0] != 0.0f ? 1u : 0u;
    WriteXfRegisters(c, kXfProjection, words, 7);
}

void GXGetProjectionv(float* values) {
    const ApiCall tick;
    std::memcpy(values, Ctx().projection, sizeof(Ctx().projection));
}

void GXLoadPosMtxImm(const Mtx m, uint32_t id) {
    const ApiCall tick;
    // An id counts rows of four words, so id 3 starts 12 words in and its three rows fill 12 to
    // 23.
    LoadRows(static_cast<uint16_t>(kXfPositionMatrices + id * 4), &m[0][0], 12);
}

void GXLoadPosMtxIndx(uint16_t index, uint32_t id) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::LoadPosMtxIndx, index, id);
    // The upper four bits hold the register count less one, 11 for a 3 x 4 matrix, and the low
    // twelve bits the address.
    WriteIndexedLoad(kOpLoadIndexA, index,
                     static_cast<uint16_t>(11u << 12 | ((kXfPositionMatrices + id * 4) & 0xFFF)));
}

void GXLoadNrmMtxImm(const Mtx m, uint32_t id) {
    const ApiCall tick;
    float rows[9];
    for (int r = 0; r < 3; ++r) {
        // Takes the left 3 x 3 part and drops the translation column, since normals are
        // directions.
        for (int c = 0; c < 3; ++c)
            rows[r * 3 + c] = m[r][c];
    }
    // Normal rows are three words long, so the same id scales by 3 here: id 27 covers words 81 to
    // 89.
    LoadRows(static_cast<uint16_t>(kXfNormalMatrices + id * 3), rows, 9);
}

void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id) {
    const ApiCall tick;
    WriteIndexedLoad(kOpLoadIndexB, index,
                     static_cast<uint16_t>(8u << 12 | ((kXfNormalMatrices + id * 3) & 0xFFF)));
}

void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type) {
    const ApiCall tick;
    // Post-transform matrices have their own memory and load as three rows whatever the type says.
    if (id >= GX_PTTEXMTX0) {
        LoadRows(static_cast<uint16_t>(kXfPostMatrices + (id - GX_PTTEXMTX0) * 4), &m[0][0], 12);
        return;
    }
    // Ordinary texture matrices share the position matrix memory, so a load overwrites a position
    // matrix whose rows overlap. A 2 x 4 matrix sends two rows, eight words.
    LoadRows(static_cast<uint16_t>(kXfPositionMatrices + id * 4), &m[0][0],
             type == GX_MTX2x4 ? 8 : 12);
}

void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexMtxType type) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::LoadTexMtxIndx, index, id);
    uint32_t count = type == GX_MTX2x4 ? 8 : 12;
    uint32_t address = id >= GX_PTTEXMTX0 ? kXfPostMatrices + (id - GX_PTTEXMTX0) * 4 : id * 4;
    WriteIndexedLoad(kOpLoadIndexC, index,
                     static_cast<uint16_t>((count - 1) << 12 | (address & 0xFFF)));
}

void GXSetCurrentMtx(uint32_t id) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetCurrentMtx, id);
    Context& c = Ctx();
    // The low six bits select the position and normal matrix; the bits above belong to texture
    // coordinates 0 to 3 and are kept.
    c.matrixIndexA = (c.matrixIndexA & ~63u) | (id & 63u);
    SendMatrixIndex();
}

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field) {
    const ApiCall tick;
    Context& c = Ctx();
    // Field 0 moves the picture up half a line for interlaced output. The moved value is also what
    // GXGetViewportv returns.
    if (field == 0) {
        top -= 0.5f;
    }
    const float values[6] = {left, top, width, height, nearZ, farZ};
    std::memcpy(c.viewport, values, sizeof(values));
    // Clip x and y run from -1 to 1, so half the size is the scale. A 640 x 480 viewport gives 320
    // and -240, negative because clip y points up and screen lines count down.
    float sx = width / 2.0f;
    float sy = -height / 2.0f;
    // Depth is scaled to 24 bits. Clip z runs from -1 at the near plane to 0 at the far plane, so
    // adding oz yields nearZ and farZ times 16777215.
    float sz = (farZ - nearZ) * 16777215.0f;
    // GXSetScissor and GXSetScissorBoxOffset add the same bias; changing it in one place would
    // shift the picture against its scissor box.
    float ox = left + width / 2.0f + static_cast<float>(kGuardBias);
    float oy = top + height / 2.0f + static_cast<float>(kGuardBias);
    float oz = farZ * 16777215.0f;
    const uint32_t words[6] = {Word(sx), Word(sy), Word(sz), Word(ox), Word(oy), Word(oz)};
    WriteXfRegisters(c, kXfViewport, words, 6);
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
    const ApiCall tick;
    // The casts go through int32_t because turning a negative float directly into an unsigned
    // integer is undefined.
    host::gx::LogCall(host::gx::LoggedCall::SetViewport,
                      static_cast<uint32_t>(static_cast<int32_t>(left)),
                      static_cast<uint32_t>(static_cast<int32_t>(top)),
                      static_cast<uint32_t>(static_cast<int32_t>(width)),
                      static_cast<uint32_t>(static_cast<int32_t>(height)));
    GXSetViewportJitter(left, top, width, height, nearZ, farZ, 1);
}

void GXGetViewportv(float* values) {
    const ApiCall tick;
    std::memcpy(values, Ctx().viewport, sizeof(Ctx().viewport));
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetScissor, left, top, width, height);
    Context& c = Ctx();
    // Keeps the caller's numbers without the bias, for GXGetScissor to return.
    c.scissor[0] = left;
    c.scissor[1] = top;
    c.scissor[2] = width;
    c.scissor[3] = height;
    uint32_t t = (top + kGuardBias) & 0x7FF, l = (left + kGuardBias) & 0x7FF;
    uint32_t b = (top + height - 1 + kGuardBias) & 0x7FF,
             r = (left + width - 1 + kGuardBias) & 0x7FF;
    if (width == 0 || height == 0) {
        // An empty box: bottom above top.
        b = t == 0 ? 0 : t - 1;
        r = l == 0 ? 0 : l - 1;
    }
    WriteBp(c, kBpScissorTopLeft, t | l << 12);
    WriteBp(c, kBpScissorBottomRight, b | r << 12);
}

void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height) {
    const ApiCall tick;
    Context& c = Ctx();
    if (left)
        *left = c.scissor[0];
    if (top)
        *top = c.scissor[1];
    if (width)
        *width = c.scissor[2];
    if (height)
        *height = c.scissor[3];
}

void GXSetScissorBoxOffset(int32_t xOffset, int32_t yOffset) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetScissorBoxOffset, static_cast<uint32_t>(xOffset),
                      static_cast<uint32_t>(yOffset));
    // The register counts in steps of two pixels, so the biased offset is halved and its lowest
    // bit is lost.
    uint32_t x = static_cast<uint32_t>(xOffset + kGuardBias) >> 1;
    uint32_t y = static_cast<uint32_t>(yOffset + kGuardBias) >> 1;
    WriteBp(kBpScissorOffset, (x & 0x3FF) | (y & 0x3FF) << 10);
}

void GXSetCullMode(GXCullMode mode) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetCullMode, mode);
    // The mode is kept apart from genMode so that GXGetCullMode can return it without unpacking
    // the field.
    Ctx().cullMode = mode;
    SetGenModeField(14, 2, mode);
}

void GXGetCullMode(GXCullMode* mode) {
    const ApiCall tick;
    if (mode)
        *mode = Ctx().cullMode;
}

void GXSetNumChans(uint8_t count) {
    const ApiCall tick;
    host::gx::LogCall(host::gx::LoggedCall::SetNumChans, count);
    // The transform unit and the set-up unit each hold this count and have to agree on it, so both
    // are written.
    WriteXfRegister(kXfNumColours, count);
    SetGenModeField(4, 3, count);
}

void GXSetChanCtrl(GXChannelID channel, BOOL enable, GXColorSrc ambientSource,
                   GXColorSrc materialSource, uint32_t lightMask, GXDiffuseFn diffuse,
                   GXAttnFn attenuation) {
    const ApiCall tick;
    // The light mask is split: lights 0 to 3 go to bits 2 to 5 and lights 4 to 7 to bits 11 to 14.
    // Mask 0x21 sets bits 2 and 12. Specular attenuation forces the diffuse field to 0.
    uint32_t word = (materialSource & 1u) | (enable ? 2u : 0u) | (lightMask & 15u) << 2 |
                    (ambientSource & 1u) << 6 |
                    (attenuation == GX_AF_SPEC ? 0u : diffuse & 3u) << 7 | (attenuation & 3u) << 9 |
                    ((lightMask >> 4) & 15u) << 11;
    // Control registers 0 and 1 are the colours and 2 and 3 the alphas, so a combined channel
    // sends the same word twice.
    auto send = [&](uint32_t index) {
        Ctx().channelCtrl[index] = word;
        WriteXfRegister(static_cast<uint16_t>(kXfColourCtrl0 + index), word);
    };
    switch (channel) {
        case GX_COLOR0:
            send(0);
            break;
        case GX_COLOR1:
            send(1);
            break;
        case GX_ALPHA0:
            send(2);
            break;
        case GX_ALPHA1:
            send(3);
            break;
        case GX_COLOR0A0:
            send(0);
            send(2);
            break;
        case GX_COLOR1A1:
            send(1);
            send(3);
            break;
        default:
            break;
    }
}

namespace {

// One register holds all four components, but a caller may set colour or alpha alone. The missing
// part comes from the copy in the Context, which is updated and sent whole.
void SetChannelColour(GXColor* colours, uint16_t base, GXChannelID channel, GXColor colour) {
    int index = (channel == GX_COLOR1 || channel == GX_ALPHA1 || channel == GX_COLOR1A1) ? 1 : 0;
    GXColor& target = colours[index];
    if (channel == GX_COLOR0 || channel == GX_COLOR1) {
        target = GXColor{colour.r, colour.g, colour.b, target.a};
    } else if (channel == GX_ALPHA0 || channel == GX_ALPHA1) {
        target.a = colour.a;
    } else {
        target = colour;
    }
    WriteXfRegister(static_cast<uint16_t>(base + index), PackColour(target));
}

}  // namespace

void GXSetChanAmbColor(GXChannelID channel, GXColor colour) {
    const ApiCall tick;
    SetChannelColour(Ctx().ambient, kXfAmbient0, channel, colour);
}

void GXSetChanMatColor(GXChannelID channel, GXColor colour) {
    const ApiCall tick;
    SetChannelColour(Ctx().material, kXfMaterial0, channel, colour);
}

void GXInitLightPos(GXLightObj* light, float x, float y, float z) {
    const ApiCall tick;
    light->position[0] = x;
    light->position[1] = y;
    light->position[2] = z;
}

void GXInitLightDir(GXLightObj* light, float x, float y, float z) {
    const ApiCall tick;
    // The direction is stored negated and GXLoadLightObjImm sends it as stored, so the sign must
    // not be flipped again there.
    light->direction[0] = -x;
    light->direction[1] = -y;
    light->direction[2] = -z;
}

void GXInitLightColor(GXLightObj* light, GXColor colour) {
    const ApiCall tick;
    light->colour = colour;
}

void GXLoadLightObjImm(const GXLightObj* light, GXLightID id) {
    const ApiCall tick;
    if (light == nullptr || id == GX_LIGHT_NULL)
        return;
    // An id is a one-bit mask and the bit's position is the light's index: 0x04 gives 2. Positions
    // past 7 are rejected below.
    uint32_t index = static_cast<uint32_t>(std::countr_zero(static_cast<uint32_t>(id)));
    if (index >= 8)
        return;
    uint32_t words[16] = {};
    words[kXfLightColour] = PackColour(light->colour);
    words[4] = Word(1.0f);  // angle and distance attenuation: none
    words[7] = Word(1.0f);
    // The attenuation terms not set above stay zero from the initialiser, so both factors are
    // constant whatever the angle or distance.
    for (int i = 0; i < 3; ++i) {
        words[kXfLightPosition + i] = Word(light->position[i]);
        words[kXfLightDirection + i] = Word(light->direction[i]);
    }
    WriteXfRegisters(static_cast<uint16_t>(kXfLights + index * 16), words, 16);
}

void GXSetNumTexGens(uint8_t count) {
    const ApiCall tick;
    // As with the channel count, the transform unit and genMode must hold the same number.
    WriteXfRegister(kXfNumTexGens, count);
    SetGenModeField(0, 4, count);
}

void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix,
                       BOOL normalise, uint32_t postMatrix) {
    const ApiCall tick;
    if (coord >= GX_MAX_TEXCOORD)
        return;
    Context& c = Ctx();
    WriteXfRegister(c, static_cast<uint16_t>(kXfTexGen0 + coord),
                    (type & 15u) | (source & 31u) << 4);
    // The post matrix is taken relative to GX_PTTEXMTX0 and cut to six bits before the base is
    // added back, so the result stays within 64 rows of the base.
    WriteXfRegister(
        c, static_cast<uint16_t>(kXfPostTexGen0 + coord),
        (((postMatrix - GX_PTTEXMTX0) & 0x3Fu) + GX_PTTEXMTX0) | (normalise ? 1u << 8 : 0u));
    uint32_t& word = coord < 4 ? c.matrixIndexA : c.matrixIndexB;
    // Word A holds the position index and then coordinates 0 to 3; word B holds 4 to 7 from bit 0.
    // Coordinate 2 uses A at bit 18, coordinate 5 uses B at bit 6.
    unsigned shift = coord < 4 ? 6 + 6 * coord : 6 * (coord - 4);
    word = (word & ~(63u << shift)) | (matrix & 63u) << shift;
    SendMatrixIndex();
}

// The short form leaves the result unnormalised and passes it through the post-transform identity,
// which GXSetDefaultState relies on being loaded by no one else but the caller's chosen id.
void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix) {
    const ApiCall tick;
    GXSetTexCoordGen2(coord, type, source, matrix, FALSE, GX_PTIDENTITY);
}
