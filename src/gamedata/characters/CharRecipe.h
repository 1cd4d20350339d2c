#pragma once

// A character recipe: everything the character-model code needs to build one
// character. Model-part files with their slots, cloth definitions, textures,
// the mesh and texture variation of each body part, the palette coordinates
// that recolour skin and clothes, gender, scale and three material values.

#include <cstdint>

#include "core/hash/Colour.h"
#include "core/math/Vector3.h"
#include "gamedata/characters/CharTexture.h"
#include "gamedata/characters/CharacterTypes.h"

struct tCACClothDef;

// One model file of a recipe.
struct tBECharModelPart {
    static constexpr int kFileNameSize = 55;
    static constexpr uint8_t kNoCloth = 255;

    uint32_t key;          // partAndSlot XOR the hash of the file name
    uint32_t partAndSlot;  // database part hash << 4 | slot (0 to 7)
    char fileName[kFileNameSize];
    uint8_t clothIndex;
    CACFacialExpEnum facialExpression;
};

struct tBECharCloth {
    uint32_t partIndex;
    const tCACClothDef* clothDef;
};

class cCharRecipe {
public:
    cCharRecipe();
    virtual ~cCharRecipe();
    cCharRecipe(const cCharRecipe&) = delete;
    cCharRecipe& operator=(const cCharRecipe&) = delete;

    // Frees the lists, then makes room for `parts` parts (and as many cloth
    // entries) and `textures` textures. False when memory ran out; the
    // recipe then has no room at all.
    bool SetMax(int parts, int textures);
    void Purge();

    // The new part's index, or -1 when the list is full or the name does not
    // fit the 55-byte field.
    int AddPart(const char* fileName, int slot, uint32_t partHash, const tCACClothDef* clothDef,
                CACFacialExpEnum facialExpression);
    // Keeps one texture per path; a full list or an empty path adds nothing.
    void AddTexture(const tBECharTexture& texture);

    // Exact copies of n records, for a new recipe.
    void SetPartList(const tBECharModelPart* parts, int count);
    void SetClothList(const tBECharCloth* cloths, int count);
    void SetTextureList(const tBECharTexture* textures, int count);

    void SetCharacter(eCharacter character);
    eCharacter GetCharacter() const { return mCharacter; }
    CACGenderEnum GetGender() const { return mGender; }
    // The scale times the assembly's scale factor, on all three axes.
    void SetScale(float scale);
    // The scale along the model's x, y and z axes, each times the assembly's
    // scale factor.
    void SetScale(float x, float y, float z);
    // Multiplies the three scales (a character's proportions over the scale
    // its outfit gave).
    void ScaleBy(float x, float y, float z);
    // The x scale, which is the scale on every axis unless the axes were
    // given apart.
    float GetScale() const { return mScale[0]; }
    // The three scales, x, y and z, that the model build gives the model.
    const float* GetScales() const { return mScale; }
    // The body-shape value the model build morphs the parts by (-1 small,
    // 0 as modelled, 1 big). Assembly gives the character's body shape.
    void SetBodyShape(float shape) { mBodyShape = shape; }
    float GetBodyShape() const { return mBodyShape; }

    eCharacterMesh GetCharacterMesh(eBodyPart part) const;
    void SetCharacterMesh(eBodyPart part, eCharacterMesh mesh);
    int GetTextureVariation(eBodyPart part) const;
    void SetTextureVariation(eBodyPart part, int variation);
    void SetPaletteCoordSkin(const t3Vector& coord);
    void SetPaletteCoordPrimary(eBodyPart part, const t3Vector& coord);
    void SetPaletteCoordSecondary(eBodyPart part, const t3Vector& coord);

    tHSL GetHSLOffsetSkin() const;
    tHSL GetHSLOffsetPrimary(eBodyPart part) const;
    tHSL GetHSLOffsetSecondary(eBodyPart part) const;

    // A new recipe with copies of the lists and every setting; null when
    // memory ran out.
    cCharRecipe* Clone() const;

    int GetPartCount() const { return mPartCount; }
    int GetTextureCount() const { return mTextureCount; }
    int GetClothCount() const { return mClothCount; }
    int GetPartCapacity() const { return mPartCapacity; }
    int GetTextureCapacity() const { return mTextureCapacity; }
    const tBECharModelPart* GetParts() const { return mParts; }
    const tBECharTexture* GetTextures() const { return mTextures; }
    const tBECharCloth* GetCloths() const { return mCloths; }
    const float* GetMaterialValues() const { return mMaterial; }
    float* GetMaterialValues() { return mMaterial; }
    bool GetMipmaps() const { return mMipmaps; }

private:
    static bool IsRecipeBodyPart(eBodyPart part) { return part >= 0 && part < kRecipeBodyParts; }

    tBECharModelPart* mParts = nullptr;
    tBECharTexture* mTextures = nullptr;
    int32_t mPartCount = 0;
    int32_t mTextureCount = 0;
    int32_t mPartCapacity = 0;
    int32_t mTextureCapacity = 0;
    CACGenderEnum mGender = kCACGenderMale;
    float mScale[3] = {1.0f, 1.0f, 1.0f};
    float mBodyShape = 0.0f;
    float mMaterial[3] = {0.0f, 0.0f, 0.0f};
    eCharacterMesh mMeshes[kRecipeBodyParts];
    int32_t mTextureVariations[kRecipeBodyParts] = {0, 0, 0, 0};
    t3Vector mSkinCoord{1.0f, 0.0f, 0.0f};
    t3Vector mPrimaryCoords[kRecipeBodyParts];
    t3Vector mSecondaryCoords[kRecipeBodyParts];
    int32_t mClothCapacity = 0;
    int32_t mClothCount = 0;
    tBECharCloth* mCloths = nullptr;
    eCharacter mCharacter = static_cast<eCharacter>(0);
    int32_t mFurtherInteger = 2;
    bool mMipmaps = true;
};
