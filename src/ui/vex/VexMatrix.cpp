/*
 * Composes affine matrices, unpacks colour transforms from bytes to floats, and hands out one
 * shared identity of each kind, so that callers can compare addresses.
 */
#include "ui/vex/VexMatrix.h"

const VexMatrix& VexIdentityMatrix() {
    static const VexMatrix identity;
    return identity;
}

const VexCXForm& VexIdentityCXForm() {
    static const VexCXForm identity;
    return identity;
}

void multMatrix(const VexMatrix& m1, const VexMatrix& m2, VexMatrix& out) {
    // Read both inputs before writing: `out` may alias either.
    const VexMatrix p = m1;
    const VexMatrix q = m2;
    out.a = q.a * p.a + q.b * p.c;
    out.b = q.a * p.b + q.b * p.d;
    out.c = q.c * p.a + q.d * p.c;
    out.d = q.c * p.b + q.d * p.d;
    out.tx = q.tx * p.a + q.ty * p.c + p.tx;
    out.ty = q.tx * p.b + q.ty * p.d + p.ty;
}

void _convertToCXForm(VexCXForm& out, const VexnCXForm& packed) {
    for (int i = 0; i < 4; ++i) {
        // Alpha sits in the top byte: i = 0 shifts by 24, i = 3 by 0.
        const int shift = 24 - 8 * i;
        out.multiplier[i] = float((packed.multipliers >> shift) & 0xFFu) / 255.0f;
        out.term[i] = float((packed.terms >> shift) & 0xFFu) / 255.0f;
    }
}
