#pragma once

// The effect-texture loader: at start-up it binds the graphics manager's
// effect-texture slots from the three effect shape files of the texture
// archive. Slots 0-39 are the named textures of gFXShape (a name missing from
// every file borrows slot 1's "miss" texture); slot 40 + i is entry i of
// "particle.gsh", borrowing a named slot's texture when its first four
// letters are that slot's name. The bindings last for the rest of the run.

#include <cstdint>

#include "render/ngc_graphics_man.h"

namespace qz::core {
class Big;
}

struct tFXShapeName {
    char name[8];
    eGMTexLockType lock;
};

inline constexpr int kFXNamedSlots = 40;
// The first slot of the particle sprites.
inline constexpr int kFXParticleSlots = kFXNamedSlots;

extern const tFXShapeName gFXShape[kFXNamedSlots];

class cFXLoader {
public:
    // The first call binds every slot from `textureArchive` (the open
    // texture archive; null counts as one without the files); later calls
    // only count.
    static void Init(const qz::core::Big* textureArchive);

    static uint32_t sReferenceCount;
    static cFXLoader* sFXLoader;

private:
    explicit cFXLoader(const qz::core::Big* textureArchive);
};
