#pragma once

// The queued forms of the emitters. Each element keeps a copy of its
// emitter (a dynamic one shares the emitter's ring arrays) and, when the
// queue runs, regenerates every particle and writes one camera-facing quad
// per particle, or per motion-blur sample, straight to the FIFO.

#include <cstdint>

#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "render/DeferMan.h"
#include "render/tParticleEmitter.h"

class cDynamicColourEmitter;

// Vertex layout of particle quads: position, a packed colour and an 8-bit
// index into the particle texture-coordinate table.
constexpr int kParticleVertexLayout = 20;
// On-screen half-size limits, in units of depth × m_ParticleSizeScale.
constexpr float kStaticParticleSizeLimit = 64.0f;
constexpr float kDynamicParticleSizeLimit = 128.0f;

// The four texture-coordinate pairs by quad vertex number, big-endian
// floats as the pipe reads vertex arrays: (0, 1), (1, 1), (1, 0), (0, 0).
const uint8_t* ParticleUVArray();
// Tells the graphics processor it may read the table (it lives outside the
// arenas); the manager does this whenever it starts its queue.
void DeclareParticleUVArray();

class tParticleElement : public tDeferredElement {
public:
    void Render() override;
    tParticleEmitter emitter{};
};

class tDynamicColourParticleElement : public tDeferredElement {
public:
    void Render() override;
    ~tDynamicColourParticleElement() override = default;
    // Copies every field of the emitter one by one; the ring arrays are
    // shared, never owned.
    void CopyFrom(const cDynamicColourEmitter& source);

    // The emitter's fields.
    float duration = 0.0f;
    int32_t texture = -1;
    int32_t blendMode = 0;
    int32_t textureFrames = 0;
    float textureFrame = 0.0f;
    float textureFrameRate = 0.0f;
    tParticleEmitter emitter{};
    float frameTime = 0.0f;
    uint8_t isSetUp = 0;
    uint8_t isActive = 0;
    int32_t numSlots = -1;
    int32_t slot = 0;
    tBoundBox bounds;
    const t3Vector* slotPositions = nullptr;
    const t4Vector* slotFrames = nullptr;
    t4Vector lastPosition{0, 0, 0, 0};
    t4Vector lastDirection{0, 0, 0, 0};
    t4Vector lastColour{0, 0, 0, 0};
    int32_t liveSlots = 0;
    sDrawState drawState;
    uint8_t useAlphaThreshold = 0;
    const uint8_t (*slotColours)[4] = nullptr;
};
