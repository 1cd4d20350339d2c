#pragma once

// One part level of a character's skinned model as the renderer draws it:
// the character's model fills it (cAnimModel::buildRenderPartList) and the
// graphics manager turns it into render elements.

#include <cstdint>

#include "render/mdf_format.h"

// What the renderer draws of one part level (filled by buildRenderPartList).
struct tAnimModelRenderPart {
    const tMdfModelHeader* header;
    uint8_t* data;
    int32_t matrixBase;
    const int16_t* matrixIndexList;
    const int32_t* textureTable;
    float textureOffset[2];
    int32_t kindValue;
    // Matrix-cache entries per blended matrix that GenerateBlendedMatrices
    // reserved (2, or 1 while capturing): the lit and shadow elements index
    // the blended matrices with it.
    int32_t matrixStride;
};
