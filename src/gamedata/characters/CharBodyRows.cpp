#include "gamedata/characters/CharBodyRows.h"

#include <algorithm>

#include "gamedata/characters/CharRecipe.h"

namespace {

tCharBodyRow gRows[kCharacterCount];
const tCharBodyRow kBuiltIn;

}  // namespace

void SetCharBodyRows(const tCharBodyRow* rows) {
    for (int c = 0; c < kCharacterCount; ++c) {
        gRows[c] = rows != nullptr ? rows[c] : kBuiltIn;
    }
}

const tCharBodyRow& GetCharBodyRow(eCharacter character) {
    return character >= 0 && character < kCharacterCount ? gRows[character] : kBuiltIn;
}

void ApplyCharBodyRow(cCharRecipe& recipe) {
    const tCharBodyRow& row = GetCharBodyRow(recipe.GetCharacter());
    recipe.SetBodyShape(row.bodyShape);
    recipe.ScaleBy(row.scale[0], row.scale[1], row.scale[2]);
}
