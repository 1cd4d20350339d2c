#pragma once

// What the front end's 3D dancer asks of the character side: recipes for a
// profile's custom character or the trainer, the character-model manager's
// slots, the animation channel cache and the palette recolouring. The real
// services by default; tests install their own.

#include <cstdint>

#include "core/hash/Colour.h"
#include "gamedata/characters/CharacterTypes.h"

class cAnimModel;
class cCharRecipe;

class iFECharacterModels {
public:
    virtual ~iFECharacterModels() = default;
    // A new recipe (owned by the caller) for profile slot `slot`, or for the
    // trainer when `slot` is -1; null when none can be made.
    virtual cCharRecipe* CreateRecipe(int32_t slot);
    virtual bool IsFreeModel();
    virtual int32_t SetupModel(const cCharRecipe* recipe);
    virtual void LoadNewModels();
    virtual bool IsModelLoaded(int32_t slot);
    virtual cAnimModel* GetModel(int32_t slot);
    virtual void PurgeModel(int32_t slot);
    virtual void FlushChannelCache();
    virtual void UpdatePalette(int32_t slot, eBodyPart part, const tHSL& skin, const tHSL& primary,
                               const tHSL& secondary);
};

iFECharacterModels& FECharacterModels();
// Null puts the real services back. The object must outlive its use.
void SetFECharacterModels(iFECharacterModels* models);
