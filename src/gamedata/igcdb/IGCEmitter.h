#pragma once

// The particle emitter of cutscene effects. The renderer's colour emitter
// takes its place once the effects code exists; until then this stand-in
// keeps what the cutscene hands it, so its set-up can be checked.

#include <cstdint>

struct tIGCEmitterParams {
    float emitRate;  // particles per second
    float lifetime;  // seconds
    float startSize;
    float endSize;
    float speed;
    float spread;          // radians
    uint32_t startColour;  // ARGB
    uint32_t endColour;    // ARGB
    int32_t maxParticles;
};

class cIGCEmitter {
public:
    void setup(const tIGCEmitterParams* params) { mParams = params; }
    void setDrawFlags(uint32_t flags) { mDrawFlags = flags; }

    const tIGCEmitterParams* mParams = nullptr;
    uint32_t mDrawFlags = 0;
};
