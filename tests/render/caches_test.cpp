// The draw-state and texture-state caches, checked through the GX calls
// they issue.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/DrawState.h"
#include "render_fixture.h"

namespace {

using host::gx::LoggedCall;
using render_test::Calls;

TEST(DrawStateCache, EntriesStandForWordsZeroAndOneOnly) {
    sDrawState::ComputeDefaults();
    cDrawStateMan cache;
    const sDrawState base = sDrawState::s_defaultDrawState;
    ASSERT_EQ(cache.GetDrawStateIdx(base), 0);

    sDrawState layerOnly = base;
    DS_SET(layerOnly, 2, LAYER, 17);
    DS_SET(layerOnly, 2, ALPHASORTKEY, 999);
    layerOnly.tex.fields[8] = 42;
    EXPECT_EQ(cache.GetDrawStateIdx(layerOnly), 0) << "word 2 and textures take no part";

    struct Change {
        int word;
        uint32_t bit;
    };
    const Change changes[] = {
        {0, DS_CULL_MASKf}, {0, 1u << 3}, {0, 1u << 17},        {1, DS_ASORT_MASKf},
        {1, 1u << 2},       {1, 1u << 7}, {1, DS_ZWRITE_MASKf}, {1, DS_CONSTCOLOUR_MASKf}};
    int expected = 1;
    for (const Change& c : changes) {
        sDrawState changed = base;
        changed.words[c.word] ^= c.bit;
        EXPECT_EQ(cache.GetDrawStateIdx(changed), expected) << "word " << c.word;
        EXPECT_EQ(cache.GetDrawStateIdx(changed), expected) << "found again";
        ++expected;
    }
}

TEST(DrawStateCache, FullCacheRefusesWithoutWritingPastIt) {
    cDrawStateMan cache;
    sDrawState s;
    for (uint32_t i = 0; i < 512; ++i) {
        s.words[0] = i << 1;
        ASSERT_EQ(cache.GetDrawStateIdx(s), static_cast<int>(i));
    }
    s.words[0] = 1;
    EXPECT_EQ(cache.GetDrawStateIdx(s), -1);
    EXPECT_EQ(cache.mRefused, 1u);
    EXPECT_EQ(cache.Count(), 512);
}

TEST(DrawStateCache, LoadsProgramOnlyWhatChanged) {
    render_test::WithManager([](cNGCGraphicsMan&) {
        sDrawState atestOne = sDrawState::s_defaultDrawState;
        DS_SET(atestOne, 1, ATEST, 1);
        DS_SET(atestOne, 1, ATESTREF, 99);
        DS_SET(atestOne, 1, ZTEST, 6);
        DS_SET(atestOne, 0, CULL, 1);
        const int other = gDrawStateMan.GetDrawStateIdx(atestOne);

        host::gx::EnableCallLog(true);
        gDrawStateMan.LoadDrawState(0, true);
        const auto z = Calls(LoggedCall::SetZMode);
        ASSERT_EQ(z.size(), 1u);
        EXPECT_EQ(z[0].args[0], 1u);
        EXPECT_EQ(z[0].args[1], static_cast<uint32_t>(GX_LEQUAL));
        EXPECT_EQ(z[0].args[2], 1u) << "depth writes on";
        const auto alpha = Calls(LoggedCall::SetAlphaCompare);
        ASSERT_EQ(alpha.size(), 1u);
        EXPECT_EQ(alpha[0].args[0], static_cast<uint32_t>(GX_GREATER));
        EXPECT_EQ(alpha[0].args[1], 0u);
        EXPECT_EQ(alpha[0].args[2], static_cast<uint32_t>(GX_AOP_OR));
        EXPECT_EQ(alpha[0].args[3], static_cast<uint32_t>(GX_NEVER));
        const auto loc = Calls(LoggedCall::SetZCompLoc);
        ASSERT_EQ(loc.size(), 1u);
        EXPECT_EQ(loc[0].args[0], 0u) << "depth compare after texturing";
        const auto blend = Calls(LoggedCall::SetBlendMode);
        ASSERT_EQ(blend.size(), 1u);
        EXPECT_EQ(blend[0].args[1], static_cast<uint32_t>(GX_BL_SRCALPHA));
        EXPECT_EQ(blend[0].args[2], static_cast<uint32_t>(GX_BL_INVSRCALPHA));
        const auto cull = Calls(LoggedCall::SetCullMode);
        ASSERT_EQ(cull.size(), 1u);
        EXPECT_EQ(cull[0].args[0], static_cast<uint32_t>(GX_CULL_NONE));

        host::gx::ClearCallLog();
        gDrawStateMan.LoadDrawState(0, false);
        EXPECT_TRUE(host::gx::CallLog().empty()) << "a second unforced load issues nothing";

        // ATEST 1 and ZTEST 6 keep GX's alpha compare and depth mode; only
        // the culling that changed is programmed.
        gDrawStateMan.LoadDrawState(other, false);
        EXPECT_TRUE(Calls(LoggedCall::SetZMode).empty());
        EXPECT_TRUE(Calls(LoggedCall::SetAlphaCompare).empty());
        EXPECT_TRUE(Calls(LoggedCall::SetBlendMode).empty());
        ASSERT_EQ(Calls(LoggedCall::SetCullMode).size(), 1u);
        EXPECT_EQ(Calls(LoggedCall::SetCullMode)[0].args[0], static_cast<uint32_t>(GX_CULL_FRONT));
        gDrawStateMan.LoadDrawState(0, true);
    });
}

TEST(TextureStateCache, FindsStatesAgainAndLoadsOnlyChangedSlots) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        auto* texels = static_cast<uint8_t*>(operator new[](32 * 32 * 2, 0, 32));
        const int a = man.AddTexture(reinterpret_cast<const char*>(texels), "test", 32, 32, 0,
                                     GM_TEXFMT_RGB565, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE,
                                     false, false, 10);
        const int b = man.AddTexture(reinterpret_cast<const char*>(texels), "test", 32, 32, 0,
                                     GM_TEXFMT_RGB565, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE,
                                     false, false, 11);

        sDrawState slotOneOnly = sDrawState::s_defaultDrawState;
        slotOneOnly.tex.fields[9] = static_cast<uint16_t>(b);
        EXPECT_EQ(gTextureStateMan.GetTextureStateIdx(slotOneOnly, -1), -1);

        sDrawState one = sDrawState::s_defaultDrawState;
        one.tex.fields[8] = static_cast<uint16_t>(a);
        sDrawState two = one;
        two.tex.fields[9] = static_cast<uint16_t>(b);
        const int first = gTextureStateMan.GetTextureStateIdx(one, -1);
        const int second = gTextureStateMan.GetTextureStateIdx(two, -1);
        EXPECT_EQ(first, 1) << "entry 0 is never used";
        EXPECT_EQ(second, 2);
        EXPECT_EQ(gTextureStateMan.GetTextureStateIdx(two, -1), second) << "found again";

        host::gx::EnableCallLog(true);
        gTextureStateMan.LoadTextureState(first, false);
        gTextureStateMan.LoadTextureState(second, false);
        const auto loads = Calls(LoggedCall::LoadTexObj);
        ASSERT_EQ(loads.size(), 2u) << "slot 0 once, then only the new slot 1";
        EXPECT_EQ(loads[0].args[0], 0u);
        EXPECT_EQ(loads[1].args[0], 1u);
        host::gx::ClearCallLog();
        gTextureStateMan.LoadTextureState(second, false);
        gTextureStateMan.LoadTextureState(0xFFFF, true);
        EXPECT_TRUE(host::gx::CallLog().empty());
        // Loading entry 0 (after textures were loaded by hand) loads nothing
        // itself, but the state loaded before it is no longer taken as loaded.
        gTextureStateMan.LoadTextureState(0, true);
        EXPECT_TRUE(host::gx::CallLog().empty());
        gTextureStateMan.LoadTextureState(second, false);
        EXPECT_EQ(Calls(LoggedCall::LoadTexObj).size(), 2u) << "both slots load again";
    });
}

// Many states sharing one first texture, as a frame's textured quads with
// their own texture matrices have them: each is numbered in the order it was
// first asked for, found again under that number in any order, and a full
// cache refuses without renumbering what it holds.
TEST(TextureStateCache, NumbersStatesInFirstAskedOrderAndRefusesWhenFull) {
    auto cache = std::make_unique<cTextureStateMan>();
    const auto stateFor = [](int n) {
        sDrawState state;
        state.tex.fields[8] = 5;                                   // one first texture
        state.tex.fields[0] = static_cast<uint16_t>(n % 200);      // slot 0's matrix row
        state.tex.fields[9] = static_cast<uint16_t>(6 + n / 200);  // slot 1's texture
        return state;
    };
    const int capacity = cTextureStateMan::kEntries - 1;
    for (int n = 0; n < capacity; ++n) {
        ASSERT_EQ(cache->GetTextureStateIdx(stateFor(n), -1), n + 1) << "state " << n;
    }
    for (int n = capacity - 1; n >= 0; n -= 7) {
        EXPECT_EQ(cache->GetTextureStateIdx(stateFor(n), -1), n + 1) << "state " << n;
        EXPECT_EQ(cache->SlotTexture(n + 1, 1), 6 + n / 200);
    }
    EXPECT_EQ(cache->GetTextureStateIdx(stateFor(capacity), -1), -1);
    EXPECT_EQ(cache->mRefused, 1u);
    EXPECT_EQ(cache->Count(), capacity);
    EXPECT_EQ(cache->GetTextureStateIdx(stateFor(17), -1), 18) << "a held state is still found";

    cache->Reset();
    EXPECT_EQ(cache->GetTextureStateIdx(stateFor(900), -1), 1) << "numbering starts again";
    EXPECT_EQ(cache->GetTextureStateIdx(stateFor(17), -1), 2);
}

TEST(TextureStateCache, TwoPaletteTexturesUseTwoTluts) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const std::vector<char> texels(1024, 1);
        const std::vector<char> palette(512, 2);
        auto addIndexed = [&](int id) {
            return man.AddTexture(texels.data(), "ci", 16, 16, 0, GM_TEXFMT_C8, GM_CLUT_RGB5A3,
                                  palette.data(), GM_TEXLOCK_NONE, true, true, id);
        };
        const int a = addIndexed(20);
        const int b = addIndexed(21);
        sDrawState both = sDrawState::s_defaultDrawState;
        both.tex.fields[8] = static_cast<uint16_t>(a);
        both.tex.fields[9] = static_cast<uint16_t>(b);
        const int index = gTextureStateMan.GetTextureStateIdx(both, -1);
        host::gx::EnableCallLog(true);
        gTextureStateMan.LoadTextureState(index, true);
        const auto tluts = Calls(LoggedCall::LoadTlut);
        ASSERT_EQ(tluts.size(), 2u);
        EXPECT_EQ(tluts[0].args[0], 0u);
        EXPECT_EQ(tluts[1].args[0], 1u) << "the second palette does not overwrite the first";
        EXPECT_EQ(man.TextureRecord(b)->texObj.tlut, 0u) << "the record itself is unchanged";
    });
}

}  // namespace
