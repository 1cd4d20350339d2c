#pragma once

// The face of an on-stage character as its texture cells: the eye state the
// skinning hands to the eye parts, and the mouth cell grid position. The dance
// controls change it; every handler starts it at (0, 2, 2, 9).

#include <cstdint>

struct cRiderFacialState {
    int32_t m_eyeState = 0;
    int32_t m_cellX = 2;
    int32_t m_cellY = 2;
    int32_t m_cell = 9;

    // Four texture-offset pairs for the skinning: none for the body, the
    // cell column and row (fifths) for the two eye pairs, and the mouth cell
    // of a five-wide, quarter-high sheet.
    void GenerateUVOffsets(float* out) const;
};
