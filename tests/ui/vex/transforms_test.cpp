// Matrices, colour transforms and the rendering context's stacks.

#include <gtest/gtest.h>

#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexMath.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexRenderingContext.h"

namespace {

TEST(VexCXForm, PackedTransformsUnpackByDividingBy255) {
    VexCXForm cx;
    // The first word holds the multipliers and the second the added terms, with the highest byte
    // going to index 0. 0xFF gives 255/255 = 1 and 0x80 gives 128/255 = 0.50196.
    _convertToCXForm(cx, {0xFF808080u, 0x00000000u});
    const float expected[4] = {1.0f, 0.50196f, 0.50196f, 0.50196f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cx.multiplier[i], expected[i], 1e-5f) << i;
        EXPECT_EQ(cx.term[i], 0.0f) << i;
    }
    // Different low bytes pin down the order: 01 lands in term[2] and 02 in term[3].
    _convertToCXForm(cx, {0x00000000u, 0xFF000102u});
    EXPECT_EQ(cx.term[0], 1.0f);
    EXPECT_NEAR(cx.term[2], 1.0f / 255.0f, 1e-7f);
    EXPECT_NEAR(cx.term[3], 2.0f / 255.0f, 1e-7f);
}

TEST(VexRenderingContext, ColourAppendsComposeAndTakeTheirShortcuts) {
    support::VexTestRuntime runtime;
    support::VexRecordingHost host;
    VexRenderingContext context;

    // Terms are scaled by the multipliers already in force.
    VexCXForm half;
    // A new VexCXForm is the identity, so only this multiplier differs from it. The term of 0.5
    // appended next is scaled by it to 0.25, while the multiplier stays 0.5.
    half.multiplier[0] = 0.5f;
    context.appendColourTransform(half);
    VexCXForm term;
    term.term[0] = 0.5f;
    context.appendColourTransform(term);
    EXPECT_FLOAT_EQ(context.CurrentCXForm().term[0], 0.25f);
    EXPECT_FLOAT_EQ(context.CurrentCXForm().multiplier[0], 0.5f);
    EXPECT_EQ(host.Count("SetColourTransform"), 2);

    // The shared identity object sends nothing.
    context.appendColourTransform(VexIdentityCXForm());
    EXPECT_EQ(host.Count("SetColourTransform"), 2);
    // An equal copy of it is composed and sent like any other.
    const VexCXForm copy;
    // The shortcut goes by the object's address, not by its contents, so an equal copy still costs
    // a call to the host.
    context.appendColourTransform(copy);
    EXPECT_EQ(host.Count("SetColourTransform"), 3);

    // Under four zero multipliers nothing can show: nothing changes.
    VexCXForm clear;
    for (float& m : clear.multiplier) {
        m = 0.0f;
    }
    // Appending the zero multipliers is itself a normal append. The state and the count are
    // therefore taken after it, so that only the next append is measured.
    context.appendColourTransform(clear);
    const VexCXForm before = context.CurrentCXForm();
    const int sent = host.Count("SetColourTransform");
    context.appendColourTransform(term);
    EXPECT_EQ(context.CurrentCXForm(), before);
    EXPECT_EQ(host.Count("SetColourTransform"), sent);
}

// Covers the order of multiplication, what the host is sent, and the difference between an empty
// stack and one with a pushed level.
TEST(VexRenderingContext, MatricesComposeParentAfterChild) {
    support::VexTestRuntime runtime;
    support::VexRecordingHost host;
    VexRenderingContext context;
    const VexMatrix scale{2.0f, 0.0f, 0.0f, 2.0f, 10.0f, 0.0f};
    const VexMatrix move{1.0f, 0.0f, 0.0f, 1.0f, 5.0f, 7.0f};
    context.appendVertexMatrix(scale);
    VexMatrix out;
    context.getVertexMatrix(out);
    EXPECT_EQ(out, VexIdentityMatrix()) << "nothing pushed: the identity, even after an append";
    // The scale appended earlier isn't lost: after this push it acts as the parent of what
    // follows. The move then gives 5 * 2 + 10 = 20 and 7 * 2 + 0 = 14.
    context.pushVertexMatrix();
    context.appendVertexMatrix(move);
    context.getVertexMatrix(out);
    // The child's move is scaled by the parent: (5, 7) -> (20, 14).
    EXPECT_EQ(out, (VexMatrix{2.0f, 0.0f, 0.0f, 2.0f, 20.0f, 14.0f}));
    EXPECT_EQ(host.lastMatrix, out);
    context.popVertexMatrix();
    EXPECT_EQ(host.lastMatrix, scale) << "a pop sends the parent's matrix again";
    // multMatrix may write into either input.
    VexMatrix m = move;
    // The parent is the first argument and the child the second. Here the child is also the
    // output, so the product mustn't overwrite values it still has to read.
    multMatrix(scale, m, m);
    EXPECT_EQ(m, (VexMatrix{2.0f, 0.0f, 0.0f, 2.0f, 20.0f, 14.0f}));
}

TEST(VexRenderingContext, BoundsUnderARotationAreTheRotatedBoxsBounds) {
    support::VexTestRuntime runtime;
    VexRenderingContext context;
    // 90 degrees: (x, y) -> (-y, x).
    context.appendVertexMatrix({0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f});
    // Starts from the empty rectangle so that the result is the transformed box alone, not a union
    // with some earlier area.
    VexRect bounds = VexRect::Empty();
    // The box spans x 10 to 50 and y 20 to 30. Its corner (10, 20) goes to (-20, 10) and (50, 30)
    // goes to (-30, 50), so minimum and maximum swap in x and must be sorted again. The appended
    // matrix counts here although nothing was pushed.
    context.expandBoundingRect(bounds, {10.0f, 20.0f, 50.0f, 30.0f});
    EXPECT_EQ(bounds, (VexRect{-30.0f, 10.0f, -20.0f, 50.0f}));
}

TEST(VexRenderingContext, DeepNestingKeepsEveryLevel) {
    support::VexTestRuntime runtime;
    VexRenderingContext context;
    constexpr int kDepth = 40;
    // Each level adds 1 to tx and 0.01 to one colour term. With unit scale and unit multipliers
    // these simply add up, so level 40 has tx 40 and a term near 0.4, and a lost or mixed-up level
    // shows as a wrong number.
    for (int level = 1; level <= kDepth; ++level) {
        context.pushVertexMatrix();
        context.pushColourTransform();
        context.appendVertexMatrix({1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f});
        VexCXForm add;
        add.term[1] = 0.01f;
        context.appendColourTransform(add);
    }
    for (int level = kDepth; level >= 1; --level) {
        EXPECT_FLOAT_EQ(context.CurrentMatrix().tx, float(level)) << level;
        EXPECT_NEAR(context.CurrentCXForm().term[1], 0.01f * float(level), 1e-5f) << level;
        // Both stacks are popped in step, mirroring the pushes. The values are checked before the
        // pop, so each pass sees the level its counter names.
        context.popVertexMatrix();
        context.popColourTransform();
    }
    EXPECT_EQ(context.CurrentMatrix(), VexIdentityMatrix());
    EXPECT_EQ(context.MatrixDepth(), 0u);
}

TEST(VexMath, ClipStackHoldsUnitEntriesUpToItsSize) {
    support::VexTestRuntime runtime;
    VexMath::ClipStackInit();
    ASSERT_NE(VexMath::ClipStackTop(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(VexMath::ClipStackTop()) % 16, 0u);
    // The top is valid straight after the init, before any push. The loop makes exactly
    // kClipStackSize pushes, and the next one must return false and leave the top usable.
    for (int i = 0; i < VexMath::kClipStackSize; ++i) {
        ASSERT_TRUE(VexMath::ClipStackPushUnit()) << i;
    }
    EXPECT_FALSE(VexMath::ClipStackPushUnit()) << "a full stack refuses";
    const VexMath::ClipTransform_t* top = VexMath::ClipStackTop();
    EXPECT_EQ(top->matrix[2][2], 1.0f);
    EXPECT_EQ(top->matrix[0][3], 0.0f);
    EXPECT_EQ(top->multipliers.v[3], 1.0f);
    // Shutdown sets the top to null, so the pointer taken above mustn't be used after this.
    VexMath::ClipStackShutdown();
    EXPECT_EQ(VexMath::ClipStackTop(), nullptr);
}

}  // namespace
