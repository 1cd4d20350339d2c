#pragma once

// The enumerations and the custom-character record that character assembly
// and recipes share with the back-end data, the front end and the
// character-model code.

#include <cstdint>

// A roster character, -1 none.
enum eCharacter : int32_t {
    kCharacterNone = -1,
    kCharacterKit = 0,
    kCharacterJuno = 1,
    kCharacterPetra = 2,
    kCharacterOren = 3,
    kCharacterCody = 4,
    kCharacterTavi = 5,
    kCharacterTGirl = 6,
    kCharacterLucian = 7,
    kCharacterDorian = 8,
    kCharacterSelma = 9,
    kCharacterMarisa = 10,
    kCharacterCount = 11,
};

// 0 head, 1 body, 2 legs, 3 shoe, 4 to 6 mouth and the two eyes. Recipes and
// custom characters keep meshes, textures and colours for the first four.
enum eBodyPart : int32_t {
    kBodyPartHead = 0,
    kBodyPartBody = 1,
    kBodyPartLegs = 2,
    kBodyPartShoe = 3,
    kBodyPartMouth = 4,
    kBodyPartLeftEye = 5,
    kBodyPartRightEye = 6,
};
constexpr int kRecipeBodyParts = 4;
constexpr int kAllBodyParts = 7;

// The mesh variant of a body part (the number after "_m" in a part name), -1 none.
enum eCharacterMesh : int32_t { kCharacterMeshNone = -1 };

enum CACGenderEnum : int32_t { kCACGenderMale = 0, kCACGenderFemale = 1, kCACGenderEither = 2 };

// The facial expression a part carries into the recipe.
enum CACFacialExpEnum : uint32_t {};

// The back-end record of one custom character (172 bytes as saved). Only the
// in-memory form is needed here; the profile save writes it field by field.
struct tBECustomCharacterData {
    char16_t name[9];
    eCharacter character;
    int8_t orderOfAppearance;
    eCharacterMesh meshes[kRecipeBodyParts];
    int32_t textures[kRecipeBodyParts];
    float skinCoord[3];
    float primaryCoord[kRecipeBodyParts][3];
    float secondaryCoord[kRecipeBodyParts][3];
    int32_t avatarId;
};

// The spelling of a body part in part and texture names ("head" … "reye"),
// or null outside 0 to 6.
const char* CACBodyPartName(int part);

// The internal name of a roster character ("Kit" … "Marisa"), or null
// outside 0 to 10. It stands in for the back-end's character-name table.
const char* CACCharacterName(int character);
