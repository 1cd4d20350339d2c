#include <cstdio>
#include <cstring>

#include "core/memory/MemorySystem.h"
#include "gamedata/characters/CharAssembly.h"
#include "gamedata/characters/CharBodyRows.h"

namespace {

constexpr int kRecipeMax = 100;

t3Vector Coord(const float coord[3]) {
    return t3Vector(coord[0], coord[1], coord[2]);
}

}  // namespace

void cBECAC::GetMeshVariantPartName(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                    char* out) {
    const char* partName = CACBodyPartName(part);
    const char* characterName = CACCharacterName(character);
    if (partName == nullptr || characterName == nullptr) {
        out[0] = '\0';
        return;
    }
    std::snprintf(out, kCACNameSize, "%s_%s_m%d", partName, characterName, static_cast<int>(mesh));
}

cVKString cBECAC::GetTextureName(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                 int variation) {
    const char* partName = part >= 0 && part < kRecipeBodyParts ? CACBodyPartName(part) : nullptr;
    const char* characterName = CACCharacterName(character);
    cVKString name(partName != nullptr ? partName : "");
    name += "_";
    name += characterName != nullptr ? characterName : "";
    name += "_m";
    name += static_cast<int>(mesh);
    name += "t";
    name += variation;
    name.makeLower();
    return name;
}

cCharRecipe* cBECAC::NewRecipe(eCharacter character) {
    auto* recipe = new (0) cCharRecipe();
    if (recipe == nullptr) {
        return nullptr;
    }
    if (!recipe->SetMax(kRecipeMax, kRecipeMax)) {
        delete recipe;
        return nullptr;
    }
    recipe->SetCharacter(character);
    return recipe;
}

cCharRecipe* cBECAC::CreateNPCRecipe(eCharacter character, int slotMask, bool alternativeMesh) {
    ClearParts();
    tCACRequestedNames names = {};
    const auto mesh = static_cast<eCharacterMesh>(alternativeMesh ? 2 : 1);
    GetMeshVariantPartName(character, kBodyPartHead, mesh, names[0]);
    GetMeshVariantPartName(character, kBodyPartBody, mesh, names[1]);
    // Two characters wear their own legs and shoes; the others take them
    // from elsewhere.
    if (!alternativeMesh && (character == 9 || character == 10)) {
        GetMeshVariantPartName(character, kBodyPartLegs, mesh, names[2]);
        GetMeshVariantPartName(character, kBodyPartShoe, mesh, names[3]);
    }
    if (mpDatabase != nullptr) {
        cCACCreateCast query;
        query.AKAQuery(*this, *mpDatabase, names);
    }
    cCharRecipe* recipe = NewRecipe(character);
    if (recipe == nullptr) {
        return nullptr;
    }
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        recipe->SetTextureVariation(static_cast<eBodyPart>(part), 1);
        recipe->SetCharacterMesh(static_cast<eBodyPart>(part), static_cast<eCharacterMesh>(1));
    }
    GenerateRecipeFromCurrentZoneState(recipe, recipe->GetGender(), slotMask);
    ApplyCharBodyRow(*recipe);
    return recipe;
}

cCharRecipe* cBECAC::CreateCustomRecipe(const tBECustomCharacterData* record, int slotMask) {
    ClearParts();
    tCACRequestedNames names = {};
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        GetMeshVariantPartName(record->character, static_cast<eBodyPart>(part),
                               record->meshes[part], names[part]);
    }
    return CreateFECastRecipe(record, names, slotMask);
}

cCharRecipe* cBECAC::CreateFECastRecipe(const tBECustomCharacterData* record,
                                        const tCACRequestedNames& names, int slotMask) {
    ClearParts();
    if (mpDatabase != nullptr) {
        cCACCreateCast query;
        query.AKAQuery(*this, *mpDatabase, names);
    }
    cCharRecipe* recipe = NewRecipe(record->character);
    if (recipe == nullptr) {
        return nullptr;
    }
    recipe->SetPaletteCoordSkin(Coord(record->skinCoord));
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        const auto bodyPart = static_cast<eBodyPart>(part);
        recipe->SetTextureVariation(bodyPart, record->textures[part]);
        recipe->SetCharacterMesh(bodyPart, record->meshes[part]);
        recipe->SetPaletteCoordPrimary(bodyPart, Coord(record->primaryCoord[part]));
        recipe->SetPaletteCoordSecondary(bodyPart, Coord(record->secondaryCoord[part]));
    }
    GenerateRecipeFromCurrentZoneState(recipe, recipe->GetGender(), slotMask);
    ApplyCharBodyRow(*recipe);
    return recipe;
}
