// The deferred queue: keys, the stable radix sort, layer capacity, matrix
// runs and the anti-aliased frame's passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/DeferMan.h"
#include "render/Viewport.h"
#include "render_fixture.h"
#include "rvl/gx.h"
#include "support/queue_probe.h"

namespace {

using host::gx::LoggedCall;

// An element that draws nothing and remembers when it ran.
class tProbeElement : public tDeferredElement {
public:
    // The tag is recorded at the moment of drawing, so the list shows the order in which the queue
    // ran its elements and how often.
    void Render() override { order.push_back(tag); }
    int tag = 0;
    // One list serves all the probes and lasts from test to test, so a test that reads it clears
    // it just before rendering.
    static std::vector<int> order;
};
std::vector<int> tProbeElement::order;

sDrawState StateWith(uint32_t asort, uint32_t alphaKey, int texture) {
    // Starting from the defaults leaves the three arguments as the only differences between
    // states, but the defaults must have been computed beforehand.
    sDrawState s = sDrawState::s_defaultDrawState;
    DS_SET(s, 1, ASORT, asort);
    DS_SET(s, 2, ALPHASORTKEY, alphaKey);
    // A texture of -1 is stored as 0xFFFF. The sort key treats it as no texture and adds 0 for it,
    // as the first case below shows.
    s.tex.fields[8] = static_cast<uint16_t>(texture);
    return s;
}

TEST(SortKey, PacksAlphaOrderDrawStateAndTexture) {
    // This test runs without the manager fixture, so it computes the defaults that StateWith
    // copies.
    sDrawState::ComputeDefaults();
    tProbeElement e;
    e.mDrawStateIdx = 5;
    struct Case {
        uint32_t asort, key;
        int texture;
        uint32_t expected;
    };
    // The alpha order starts at bit 20, the state index at bit 11, and the texture fills the low
    // 11 bits. Classes 0 to 2 use the class itself as the order and ignore the key, even 900.
    // Class 3 uses 1023 - key, so key 23 gives 1000 and larger keys draw earlier.
    const Case cases[] = {
        {0, 0, -1, 5u << 11},
        {1, 0, 7, 1u << 20 | 5u << 11 | 7},
        {2, 900, 2047, 2u << 20 | 5u << 11 | 2047},
        {3, 23, 3, (1023u - 23) << 20 | 5u << 11 | 3},
        // Keys past 1,023 saturate: alpha order 0, like ALPHASORTKEY 1,023.
        {3, 2000, 3, 0u << 20 | 5u << 11 | 3},
        {3, 1023, 3, 0u << 20 | 5u << 11 | 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.CalcSortKey(StateWith(c.asort, c.key, c.texture)), c.expected)
            << "asort " << c.asort << " key " << c.key;
    }
    // An opaque element precedes a fixed-alpha one whatever its state.
    tProbeElement opaque;
    // The largest state and texture give 511 × 2048 + 2047 = 1048575, one below the 1 << 20 at
    // which class 1 begins.
    opaque.mDrawStateIdx = 511;
    tProbeElement alpha;
    alpha.mDrawStateIdx = 0;
    EXPECT_LT(opaque.CalcSortKey(StateWith(0, 0, 2047)), alpha.CalcSortKey(StateWith(1, 0, -1)));
}

TEST(RadixSort, SortsAscendingAndKeepsEqualKeysInQueuingOrder) {
    std::vector<tProbeElement> elements(4096);
    std::vector<tDeferredSortElement> list(4096);
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Few distinct keys, spread over all four bytes, so ties are common.
        const uint32_t key = ((seed >> 16) % 37u) * 0x01010101u;
        elements[i].tag = i;
        list[i] = {key, &elements[i]};
    }
    // The reference is copied before the sort, as radixsort works in place. Since std::stable_sort
    // keeps ties in order, comparing element pointers as well as keys checks stability.
    std::vector<tDeferredSortElement> expected = list;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    cDeferMan::radixsort(list.data(), 4096);
    for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(list[i].key, expected[i].key) << i;
        ASSERT_EQ(list[i].element, expected[i].element) << "tie order at " << i;
    }
}

TEST(Queue, FullLayerKeepsTheFirstEntriesAndSortsThem) {
    render_test::WithManager([](cNGCGraphicsMan&) {
        std::vector<tProbeElement> elements(4097);
        for (int i = 0; i < 4097; ++i) {
            elements[i].tag = i;
            // Keys fall from 5000 to 905 for the accepted entries, and the refused one has 904. It
            // would have drawn first, so a full layer keeps what came first and not what sorts
            // lowest.
            gDeferMan.AddSortElement(GM_LAYER_WORLD, static_cast<uint32_t>(5000 - i), &elements[i]);
        }
        EXPECT_EQ(gDeferMan.LayerCount(3), 4096);
        EXPECT_EQ(gDeferMan.mLayerRefused, 1u);
        tProbeElement::order.clear();
        gDeferMan.Render();
        ASSERT_EQ(tProbeElement::order.size(), 4096u);
        // Descending keys were queued, so the sorted run is the reverse, and
        // the refused 4,097th never ran.
        EXPECT_EQ(tProbeElement::order.front(), 4095);
        EXPECT_EQ(tProbeElement::order.back(), 0);
        EXPECT_TRUE(std::is_sorted(tProbeElement::order.rbegin(), tProbeElement::order.rend()));
        // The queue holds pointers into the local vector, so it is emptied before the vector is
        // destroyed.
        gDeferMan.Reset();
    });
}

TEST(Queue, TwelveModelMatricesLoadInRunsOfTen) {
    render_test::WithManager([](cNGCGraphicsMan&) {
        std::vector<tProbeElement> elements(12);
        std::vector<tDeferredSortElement> list(12);
        for (int i = 0; i < 12; ++i) {
            elements[i].mMatrixIdx = static_cast<int16_t>(24 + i);
            list[i] = {0, &elements[i]};
        }
        host::gx::EnableCallLog(true);
        // The return value is the index at which the next run starts, and it is passed back in
        // below. Elements between the two indices have had their slots assigned.
        const int next = gDeferMan.PreLoadMatrices(list.data(), 12, 0);
        EXPECT_EQ(next, 10);
        auto loads = render_test::Calls(LoggedCall::LoadPosMtxIndx);
        ASSERT_EQ(loads.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(loads[i].args[0], 24u + i);
            // A position matrix takes three rows of matrix memory, so slot i is loaded at row 3 ×
            // i: slot 9 starts at row 27.
            EXPECT_EQ(loads[i].args[1], 3u * i) << "slot " << i;
            EXPECT_EQ(elements[i].mMatrixSlot, i);
        }
        // Clearing the log makes the next count cover the second run alone.
        host::gx::ClearCallLog();
        EXPECT_EQ(gDeferMan.PreLoadMatrices(list.data(), 12, next), 12);
        loads = render_test::Calls(LoggedCall::LoadPosMtxIndx);
        ASSERT_EQ(loads.size(), 2u);
        EXPECT_EQ(loads[0].args[0], 34u);
        // Slots start again from 0 in each run, so element 10 takes slot 0 and element 11 slot 1.
        // The first run's elements must be drawn before the second overwrites their matrices.
        EXPECT_EQ(elements[11].mMatrixSlot, 1);

        // A run with one matrix shared by neighbours loads it once, and an
        // element without a matrix ends the run.
        elements[1].mMatrixIdx = elements[0].mMatrixIdx;
        elements[2].mMatrixIdx = -1;
        host::gx::ClearCallLog();
        // Elements 0 and 1 share matrix 24 and slot 0, and element 2 ends the run, so the result
        // is index 2 after a single load.
        EXPECT_EQ(gDeferMan.PreLoadMatrices(list.data(), 12, 0), 2);
        EXPECT_EQ(render_test::Calls(LoggedCall::LoadPosMtxIndx).size(), 1u);
        EXPECT_EQ(elements[1].mMatrixSlot, 0);
    });
}

TEST(Queue, AntiAliasedFrameDrawsCapturesOnceAndLayersTwice) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.SwitchDisplayModeAA(true);
        // The buffer holds 64 × 64 pixels of two bytes each, aligned to the 32 bytes that GX needs
        // for texture memory.
        auto* target = static_cast<uint8_t*>(operator new[](64 * 64 * 2, 0, 32));
        const int texture = man.AddTexture(reinterpret_cast<const char*>(target), "test", 64, 64, 0,
                                           GM_TEXFMT_RGB565, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE,
                                           false, false, -1);
        tProbeElement captured;
        captured.tag = 1;
        tProbeElement layered;
        layered.tag = 2;
        // While the list is open, an element added to a layer goes to the list instead. It must be
        // closed before the second element is added, or that one would be captured too.
        ASSERT_TRUE(gDeferMan.OpenCaptureList(texture, -1));
        gDeferMan.AddSortElement(GM_LAYER_WORLD, 0, &captured);
        gDeferMan.CloseCaptureList();
        gDeferMan.AddSortElement(GM_LAYER_WORLD, 0, &layered);
        EXPECT_EQ(gDeferMan.LayerCount(3), 1) << "the captured element is not on its layer";

        // Both counters run on across frames, so the test compares differences and not totals.
        const int renders = gDeferMan.RenderCount();
        const uint32_t swaps = man.mSwapCount;
        tProbeElement::order.clear();
        host::gx::EnableCallLog(true);
        man.DrawFrame();
        EXPECT_EQ(gDeferMan.RenderCount() - renders, 2);
        EXPECT_EQ(man.mSwapCount - swaps, 1u);
        // The captured element runs once, ahead of the layers, and the layered one runs in both
        // passes. The two passes share one buffer swap.
        EXPECT_EQ(tProbeElement::order, (std::vector<int>{1, 2, 2}));
        const auto copies = render_test::Calls(LoggedCall::CopyTex);
        ASSERT_EQ(copies.size(), 1u) << "one list, no second texture";
        EXPECT_EQ(copies[0].args[0], 1u) << "the copy clears the frame buffer";
        EXPECT_EQ(gDeferMan.LayerCount(3), 0) << "the frame reset empties the layers";
    });
}

TEST(Queue, EachVertexFormatDescribesExactlyItsAttributes) {
    struct Step {
        int format;
        GXAttr attr;
        GXAttrType expected;
    };
    // Each format after one that used more attributes: what the earlier one
    // set and the later one does not use must be gone.
    const Step steps[] = {
        {1, GX_VA_NRM, GX_DIRECT},    {6, GX_VA_NRM, GX_NONE},   {6, GX_VA_TEX0, GX_NONE},
        {7, GX_VA_TEX0, GX_DIRECT},   {6, GX_VA_TEX0, GX_NONE},  {19, GX_VA_TEX4, GX_DIRECT},
        {16, GX_VA_TEX4, GX_NONE},    {16, GX_VA_CLR0, GX_NONE}, {10, GX_VA_PNMTXIDX, GX_DIRECT},
        {4, GX_VA_PNMTXIDX, GX_NONE}, {8, GX_VA_POS, GX_NONE},
    };
    render_test::WithManager([&steps](cNGCGraphicsMan&) {
        for (const Step& step : steps) {
            // Nothing is reset between steps, so their order matters: format 19 turns on the fifth
            // coordinate set, and format 16 right after it must turn that off.
            tDeferredElement::SetVertexDesc(step.format);
            GXAttrType type = GX_NONE;
            GXGetVtxDesc(step.attr, &type);
            EXPECT_EQ(type, step.expected)
                << "format " << step.format << " attribute " << step.attr;
        }
    });
}

TEST(Queue, ProbeListsQueuedElementsWithTheirStates) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.PushDrawState();
        DS_SET(*man.CurrentDrawState(), 2, LAYER, 13);
        DS_SET(*man.CurrentDrawState(), 1, ABLEND, 2);
        tCLRElement* element = tDeferredElement::New<tCLRElement>();
        ASSERT_NE(element, nullptr);
        // The header has to be filled and the element queued before the pop, since the layer and
        // blend values exist only on the pushed state. The probe then reads them back from the
        // queue after that state is gone.
        gDeferMan.FillHeader(*element, 6);
        gDeferMan.Queue(*element);
        man.PopDrawState();
        const auto layers = support::ProbeQueue(gDeferMan);
        ASSERT_EQ(layers[13].size(), 1u) << support::DescribeQueue(gDeferMan);
        EXPECT_EQ(layers[13][0].className, "tCLRElement");
        EXPECT_EQ(layers[13][0].ablend, 2u);
        EXPECT_EQ(layers[13][0].asort, 1u);
        EXPECT_EQ(layers[13][0].textureState, 0xFFFF);
        gDeferMan.Reset();
    });
}

}  // namespace
