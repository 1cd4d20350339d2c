#include "gamedata/characters/CharAssembly.h"

#include <cstdio>
#include <cstring>

#include "core/memory/MemorySystem.h"
#include "gamedata/characters/CACEquipState.h"

cBECAC* cBECAC::mpInstance = nullptr;

namespace {

void (*gModelUpdate)() = nullptr;

// Slot bits in slot order: the bit for slot 0 first.
constexpr uint32_t kSlotBits[8] = {8, 4, 2, 1, 32, 64, 16, 128};

}  // namespace

void CACSetModelUpdate(void (*update)()) {
    gModelUpdate = update;
}

const char* CACFilenameUtil(const char* name, const char* ext) {
    static char buffer[100];
    const int written = std::snprintf(buffer, sizeof(buffer), "big:%s%s", name, ext);
    if (written < 0 || static_cast<size_t>(written) >= sizeof(buffer)) {
        buffer[0] = '\0';
        return nullptr;
    }
    return buffer;
}

int AddGeoHelper(cCharRecipe* recipe, const char* fileName, int slot, uint32_t partHash,
                 const tCACClothDef* clothDef, CACFacialExpEnum facialExpression) {
    if (fileName == nullptr) {
        return -1;
    }
    return recipe->AddPart(fileName, slot, partHash, clothDef, facialExpression);
}

cBECAC::~cBECAC() {
    delete mpDatabase;
    delete[] mZoneStates;
    if (mpInstance == this) {
        mpInstance = nullptr;
    }
}

eCACLoadResult cBECAC::FinishLoad(eCACLoadResult result) {
    if (result == eCACLoadResult::kOk) {
        mpDatabase->Dump();
        mZoneCount = mpDatabase->ZoneCount();
        if (mZoneCount > 0) {
            mZoneStates = new (0) tCACZoneState[static_cast<size_t>(mZoneCount)];
            if (mZoneStates == nullptr) {
                result = eCACLoadResult::kOutOfMemory;
            }
        }
    }
    if (result != eCACLoadResult::kOk) {
        delete mpDatabase;
        mpDatabase = nullptr;
        mZoneCount = 0;
        return result;
    }
    ClearParts();
    return result;
}

eCACLoadResult cBECAC::Load(const char* path) {
    delete mpDatabase;
    delete[] mZoneStates;
    mZoneStates = nullptr;
    mZoneCount = 0;
    mpDatabase = new (0) cBECACDB();
    if (mpDatabase == nullptr) {
        return eCACLoadResult::kOutOfMemory;
    }
    return FinishLoad(mpDatabase->Load(path));
}

eCACLoadResult cBECAC::LoadImage(uint8_t* image, uint32_t size) {
    delete mpDatabase;
    delete[] mZoneStates;
    mZoneStates = nullptr;
    mZoneCount = 0;
    mpDatabase = new (0) cBECACDB();
    if (mpDatabase == nullptr) {
        delete[] image;
        return eCACLoadResult::kOutOfMemory;
    }
    return FinishLoad(mpDatabase->LoadImage(image, size));
}

void cBECAC::Update() {
    if (gModelUpdate != nullptr) {
        gModelUpdate();
    }
}

void cBECAC::ClearParts() {
    for (int32_t z = 0; z < mZoneCount; ++z) {
        mZoneStates[z] = {&mpDatabase->Zone(z), nullptr, 0, 0};
    }
}

void cBECAC::AddPartToZone(uint32_t partHash, bool force) {
    if (mpDatabase != nullptr) {
        AddPartToZone(mpDatabase->GetPartByHash(partHash), force);
    }
}

void cBECAC::AddPartToZone(const tCACPart* part, bool force) {
    if (part == nullptr || part->geometrySet < 0 || mpDatabase == nullptr) {
        return;
    }
    const tCACGeometrySet& set = mpDatabase->GeometrySet(part->geometrySet);
    int remembered[4];
    int rememberedCount = 0;
    bool occupied = false;
    for (const int32_t zone : set.zones) {
        if (zone == -1) {
            continue;
        }
        // Ghosting happens as the zones are examined, even when the part is
        // refused below.
        if (mZoneStates[zone].zone->hidesChildren != 0) {
            MarkGhostZoneChildren(zone);
        }
        remembered[rememberedCount++] = zone;
        if (mZoneStates[zone].part != nullptr) {
            occupied = true;
        }
    }
    if (rememberedCount == 0 || (occupied && !force)) {
        return;
    }
    for (int i = 0; i < rememberedCount; ++i) {
        mZoneStates[remembered[i]].part = part;
    }
}

void cBECAC::MarkGhostZoneChildren(int zone) {
    if (mpDatabase == nullptr || zone < 0 || zone >= mZoneCount) {
        return;
    }
    // The zone tree was checked at load: no cycles and a bounded depth.
    const tCACZone& record = mpDatabase->Zone(zone);
    for (uint32_t c = 0; c < record.childCount; ++c) {
        const int child = static_cast<int>(mpDatabase->ZoneChild(record.firstChild + c));
        mZoneStates[child].ghost = 1;
        MarkGhostZoneChildren(child);
    }
}

void cBECAC::ResolveFits() {
    auto visible = [this](int32_t zone) {
        return zone == -1 || (mZoneStates[zone].part != nullptr && mZoneStates[zone].ghost == 0);
    };
    for (int32_t z = 0; z < mZoneCount; ++z) {
        tCACZoneState& state = mZoneStates[z];
        if (state.part == nullptr || state.ghost != 0) {
            continue;
        }
        // No qualifying fit leaves the value ClearParts gave it.
        for (uint32_t f = 0; f < state.zone->fitCount; ++f) {
            const tCACFit& fit = mpDatabase->Fit(state.zone->firstFit + f);
            if (visible(fit.requiredZones[0]) && visible(fit.requiredZones[1])) {
                state.fit = fit.value;
                break;
            }
        }
    }
}

void cBECAC::GenerateRecipeFromCurrentZoneState(cCharRecipe* recipe, CACGenderEnum gender,
                                                int slotMask) {
    if (mpDatabase == nullptr || recipe == nullptr) {
        return;
    }
    ResolveFits();
    tCACEquipState equip;
    equip.ClearParts();
    for (int32_t z = 0; z < mZoneCount; ++z) {
        const tCACPart* part = mZoneStates[z].part;
        if (part == nullptr) {
            continue;
        }
        if (mZoneStates[z].ghost == 0) {
            equip.AddPart(part->hash);
        }
        // A hidden part still sets the scale: scale is a property of the outfit.
        if (mpDatabase->HasTag(part, "set_scale")) {
            recipe->SetScale(static_cast<float>(part->scale) / 255.0f);
        }
    }
    for (const uint32_t hash : equip.parts) {
        if (hash == 0) {
            continue;
        }
        const tCACPart* part = mpDatabase->GetPartByHash(hash);
        if (part == nullptr || part->geometrySet < 0) {
            continue;
        }
        const tCACGeometrySet& set = mpDatabase->GeometrySet(part->geometrySet);
        const int32_t mainZone = set.zones[0];
        for (uint32_t e = 0; e < set.entryCount; ++e) {
            const tCACGeometryEntry& entry = mpDatabase->GeometryEntry(set.firstEntry + e);
            const uint32_t bits =
                static_cast<uint32_t>(static_cast<int32_t>(entry.slotBits) & slotMask) & 0xFF;
            if (bits == 0 || mainZone == -1) {
                continue;
            }
            if (entry.requiredFit != -1 &&
                static_cast<uint32_t>(entry.requiredFit) != mZoneStates[mainZone].fit) {
                continue;
            }
            if (entry.gender != kCACGenderEither && entry.gender != gender) {
                continue;
            }
            for (int slot = 0; slot < 8; ++slot) {
                if ((bits & kSlotBits[slot]) != 0) {
                    AddGeoHelper(recipe, CACFilenameUtil(entry.fileName, ".mnf"), slot, part->hash,
                                 mpDatabase->ClothDef(entry.clothDef), part->facialExpression);
                }
            }
        }
        // Texture definitions need a zone to name the body part; a set
        // without a main zone has none.
        if (part->textureDef >= 0 && mainZone != -1) {
            GenerateAssetTextureList(recipe, &mpDatabase->TexDef(part->textureDef), mainZone,
                                     false);
        }
    }
}

void cBECAC::GenerateAssetTextureList(cCharRecipe* recipe, const tCACTexDef* texDef, int zone,
                                      bool) {
    if (recipe == nullptr || texDef == nullptr || zone < 0 || zone >= mZoneCount) {
        return;
    }
    float* material = recipe->GetMaterialValues();
    const float p1 = static_cast<float>(texDef->percentages[0]);
    const float p2 = static_cast<float>(texDef->percentages[1]);
    const float p3 = static_cast<float>(texDef->percentages[2]);
    if (texDef->percentages[0] > 0 && material[0] <= 0.0f) {
        material[0] = p1 / 100.0f;
        material[1] = 1.0f + 63.0f * p2 / 100.0f;
        material[2] = p3 / 100.0f;
    }
    const char* zoneName = mpDatabase->Zone(zone).name;
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        if (std::strcmp(zoneName, CACBodyPartName(part)) == 0) {
            const auto bodyPart = static_cast<eBodyPart>(part);
            const cVKString name =
                GetTextureName(recipe->GetCharacter(), bodyPart, recipe->GetCharacterMesh(bodyPart),
                               recipe->GetTextureVariation(bodyPart));
            recipe->AddTexture(tBECharTexture(name.c_str()));
            return;
        }
    }
}
