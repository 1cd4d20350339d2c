#pragma once

// The preset outfits of the six main characters. Once loaded the table
// answers the back-end data's preset-outfit query.

#include <cstdint>
#include <memory>

#include "gamedata/backend/GameDataServices.h"

class CharOutfit {
public:
    using tPresetOufit = tPresetOutfit;
    static constexpr int kCharacters = 6;
    static constexpr const char* kFile = "data/char/presetoutfits.txt";

    CharOutfit() = default;
    ~CharOutfit();
    CharOutfit(const CharOutfit&) = delete;
    CharOutfit& operator=(const CharOutfit&) = delete;

    // Reads the file and installs the table as the preset-outfit query.
    void load();
    void unload();
    // The outfits of one file's text: the first line gives each character's
    // count, then one row per outfit, numbered per character in row order.
    // Rows naming a character outside 0-5, rows past a character's count and
    // empty rows at the end are ignored.
    void readOutfits(const char* text, int length);

    // Null outside the character's outfits.
    const tPresetOufit* getPresetOutfit(eCharacter character, eOutfit outfit) const;
    int outfitCount(eCharacter character) const;

private:
    int mCount[kCharacters] = {};
    std::unique_ptr<tPresetOufit[]> mOutfits[kCharacters];
    bool mInstalled = false;
};

extern CharOutfit gCharPresetOutfit;
