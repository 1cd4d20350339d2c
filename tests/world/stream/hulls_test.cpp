// Hull streaming: which hulls a focus wants, the state machine, unload
// delays, the load pick, refused requests and the global-script list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "stream_fixture.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldCache.h"

namespace streamtest {
namespace {

// Builds a small world in memory, moves one focus about in it and watches hulls pass from wanted
// to loaded, then through leaving, unloading and unloaded to idle. makeWorld comes first, since it
// writes the database and stream file that the cache opens; update then advances the clock by a
// tick and runs the cache. The focus, the hull list and the script list are static in cHullMan, so
// a test that builds a second world drops the first one before it. Some tests skip the streaming
// and call methods of a hull or the focus directly.
class HullsTest : public StreamTest {
protected:
    // Every hull streams an empty run; hull i's run starts at 12 x i.
    void makeWorld(std::vector<Hull> hulls) {
        Bytes gsb;
        for (size_t i = 0; i < hulls.size(); ++i) {
            // The offset must be set before HullDatabase turns the hulls into bytes below. Three
            // hulls get 0, 12 and 24, and these numbers later tell which hull a queued read was
            // for.
            hulls[i].runOffset = uint32_t(gsb.size());
            const Bytes end = EndChunk();
            gsb.insert(gsb.end(), end.begin(), end.end());
        }
        m_files.m_files["big:w.gdb"] = HullDatabase(hulls);
        m_files.m_files["big:w.gsb"] = gsb;
        m_cache = std::make_unique<cWorldCache>();
        ASSERT_TRUE(m_cache->init("w", &m_nash));
        // Without the limit no update is spent waiting for the reader's budget, so the update
        // counts below stay small.
        m_cache->m_streamMan.m_bandWidthLimited = false;
        focus().m_active = true;
        focus().setFocus(t4Vector(0, 0, 0, 1), cHullFocus::kDefaultRadius,
                         cHullFocus::kDefaultInnerRadius, cHullFocus::kDefaultAIRadius);
        cHullMan::UpdateTicks = 0;
    }
    void TearDown() override { m_cache.reset(); }

    cHullFocus& focus() { return *cHullMan::HullFocus[0]; }
    int32_t state(uint32_t hull) { return cHullMan::hull(hull)->m_state; }
    void update(int times = 1) {
        for (int i = 0; i < times; ++i) {
            gTicks += 1;
            m_cache->update();
        }
    }
    // Moves the focus and makes the next update re-query and list at once.
    void moveFocus(float x) {
        focus().updatePosition(t4Vector(x, 0, 0, 1));
        cHullMan::UpdateTicks = 0;
    }
    template <typename Done>
    void updateUntil(Done done, int limit = 400) {
        // The condition is tested before each update, so one that already holds costs no update.
        // It is evaluated once more at the end and must therefore have no side effects. A failed
        // assertion leaves this helper but not the test that called it.
        for (int i = 0; i < limit && !done(); ++i) {
            update();
        }
        ASSERT_TRUE(done());
    }

    std::unique_ptr<cWorldCache> m_cache;
};

TEST_F(HullsTest, AHullWantedAgainWhileLeavingStaysLoaded) {
    for (int32_t leaving : {kHullLeaving, kHullUnloading}) {
        SCOPED_TRACE(leaving);
        makeWorld({StreamedHull(0, 0, 0, 100)});
        updateUntil([&] { return state(0) == kHullLoaded && !focus().m_pending; });
        EXPECT_FALSE(focus().m_urgent);
        moveFocus(200000);
        updateUntil([&] { return state(0) == leaving; });
        moveFocus(0);
        // A single update has to bring the hull back to loaded, from leaving as well as from
        // unloading.
        update();
        EXPECT_EQ(state(0), kHullLoaded);
        // Twenty more ticks give a forgotten unload the time to show: hulls that leave get delays
        // of 10 to 16, as the stagger test below sees.
        update(20);
        EXPECT_EQ(state(0), kHullLoaded);
        EXPECT_EQ(m_files.m_queuedOffsets.size(), 1u) << "never read twice";
        // m_files outlives the world, so its record of reads is emptied for the second pass to
        // count from zero again.
        m_files.m_queuedOffsets.clear();
        m_cache.reset();
    }
}

TEST_F(HullsTest, AHullLeftAloneUnloadsAndLeavesTheList) {
    makeWorld({StreamedHull(0, 0, 0, 100)});
    updateUntil([&] { return state(0) == kHullLoaded; });
    moveFocus(200000);
    updateUntil([&] { return state(0) == kHullUnloaded; });
    EXPECT_FALSE(cHullMan::hull(0)->hasTables());
    // The tables are already gone at kHullUnloaded, but the hull leaves the list by the time it is
    // idle, so the two states are waited for separately.
    updateUntil([&] { return state(0) == kHullIdle; });
    EXPECT_FALSE(cHullMan::hull(0)->listed());
}

TEST_F(HullsTest, WhatTheListStepMarks) {
    // 0: the hull the focus stands in, excluding hull 1 from streaming.
    Hull containing = StreamedHull(0, 0, 0, 1000);
    containing.streamExclusions = {1};
    // Hull 5 does not exist in this world of five, numbered 0 to 4, and is still expected among
    // the focus's exclusions: the list is carried over as it stands.
    containing.renderExclusions = {4, 5};
    // 1: overlaps the inner box but is excluded.
    const Hull excluded = StreamedHull(300, 0, 0, 100);
    // 2 and 3: inside the near box, centre 65,000 away (beyond 1.25 x 41,500).
    Hull farOrdinary;
    farOrdinary.flags = kHullStreamed;
    farOrdinary.min[0] = 20000;
    farOrdinary.max[0] = 110000;
    Hull farGlobal = farOrdinary;
    farGlobal.kind = 1;
    // 4: another variant.
    Hull otherVariant = StreamedHull(0, 500, 0, 100);
    otherVariant.flags |= kHullVariantB;
    makeWorld({containing, excluded, farOrdinary, farGlobal, otherVariant});
    update();
    EXPECT_TRUE(cHullMan::hull(0)->listed());
    EXPECT_FALSE(cHullMan::hull(1)->listed()) << "excluded, though it is close";
    EXPECT_FALSE(cHullMan::hull(2)->listed()) << "too far from the focus";
    EXPECT_TRUE(cHullMan::hull(3)->listed()) << "global hulls are not cut by distance";
    EXPECT_FALSE(cHullMan::hull(4)->listed());
    // Hulls 0, 2 and 3 make up the count. Hull 1 is excluded and hull 4 belongs to the other
    // variant, so neither adds to it.
    EXPECT_EQ(focus().m_wanted, 3) << "the far ordinary hull is counted";
    EXPECT_EQ(focus().m_numRenderExclusions, 2);
    EXPECT_EQ(focus().m_renderExclusions[1], 5);
    EXPECT_TRUE(focus().m_urgent);
    EXPECT_TRUE(focus().m_pending);
    // Pending has to clear with 2 hulls loaded out of 3 wanted, because hull 2 is counted but not
    // listed. Code that waited for the two numbers to meet would wait for ever.
    updateUntil([&] { return !focus().m_pending; });
    EXPECT_EQ(focus().m_loaded, 2);
    EXPECT_LT(focus().m_loaded, focus().m_wanted);
}

TEST_F(HullsTest, AGlobalHullIsPickedFirstThenTheNearest) {
    Hull global = StreamedHull(20000, 0, 0, 100);
    global.kind = 1;
    makeWorld({StreamedHull(9000, 0, 0, 100), global, StreamedHull(3000, 0, 0, 100)});
    updateUntil([&] { return m_files.m_queuedOffsets.size() == 3; });
    // Offset 12 is the global hull, first although it lies 20,000 away; 24 is the hull at 3,000
    // and 0 the one at 9,000.
    EXPECT_EQ(m_files.m_queuedOffsets, (std::vector<uint32_t>{12, 24, 0}));
}

TEST_F(HullsTest, HullsLeavingTogetherGetStaggeredDelays) {
    std::vector<Hull> hulls;
    for (int i = 0; i < 8; ++i) {
        hulls.push_back(StreamedHull(float(i) * 500.0f, 0, 0, 100));
    }
    makeWorld(hulls);
    updateUntil([&] {
        for (uint32_t i = 0; i < 8; ++i) {
            if (state(i) != kHullLoaded) {
                return false;
            }
        }
        return true;
    });
    moveFocus(500000);
    update();
    std::vector<int32_t> delays;
    // The walk also shows that the hulls are still listed while they leave. A missing one would
    // shorten the vector compared below.
    for (cHullNode* node = cHullMan::HullList.m_next; node != nullptr; node = node->m_link.m_next) {
        EXPECT_EQ(node->m_state, kHullLeaving);
        delays.push_back(node->m_unloadDelay);
    }
    // The delay follows the list order as 10 + n % 7, so the eighth hull, n = 7, is back at 10.
    EXPECT_EQ(delays, (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 10}));
}

TEST_F(HullsTest, RefusedRequestsAreRetriedThenGivenUp) {
    makeWorld({StreamedHull(0, 0, 0, 100)});
    m_files.m_refuse = 1;
    update();
    EXPECT_EQ(state(0), kHullWanted) << "back with the wanted hulls, not stuck loading";
    EXPECT_FALSE(cHullMan::hull(0)->hasTables());
    updateUntil([&] { return state(0) == kHullLoaded; });
    m_cache.reset();

    // A game's load loop over a hull whose reads are always refused.
    makeWorld({StreamedHull(0, 0, 0, 100)});
    m_files.m_refuse = 1000;
    int updates = 0;
    // The update comes before the test because a new world has not yet listed its hulls, and a
    // focus with nothing listed has nothing to wait for. The cap of 500 keeps a loop that fails to
    // end from hanging the test run.
    do {
        update();
    } while (cHullMan::anyFocusStreaming() && ++updates < 500);
    EXPECT_LT(updates, 20) << "the load loop ends";
    EXPECT_TRUE(cHullMan::hull(0)->m_failed);
    // The fake files count m_refuse down by one for a refused request, so the difference from 1000
    // is the number of requests made.
    EXPECT_EQ(m_files.m_refuse, 1000 - int(cHullMan::kMaxRefusals));
    update(40);
    EXPECT_EQ(m_files.m_refuse, 1000 - int(cHullMan::kMaxRefusals)) << "never picked again";
    // The focus stands in this hull and it is not loaded, yet a failed hull no longer makes the
    // focus urgent. That is what lets the load loop finish.
    EXPECT_FALSE(focus().m_urgent);
}

TEST_F(HullsTest, LoadedHullsWithGlobalScriptsAreKeptInOrderUpToSixteen) {
    std::vector<Hull> hulls(18);
    for (Hull& hull : hulls) {
        hull.flags = kHullStreamed;
        hull.spatial = 0;
        hull.counts[kStreamGlobalScript] = 1;
    }
    makeWorld(hulls);
    // Loading from 17 down to 1 is the reverse of the order expected in the list, so the list has
    // to sort as it inserts. Hulls 17 to 2 fill the 16 places and hull 1 comes too late.
    for (uint32_t i = 17; i >= 1; --i) {
        cHullMan::hull(i)->setLoaded();
    }
    ASSERT_EQ(cHullMan::NumUpdateGlobalScripts, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(cHullMan::UpdateGlobalScripts[i], uint32_t(i + 2)) << "the 17th is refused";
    }
    // setLoaded was called by hand on a hull without tables, so they are made here before the
    // unload that takes them down.
    cHullMan::hull(5)->allocResources();
    cHullMan::hull(5)->unloadHull();
    EXPECT_EQ(cHullMan::NumUpdateGlobalScripts, 15);
    // Hull 5 stood at index 3, as 5 - 2. Those behind it move up by one, hull 6 takes its place,
    // and the last slot is set back to the empty value.
    EXPECT_EQ(cHullMan::UpdateGlobalScripts[3], 6u);
    EXPECT_EQ(cHullMan::UpdateGlobalScripts[15], cHullMan::kNoGlobalScript);
}

// Writes the calls down as short strings in one vector, so a single comparison checks their order,
// their arguments and that there were no others.
class RecordingIndicator final : public iWorldLoadIndicator {
public:
    void activate(int state) override { m_calls.push_back("on" + std::to_string(state)); }
    void deactivate(int state) override { m_calls.push_back("off" + std::to_string(state)); }
    void render(int view) override { m_calls.push_back("draw" + std::to_string(view)); }
    std::vector<std::string> m_calls;
};

TEST_F(HullsTest, TheLoadIndicatorShowsWhileAFocusWaitsForAHull) {
    RecordingIndicator indicator;
    cWorldInterface::services().m_indicator = &indicator;
    makeWorld({StreamedHull(0, 0, 0, 100)});
    cHullMan::IndicatorEnabled = true;
    m_files.m_refuse = 1;  // the first read is refused: the focus waits longer
    update();
    EXPECT_EQ(cHullMan::RenderLoading, 1);
    cHullMan::renderLoading(0);  // drawn only from the second update on
    update();
    EXPECT_EQ(cHullMan::RenderLoading, 2);
    cHullMan::renderLoading(1);
    updateUntil([&] { return !cHullMan::anyFocusStreaming(); });
    update();
    EXPECT_EQ(cHullMan::RenderLoading, 0);
    // The missing "draw0" is the call made while RenderLoading was 1. Activation and deactivation
    // appear once each, however many updates the wait took.
    EXPECT_EQ(indicator.m_calls, (std::vector<std::string>{"on2", "draw1", "off2"}));
}

TEST_F(HullsTest, FocusGeometry) {
    makeWorld({StreamedHull(0, 0, 0, 100)});
    cHullFocus& f = focus();
    f.setRadius(300.0f, 900.0f, 50.0f);
    // The inner radius asked for was 900 and is cut to the outer one, 300.
    EXPECT_EQ(f.m_innerRadius, 300.0f) << "never above the radius";
    f.m_active = false;
    tBoundBox touching;
    touching.min = t4Vector(50, 0, 0, 1);
    touching.max = t4Vector(60, 1, 1, 1);
    EXPECT_TRUE(f.aiFocusIntersect(touching)) << "bounds inclusive, active or not";
    // The focus is at the origin with an AI radius of 50, so a box that begins at x = 50 touches
    // it and one that begins at 50.5 does not.
    touching.min.x = 50.5f;
    EXPECT_FALSE(f.aiFocusIntersect(touching));
    EXPECT_FLOAT_EQ(f.focusDist(t4Vector(3, 4, 0, 1)), 5.0f);
}

}  // namespace
}  // namespace streamtest
