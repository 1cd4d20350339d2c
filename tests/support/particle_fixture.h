#pragma once

// Particle records for tests and scenes: a quiet record to edit (one
// particle per frame, time scale 1, life 1 s, opaque white, everything else
// zero) and the identity placement.

#include "core/math/Matrix4.h"
#include "render/tParticleEmitter.h"

namespace support {

inline tParticleData ParticleRecord() {
    const t3Vector zero(0.0f, 0.0f, 0.0f);
    const tARGB clear(0.0f, 0.0f, 0.0f, 0.0f);
    tParticleData d{};
    d.origin = d.extentA = d.extentB = d.velocity = zero;
    d.velocityVariation1 = d.velocityVariation2 = d.velocityVariation3 = zero;
    d.terminalVelocity = zero;
    d.colourVariation1 = d.colourVariation2 = clear;
    d.particlesPerFrame = 1;
    d.timeScale = 1.0f;
    d.life = 1.0f;
    d.startSize = 1.0f;
    d.endSize = 1.0f;
    d.startColour = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
    d.endColour = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
    d.textureFrames = 1;
    return d;
}

inline t4Matrix IdentityPlacement() {
    t4Matrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = r == c ? 1.0f : 0.0f;
        }
    }
    return m;
}

}  // namespace support
