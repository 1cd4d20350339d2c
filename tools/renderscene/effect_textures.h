#pragma once

// The effect textures a scene draws with, built from the content's
// "effects.gsh" recipe exactly as the demo disc carries them and bound to
// their effect-texture slots.

#include <initializer_list>

namespace renderscene {

struct tEffectTexture {
    const char* name;
    int slot;
};

// Binds each wanted picture to its slot. A recipe that does not build
// leaves every slot as it was and says so on stderr.
void BindEffectTextures(std::initializer_list<tEffectTexture> wanted);

}  // namespace renderscene
