#pragma once

// The records of the parts database "data/char/cacdb.dat", decoded from the
// big-endian image at load. Indexes between records were checked then, so
// every index held here is either -1 (none, where allowed) or inside its table.

#include <cstdint>

#include "gamedata/characters/CharacterTypes.h"

// A region of the body that holds at most one part.
struct tCACZone {
    uint32_t hash;
    const char* name;
    uint32_t childCount;
    uint32_t firstChild;  // into the zone-child list
    uint32_t fitCount;
    uint32_t firstFit;  // into the fit table
    uint32_t hidesChildren;
};

// One wearable or body part.
struct tCACPart {
    uint32_t hash;
    const char* name;
    uint32_t tagCount;
    uint32_t firstTag;
    int32_t geometrySet;  // -1 none
    int32_t textureDef;   // -1 none
    CACFacialExpEnum facialExpression;
    uint8_t scale;  // with the tag "set_scale": recipe scale = scale / 255
};

// A fit of a zone: its value applies when both required zones (-1 none) hold
// visible parts.
struct tCACFit {
    uint32_t value;
    int32_t requiredZones[2];
};

// The model files of a part and the zones it occupies; the first zone is the
// main zone.
struct tCACGeometrySet {
    uint32_t entryCount;
    uint32_t firstEntry;
    int32_t zones[4];
};

struct tCACGeometryEntry {
    int32_t requiredFit;  // of the main zone, -1 any
    const char* fileName;
    int32_t clothDef;  // -1 none
    int8_t slotBits;
    int8_t gender;  // 0 male, 1 female, 2 either
};

struct tCACTexDef {
    uint32_t hash;
    int32_t percentages[3];
};

// Interpreted by the character-model code only; kept as read.
struct tCACClothDef {
    uint8_t bytes[32];
};
