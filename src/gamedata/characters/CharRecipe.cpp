#include "gamedata/characters/CharRecipe.h"

#include <cstring>

#include "core/hash/HashName.h"
#include "core/memory/MemorySystem.h"
#include "gamedata/characters/CharAssembly.h"
#include "gamedata/characters/CharColourRows.h"

namespace {

// Recipe lists come from the engine heap, as every game allocation does.
constexpr int kRecipeAllocFlags = 0;

template <typename T>
T* AllocateList(int count) {
    if (count <= 0) {
        return nullptr;
    }
    return new (kRecipeAllocFlags) T[static_cast<size_t>(count)];
}

}  // namespace

cCharRecipe::cCharRecipe() {
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        mMeshes[part] = kCharacterMeshNone;
        mPrimaryCoords[part] = t3Vector(1.0f, 0.0f, 0.0f);
        mSecondaryCoords[part] = t3Vector(1.0f, 0.0f, 0.0f);
    }
}

cCharRecipe::~cCharRecipe() {
    Purge();
}

void cCharRecipe::Purge() {
    delete[] mParts;
    delete[] mTextures;
    delete[] mCloths;
    mParts = nullptr;
    mTextures = nullptr;
    mCloths = nullptr;
    mPartCount = 0;
    mTextureCount = 0;
    mClothCount = 0;
}

bool cCharRecipe::SetMax(int parts, int textures) {
    Purge();
    mParts = AllocateList<tBECharModelPart>(parts);
    mTextures = AllocateList<tBECharTexture>(textures);
    mCloths = AllocateList<tBECharCloth>(parts);
    const bool complete = (parts <= 0 || (mParts != nullptr && mCloths != nullptr)) &&
                          (textures <= 0 || mTextures != nullptr);
    if (!complete) {
        Purge();
        mPartCapacity = mTextureCapacity = mClothCapacity = 0;
        return false;
    }
    mPartCapacity = parts > 0 ? parts : 0;
    mClothCapacity = mPartCapacity;
    mTextureCapacity = textures > 0 ? textures : 0;
    return true;
}

int cCharRecipe::AddPart(const char* fileName, int slot, uint32_t partHash,
                         const tCACClothDef* clothDef, CACFacialExpEnum facialExpression) {
    if (fileName == nullptr || mPartCount >= mPartCapacity) {
        return -1;
    }
    const size_t length = std::strlen(fileName);
    if (length >= tBECharModelPart::kFileNameSize) {
        return -1;
    }
    if (clothDef != nullptr && mClothCount >= mClothCapacity) {
        return -1;
    }
    const int index = mPartCount;
    tBECharModelPart& part = mParts[index];
    std::memset(&part, 0, sizeof(part));
    std::memcpy(part.fileName, fileName, length + 1);
    part.partAndSlot = (partHash << 4) | (static_cast<uint32_t>(slot) & 0xF);
    part.key = part.partAndSlot ^ GetHashValue32(part.fileName);
    part.facialExpression = facialExpression;
    if (clothDef != nullptr) {
        part.clothIndex = static_cast<uint8_t>(mClothCount);
        mCloths[mClothCount] = {static_cast<uint32_t>(index), clothDef};
        ++mClothCount;
    } else {
        part.clothIndex = tBECharModelPart::kNoCloth;
    }
    ++mPartCount;
    return index;
}

void cCharRecipe::AddTexture(const tBECharTexture& texture) {
    if (texture.path[0] == '\0') {
        return;
    }
    const uint32_t hash = GetHashValue32(texture.path);
    for (int i = 0; i < mTextureCount; ++i) {
        if (mTextures[i].hash == hash) {
            return;
        }
    }
    if (mTextureCount >= mTextureCapacity) {
        return;
    }
    mTextures[mTextureCount] = texture;
    mTextures[mTextureCount].hash = hash;
    ++mTextureCount;
}

void cCharRecipe::SetPartList(const tBECharModelPart* parts, int count) {
    mParts = AllocateList<tBECharModelPart>(count);
    mPartCount = mPartCapacity = mParts != nullptr ? count : 0;
    if (mParts != nullptr) {
        std::memcpy(mParts, parts, sizeof(tBECharModelPart) * static_cast<size_t>(count));
    }
}

void cCharRecipe::SetClothList(const tBECharCloth* cloths, int count) {
    mCloths = AllocateList<tBECharCloth>(count);
    mClothCount = mClothCapacity = mCloths != nullptr ? count : 0;
    for (int i = 0; i < mClothCount; ++i) {
        mCloths[i] = cloths[i];
    }
}

void cCharRecipe::SetTextureList(const tBECharTexture* textures, int count) {
    mTextures = AllocateList<tBECharTexture>(count);
    mTextureCount = mTextureCapacity = mTextures != nullptr ? count : 0;
    for (int i = 0; i < mTextureCount; ++i) {
        mTextures[i] = textures[i];
    }
}

void cCharRecipe::SetCharacter(eCharacter character) {
    if (character == mCharacter) {
        return;
    }
    mCharacter = character;
    switch (static_cast<int>(character)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
        case 9:
        case 10:
            mGender = kCACGenderFemale;
            break;
        case 4:
        case 5:
        case 7:
        case 8:
            mGender = kCACGenderMale;
            break;
        default:
            break;
    }
}

void cCharRecipe::SetScale(float scale) {
    const float factor =
        cBECAC::mpInstance != nullptr ? cBECAC::mpInstance->GetScaleFactor() : 1.0f;
    mScale[0] = scale * factor;
    mScale[1] = scale * factor;
    mScale[2] = scale * factor;
}

void cCharRecipe::SetScale(float x, float y, float z) {
    const float factor =
        cBECAC::mpInstance != nullptr ? cBECAC::mpInstance->GetScaleFactor() : 1.0f;
    mScale[0] = x * factor;
    mScale[1] = y * factor;
    mScale[2] = z * factor;
}

void cCharRecipe::ScaleBy(float x, float y, float z) {
    mScale[0] *= x;
    mScale[1] *= y;
    mScale[2] *= z;
}

eCharacterMesh cCharRecipe::GetCharacterMesh(eBodyPart part) const {
    return IsRecipeBodyPart(part) ? mMeshes[part] : kCharacterMeshNone;
}

void cCharRecipe::SetCharacterMesh(eBodyPart part, eCharacterMesh mesh) {
    if (IsRecipeBodyPart(part)) {
        mMeshes[part] = mesh;
    }
}

int cCharRecipe::GetTextureVariation(eBodyPart part) const {
    return IsRecipeBodyPart(part) ? mTextureVariations[part] : 0;
}

void cCharRecipe::SetTextureVariation(eBodyPart part, int variation) {
    if (IsRecipeBodyPart(part)) {
        mTextureVariations[part] = variation;
    }
}

void cCharRecipe::SetPaletteCoordSkin(const t3Vector& coord) {
    mSkinCoord = coord;
}

void cCharRecipe::SetPaletteCoordPrimary(eBodyPart part, const t3Vector& coord) {
    if (IsRecipeBodyPart(part)) {
        mPrimaryCoords[part] = coord;
    }
}

void cCharRecipe::SetPaletteCoordSecondary(eBodyPart part, const t3Vector& coord) {
    if (IsRecipeBodyPart(part)) {
        mSecondaryCoords[part] = coord;
    }
}

tHSL cCharRecipe::GetHSLOffsetSkin() const {
    const tCharSkinColorRow* row = GetCharColourSource().getSkinColor(mCharacter);
    const float coord[3] = {mSkinCoord.x, mSkinCoord.y, mSkinCoord.z};
    return GetInterpolatedHSL(coord, row->base, row->directionA, row->directionB);
}

tHSL cCharRecipe::GetHSLOffsetPrimary(eBodyPart part) const {
    if (!IsRecipeBodyPart(part)) {
        return {0.0f, 0.0f, 0.0f};
    }
    const tCharPartColorRow* row = GetCharColourSource().getPartColor(
        mCharacter, part, mMeshes[part], mTextureVariations[part]);
    const float coord[3] = {mPrimaryCoords[part].x, mPrimaryCoords[part].y, mPrimaryCoords[part].z};
    return GetInterpolatedHSL(coord, row->primaryBase, row->primaryA, row->primaryB);
}

tHSL cCharRecipe::GetHSLOffsetSecondary(eBodyPart part) const {
    if (!IsRecipeBodyPart(part)) {
        return {0.0f, 0.0f, 0.0f};
    }
    const tCharPartColorRow* row = GetCharColourSource().getPartColor(
        mCharacter, part, mMeshes[part], mTextureVariations[part]);
    const float coord[3] = {mSecondaryCoords[part].x, mSecondaryCoords[part].y,
                            mSecondaryCoords[part].z};
    return GetInterpolatedHSL(coord, row->secondaryBase, row->secondaryA, row->secondaryB);
}

cCharRecipe* cCharRecipe::Clone() const {
    auto* copy = new (kRecipeAllocFlags) cCharRecipe();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->SetPartList(mParts, mPartCount);
    copy->SetClothList(mCloths, mClothCount);
    copy->SetTextureList(mTextures, mTextureCount);
    if (copy->mPartCount != mPartCount || copy->mClothCount != mClothCount ||
        copy->mTextureCount != mTextureCount) {
        delete copy;
        return nullptr;
    }
    std::memcpy(copy->mScale, mScale, sizeof(mScale));
    copy->mBodyShape = mBodyShape;
    std::memcpy(copy->mMaterial, mMaterial, sizeof(mMaterial));
    copy->mCharacter = mCharacter;
    copy->mFurtherInteger = mFurtherInteger;
    copy->mMipmaps = mMipmaps;
    copy->mGender = mGender;
    copy->mSkinCoord = mSkinCoord;
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        copy->mPrimaryCoords[part] = mPrimaryCoords[part];
        copy->mSecondaryCoords[part] = mSecondaryCoords[part];
        copy->mMeshes[part] = mMeshes[part];
        copy->mTextureVariations[part] = mTextureVariations[part];
    }
    return copy;
}
