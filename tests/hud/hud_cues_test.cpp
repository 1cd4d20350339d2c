// The dance cues: the dancer-following placement, the move icons and their
// manager, the move-icon elements and the beat ball.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/hash/console_rand.h"
#include "hud/FontFx.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/HUDElement_MoveIcon.h"
#include "hud/MoveIcon.h"
#include "hud/MoveIconManager.h"
#include "hud/MovingHud.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_tuning.h"
#include "hud_fakes.h"
#include "support/engine/engine_machine.h"

namespace hudtest {
namespace {

// Scripted dancers and move queries.
class cScriptedDance final : public cHudNoDance {
public:
    int32_t ScreenWidth() override { return width; }
    int32_t ScreenHeight() override { return height; }
    int32_t ActiveDancerCount() override { return active; }
    // The mask folds any dancer number onto the two array slots, so 2 reads slot 0 and -1 reads
    // slot 1, and an odd index cannot run off the arrays.
    void DancerScreenBox(int32_t dancer, t2Vector& minimum, t2Vector& maximum) override {
        minimum = boxMin[dancer & 1];
        maximum = boxMax[dancer & 1];
    }
    t2Vector DancerScreenCentre(int32_t dancer) override { return centre[dancer & 1]; }
    // The move queries ignore the dancer argument: one scripted state answers for both dancers, so
    // a test that needs two different states cannot get them from this fake.
    bool HasMoves(int32_t) override { return hasMoves; }
    int32_t MoveTimeMs(int32_t) override { return timeMs; }
    int32_t GroovyStatus(int32_t) override { return status; }
    bool HasTargetGroovy(int32_t) override { return targetGroovy; }
    const char16_t* TargetGroovyName(int32_t) override { return groovyName; }
    bool IsSongLooping() override { return looping; }

    // Tests write these fields directly and the queries above return whatever they hold at that
    // moment, so a change takes effect at the next query without any call to announce it.
    int32_t width = 640;
    int32_t height = 480;
    int32_t active = 2;
    t2Vector boxMin[2] = {t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f)};
    t2Vector boxMax[2] = {t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f)};
    t2Vector centre[2] = {t2Vector(0.0f, 0.0f), t2Vector(0.0f, 0.0f)};
    bool hasMoves = true;
    int32_t timeMs = 0;
    int32_t status = 1;
    bool targetGroovy = false;
    const char16_t* groovyName = u"Wave";
    bool looping = false;
};

// Fixture that installs the scripted dancers as the HUD's dance service for the length of one
// test. Tests change `dance`, call the HUD code, then read the results from the recorded movie
// calls, the drawn texts or the objects' own fields.
class HudCues : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        SetHudDance(&dance);
        for (int i = 0; i < 2; ++i) {
            // The dancer samples are static members shared by all followers, so they outlive a
            // test. Zeroing them here is what lets a test expect 0 for a dancer that was not
            // sampled.
            cMovingHud::mDancerRects[i] = cMovingHud::tRect{};
            cMovingHud::mDancerCenters[i] = t2Vector(0.0f, 0.0f);
        }
    }
    void TearDown() override {
        // `dance` is a member of this fixture and dies with it, so the service pointer has to be
        // cleared before then or it would dangle into the next test.
        SetHudDance(nullptr);
        HudTest::TearDown();
    }
    // Dancer `d` seen as a w × h box whose centre point is (x, y).
    void PlaceDancer(int d, float x, float y, float w, float h) {
        // For example, centre (320, 240) with size 320 × 480 gives the box (160, 0) to (480, 480).
        // The centre is stored separately because the service reports box and centre through two
        // different calls.
        dance.boxMin[d] = t2Vector(x - w / 2.0f, y - h / 2.0f);
        dance.boxMax[d] = t2Vector(x + w / 2.0f, y + h / 2.0f);
        dance.centre[d] = t2Vector(x, y);
    }
    // Icons come from the engine's heap, so their tests run on it.
    void OnHeap(const std::function<void()>& body) {
        // The manager is deleted inside the heap run, after the body, while the heap it may have
        // used still exists. A failed ASSERT in the body returns from that lambda alone, so the
        // clean-up still happens; nulling `man` keeps the fixture from holding a dead pointer.
        support::RunWithEngineHeap([&] {
            body();
            delete man;
            man = nullptr;
        });
    }
    // Keeps the function names in call order and drops path and arguments, so comparing the result
    // with a list checks order and count together.
    std::vector<std::string> Functions() const {
        std::vector<std::string> out;
        for (const tCall& call : movie.calls) {
            out.push_back(call.function);
        }
        return out;
    }

    cScriptedDance dance;
};

// Placement ---------------------------------------------------------------

TEST_F(HudCues, OneActiveDancerLeavesTheSecondSampleAlone) {
    // Both dancers are placed, but with one active the sampler must stop after the first. The
    // second therefore still reads the zeros from SetUp.
    dance.active = 1;
    PlaceDancer(0, 320.0f, 240.0f, 320.0f, 480.0f);
    PlaceDancer(1, 100.0f, 100.0f, 50.0f, 50.0f);
    cMovingHud::sampleDancers();
    // Half the 4:3 screen: scale 1.
    EXPECT_FLOAT_EQ(cMovingHud::getDancerScale(0), 1.0f);
    EXPECT_FLOAT_EQ(cMovingHud::getDancerCenter(0, cMovingHud::kViewScreen).x, 320.0f);
    EXPECT_FLOAT_EQ(cMovingHud::getDancerScale(1), 0.0f);
    EXPECT_FLOAT_EQ(cMovingHud::getDancerCenter(1, cMovingHud::kViewScreen).x, 0.0f);

    // A second member later is sampled; dropping back keeps its last values.
    dance.active = 2;
    cMovingHud::sampleDancers();
    // Dancer 1 moves to 300 while inactive. The sample skips it, so the centre read below is the
    // 100 taken when two dancers were active.
    dance.active = 1;
    PlaceDancer(1, 300.0f, 300.0f, 10.0f, 10.0f);
    cMovingHud::sampleDancers();
    EXPECT_FLOAT_EQ(cMovingHud::getDancerCenter(1, cMovingHud::kViewScreen).x, 100.0f);
    // Other indexes read zero.
    EXPECT_FLOAT_EQ(cMovingHud::getDancerScale(2), 0.0f);
    // The index is checked before the arrays are read: 2 is one past the end and -1 is one before
    // the start.
    EXPECT_FLOAT_EQ(cMovingHud::getDancerCenter(-1, cMovingHud::kViewHud).y, 0.0f);
}

TEST_F(HudCues, ViewsMapScreenPixels) {
    dance.width = 1280;
    dance.height = 960;
    PlaceDancer(0, 640.0f, 480.0f, 512.0f, 960.0f);
    cMovingHud::sampleDancers();
    // The 1280-pixel screen maps to 640 units at format 0 and 854 at format 1: x = 640 becomes 320
    // or 427, and width 512 becomes 256 or 341.6. On format 1 the movie view also shifts x left by
    // 107, half of 854 - 640, giving 320 again, while widths keep the HUD value.
    struct {
        int format;
        cMovingHud::View view;
        float x, y, w;
    } cases[] = {
        {0, cMovingHud::kViewScreen, 640.0f, 480.0f, 512.0f},
        {0, cMovingHud::kViewHud, 320.0f, 240.0f, 256.0f},
        {0, cMovingHud::kViewMovie, 320.0f, 240.0f, 256.0f},
        {1, cMovingHud::kViewScreen, 640.0f, 480.0f, 512.0f},
        {1, cMovingHud::kViewHud, 427.0f, 240.0f, 341.6f},
        {1, cMovingHud::kViewMovie, 320.0f, 240.0f, 341.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " view " << c.view);
        // The format changes after the one sample taken above, so this also checks that samples
        // are kept in screen pixels and converted when they are read.
        graphics.format = c.format;
        const t2Vector centre = cMovingHud::getDancerCenter(0, c.view);
        const cMovingHud::tRect rect = cMovingHud::getDancerRect(0, c.view);
        EXPECT_NEAR(centre.x, c.x, 1e-3f);
        EXPECT_NEAR(centre.y, c.y, 1e-3f);
        EXPECT_NEAR(rect.width, c.w, 1e-3f);
        // The rectangle's x is its left edge, so adding half the width must give back the centre:
        // for the format 1 movie view, 149.2 + 170.8 = 320.
        EXPECT_NEAR(rect.x + rect.width / 2.0f, c.x, 1e-3f);
    }
    // The same box is 1/0.4 rather than 1/0.5 of the screen's area on 16:9.
    graphics.format = 0;
    const float narrow = cMovingHud::getDancerScale(0);
    graphics.format = 1;
    // The scale is the square root of the area share over the reference share. This box covers 0.4
    // of the screen, so it reads sqrt(0.4 / 0.5), about 0.894, on 4:3 and sqrt(0.4 / 0.4) = 1 on
    // 16:9; the ratio is sqrt(1.25).
    EXPECT_NEAR(cMovingHud::getDancerScale(0), narrow * std::sqrt(1.25f), 1e-5f);
}

TEST_F(HudCues, SmoothingJumpsFirstThenClampsItsRates) {
    PlaceDancer(0, 100.0f, 200.0f, 320.0f, 480.0f);
    cMovingHud::sampleDancers();
    // The target moves from x = 100 to 300. Rate 0.25 gives 100 + 200 × 0.25 = 150; 7 is treated
    // as 1 and lands on 300, and -3 as 0 and stays at 100.
    struct {
        float rate;
        float expectX;
    } cases[] = {{0.25f, 150.0f}, {1.0f, 300.0f}, {7.0f, 300.0f}, {-3.0f, 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The samples are static, so the previous case left the dancer at 300. Each case has to
        // sample the starting place again before it builds its follower.
        PlaceDancer(0, 100.0f, 200.0f, 320.0f, 480.0f);
        cMovingHud::sampleDancers();
        cMovingHud follower(0, cMovingHud::kViewScreen);
        // Rate 0 would normally hold the old value. A follower with no earlier value must take the
        // sample whole, or it would slide in from the origin.
        follower.updateSmoothing(0.0f, 0.0f);  // the first call takes the sample
        EXPECT_FLOAT_EQ(follower.getSmoothedTarget().x, 100.0f);
        EXPECT_FLOAT_EQ(follower.getSmoothedScale(), 1.0f);
        PlaceDancer(0, 300.0f, 200.0f, 160.0f, 480.0f);
        cMovingHud::sampleDancers();
        follower.updateSmoothing(c.rate, c.rate);
        EXPECT_FLOAT_EQ(follower.getSmoothedTarget().x, c.expectX);
        // 160 × 480 is a quarter of the 640 × 480 screen, and 0.25 / 0.5 = 0.5, so the new scale
        // is sqrt(0.5), about 0.707. At rate 0.25 the follower reaches about 0.927.
        const float scaleNow = std::sqrt(0.5f);
        const float clamped = c.rate > 1.0f ? 1.0f : (c.rate < 0.0f ? 0.0f : c.rate);
        EXPECT_NEAR(follower.getSmoothedScale(), 1.0f + (scaleNow - 1.0f) * clamped, 1e-6f);
    }
}

// Icons and their manager --------------------------------------------------

TEST_F(HudCues, IconStateReachesTheElementInOrder) {
    OnHeap([&] {
        MakeMan();
        MoveIconManager icons(kDancerSecond);
        icons.createMoveIcon(MoveIconManager::kMoveIconCurrent, MoveIconManager::kMoveIconPriority1,
                             cVKString("Flourish"), false, 0.0f, 0.0f);
        icons.update();
        // Bringing up the element makes the first two calls. The pie and the move name then go out
        // before the second show, so the movie already holds the new icon's state when it is told
        // to show it.
        const std::vector<std::string> expected = {"display", "show", "updateAnimation",
                                                   "setMoveType", "show"};
        // This has to be an ASSERT: the checks below index the first matching call, which may not
        // exist if the list differs.
        ASSERT_EQ(Functions(), expected);
        for (const tCall& call : movie.calls) {
            EXPECT_EQ(call.path, "ROZEVE.elements.CurrentMoveIcon1");
        }
        // Duration 0: a full pie at once.
        EXPECT_EQ(CallsOf("updateAnimation")[0].arguments, std::vector<std::string>{"17"});
        // The name given to createMoveIcon reaches the movie unchanged as the setMoveType
        // argument.
        EXPECT_EQ(CallsOf("setMoveType")[0].arguments, std::vector<std::string>{"Flourish"});

        // Nothing changed: nothing sent.
        movie.calls.clear();
        icons.update();
        EXPECT_TRUE(movie.calls.empty());

        // A new icon in the same slot has a new id: state and one more show.
        icons.createMoveIcon(MoveIconManager::kMoveIconCurrent, MoveIconManager::kMoveIconPriority1,
                             cVKString("BuildUp"), false, 0.0f, 0.0f);
        icons.update();
        // There is no "display" this time, because the element is already up. The change of id
        // alone triggers the resend.
        const std::vector<std::string> again = {"updateAnimation", "setMoveType", "show"};
        EXPECT_EQ(Functions(), again);
        // `mShownId` is indexed by icon type and holds the id last shown. Ids count up from 0, so
        // the replacement has id 1.
        EXPECT_EQ(icons.mShownId[0], 1);
    });
}

TEST_F(HudCues, PieFollowsTheQueryClock) {
    OnHeap([&] {
        MakeMan();
        MoveIconManager icons(kDancerFirst);
        dance.timeMs = 10000;
        // The last two arguments are the start time and the duration in milliseconds, so this pie
        // runs from 10,000 to 12,000.
        icons.createMoveIcon(MoveIconManager::kMoveIconUpcoming,
                             MoveIconManager::kMoveIconPriority0, cVKString("Groovy3"), false,
                             10000.0f, 2000.0f);
        // The pie has frames 1 to 17: one plus the whole sixteenths elapsed. At 11,000 half has
        // passed, 1 + 8 = 9; at 11,999 it is 1 + 15 = 16; from 12,000 on it stays at 17 rather
        // than running past the end.
        struct {
            int32_t time;
            const char* pie;
        } steps[] = {{10000, "1"}, {11000, "9"}, {11999, "16"}, {12000, "17"}, {15000, "17"}};
        std::vector<std::string> pies;
        for (const auto& step : steps) {
            dance.timeMs = step.time;
            icons.update();
        }
        for (const tCall& call : CallsOf("updateAnimation")) {
            pies.push_back(call.arguments.at(0));
        }
        // Unchanged pies are not sent again.
        EXPECT_EQ(pies, (std::vector<std::string>{"1", "9", "16", "17"}));
    });
}

TEST_F(HudCues, UnshowOnceWhenTheLastIconGoes) {
    OnHeap([&] {
        MakeMan();
        MoveIconManager icons(kDancerFirst);
        icons.createMoveIcon(MoveIconManager::kMoveIconSpecial, MoveIconManager::kMoveIconPriority0,
                             cVKString("a"), false, 0.0f, 0.0f);
        // Two icons share one type at different priorities. The lower number wins, so "a" is shown
        // first and "b" waits in its slot without being sent.
        icons.createMoveIcon(MoveIconManager::kMoveIconSpecial, MoveIconManager::kMoveIconPriority2,
                             cVKString("b"), false, 0.0f, 0.0f);
        icons.update();
        movie.calls.clear();
        // The lower icon becomes top: its state (it was never sent) and a show.
        icons.purgeMoveIcon(MoveIconManager::kMoveIconSpecial, MoveIconManager::kMoveIconPriority0);
        icons.update();
        EXPECT_EQ(Functions(),
                  (std::vector<std::string>{"updateAnimation", "setMoveType", "show"}));
        EXPECT_EQ(CallsOf("setMoveType")[0].arguments[0], "b");
        movie.calls.clear();
        icons.purgeMoveIcon(MoveIconManager::kMoveIconSpecial, MoveIconManager::kMoveIconPriority2);
        // The first update after the slots empty sends the unshow and the second must send
        // nothing, since the manager remembers that no icon is shown.
        icons.update();
        icons.update();
        EXPECT_EQ(Functions(), std::vector<std::string>{"unshow"});
        // -1 marks a type with nothing on show; 0 could not serve, because it is the first valid
        // id.
        EXPECT_EQ(icons.mShownId[2], -1);
    });
}

TEST_F(HudCues, SlotsOutsideTheTableAreIgnored) {
    OnHeap([&] {
        MakeMan();
        MoveIconManager icons(kDancerFirst);
        // The casts build values just outside the three types and three priorities, on both sides.
        // Both create and purge must check them before indexing the icon table.
        icons.createMoveIcon(static_cast<MoveIconManager::eMoveIconType>(3),
                             MoveIconManager::kMoveIconPriority0, cVKString("x"), false, 0.0f,
                             0.0f);
        icons.createMoveIcon(MoveIconManager::kMoveIconCurrent,
                             static_cast<MoveIconManager::eMoveIconPriority>(3), cVKString("x"),
                             false, 0.0f, 0.0f);
        icons.createMoveIcon(MoveIconManager::kMoveIconCurrent,
                             static_cast<MoveIconManager::eMoveIconPriority>(-1), cVKString("x"),
                             false, 0.0f, 0.0f);
        icons.purgeMoveIcon(MoveIconManager::kMoveIconCurrent,
                            static_cast<MoveIconManager::eMoveIconPriority>(7));
        icons.update();
        EXPECT_TRUE(movie.calls.empty());
        // A rejected icon uses up no id, so the next valid one would still get 0.
        EXPECT_EQ(icons.mNextId, 0);
    });
}

TEST_F(HudCues, ReenabledElementGetsTheStateAgain) {
    OnHeap([&] {
        MakeMan();
        MoveIconManager icons(kDancerFirst);
        icons.createMoveIcon(MoveIconManager::kMoveIconCurrent, MoveIconManager::kMoveIconPriority0,
                             cVKString("g"), false, 0.0f, 0.0f);
        icons.update();
        man->DisableAllElements(0);
        // This update runs while the elements are disabled. Its calls are cleared so that the
        // count below covers only what happens after enabling.
        icons.update();
        movie.calls.clear();
        man->EnableAllElements(0);
        icons.update();
        // The icon, its id and its pie are all unchanged, so without the re-enable this update
        // would send nothing.
        EXPECT_EQ(CallsOf("updateAnimation").size(), 1u);
    });
}

TEST_F(HudCues, LightTypesFromScores) {
    // Both limits are inclusive: 0.33 is still bad and 0.66 is already good. NaN compares false
    // with either limit, so it must come out as average.
    struct {
        float score;
        CurrentMoveIcon::eLightType type;
    } cases[] = {{0.33f, CurrentMoveIcon::kLightBad},    {0.0f, CurrentMoveIcon::kLightBad},
                 {0.66f, CurrentMoveIcon::kLightGood},   {1.0f, CurrentMoveIcon::kLightGood},
                 {0.5f, CurrentMoveIcon::kLightAverage}, {NAN, CurrentMoveIcon::kLightAverage}};
    for (const auto& c : cases) {
        EXPECT_EQ(CurrentMoveIcon::getLightTypeFromScore(c.score), c.type) << c.score;
    }
}

TEST_F(HudCues, FourLightsGradeTheQuarters) {
    MakeMan();
    dance.targetGroovy = true;
    // A 400 ms move starting at 0 gives each of the four lights a quarter of 100 ms.
    CurrentMoveIcon icon(kDancerFirst, 0, cVKString("g"), true, 0.0f, 400.0f);
    // Per quarter: the statuses sampled inside it (grading 1.0, 0.75, 0.0).
    const std::vector<std::vector<int32_t>> quarters = {{1, 1, 3}, {3, 4, 5}, {0, 2, 3}, {6, 0, 0}};
    int32_t time = 0;
    for (const auto& statuses : quarters) {
        // The statuses are sampled 0, 30 and 60 ms into the quarter, so all three fall inside it.
        for (int32_t status : statuses) {
            dance.status = status;
            dance.timeMs = time;
            icon.update();
            time += 30;
        }
        // This rounds up to the next multiple of 100. After three samples the time is 90, and (90
        // / 100 + 1) × 100 = 100 in integer arithmetic; the next quarter goes from 190 to 200.
        time = (time / 100 + 1) * 100;  // the quarter's end closes its light
        dance.timeMs = time;
        icon.update();
    }
    EXPECT_EQ(icon.mLights[0], CurrentMoveIcon::kLightGood);  // 2.75 / 3
    EXPECT_EQ(icon.mLights[1], CurrentMoveIcon::kLightGood);  // 0.75
    EXPECT_EQ(icon.mLights[2], CurrentMoveIcon::kLightBad);   // 1 / 3
    EXPECT_EQ(icon.mLights[3], CurrentMoveIcon::kLightBad);   // 0
    // The index names the light being graded, so 4, one past the last, means that all four are
    // closed.
    EXPECT_EQ(icon.mLightIndex, 4);

    // Without a target groovy, the lights stay off.
    dance.targetGroovy = false;
    CurrentMoveIcon idle(kDancerFirst, 1, cVKString("g"), true, 0.0f, 0.0f);
    idle.update();
    idle.update();
    EXPECT_EQ(idle.mLights[0], CurrentMoveIcon::kLightOff);
}

// Move-icon elements -------------------------------------------------------

TEST_F(HudCues, FollowingIconsSendTheirPosition) {
    struct {
        eHUDElementID id;
        // The scale comes from the box's share of the 640 × 480 screen over 0.5. 640 × 405.6
        // covers 0.845, and sqrt(1.69) = 1.3; 64 × 96 covers 0.02, and sqrt(0.04) = 0.2.
        t2Vector box;  // w × h of a dancer centred at the target
        t2Vector target;
        const char* text;
    } cases[] = {
        // Scale 1.3 is clamped to 1: 200.2 + 50, truncated.
        {HUD_UPCOMINGMOVEICON, t2Vector(640.0f, 405.6f), t2Vector(320.7f, 200.2f),
         "320,250,1.000000"},
        // Scale 0.2 is clamped to 0.5: 0.5 × 140 = 70 below.
        {HUD_SPECIALMOVEICON, t2Vector(64.0f, 96.0f), t2Vector(100.0f, 100.0f), "100,170,0.500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        movie.calls.clear();
        PlaceDancer(1, c.target.x, c.target.y, c.box.x, c.box.y);
        cMovingHud::sampleDancers();
        // A fresh manager for each case keeps the previous case's element, and the position it had
        // reached, out of this one.
        delete man;
        MakeMan();
        man->DisplayElement(1, c.id, tUniVar32(1), tUniVar32(0));
        man->Update();
        const std::vector<tCall> positions = CallsOf("updatePosition");
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].arguments, std::vector<std::string>{c.text});
        EXPECT_EQ(positions[0].path, c.id == HUD_UPCOMINGMOVEICON
                                         ? "ROZEVE.elements.UpcomingMoveIcon1"
                                         : "ROZEVE.elements.SpecialMoveIcon1");
    }
}

TEST_F(HudCues, ShowUnshowAndHideCommands) {
    MakeMan();
    // The first use creates the element, which gives display and show, and then runs command 2,
    // unshow. Command 7 is unknown and adds no call, 1 shows again, and removing a shown element
    // unshows it before hiding it.
    man->DisplayElement(0, HUD_SPECIALMOVEICON, tUniVar32(2), tUniVar32(0));
    man->DisplayElement(0, HUD_SPECIALMOVEICON, tUniVar32(7), tUniVar32(0));
    man->DisplayElement(0, HUD_SPECIALMOVEICON, tUniVar32(1), tUniVar32(0));
    List(0).Remove(List(0).GetElement(HUD_SPECIALMOVEICON));
    EXPECT_EQ(Functions(),
              (std::vector<std::string>{"display", "show", "unshow", "show", "unshow", "hide"}));
}

using HudGroovyName = HudCues;

TEST_F(HudGroovyName, SecondPlayerNameEndsAtItsPlacement) {
    dance.targetGroovy = true;
    struct {
        int format;
        float x;
    } cases[] = {{1, 691.0f}, {0, 491.0f}};
    WithTextFont([&] {
        MakeMan();
        man->DisplayElement(1, HUD_CURRENTMOVEICON, tUniVar32(1), tUniVar32(0));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.format);
            // The same element is rendered under both formats, so the placement must be chosen at
            // draw time and not when the element is created.
            graphics.format = c.format;
            graphics.texts.clear();
            man->Render();
            ASSERT_EQ(graphics.texts.size(), 1u);
            const tTextList& text = graphics.texts[0];
            EXPECT_EQ(text.corners.size(), 4u * 5u * 4u);  // "Wave", outlined
            // Each glyph quad has four corners, so size - 4 is where the last quad starts, here
            // 76, and + 1 picks its second corner. That is the right edge of the last letter,
            // where a right-aligned name must end.
            const tHudTextVertex& lastFill = text.corners[text.corners.size() - 4 + 1];
            EXPECT_FLOAT_EQ(lastFill.x, c.x);
        }
        // The first player's name starts at its placement; its list draws
        // first.
        graphics.texts.clear();
        man->DisplayElement(0, HUD_CURRENTMOVEICON, tUniVar32(1), tUniVar32(0));
        man->Render();
        ASSERT_EQ(graphics.texts.size(), 2u);
        // Corner 16 follows four quads of four corners, so it opens the first letter's fifth quad.
        // The format is still 0 from the last case, hence the 4:3 placement.
        EXPECT_FLOAT_EQ(graphics.texts[0].corners[16].x, kGroovyNamePlacement[1].pos4x3.x);

        // No target groovy, or an unshown element: nothing drawn.
        graphics.texts.clear();
        dance.targetGroovy = false;
        man->Render();
        EXPECT_TRUE(graphics.texts.empty());
        dance.targetGroovy = true;
        // Dancer -1 addresses both lists at once. Command 2 leaves the elements in place but
        // unshown, so the name must disappear even though the target groovy is back.
        man->DisplayElement(-1, HUD_CURRENTMOVEICON, tUniVar32(2), tUniVar32(0));
        man->Render();
        EXPECT_TRUE(graphics.texts.empty());
    });
}

}  // namespace
}  // namespace hudtest
