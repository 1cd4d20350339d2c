#pragma once

// The placed emitter of the world's multi-particle systems: stepped once a
// frame, drawn at each instance with that instance's box and position.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "core/math/Vector4.h"
#include "render/tParticleEmitter.h"
#include "world/stream/cMultiParticleMan.h"

class cStaticEmitter : public cBaseClassEmitter, public iMultiParticleEmitter {
public:
    // A finite emitter counts `duration` down and then stands still with
    // the particles of that moment; an endless one wraps its cycle.
    void update(float seconds) override;
    void render(const tBoundBox& box, const t4Vector& position) override;
    // Queues the emitter unless its box is wholly off screen or it has not
    // been updated yet.
    void render();

    uint8_t updated = 0;
    tParticleEmitter emitter{};
    tBoundBox bounds;
    int32_t textureFrames = 0;
    float textureFrame = 0.0f;
    float textureFrameRate = 0.0f;
};

// The texture of effect slot `firstSlot` + the whole part of `frame`; -1
// when that slot lies outside the table.
int EffectFrameTexture(int firstSlot, float frame);

// Advances a fractional texture frame, restarting at exactly 0 when its
// whole part reaches the frame count.
float AdvanceTextureFrame(float frame, float rate, float seconds, int32_t frames);
