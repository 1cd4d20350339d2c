#pragma once

// The one rendering context: the current matrix and colour transform and
// their stacks. Drawing and bounds both compose through it; only appends
// and matrix pops tell the host (slots 30 and 31).
//
// The stacks grow with the nesting depth of the display tree instead of
// stopping at a fixed 16 entries, so deep trees keep every level.

#include <cstdint>
#include <vector>

#include "ui/vex/VexMatrix.h"

class VexRenderingContext {
public:
    VexRenderingContext();

    void pushColourTransform();
    // Restores without telling the host; the next append sends afresh.
    void popColourTransform();
    // Composes `cx` into the current transform and sends the result, unless
    // `cx` is the shared identity object or the current multipliers are all
    // zero (nothing drawn under it can show).
    void appendColourTransform(const VexCXForm& cx);

    void pushVertexMatrix();
    void popVertexMatrix();
    // current = current after m; sends the result.
    void appendVertexMatrix(const VexMatrix& m);
    // The identity while nothing is pushed, else the current matrix.
    void getVertexMatrix(VexMatrix& out) const;

    // Widens `io` by the four corners of `r` through the current matrix.
    void expandBoundingRect(VexRect& io, const VexRect& r) const;

    // Sends the current colour transform again (after a caller replaced a
    // multiplier, as morphs do).
    void sendColourTransform();

    VexCXForm& CurrentCXForm() { return mCXForm; }
    const VexMatrix& CurrentMatrix() const { return mMatrix; }
    uint32_t ColourDepth() const { return uint32_t(mCXStack.size()); }
    uint32_t MatrixDepth() const { return uint32_t(mMatrixStack.size()); }
    // Back to the identities with empty stacks.
    void Reset();

private:
    VexCXForm mCXForm;
    VexMatrix mMatrix;
    std::vector<VexCXForm> mCXStack;
    std::vector<VexMatrix> mMatrixStack;
};

// The runtime's context, made with the value layer.
VexRenderingContext& VexGetRenderingContext();
