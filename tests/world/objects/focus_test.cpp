// Focus boxes: the strict point test, the throttled re-query, the in-focus
// and parity bits, and the limits of the tables.

#include <vector>

#include "object_stand_ins.h"
#include "world/cFocusMan.h"
#include "world/cInstanceNode.h"

namespace {

class FocusTest : public ObjectWorldTest {
protected:
    // The manager's state is static and outlives a test, so it is reset here. reset empties the
    // instance list but keeps registered boxes, so a test that adds one has to remove it itself to
    // be rid of it.
    void SetUp() override {
        ObjectWorldTest::SetUp();
        m_focus = std::make_unique<cFocusMan>();
        cFocusMan::reset();
    }
    void TearDown() override {
        m_focus.reset();
        ObjectWorldTest::TearDown();
    }

    // An instance at a point, filed in the hash.
    void place(tInstanceRecord& record, float x, float y, float z, uint32_t hull = 1) {
        record.m_box = Box(x - 10.0f, y - 10.0f, z - 10.0f, x + 10.0f, y + 10.0f, z + 10.0f);
        // The hull number sits in the upper 16 bits of the id, which is what purgehull goes by.
        record.m_id = hull << 16;
        file(record);
    }
    std::vector<tInstanceRecord*> focusList() {
        return {cFocusMan::m_focusInstances,
                cFocusMan::m_focusInstances + cFocusMan::m_numFocusInstances};
    }
    // Whether the next update re-queried: it stamps the tick.
    bool updateRequeried() {
        const int32_t before = cFocusMan::m_lastUpdateTick;
        const bool parity = cFocusMan::m_isEven;
        cFocusMan::update();
        // Either sign counts: a re-query in the same tick as the last one could leave
        // m_lastUpdateTick as it was, while the parity still flips.
        return cFocusMan::m_isEven != parity || cFocusMan::m_lastUpdateTick != before;
    }

    // A dancer's box at the origin, registered.
    void registerDancer() {
        m_dancer.setPosition(t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
        cFocusMan::addbox(&m_dancer);
    }

    std::unique_ptr<cFocusMan> m_focus;
    cFocusBox m_dancer;
};

// The box reaches 14000 from its centre sideways and down but only 3500 up, and a point on a face
// is outside. So 3400 above is in and 3600 is out, and 14000 along x is out though 13999 is in.
TEST_F(FocusTest, BoxesAreStrictAndReachLessUpwards) {
    m_dancer.setPosition(t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_dancer.getBox().min.z, -14000.0f);
    EXPECT_EQ(m_dancer.getBox().max.z, 3500.0f);
    EXPECT_FALSE(cFocusMan::inFocus(t4Vector(0.0f, 0.0f, 0.0f, 1.0f)));  // no box
    cFocusMan::addbox(&m_dancer);
    struct Case {
        t4Vector point;
        bool inside;
    };
    const Case cases[] = {
        {t4Vector(0.0f, 0.0f, 0.0f, 1.0f), true},
        {t4Vector(0.0f, 0.0f, 3400.0f, 1.0f), true},
        {t4Vector(0.0f, 0.0f, 3600.0f, 1.0f), false},
        {t4Vector(14000.0f, 0.0f, 0.0f, 1.0f), false},  // on a face
        {t4Vector(0.0f, -14000.0f, 0.0f, 1.0f), false},
        {t4Vector(13999.0f, 0.0f, -13999.0f, 1.0f), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cFocusMan::inFocus(c.point), c.inside)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
    cFocusMan::removebox(&m_dancer);
}

// Ticks count from the last query: after the one at tick 5, tick 24 is 19 later and too soon,
// while 25 is 20 later and enough.
TEST_F(FocusTest, RequeriesAfterTwentyTicksOrALongMove) {
    registerDancer();
    EXPECT_TRUE(updateRequeried());  // a new box forces one
    m_aiTick = 5;
    m_dancer.setPosition(t4Vector(1999.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(updateRequeried());
    // One unit from the step before, but 2000 from where the box stood at the last query. The
    // distance is measured from there, and exactly 2000 is enough.
    m_dancer.setPosition(t4Vector(2000.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(updateRequeried());
    EXPECT_EQ(cFocusMan::m_lastUpdateTick, 5);
    m_aiTick = 24;
    EXPECT_FALSE(updateRequeried());
    m_aiTick = 25;
    EXPECT_TRUE(updateRequeried());
    // Adding, removing (the same box) and resetting each force one.
    cFocusBox other;
    other.setPosition(t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
    // The plus turns each lambda into a plain function pointer; without it the three have
    // different types and the list's type cannot be deduced.
    for (auto force : {+[](cFocusBox* box) { cFocusMan::addbox(box); },
                       +[](cFocusBox* box) { cFocusMan::removebox(box); },
                       +[](cFocusBox*) { cFocusMan::reset(); }}) {
        // Shows that nothing else is due, as the tick and the dancer have not changed, so the
        // query that follows is the call's doing.
        EXPECT_FALSE(updateRequeried());
        force(&other);
        EXPECT_TRUE(updateRequeried());
    }
    EXPECT_EQ(cFocusMan::m_numBoxes, 1);
    cFocusMan::removebox(&m_dancer);
}

TEST_F(FocusTest, RemovingKeepsTheOrderAndAThirteenthBoxIsRefused) {
    cFocusBox boxes[13];
    for (cFocusBox& box : boxes) {
        box.setPosition(t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
    }
    for (int index = 0; index < 3; ++index) {
        cFocusMan::addbox(&boxes[index]);
    }
    // Later boxes move down a place, so from here on slot i holds boxes[i + 1], and slot 11 ends
    // up with boxes[12].
    cFocusMan::removebox(&boxes[0]);
    ASSERT_EQ(cFocusMan::m_numBoxes, 2);
    EXPECT_EQ(cFocusMan::m_records[0].m_box, &boxes[1]);
    EXPECT_EQ(cFocusMan::m_records[1].m_box, &boxes[2]);
    cFocusMan::removebox(&boxes[12]);  // not registered
    EXPECT_EQ(cFocusMan::m_numBoxes, 2);
    for (int index = 3; index < 13; ++index) {
        cFocusMan::addbox(&boxes[index]);
    }
    ASSERT_EQ(cFocusMan::m_numBoxes, cFocusMan::kMaxBoxes);
    // boxes[0] was removed above, so it is refused for lack of room and not as a duplicate.
    cFocusMan::addbox(&boxes[0]);  // the 13th
    EXPECT_EQ(cFocusMan::m_numBoxes, cFocusMan::kMaxBoxes);
    EXPECT_EQ(cFocusMan::m_records[11].m_box, &boxes[12]);
}

TEST_F(FocusTest, InFocusBitsFollowThePasses) {
    tInstanceRecord near;
    tInstanceRecord far;
    place(near, 100.0f, 100.0f, 100.0f);
    place(far, 100000.0f, 100000.0f, 100.0f);
    registerDancer();
    cFocusMan::update();
    EXPECT_EQ(focusList(), std::vector<tInstanceRecord*>{&near});
    EXPECT_NE(near.m_flags & kInstanceInFocus, 0u);
    EXPECT_EQ(far.m_flags & kInstanceInFocus, 0u);

    // Found again: kept.
    cFocusMan::m_lastUpdateTick = -1;
    cFocusMan::update();
    EXPECT_NE(near.m_flags & kInstanceInFocus, 0u);

    // The dancer goes to the far instance: the near one is lost.
    m_dancer.setPosition(t4Vector(100000.0f, 100000.0f, 0.0f, 1.0f));
    // The move is far over 2000, so this update re-queries although the tick stands still. An
    // instance found before but not now loses its bit.
    cFocusMan::update();
    EXPECT_EQ(focusList(), std::vector<tInstanceRecord*>{&far});
    EXPECT_EQ(near.m_flags & kInstanceInFocus, 0u);
    EXPECT_NE(far.m_flags & kInstanceInFocus, 0u);

    // No box: the list empties and the bit goes.
    cFocusMan::removebox(&m_dancer);
    cFocusMan::update();
    EXPECT_TRUE(focusList().empty());
    EXPECT_EQ(far.m_flags & kInstanceInFocus, 0u);
}

TEST_F(FocusTest, PurgeHullAndResetEmptyTheList) {
    tInstanceRecord a;
    tInstanceRecord b;
    tInstanceRecord c;
    place(a, 100.0f, 100.0f, 100.0f, 1);
    place(b, 200.0f, 100.0f, 100.0f, 2);
    place(c, 300.0f, 100.0f, 100.0f, 1);
    registerDancer();
    cFocusMan::update();
    ASSERT_EQ(cFocusMan::m_numFocusInstances, 3);
    const std::vector<tInstanceRecord*> before = focusList();
    // No record has hull 7, so the list stays as it is; hull 1 below takes out a and c and leaves
    // b.
    cFocusMan::purgehull(7);
    EXPECT_EQ(focusList(), before);
    cFocusMan::purgehull(1);
    EXPECT_EQ(focusList(), std::vector<tInstanceRecord*>{&b});
    EXPECT_NE(a.m_flags & kInstanceInFocus, 0u);  // purged records keep their bits
    // Clears the bit on what is still listed, here b. The tick of -1 it leaves behind makes the
    // next update query again.
    cFocusMan::reset();
    EXPECT_TRUE(focusList().empty());
    EXPECT_EQ(b.m_flags & kInstanceInFocus, 0u);
    EXPECT_EQ(cFocusMan::m_lastUpdateTick, -1);
    cFocusMan::removebox(&m_dancer);
}

TEST_F(FocusTest, TheQueryStopsTakingAtItsCapacity) {
    // Sized once, because the hash is given the addresses of the elements and growing the vector
    // could move them.
    std::vector<tInstanceRecord> records(cFocusMan::kMaxFocusInstances + 100);
    for (tInstanceRecord& record : records) {
        place(record, 100.0f, 100.0f, 100.0f);
    }
    registerDancer();
    cFocusMan::update();
    EXPECT_EQ(cFocusMan::m_numFocusInstances, cFocusMan::kMaxFocusInstances);
    EXPECT_EQ(records.front().m_flags & kInstanceInFocus, 0u);  // filed first, listed last
    EXPECT_NE(records.back().m_flags & kInstanceInFocus, 0u);
    cFocusMan::removebox(&m_dancer);
}

TEST_F(FocusTest, LargeCellsAreTestedAndSmallOnesHandedOverWhole) {
    // A record at level 15 makes the root; one near the dancer sits far
    // below it, one far away in a child the boxes do not cross.
    tInstanceRecord huge;
    huge.m_box = Box(0.0f, 0.0f, 0.0f, 40000.0f, 40000.0f, 40000.0f);
    file(huge);
    ASSERT_GT(m_nash->octant(0).m_key.level, 13);
    tInstanceRecord near;
    tInstanceRecord far;
    place(near, 100.0f, 100.0f, 100.0f);
    place(far, 60000.0f, 60000.0f, 60000.0f);
    registerDancer();
    cFocusMan::update();
    // The order is part of the check: huge, filed in the root, comes before near from a cell below
    // it. The far record lies well beyond the dancer's reach of 14000.
    EXPECT_EQ(focusList(), (std::vector<tInstanceRecord*>{&huge, &near}));
    cFocusMan::removebox(&m_dancer);
}

}  // namespace
