#pragma once

// Recolouring of a character's body-part palette. The palettes are laid out
// in bands (entries 0-63 the secondary colour, 64-127 the primary colour,
// 128-195 the skin, the rest fixed); each band is rewritten from an untouched
// copy of the palette, shifted by its HSL offset, so a texture can be
// recoloured again and again without drifting.

#include <cstdint>

#include "core/hash/Colour.h"
#include "render/shape/ClutElement.h"

struct tPaletteRecord;

namespace Population::recolour {

constexpr int kSecondaryEnd = 64;
constexpr int kPrimaryEnd = 128;
constexpr int kSkinEnd = 196;

// Entries first … end - 1 of `source`, shifted by `offset`, written to
// `destination` (16-bit big-endian entries in the source's format, at most
// `destinationBytes` bytes). The source keeps its alpha.
void UpdateClutPart(const KilnShape::ClutElement& source, uint8_t* destination,
                    uint32_t destinationBytes, const tHSL& offset, int first, int end);

// The three bands of a registered palette rewritten from its copy; the data
// cache is stored so the graphics processor reads the new entries.
void RecolourPalette(const KilnShape::ClutElement& copy, const tPaletteRecord& palette,
                     const tHSL& skin, const tHSL& primary, const tHSL& secondary);

}  // namespace Population::recolour
