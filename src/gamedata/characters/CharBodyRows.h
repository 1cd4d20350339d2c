#pragma once

// The proportions of the roster characters: a body-shape value and a scale
// along each of the model's axes. The appearance tables that hold them
// belong to the character-model code, which installs them; until it does,
// every character is built as modelled.

#include "gamedata/characters/CharacterTypes.h"

class cCharRecipe;

struct tCharBodyRow {
    float bodyShape = 0.0f;               // -1 small, 0 as modelled, 1 big
    float scale[3] = {1.0f, 1.0f, 1.0f};  // x, y, z
};

// The rows of characters 0 to kCharacterCount - 1 (copied); null puts the
// built-in rows back.
void SetCharBodyRows(const tCharBodyRow* rows);
// The row of a roster character; the built-in row for any other value.
const tCharBodyRow& GetCharBodyRow(eCharacter character);

// Gives the recipe its character's body shape and multiplies its three
// scales by the row's, over whatever scale its outfit set.
void ApplyCharBodyRow(cCharRecipe& recipe);
