#pragma once

// The mouth bones that facial animation (the phoneme clips) may move, by
// skeleton index, for the characters whose heads carry them.

#include "gamedata/characters/CharacterTypes.h"

// Characters 0-3 (the girls' skeleton): the tongue, the teeth and the ten
// lips bones at 52, 53 and 55-64 (54 is an eyelid). Characters 4 and 5 (the
// guys' skeleton): 42-51. Nobody else has facial animation.
constexpr bool IsFacialAnimationBone(eCharacter character, int skelIndex) {
    if (character >= kCharacterKit && character <= kCharacterOren) {
        return skelIndex == 52 || skelIndex == 53 || (skelIndex >= 55 && skelIndex <= 64);
    }
    if (character == kCharacterCody || character == kCharacterTavi) {
        return skelIndex >= 42 && skelIndex <= 51;
    }
    return false;
}
