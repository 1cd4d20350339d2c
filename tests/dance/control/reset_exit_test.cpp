// The reset, entrance and exit controls: the first animation and the next
// control of a reset, the facing, the entrance announcement and the end pose.

#include <cmath>

#include "control_fixture.h"
#include "dance/control/EntranceControl.h"
#include "dance/control/ExitControl.h"
#include "dance/control/ResetControl.h"
#include "dance/control/VoidControl.h"
#include "dance/control/control_factory.h"
#include "effects/painted_regions.h"

namespace {

using controltest::ControlTest;

// v rotated by q.
t4Vector Rotate(const tQuaternion& q, const t4Vector& v) {
    // Computes v + 2w(u x v) + 2u x (u x v), with u the vector part of q and % the cross product.
    // This equals a rotation only for a quaternion of unit length.
    const t4Vector u(q.x, q.y, q.z, 0.0f);
    const t4Vector uv = u % v;
    return v + uv * (2.0f * q.w) + (u % uv) * 2.0f;
}

// A stage painted with light; every record has been refreshed once, so none
// is fresh until a reset makes it so.
tWPImageSource LitStage() {
    tWPImageSource source = effectstest::EmptySource();
    // One layer holds light everywhere, so a lookup finds a value at whatever position the
    // character is put.
    source.slots[18] = effectstest::EverywhereLayer(18, {{"IrradianceR", 0.5}});
    return source;
}

// Checks where a reset puts the character and which control it requests next. The painted stage is
// a member and thus exists before the constructor body uses up the freshness of its records, so
// any record found fresh later was touched by the reset.
class ResetTest : public ControlTest {
protected:
    ResetTest() {
        for (int32_t record = 0; record < kRenderStateRecords; ++record) {
            cRenderStateMan::update(static_cast<eRenderStateQueryId>(record), 10.0f, 20.0f,
                                    kWPFreshDistance);
        }
    }
    // The records a reset made fresh, in order.
    static std::vector<int32_t> FreshRecords() {
        // Collects by rising record number, which is the order the expected lists use, not the
        // order in which the reset refreshed them.
        std::vector<int32_t> fresh;
        for (int32_t record = 0; record < kRenderStateRecords; ++record) {
            if (effectstest::tPaintedStage::Fresh(record)) {
                fresh.push_back(record);
            }
        }
        return fresh;
    }

    effectstest::tPaintedStage mStage{LitStage()};

    // The control needs its body and parameters before it gains focus, and the update after that
    // lets it request the next control. The character is put at (10, 20, 0) facing +Y, which is
    // the stage's unturned direction.
    void Reset(cResetControl& control, int type) {
        control.setBody(&mBody);
        control.setResetParams(t4Vector(10.0f, 20.0f, 0.0f, 1.0f), t4Vector(0.0f, 1.0f, 0.0f, 0.0f),
                               t4vect::ZAxis, t4Vector(0.0f, 0.0f, 0.0f, 0.0f),
                               static_cast<eResetType>(type), true);
        control.gainFocus(kControlVoid);
        control.update();
    }
};

TEST_F(ResetTest, DancerResetPicksFirstAnimationAndNextControl) {
    struct Case {
        int type;
        int style;
        int character;
        uint32_t coin;
        int anim;
        eControlState next;
    };
    // Type 1 plays an entrance, where the coin picks one of two neighbouring animations: 21 or 22
    // for style 1. Types 0 and 2 play the style's idle (5, 4 and 6 for styles 0, 1 and 2) and
    // still go to the entrance control. Type 3 plays the idle and goes straight to dancing.
    // Character 6 gets his own idle and the practice control for either type tried.
    const Case cases[] = {
        {1, 1, 0, 0, 21, kControlEntrance},
        {1, 1, 0, 1, 22, kControlEntrance},
        {1, 0, 2, 1, 20, kControlEntrance},
        {1, 2, 2, 0, 23, kControlEntrance},
        {0, 0, 0, 0, 5, kControlEntrance},
        {2, 2, 0, 0, 6, kControlEntrance},
        {3, 1, 0, 0, 4, kControlDance},
        {3, 2, 0, 0, 6, kControlDance},
        {1, 1, 6, 0, 145, kControlPractice},
        {3, 0, 6, 0, 145, kControlPractice},
        // A type outside 0-3 resets as type 0; a style without entrances
        // enters with its idle.
        {9, 1, 0, 0, 4, kControlEntrance},
        {1, 4, 0, 0, 0, kControlEntrance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " style " << c.style
                                        << " character " << c.character << " coin " << c.coin);
        // A new body and a new control for each row, so that exactly one requested state can be
        // expected.
        mBody = controltest::FakeBody{};
        mBody.characterId = c.character;
        mGame.style = c.style;
        mGame.coin = c.coin;
        cDancerResetControl control;
        Reset(control, c.type);
        EXPECT_EQ(mBody.current[3], c.anim);
        ASSERT_EQ(mBody.states.size(), 1u);
        EXPECT_EQ(mBody.states[0], c.next);
    }
}

TEST_F(ResetTest, PutAtTurnsTheCharacterTowardTheDirection) {
    cDancerResetControl control;
    control.setBody(&mBody);
    control.setResetParams(t4Vector(1.0f, 2.0f, 3.0f, 1.0f), t4Vector(1.0f, 0.0f, 0.0f, 0.0f),
                           t4vect::ZAxis, t4Vector(0.0f, 0.0f, 0.0f, 0.0f), kResetTypeDefault,
                           true);
    control.putAt(0.0f, 309);
    // -90 degrees about Z: the character's Y axis along +X, Z still up.
    const tQuaternion q = mBody.orientation;
    // Half of -90 degrees is -45, so z is sin(-45) = -0.7071 and w is cos(-45) = 0.7071.
    EXPECT_NEAR(q.z, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
    const t4Vector y = Rotate(q, t4Vector(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(y.x, 1.0f, 1e-6f);
    EXPECT_NEAR(y.y, 0.0f, 1e-6f);
    const t4Vector z = Rotate(q, t4vect::ZAxis);
    EXPECT_NEAR(z.z, 1.0f, 1e-6f);
    EXPECT_EQ(mBody.pos, t4Vector(1.0f, 2.0f, 3.0f, 1.0f));
    // 309 plays nothing on the body; character 0 gets the neutral face.
    EXPECT_EQ(mBody.current[3], 310);
    EXPECT_EQ(mBody.current[2], 141);
    EXPECT_EQ(mBody.graftMasks, 1);
    EXPECT_TRUE(mBody.logged("brainInit"));
    EXPECT_TRUE(mBody.logged("resetEffects"));
    // A character without a view refreshes record 0 alone; the test with a view adds record 13.
    EXPECT_EQ(FreshRecords(), std::vector<int32_t>{0});
}

TEST_F(ResetTest, DirectionsAroundTheCompass) {
    struct Case {
        t4Vector direction;
    };
    // The direction (0, -1) is a half turn, where the cross product with the Y axis is zero and
    // yields no axis to turn about. The last row, of length 1 since 0.36 + 0.64 = 1, covers an
    // angle between the main directions. The vectors must have unit length because the rotated
    // axis has.
    const Case cases[] = {{t4Vector(0.0f, 1.0f, 0.0f, 0.0f)},
                          {t4Vector(-1.0f, 0.0f, 0.0f, 0.0f)},
                          {t4Vector(0.0f, -1.0f, 0.0f, 0.0f)},
                          {t4Vector(0.6f, 0.8f, 0.0f, 0.0f)}};
    for (const Case& c : cases) {
        const tQuaternion q = ResetOrientation(c.direction, t4vect::ZAxis);
        const t4Vector y = Rotate(q, t4Vector(0.0f, 1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(y.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(y.y, c.direction.y, 1e-5f);
    }
}

TEST_F(ResetTest, FaceAndViewOnlyWhereTheCharacterHasThem) {
    // Character 7 has no face to set, so the face channel gets 310, the same value the body
    // channel shows when it plays nothing, and no graft mask is applied.
    mBody.characterId = 7;
    mBody.view = 1;
    cDancerResetControl control;
    Reset(control, 0);
    EXPECT_EQ(mBody.current[2], 310);
    EXPECT_EQ(mBody.graftMasks, 0);
    EXPECT_TRUE(mBody.logged("resetView"));
    EXPECT_EQ(FreshRecords(), (std::vector<int32_t>{0, 13}));
    // Focus froze the layers and reset the remote's vibration first.
    EXPECT_EQ(mBody.log.front(), "freeze");
}

TEST_F(ResetTest, NpcResetPlaysIdleAndStays) {
    mGame.style = 2;
    cNPCResetControl control;
    // Type 3 would send a dancer on to the dance control. The NPC plays the idle of style 2 and
    // requests no other control.
    Reset(control, 3);
    EXPECT_EQ(mBody.current[3], 6);
    EXPECT_TRUE(mBody.states.empty());
    EXPECT_EQ(control.getStreamPosition(), t4Vector(10.0f, 20.0f, 0.0f, 1.0f));
}

class EntranceTest : public ControlTest {
protected:
    // Updates until the message is readable; the update it was written in,
    // 0 when none came within `limit`.
    int UpdatesUntilMessage(cEntranceControl& control, int limit) {
        // One bus step for each update ties the message to the update that wrote it. The updates
        // used here stay spent, so a second call continues the control's count from where the
        // first stopped.
        for (int i = 1; i <= limit; ++i) {
            control.update();
            NextBusFrame();
            if (!Readable<GameEntryAnimCompleteMsg>().empty()) {
                return i;
            }
        }
        return 0;
    }
};

TEST_F(EntranceTest, AnnouncesOncePerFocusFromTheSecondUpdate) {
    mGame.type = 0;
    cEntranceControl control;
    control.setBody(&mBody);
    control.gainFocus(kControlReset);
    EXPECT_EQ(mBody.facial.m_cell, 12);
    EXPECT_EQ(UpdatesUntilMessage(control, 10), 2);
    // The second call goes on for ten more updates without a new focus and finds nothing; gaining
    // focus again arms the announcement once more.
    EXPECT_EQ(UpdatesUntilMessage(control, 10), 0);
    control.gainFocus(kControlReset);
    EXPECT_EQ(UpdatesUntilMessage(control, 10), 2);
}

TEST_F(EntranceTest, WaitsForTheEntranceAnimationAndTheIntroCamera) {
    mGame.type = 1;
    mGame.intro = 0.5f;
    // A nonzero category on the body channel means that the entrance animation is still playing,
    // and it holds back the announcement even after the intro time has run out.
    mBody.category[3] = 7;
    cEntranceControl control;
    control.setBody(&mBody);
    control.gainFocus(kControlReset);
    EXPECT_EQ(UpdatesUntilMessage(control, 100), 0);
    mBody.category[3] = 0;
    // 100 updates have passed the intro: the next update sees the animation
    // over and the one after announces.
    EXPECT_EQ(UpdatesUntilMessage(control, 10), 2);

    control.gainFocus(kControlReset);
    // 0.5 s + 0.0833 s of intro take 35 updates of timer.
    const int at = UpdatesUntilMessage(control, 100);
    // 0.5833 s at 60 updates a second is 35. The upper bound of 37 allows for the two updates seen
    // above, one to notice that the animation is over and one to announce.
    EXPECT_GE(at, 35);
    EXPECT_LE(at, 37);
}

TEST_F(EntranceTest, NeverInACutScene) {
    mGame.type = 32;
    cEntranceControl control;
    control.setBody(&mBody);
    control.gainFocus(kControlReset);
    // 200 updates are more than three seconds, well beyond the second update in which an ordinary
    // entrance with no intro announces itself.
    EXPECT_EQ(UpdatesUntilMessage(control, 200), 0);
}

TEST_F(ControlTest, EndAnimationFromTheResult) {
    struct Case {
        int type;
        int flow;
        int percent;
        float validity;
        int pair;
    };
    // In type 1, up to 50 percent gives the pair at 29, 51 to 74 the one at 27, and 75 or more the
    // one at 25. Flow 5 moves the upper limit to 80. Type 9 gives 25 even for 0 percent. Type 65
    // looks at the validity and not the percentage: 1.0 gives 25, and 0.99 already gives 29.
    const Case cases[] = {
        {1, 0, 50, 0.0f, 29},   {1, 0, 51, 0.0f, 27},    {1, 0, 74, 0.0f, 27}, {1, 0, 75, 0.0f, 25},
        {1, 5, 75, 0.0f, 27},   {1, 5, 79, 0.0f, 27},    {1, 5, 80, 0.0f, 25}, {9, 0, 0, 0.0f, 25},
        {65, 0, 100, 1.0f, 25}, {65, 0, 100, 0.99f, 29},
    };
    cExitControl control;
    control.setBody(&mBody);
    for (const Case& c : cases) {
        // Both coins are tried because a pair is two neighbouring animations: the coin is added to
        // the first, so 25 becomes 25 or 26.
        for (uint32_t coin : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " flow " << c.flow
                                            << " percent " << c.percent << " coin " << coin);
            mGame.type = c.type;
            mGame.flow = c.flow;
            mGame.percent[0] = c.percent;
            mGame.validity = c.validity;
            mGame.coin = coin;
            EXPECT_EQ(control.getEndAnim(0), c.pair + static_cast<int>(coin));
        }
    }
}

TEST_F(ControlTest, ExitPlaysTheEndPoseThenHandsOverToVoid) {
    // 90 percent would earn the pair at 25. The replay flag overrides it with the pair at 27, and
    // the coin of 1 makes that 28.
    mGame.percent[0] = 90;
    mGame.replay = true;
    mGame.coin = 1;
    cExitControl control;
    control.setBody(&mBody);
    control.gainFocus(kControlDance);
    // A replay ends with the middle pair whatever the result.
    EXPECT_EQ(mBody.current[3], 28);
    EXPECT_EQ(mBody.facial.m_cell, 14);

    // The end pose counts as finished from 98 percent of its length. Just below that, neither the
    // completion message nor the request for the void control may appear.
    mBody.framePercent = 0.97f;
    control.update();
    NextBusFrame();
    EXPECT_TRUE(Readable<GameExitAnimCompleteMsg>().empty());
    EXPECT_TRUE(mBody.states.empty());
    mBody.framePercent = 0.98f;
    control.update();
    NextBusFrame();
    EXPECT_EQ(Readable<GameExitAnimCompleteMsg>().size(), 1u);
    EXPECT_EQ(mBody.states, std::vector<eControlState>{kControlVoid});
}

TEST_F(ControlTest, EachDancersExitWritesItsOwnCompletion) {
    // The two bodies share one stage and one bus. The exit of one dancer must not suppress the
    // message of the other, so two are expected.
    cStage stage(true, true);
    controltest::FakeBody other;
    other.peep = 1;
    mBody.stagePtr = &stage;
    other.stagePtr = &stage;
    cExitControl first;
    cExitControl second;
    first.setBody(&mBody);
    second.setBody(&other);
    mBody.framePercent = 1.0f;
    other.framePercent = 1.0f;
    first.update();
    second.update();
    NextBusFrame();
    EXPECT_EQ(Readable<GameExitAnimCompleteMsg>().size(), 2u);
    // Two contestants: the bumping face.
    EXPECT_EQ(mBody.facial.m_cell, 13);
    EXPECT_EQ(mBody.facial.m_cellX, 3);
}

TEST_F(ControlTest, FactoryBuildsEachControl) {
    iRiderControlFactory& factory = DanceControlFactory();
    const eControlState states[] = {kControlVoid, kControlDance, kControlEntrance, kControlExit};
    // The control reports the state it was created for, which shows that the factory did not mix
    // up the states.
    for (eControlState state : states) {
        EXPECT_EQ(factory.createControl(state)->m_state, state);
    }
    EXPECT_NE(dynamic_cast<cVoidControl*>(factory.createControl(kControlVoid).get()), nullptr);
    // dynamic_cast gives null for any other class, so this tests the actual type: true asks for
    // the NPC's reset and false for the dancer's.
    EXPECT_NE(dynamic_cast<cNPCResetControl*>(factory.createResetControl(true).get()), nullptr);
    EXPECT_NE(dynamic_cast<cDancerResetControl*>(factory.createResetControl(false).get()), nullptr);
}

}  // namespace
