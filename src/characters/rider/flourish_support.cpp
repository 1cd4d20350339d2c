/*
 * Gives the dancer effects their shared tools: positions and camera axes to build sprites from,
 * draw-state set-up, checks of the combo effects' state, a sound callback and two ways to queue
 * quads. Both queue functions take the same path: check the input, get a deferred element, fill
 * its header, record the vertices through RecordQuads and only then hand it to gDeferMan. A
 * failure at an earlier step returns null and leaves nothing queued. The installed sound function
 * is the one piece of state this code keeps between calls.
 */
#include "characters/rider/flourish_support.h"

#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/ComboStrikeFX.h"
#include "characters/rider/Rider.h"
#include "gamedata/backend/CommonBE.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace {

// The deferred vertex descriptions of the two kinds.
constexpr int kFormatTwoTextures = 5;
constexpr int kFormatKernel = 19;
constexpr int kKernelTaps = 5;
// The event's game-type bit of co-operative events.
constexpr int32_t kFlourishCoopBit = 4;

// While this is null, PlayFlourishSound does nothing.
FlourishSoundFunction gFlourishSound = nullptr;

// Records the vertices into an element whose header is already filled.
bool RecordQuads(tListElement& element, int format, int pairs, bool colour,
                 const tFlourishVertex* vertices, int count) {
    if (!element.BeginList()) {
        return false;
    }
    tDeferredElement::SetVertexDesc(format);
    // GX expects exactly this many vertices before GXEnd. The count is narrowed to 16 bits here,
    // which is why CanQueue caps it at 0xFFFF.
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        const tFlourishVertex& v = vertices[i];
        GXPosition3f32(v.x, v.y, v.z);
        // Attributes must be sent in the order GX fixes, position, then colour, then texture
        // coordinates, and must match the description chosen by `format`. Sending a colour the
        // format lacks would shift the data that follows it.
        if (colour) {
            GXColor4u8(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
        }
        for (int k = 0; k < pairs; ++k) {
            GXTexCoord2f32(v.uv[k][0], v.uv[k][1]);
        }
    }
    GXEnd();
    return element.EndList();
}

// Quads need whole groups of four, so 8 vertices pass and 6 are refused. The largest count that
// passes is 65532, the last multiple of four within 16 bits.
bool CanQueue(const tFlourishVertex* vertices, int count) {
    return TheGraphicsMan != nullptr && vertices != nullptr && count > 0 && count % 4 == 0 &&
           count <= 0xFFFF;
}

}  // namespace

t4Vector FlourishBonePosition(const cRider& rider, eBoneID bone) {
    if (rider.m_model == nullptr) {
        return rider.m_position;
    }
    const t4Matrix m = rider.m_model->getBoneMatrix(bone);
    // Row 3 of the matrix holds the translation; w is 1 because the result is a point, while the
    // camera axes below are directions with w 0.
    return t4Vector(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

void FlourishCameraAxes(t4Vector& right, t4Vector& up) {
    // The defaults are written first so that both outputs are set even on the early return.
    right = t4Vector(1.0f, 0.0f, 0.0f, 0.0f);
    up = t4Vector(0.0f, 1.0f, 0.0f, 0.0f);
    if (TheGraphicsMan == nullptr || TheGraphicsMan->GetView() == nullptr) {
        return;
    }
    const t4Matrix& view = *TheGraphicsMan->GetView();
    // The view matrix turns world directions into camera directions, so its columns, not its rows,
    // are the camera's axes expressed in world space.
    right = t4Vector(view.m[0][0], view.m[1][0], view.m[2][0], 0.0f);
    up = t4Vector(view.m[0][1], view.m[1][1], view.m[2][1], 0.0f);
}

sDrawState FlourishDrawState(uint32_t blend, uint32_t layer, uint32_t sortKey, int texture) {
    // Works on a copy, so the shared default state stays as it was.
    sDrawState state = sDrawState::s_defaultDrawState;
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    DS_SET(state, 1, ZTEST, static_cast<uint32_t>(GM_ZTEST_LEQUAL));
    DS_SET(state, 1, ATEST, static_cast<uint32_t>(GM_ATEST_OFF));
    DS_SET(state, 1, ATESTREF, 0u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 1, ABLEND, blend);
    DS_SET(state, 2, LAYER, layer);
    DS_SET(state, 2, ALPHASORTKEY, sortKey);
    state.tex.fields[8] = static_cast<uint16_t>(texture);
    return state;
}

// The weight `u` belongs to the first colour: 1 gives `a` and 0 gives `b`. With u = 0.25, a red of
// 1 in `a` and 0 in `b` gives 0.25. The weight is not clamped.
tARGB FlourishBlend(const tARGB& a, const tARGB& b, float u) {
    const float v = 1.0f - u;
    return tARGB(a.a * u + b.a * v, a.r * u + b.r * v, a.g * u + b.g * v, a.b * u + b.b * v);
}

// A dancer without a charge effect counts as not idle here, whereas FlourishStartRefused treats
// the same dancer as not charging. The two are therefore not opposites.
bool FlourishChargeIdle(const cRider& rider) {
    return rider.m_comboChargeFX != nullptr && rider.m_comboChargeFX->state() == 0;
}

// Edits the caller's state in place; its blend mode, layer and texture stay as the caller set
// them.
void SetFlourishParticleState(sDrawState& state, uint32_t sortKey) {
    DS_SET(state, 1, ZTEST, static_cast<uint32_t>(GM_ZTEST_LEQUAL));
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    DS_SET(state, 1, ATEST, static_cast<uint32_t>(GM_ATEST_OFF));
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, sortKey);
}

// A strike that is still pending refuses the start just like one that is already active.
bool FlourishStartRefused(const cRider& rider) {
    const bool charging = rider.m_comboChargeFX != nullptr && rider.m_comboChargeFX->state() != 0;
    const bool striking =
        rider.m_comboStrikeFX != nullptr &&
        (rider.m_comboStrikeFX->m_strikePending != 0 || rider.m_comboStrikeFX->m_active != 0);
    return charging || striking;
}

void SetFlourishSound(FlourishSoundFunction function) {
    gFlourishSound = function;
}

void PlayFlourishSound(const cRider& rider, int32_t type) {
    if (gFlourishSound == nullptr) {
        return;
    }
    // The constant is a mask, not a bit number: a game type of 6 has it set (6 & 4 = 4), one of 3
    // does not. Outside co-op the function receives -1 in place of a dancer index.
    const bool coop = (cCommonBE::Data.gameType & kFlourishCoopBit) != 0;
    gFlourishSound(type, coop ? rider.getPeepIndex() : -1);
}

tListElement* QueueFlourishTwoTextureQuads(const tFlourishVertex* vertices, int count) {
    if (!CanQueue(vertices, count)) {
        return nullptr;
    }
    auto* element = tDeferredElement::New<tCLRTEX2Element>();
    if (element == nullptr) {
        return nullptr;
    }
    gDeferMan.FillHeader(*element, gShaderMan.mCLRTEX2);
    // Two texture pairs are sent, so uv[2] to uv[4] of the vertices are ignored.
    if (!RecordQuads(*element, kFormatTwoTextures, 2, true, vertices, count)) {
        return nullptr;
    }
    gDeferMan.Queue(*element);
    return element;
}

tListElement* QueueFlourishKernelQuads(int shader, const uint8_t colour[4],
                                       const tFlourishVertex* vertices, int count) {
    if (!CanQueue(vertices, count)) {
        return nullptr;
    }
    auto* element = tDeferredElement::New<tBlurKernelElement>();
    if (element == nullptr) {
        return nullptr;
    }
    gDeferMan.FillHeader(*element, shader);
    // This format carries no colour per vertex, so one colour is stored on the element and the
    // vertices' own colours are ignored.
    element->mColour = GXColor{colour[0], colour[1], colour[2], colour[3]};
    if (!RecordQuads(*element, kFormatKernel, kKernelTaps, false, vertices, count)) {
        return nullptr;
    }
    gDeferMan.Queue(*element);
    return element;
}
