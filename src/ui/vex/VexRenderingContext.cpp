/*
 * Keeps the running matrix and colour transform that display objects draw through. A push saves a
 * copy and leaves the current value as it is, an append composes into the current value and passes
 * the result to the host, and a pop brings back the last saved copy. A pop on an empty stack
 * leaves the current value unchanged.
 */
#include "ui/vex/VexRenderingContext.h"

#include <algorithm>

#include "ui/vex/VexUserFunctions.h"

namespace {
// The usual display tree is a handful of levels deep; this covers it
// without growing.
constexpr size_t kInitialDepth = 16;
}  // namespace

VexRenderingContext::VexRenderingContext() {
    mCXStack.reserve(kInitialDepth);
    mMatrixStack.reserve(kInitialDepth);
}

void VexRenderingContext::Reset() {
    mCXForm = VexCXForm();
    mMatrix = VexMatrix();
    mCXStack.clear();
    mMatrixStack.clear();
}

void VexRenderingContext::pushColourTransform() {
    mCXStack.push_back(mCXForm);
}

void VexRenderingContext::popColourTransform() {
    if (!mCXStack.empty()) {
        mCXForm = mCXStack.back();
        mCXStack.pop_back();
    }
}

void VexRenderingContext::appendColourTransform(const VexCXForm& cx) {
    // This compares addresses, not contents: an equal transform in another object is still
    // composed and sent.
    if (&cx == &VexIdentityCXForm()) {
        return;
    }
    if (mCXForm.multiplier[0] == 0.0f && mCXForm.multiplier[1] == 0.0f &&
        mCXForm.multiplier[2] == 0.0f && mCXForm.multiplier[3] == 0.0f) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // The term is computed before the multiplier because it needs the old one. With a current
        // multiplier of 0.5 and term of 10, appending multiplier 0.5 and term 20 gives term 20 *
        // 0.5 + 10 = 20 and multiplier 0.25.
        mCXForm.term[i] = cx.term[i] * mCXForm.multiplier[i] + mCXForm.term[i];
        mCXForm.multiplier[i] = mCXForm.multiplier[i] * cx.multiplier[i];
    }
    sendColourTransform();
}

void VexRenderingContext::sendColourTransform() {
    VexHostCall(gVexFuncs.SetColourTransform, &mCXForm);
}

void VexRenderingContext::pushVertexMatrix() {
    mMatrixStack.push_back(mMatrix);
}

void VexRenderingContext::popVertexMatrix() {
    if (!mMatrixStack.empty()) {
        mMatrix = mMatrixStack.back();
        mMatrixStack.pop_back();
    }
    VexHostCall(gVexFuncs.SetVertexMatrix, &mMatrix);
}

void VexRenderingContext::appendVertexMatrix(const VexMatrix& m) {
    multMatrix(mMatrix, m, mMatrix);
    VexHostCall(gVexFuncs.SetVertexMatrix, &mMatrix);
}

void VexRenderingContext::getVertexMatrix(VexMatrix& out) const {
    out = mMatrixStack.empty() ? VexIdentityMatrix() : mMatrix;
}

void VexRenderingContext::expandBoundingRect(VexRect& io, const VexRect& r) const {
    const float xs[4] = {r.left, r.right, r.left, r.right};
    const float ys[4] = {r.top, r.top, r.bottom, r.bottom};
    // All four corners are taken, since under a rotation or mirroring any of them can become the
    // outermost one.
    for (int i = 0; i < 4; ++i) {
        const float x = mMatrix.a * xs[i] + mMatrix.c * ys[i] + mMatrix.tx;
        const float y = mMatrix.b * xs[i] + mMatrix.d * ys[i] + mMatrix.ty;
        io.left = std::min(io.left, x);
        io.top = std::min(io.top, y);
        io.right = std::max(io.right, x);
        io.bottom = std::max(io.bottom, y);
    }
}

VexRenderingContext& VexGetRenderingContext() {
    static VexRenderingContext context;
    return context;
}
