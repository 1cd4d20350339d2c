/*
 * Supplies character recipes, model slots and palette updates through one replaceable object. The
 * virtual methods pass their arguments to the static services of the character side, and
 * CreateRecipe alone adds a choice of its own. Callers reach the object through FECharacterModels,
 * which returns whichever one SetFECharacterModels installed last.
 */
#include "ui/frontend/fe_character_models.h"

#include "characters/anim/AnimDataBase.h"
#include "characters/population/CharModelMan.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/characters/CharAssembly.h"

namespace {

// Every slot of the character assembly.
constexpr int kAllSlots = 255;
constexpr eCharacter kTrainer = kCharacterTGirl;

iFECharacterModels gReal;
// Never null: it starts at gReal and the setter swaps null for gReal, so FECharacterModels can
// dereference it unchecked.
iFECharacterModels* gModels = &gReal;

}  // namespace

cCharRecipe* iFECharacterModels::CreateRecipe(int32_t slot) {
    cBECAC* assembly = cBECAC::mpInstance;
    if (assembly == nullptr) {
        return nullptr;
    }
    // -1 is tested before the profile lookup, so the trainer needs no custom character record.
    if (slot == -1) {
        return assembly->CreateNPCRecipe(kTrainer, kAllSlots, false);
    }
    const tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(slot);
    // A slot without a record gives null, the same answer as a missing assembly.
    return record != nullptr ? assembly->CreateCustomRecipe(record, kAllSlots) : nullptr;
}

bool iFECharacterModels::IsFreeModel() {
    return Population::cCharModelMan::isFreeModel();
}

int32_t iFECharacterModels::SetupModel(const cCharRecipe* recipe) {
    return Population::cCharModelMan::setupModel(recipe);
}

void iFECharacterModels::LoadNewModels() {
    Population::cCharModelMan::loadNewModels(false);
}

bool iFECharacterModels::IsModelLoaded(int32_t slot) {
    return Population::cCharModelMan::isModelLoaded(slot);
}

cAnimModel* iFECharacterModels::GetModel(int32_t slot) {
    return Population::cCharModelMan::getModel(slot);
}

void iFECharacterModels::PurgeModel(int32_t slot) {
    Population::cCharModelMan::purgeModel(slot);
}

void iFECharacterModels::FlushChannelCache() {
    cAnimDataBase::flushChanCache();
}

void iFECharacterModels::UpdatePalette(int32_t slot, eBodyPart part, const tHSL& skin,
                                       const tHSL& primary, const tHSL& secondary) {
    Population::cCharModelMan::updatePalette(slot, part, skin, primary, secondary);
}

iFECharacterModels& FECharacterModels() {
    return *gModels;
}

void SetFECharacterModels(iFECharacterModels* models) {
    // The pointer is stored without taking ownership. A reference obtained earlier from
    // FECharacterModels still names the previous object.
    gModels = models != nullptr ? models : &gReal;
}
