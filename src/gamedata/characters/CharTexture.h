#pragma once

// One texture of a character recipe. Plain textures are shape files
// ("big:" + name + ".gsh"); palette textures, named with a leading "^", are
// palette-mapped files ("big:" + stem + ".gmp") with a four-byte palette code.

#include <cstdint>

struct tBECharTexture {
    static constexpr int kPathSize = 55;

    // An empty record: no path, hash 0.
    tBECharTexture();
    // Builds the path, palette flag and code from a texture name. A path that
    // would not fit the 55-byte field is left empty, and recipes refuse it.
    explicit tBECharTexture(const char* name);

    uint32_t hash;
    uint8_t paletteCode[4];
    uint8_t isPalette;
    char path[kPathSize];
};
