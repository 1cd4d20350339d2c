#include "characters/appearance/CharTexture.h"

#include <algorithm>
#include <cmath>

#include "characters/appearance/appearance_text.h"

using appearance_text::AtRow;
using appearance_text::ReadHSL;
using appearance_text::ReadRGB;

CharTexture gCharTexture;

namespace {

float Held(float value, float low, float high, float fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

CharTexture::CharTexture() {
    mDefaultSkin = {kCharacterNone, tRGB::kGreen, {30.0f, 0.0f, 0.0f}, {90.0f, 0.0f, 0.0f}};
    for (SkinColor& row : mSkinColors) {
        row = mDefaultSkin;
    }
    mDefaultPart = {kCharacterNone,
                    -1,
                    -1,
                    -1,
                    tRGB::kRed,
                    {60.0f, 0.0f, 0.0f},
                    {-60.0f, 0.0f, 0.0f},
                    tRGB::kBlue,
                    {60.0f, 0.0f, 0.0f},
                    {-60.0f, 0.0f, 0.0f}};
}

CharTexture::~CharTexture() {
    if (mInstalled) {
        SetCharColourSource(nullptr);
        SetCharBodyRows(nullptr);
    }
    unload();
}

void CharTexture::load() {
    appearance_text::ReadFile(
        kSkinColorFile, [this](const char* text, int length) { readSkinColors(text, length); });
    appearance_text::ReadFile(
        kPartColorFile, [this](const char* text, int length) { readPartColors(text, length); });

    appearance_text::ReadFile(
        kBodyShapeFile, [this](const char* text, int length) { readBodyShapes(text, length); });

    SetCharColourSource(this);
    SetCharBodyRows(mBodies);
    mInstalled = true;
}

void CharTexture::unload() {
    mPartColors.reset();
    mPartColorCount = 0;
}

void CharTexture::readSkinColors(const char* text, int length) {
    cTextParser parser;
    parser.Init(text, length);
    // A seventh row has no character to describe and is left unread.
    for (int row = 0; row < kSkinRows && AtRow(parser); ++row) {
        SkinColor& skin = mSkinColors[row];
        skin.character = parser.GetInteger();
        skin.base = ReadRGB(parser);
        skin.directionA = ReadHSL(parser);
        skin.directionB = ReadHSL(parser);
        parser.SkipLine();
    }
}

void CharTexture::readPartColors(const char* text, int length) {
    unload();
    if (text == nullptr || length <= 0) {
        return;
    }
    cTextParser parser;
    parser.Init(text, length);
    const int capacity = appearance_text::ClampCount(parser.GetInteger(), length);
    parser.SkipLine();
    if (capacity == 0) {
        return;
    }
    mPartColors = std::make_unique<PartColor[]>(static_cast<size_t>(capacity));
    while (mPartColorCount < capacity && AtRow(parser)) {
        PartColor& row = mPartColors[mPartColorCount];
        row.character = parser.GetInteger();
        row.part = parser.GetInteger();
        row.mesh = parser.GetInteger();
        row.variation = parser.GetInteger();
        row.primaryBase = ReadRGB(parser);
        row.primaryA = ReadHSL(parser);
        row.primaryB = ReadHSL(parser);
        row.secondaryBase = ReadRGB(parser);
        row.secondaryA = ReadHSL(parser);
        row.secondaryB = ReadHSL(parser);
        parser.SkipLine();
        ++mPartColorCount;
    }
}

const CharTexture::PartColor* CharTexture::getPartColor(eCharacter character, eBodyPart part,
                                                        eCharacterMesh mesh, int variation) const {
    for (int i = 0; i < mPartColorCount; ++i) {
        const PartColor& row = mPartColors[i];
        if (row.character == character && row.part == part && row.mesh == mesh &&
            row.variation == variation) {
            return &row;
        }
    }
    return &mDefaultPart;
}

const CharTexture::SkinColor* CharTexture::getSkinColor(eCharacter character) const {
    if (character < 0 || character >= kSkinRows) {
        return &mDefaultSkin;
    }
    return &mSkinColors[character];
}

const CharTexture::SkinColor* CharTexture::getSkinColor(eCharacter character) {
    return static_cast<const CharTexture*>(this)->getSkinColor(character);
}

const CharTexture::PartColor* CharTexture::getPartColor(eCharacter character, eBodyPart part,
                                                        eCharacterMesh mesh, int variation) {
    return static_cast<const CharTexture*>(this)->getPartColor(character, part, mesh, variation);
}

void CharTexture::readBodyShapes(const char* text, int length) {
    for (tCharBodyRow& row : mBodies) {
        row = tCharBodyRow();
    }
    if (text == nullptr || length <= 0) {
        return;
    }
    cTextParser parser;
    parser.Init(text, length);
    while (AtRow(parser)) {
        const int32_t character = parser.GetInteger();
        tCharBodyRow row;
        row.bodyShape = Held(parser.GetFloat(), -1.0f, 1.0f, 0.0f);
        for (float& scale : row.scale) {
            scale = Held(parser.GetFloat(), kMinBodyScale, kMaxBodyScale, 1.0f);
        }
        parser.SkipLine();
        if (character >= 0 && character < kCharacterCount) {
            mBodies[character] = row;
        }
    }
}

const tCharBodyRow& CharTexture::getBodyRow(eCharacter character) const {
    static const tCharBodyRow kBuiltIn;
    return character >= 0 && character < kCharacterCount ? mBodies[character] : kBuiltIn;
}
