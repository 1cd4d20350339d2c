#pragma once

// What the flourish effects (halo, burst, flames, the Luminaro level and the
// combo charge) share: bone positions, the camera's axes, their draw states,
// the start gate, their one-shot sounds and the two element kinds that the
// common queuing helper does not record (two-texture quads and the glow's
// five-tap kernel).

#include <cstdint>

#include "characters/rider/RiderAnimModel.h"
#include "core/math/ARGBColour.h"
#include "core/math/Vector4.h"
#include "render/DrawState.h"

class cRider;
class tListElement;

// The step every dancer effect advances by.
inline constexpr float kFlourishStep = 1.0f / 60.0f;
// The blend mode of the glowing sprites and the clamp of both texture axes.
inline constexpr uint32_t kFlourishBlend = 7;
inline constexpr uint32_t kFlourishClampBoth = 3;
inline constexpr tARGB kFlourishWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The ZWRITE field's value that leaves depth unwritten. The effects lie on
// the dancer on layer 5 and her body follows on layer 6: a sprite's clear
// corners that wrote depth would cut holes into her.
inline constexpr uint32_t kFlourishKeepDepth = 1;

// The translation row of a bone's matrix; the dancer's position when it has
// no model.
t4Vector FlourishBonePosition(const cRider& rider, eBoneID bone);

// The camera's right and up axes in world space (the first two columns of
// the current view), w 0. Unit axes when there is no graphics manager.
void FlourishCameraAxes(t4Vector& right, t4Vector& up);

// A copy of the default draw state with the effects' common settings: depth
// tested but never written, depth-test mode 1, alpha test off with reference 0, sort class
// 3, then the blend mode, layer, sort key and texture of stage 0.
sDrawState FlourishDrawState(uint32_t blend, uint32_t layer, uint32_t sortKey, int texture);

// Colour channels of a tint lerped: a × u + b × (1 − u), channel by channel.
tARGB FlourishBlend(const tARGB& a, const tARGB& b, float u);

// The particle state the flourish emitters draw with: depth-tested (less or
// equal), no depth writes or alpha test, sorted by `sortKey` in class 3.
void SetFlourishParticleState(sDrawState& state, uint32_t sortKey);

// Luminance of a colour's red, green and blue.
inline float FlourishLuminance(const tARGB& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// A flourish effect may not start while the dancer's combo charge is busy
// or its strike runs.
bool FlourishStartRefused(const cRider& rider);
// The stop sounds play only while the combo charge is idle.
bool FlourishChargeIdle(const cRider& rider);

// One-shot sounds of the flourish effects go through an installed player
// (the dance controls install theirs); in co-op events the sound sits at the
// contestant dancer of the dancer's peep index, otherwise it has no place.
using FlourishSoundFunction = void (*)(int32_t type, int32_t dancer);
void SetFlourishSound(FlourishSoundFunction function);
void PlayFlourishSound(const cRider& rider, int32_t type);

// A vertex of the two kinds recorded here.
struct tFlourishVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8_t colour[4] = {255, 255, 255, 255};
    float uv[5][2] = {};
};

// Quads of position, colour and two texture pairs (tCLRTEX2Element).
tListElement* QueueFlourishTwoTextureQuads(const tFlourishVertex* vertices, int count);
// Quads of position and five texture pairs (tBlurKernelElement) with the
// shader and the constant colour (red, green, blue, alpha bytes).
tListElement* QueueFlourishKernelQuads(int shader, const uint8_t colour[4],
                                       const tFlourishVertex* vertices, int count);
