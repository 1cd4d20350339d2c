#include "gamedata/characters/CharacterTypes.h"

namespace {

const char* const kBodyPartNames[kAllBodyParts] = {"head", "body", "legs", "shoe",
                                                   "moth", "leye", "reye"};

const char* const kCharacterNames[kCharacterCount] = {
    "Kit", "Juno", "Petra", "Oren", "Cody", "Tavi", "tGirl", "Lucian", "Dorian", "Selma", "Marisa"};

}  // namespace

const char* CACBodyPartName(int part) {
    return part >= 0 && part < kAllBodyParts ? kBodyPartNames[part] : nullptr;
}

const char* CACCharacterName(int character) {
    return character >= 0 && character < kCharacterCount ? kCharacterNames[character] : nullptr;
}
