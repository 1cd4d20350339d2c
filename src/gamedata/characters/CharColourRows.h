#pragma once

// The colour rows that recipes turn into HSL offsets. The appearance tables
// that hold them belong to the character-model code, which installs itself
// as the source; until it does, every request answers the built-in default
// row (white, no adjustment).

#include <cstdint>

#include "core/hash/Colour.h"
#include "gamedata/characters/CharacterTypes.h"

// One skin-colour row: the base colour and its two adjustment directions.
struct tCharSkinColorRow {
    int32_t character;
    tRGB base;
    tHSL directionA;
    tHSL directionB;
};

// One part-colour row: the row's key, then the primary and the secondary
// colour, each a base and two directions.
struct tCharPartColorRow {
    int32_t character;
    int32_t part;
    int32_t mesh;
    int32_t variation;
    tRGB primaryBase;
    tHSL primaryA;
    tHSL primaryB;
    tRGB secondaryBase;
    tHSL secondaryA;
    tHSL secondaryB;
};

class ICharColourSource {
public:
    virtual ~ICharColourSource() = default;
    // Never null.
    virtual const tCharSkinColorRow* getSkinColor(eCharacter character) = 0;
    virtual const tCharPartColorRow* getPartColor(eCharacter character, eBodyPart part,
                                                  eCharacterMesh mesh, int variation) = 0;
};

// The source recipes ask; null puts the built-in default back.
void SetCharColourSource(ICharColourSource* source);
ICharColourSource& GetCharColourSource();

// A colour moved by an HSL offset: its lightness first, then its hue and
// saturation (a saturation offset above 0 adds 0.5 s0^2 / s), the hue kept
// within one turn and the saturation within [-1, 1]. Greys keep saturation 0.
tRGB ApplyHSLOffset(const tRGB& colour, const tHSL& offset);

// The palette coordinate c blends the base colour (c0) with the colours made
// by the two directions (c1, c2); the result is the offset from the base.
tHSL GetInterpolatedHSL(const float coord[3], const tRGB& base, const tHSL& directionA,
                        const tHSL& directionB);
