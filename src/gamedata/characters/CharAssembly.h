#pragma once

// Character assembly: turns a character and what it wears into a recipe,
// using the parts database and a working state of the body's zones. One
// assembly object exists while the front end is prepared.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/characters/CACDatabase.h"
#include "gamedata/characters/CACQuery.h"
#include "gamedata/characters/CharRecipe.h"

struct tCACZoneState {
    const tCACZone* zone = nullptr;
    const tCACPart* part = nullptr;
    uint32_t fit = 0;
    uint8_t ghost = 0;  // hidden by a part placed above it
};

class cBECAC {
public:
    static cBECAC* mpInstance;

    cBECAC() = default;
    ~cBECAC();
    cBECAC(const cBECAC&) = delete;
    cBECAC& operator=(const cBECAC&) = delete;

    // Loads the parts database and makes one zone state per zone. On failure
    // the assembly has no database and builds recipes without parts.
    eCACLoadResult Load(const char* path);
    // The same from an image already in the engine heap (taken over).
    eCACLoadResult LoadImage(uint8_t* image, uint32_t size);
    // One step of the character-model streaming, once per front-end frame.
    void Update();

    // Recipes belong to the caller. Null only when memory ran out.
    cCharRecipe* CreateNPCRecipe(eCharacter character, int slotMask, bool alternativeMesh);
    cCharRecipe* CreateCustomRecipe(const tBECustomCharacterData* record, int slotMask);
    cCharRecipe* CreateFECastRecipe(const tBECustomCharacterData* record,
                                    const tCACRequestedNames& names, int slotMask);

    // "%s_%s_m%d" of the body-part name, the character name and the mesh into
    // a field of kCACNameSize bytes; empty for a character or part without a name.
    static void GetMeshVariantPartName(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                       char* out);
    static cVKString GetTextureName(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                    int variation);

    void ClearParts();
    void AddPartToZone(const tCACPart* part, bool force);
    void AddPartToZone(uint32_t partHash, bool force);
    void MarkGhostZoneChildren(int zone);
    void ResolveFits();
    void GenerateRecipeFromCurrentZoneState(cCharRecipe* recipe, CACGenderEnum gender,
                                            int slotMask);
    void GenerateAssetTextureList(cCharRecipe* recipe, const tCACTexDef* texDef, int zone,
                                  bool unused);

    float GetScaleFactor() const { return mScaleFactor; }
    void SetScaleFactor(float factor) { mScaleFactor = factor; }
    const cBECACDB* GetDatabase() const { return mpDatabase; }
    const tCACZoneState& GetZoneState(int zone) const { return mZoneStates[zone]; }
    int32_t GetZoneCount() const { return mZoneCount; }

private:
    cCharRecipe* NewRecipe(eCharacter character);
    eCACLoadResult FinishLoad(eCACLoadResult result);

    cBECACDB* mpDatabase = nullptr;
    tCACZoneState* mZoneStates = nullptr;
    int32_t mZoneCount = 0;
    float mScaleFactor = 1.0f;
};

// "big:" + name + ext in one static buffer of 100 bytes, overwritten by the
// next call; null when the result does not fit.
const char* CACFilenameUtil(const char* name, const char* ext);

int AddGeoHelper(cCharRecipe* recipe, const char* fileName, int slot, uint32_t partHash,
                 const tCACClothDef* clothDef, CACFacialExpEnum facialExpression);

// The character-model streaming step that Update runs; installed by the
// character-model code, nothing until then.
void CACSetModelUpdate(void (*update)());
