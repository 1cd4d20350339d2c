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

// Builds the picture recipe at `recipe` (relative to the content folder)
// and adds its first picture as a texture named `name`: its id, or -1 with
// a line on stderr when the recipe does not build.
int AddContentPicture(const char* recipe, const char* name);

}  // namespace renderscene
