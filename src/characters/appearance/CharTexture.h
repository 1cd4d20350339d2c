#pragma once

// The colour sets a character may wear: per roster character a skin set and,
// per (character, body part, mesh, texture variation), a primary and a
// secondary set. Recipes turn a palette coordinate into an HSL offset with
// them; once loaded the table is the recipes' colour source.

#include <cstdint>
#include <memory>

#include "gamedata/characters/CharBodyRows.h"
#include "gamedata/characters/CharColourRows.h"

class CharTexture final : public ICharColourSource {
public:
    using SkinColor = tCharSkinColorRow;
    using PartColor = tCharPartColorRow;
    static constexpr int kSkinRows = 6;
    static constexpr const char* kSkinColorFile = "data/char/skincolors.txt";
    static constexpr const char* kPartColorFile = "data/char/partcolors.txt";
    static constexpr const char* kBodyShapeFile = "data/char/bodyshapes.txt";
    // The limits a body row is held to: a value outside them would turn the
    // figure inside out or blow it up.
    static constexpr float kMinBodyScale = 0.5f;
    static constexpr float kMaxBodyScale = 2.0f;

    CharTexture();
    ~CharTexture() override;
    CharTexture(const CharTexture&) = delete;
    CharTexture& operator=(const CharTexture&) = delete;

    // Reads both colour files and the body-shape file, and installs the
    // tables as the recipes' colour source and body rows. A missing or empty
    // file leaves that table's defaults.
    void load();
    void unload();

    // The rows of one file's text. Skin rows go by position (row 0 describes
    // character 0) and stop at six; part rows stop at the count on the first
    // line. Empty rows at the end of the text are not rows.
    void readSkinColors(const char* text, int length);
    void readPartColors(const char* text, int length);
    // Body rows "character shape scaleX scaleY scaleZ", one a line, each
    // replacing that character's row. A row of a character outside 0-10 is
    // dropped; the shape is held to -1 … 1 and the scales to the limits
    // above (a value that is not a number counts as the built-in one).
    void readBodyShapes(const char* text, int length);
    const tCharBodyRow& getBodyRow(eCharacter character) const;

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
    tCharBodyRow mBodies[kCharacterCount];
    bool mInstalled = false;
};

extern CharTexture gCharTexture;
