#pragma once

// The runtime's 2-D transform records: the affine matrix, the colour
// transform (unpacked and packed) and the rectangle. These are native
// records shared with the host through the callback table; images store
// them as big-endian floats and words and the loader reads them field by
// field.

#include <cstdint>

struct VexMatrix {
    // A point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty).
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    bool operator==(const VexMatrix&) const = default;
};

struct VexCXForm {
    // Channel order alpha, red, green, blue; a term of 1.0 is 255.
    float multiplier[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float term[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    bool operator==(const VexCXForm&) const = default;
};

// The packed form of images: multipliers and terms as bytes, alpha first
// from the most significant.
struct VexnCXForm {
    uint32_t multipliers = 0xFFFFFFFFu;
    uint32_t terms = 0;
};

struct VexRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    // The start of a union: any point widens it.
    static VexRect Empty() {
        return {1000000000.0f, 1000000000.0f, -1000000000.0f, -1000000000.0f};
    }
    bool operator==(const VexRect&) const = default;
};

// The shared identities; appending the identity colour transform object
// itself sends nothing (compared by address).
const VexMatrix& VexIdentityMatrix();
const VexCXForm& VexIdentityCXForm();

// out = m1 after m2 (m2 applies first); `out` may be either input.
void multMatrix(const VexMatrix& m1, const VexMatrix& m2, VexMatrix& out);
// Unpacks by dividing each byte by 255.
void _convertToCXForm(VexCXForm& out, const VexnCXForm& packed);
