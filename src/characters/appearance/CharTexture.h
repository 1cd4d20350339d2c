#pragma once

// The colour sets a character may wear: per roster character a skin set and,
// per (character, body part, mesh, texture variation), a primary and a
// secondary set. Recipes turn a palette coordinate into an HSL offset with
// them; once loaded the table is the recipes' colour source.

#include <cstdint>
#include <memory>

#include "gamedata/characters/CharColourRows.h"

class CharTexture final : public ICharColourSource {
public:
    using SkinColor = tCharSkinColorRow;
    using PartColor = tCharPartColorRow;
    static constexpr int kSkinRows = 6;
    static constexpr const char* kSkinColorFile = "data/char/skincolors.txt";
    static constexpr const char* kPartColorFile = "data/char/partcolors.txt";

    CharTexture();
    ~CharTexture() override;
    CharTexture(const CharTexture&) = delete;
    CharTexture& operator=(const CharTexture&) = delete;

    // Reads both colour files and installs the table as the recipes' colour
    // source. A missing or empty file leaves that table's defaults.
    void load();
    void unload();

    // The rows of one file's text. Skin rows go by position (row 0 describes
    // character 0) and stop at six; part rows stop at the count on the first
    // line. Empty rows at the end of the text are not rows.
    void readSkinColors(const char* text, int length);
    void readPartColors(const char* text, int length);

    // The first row whose four keys all match, else the default row.
    const PartColor* getPartColor(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                  int variation) const;
    // The row of a character 0-5; the default skin row for any other.
    const SkinColor* getSkinColor(eCharacter character) const;
    int partColorCount() const { return mPartColorCount; }

    const SkinColor* getSkinColor(eCharacter character) override;
    const PartColor* getPartColor(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                  int variation) override;

private:
    int mPartColorCount = 0;
    std::unique_ptr<PartColor[]> mPartColors;
    SkinColor mSkinColors[kSkinRows];
    SkinColor mDefaultSkin;
    PartColor mDefaultPart;
    bool mInstalled = false;
};

extern CharTexture gCharTexture;
