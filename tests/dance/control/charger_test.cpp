// The charge meter: its fill against the threshold, its sections, its
// messages, HUD element and sounds.

#include "dance/control/Charger.h"
#include "control_fixture.h"
#include "dance/control/DanceControl.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_links.h"
#include "support/engine/engine_machine.h"

namespace {

using controltest::ControlTest;

constexpr float kThreshold = cDanceControl::kChargeNeededForSequence;
const eDancer kDancer0 = static_cast<eDancer>(0);

class ChargerTest : public ControlTest {
protected:
    void Begin(Charger& charger, int sections, bool preCharged = false, bool silent = false,
               bool chargeOnly = false) {
        charger.Begin(kDancer0, kChargerSequence, sections, sections, kThreshold, 2000.0f, silent,
                      chargeOnly, preCharged);
    }
};

TEST_F(ChargerTest, FullStrengthFillsInTheThresholdOfTheWindow) {
    Charger charger;
    Begin(charger, 3);
    charger.SetCurrentStrength(1.0f);
    charger.Update(749.0f);
    EXPECT_FALSE(charger.IsFull());
    charger.Update(0.86f);
    EXPECT_TRUE(charger.IsFull());
    EXPECT_FLOAT_EQ(charger.GetAmount(), 1.0f);
}

TEST_F(ChargerTest, SectionsFillAtThirds) {
    struct Case {
        float fill;
        int full;
    };
    const Case cases[] = {{0.33f, 0}, {0.34f, 1}, {0.66f, 1}, {0.67f, 2}, {0.99f, 2}, {1.0f, 3}};
    const float maximum = kThreshold * 2000.0f;
    for (const Case& c : cases) {
        Charger charger;
        Begin(charger, 3);
        charger.AddAmount(1.0f, c.fill * maximum);
        EXPECT_EQ(charger.GetNumFullSections(), c.full) << c.fill;
    }
}

TEST_F(ChargerTest, StrengthScalesTheRateAndIsClamped) {
    struct Case {
        float strength;
        float fill;
    };
    const float quarterMs = kThreshold * 2000.0f / 4.0f;
    const Case cases[] = {{1.0f, 0.25f}, {0.5f, 0.125f}, {1.5f, 0.25f}, {-1.0f, 0.0f}};
    for (const Case& c : cases) {
        Charger charger;
        Begin(charger, 3);
        charger.SetCurrentStrength(c.strength);
        charger.Update(quarterMs);
        EXPECT_NEAR(charger.GetAmount(), c.fill, 1e-5f) << c.strength;
    }
}

TEST_F(ChargerTest, BumpingChargeDrainsBelowTheThreshold) {
    Charger charger;
    charger.Begin(kDancer0, kChargerBumping, 1, 1, 0.5f, 1000.0f, true, false, false);
    charger.AddAmount(1.0f, 100.0f);
    // Strength 0.2 under a 0.5 threshold grows by (2 x 0.2 - 0.5) per ms.
    charger.AddAmount(0.2f, 50.0f);
    EXPECT_NEAR(charger.GetAmount(), (100.0f - 5.0f) / 500.0f, 1e-5f);
}

TEST_F(ChargerTest, MessagesReportEveryUpdateAndEndLast) {
    Charger charger;
    Begin(charger, 2);
    charger.SetCurrentStrength(1.0f);
    for (int i = 0; i < 3; ++i) {
        charger.Update(400.0f);
    }
    charger.End();
    // After End the charger is inactive: nothing more is written.
    charger.Update(400.0f);
    charger.End();
    NextBusFrame();
    const std::vector<ChargeMsg> messages = Readable<ChargeMsg>();
    ASSERT_EQ(messages.size(), 5u);
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
        EXPECT_EQ(messages[i].mEnded, 0);
    }
    const ChargeMsg& last = messages.back();
    EXPECT_EQ(last.mEnded, 1);
    EXPECT_EQ(last.mSuccess, 1);
    EXPECT_EQ(last.mSequenceCharge, 1);
    EXPECT_EQ(last.GetNumFullSections(), 2);
    EXPECT_EQ(last.GetNumChargeableSections(), 2);
    EXPECT_FLOAT_EQ(last.GetAmount(), 1.0f);
    EXPECT_EQ(messages[0].GetNumFullSections(), 0);
    EXPECT_EQ(messages[0].mSuccess, 0);
    // A full charge ends with sound 23, without position outside co-op.
    ASSERT_EQ(mGame.sounds.size(), 1u);
    EXPECT_EQ(mGame.sounds[0], std::make_pair(23, -1));
}

TEST_F(ChargerTest, PreChargedSucceedsFromTheFirstMessage) {
    Charger charger;
    Begin(charger, 3, /*preCharged=*/true);
    NextBusFrame();
    const std::vector<ChargeMsg> messages = Readable<ChargeMsg>();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mSuccess, 1);
    EXPECT_EQ(messages[0].GetNumFullSections(), 3);
    // Full from the start: no loop sound starts.
    EXPECT_EQ(mGame.loopsStarted, 0);
}

TEST_F(ChargerTest, NoChargeableSectionsFailUnlessPreCharged) {
    for (bool preCharged : {false, true}) {
        Bus().Init();
        Charger charger;
        Begin(charger, 0, preCharged);
        charger.SetCurrentStrength(1.0f);
        charger.Update(2000.0f);
        charger.End();
        NextBusFrame();
        const std::vector<ChargeMsg> messages = Readable<ChargeMsg>();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().GetNumFullSections(), 0);
        EXPECT_EQ(messages.back().mSuccess, preCharged ? 1 : 0);
    }
}

TEST_F(ChargerTest, ZeroDurationCountsAsFullWithoutSections) {
    Charger charger;
    charger.Begin(kDancer0, kChargerSequence, 3, 3, kThreshold, 0.0f, false, false, false);
    EXPECT_TRUE(charger.IsFull());
    EXPECT_EQ(charger.GetAmount(), 0.0f);
    EXPECT_EQ(charger.GetNumFullSections(), 0);
    EXPECT_EQ(mGame.loopsStarted, 0);
}

TEST_F(ChargerTest, LoopSoundFollowsTheFillAndStops) {
    Charger charger;
    Begin(charger, 3);
    ASSERT_EQ(mGame.loopsStarted, 1);
    charger.SetCurrentStrength(1.0f);
    charger.Update(kThreshold * 2000.0f / 2.0f);
    ASSERT_EQ(mGame.loopParameters.size(), 1u);
    EXPECT_EQ(mGame.loopParameters[0].second, 500);
    charger.Update(kThreshold * 2000.0f);
    // Full: the loop stops at the next update and its parameter no longer moves.
    charger.Update(10.0f);
    EXPECT_EQ(mGame.stoppedLoops, std::vector<int32_t>{1});
    EXPECT_FALSE(charger.IsSoundPlaying());
    EXPECT_EQ(mGame.loopsStarted, 1);
}

TEST_F(ChargerTest, SecondBeginStopsTheLoopStillPlaying) {
    Charger charger;
    Begin(charger, 3);
    ASSERT_TRUE(charger.IsSoundPlaying());
    Begin(charger, 3);
    EXPECT_EQ(mGame.stoppedLoops, std::vector<int32_t>{1});
    EXPECT_EQ(mGame.loopsStarted, 2);
    charger.EndChargeSfx();
    EXPECT_EQ(mGame.stoppedLoops, (std::vector<int32_t>{1, 2}));
}

TEST_F(ChargerTest, SilentKaraokeAndCoopSounds) {
    struct Case {
        int type;
        bool silent;
        int loops;
        int endSound;
        int dancer;
    };
    const Case cases[] = {
        {1, false, 1, 24, -1}, {1, true, 1, -1, -1}, {2, false, 0, 24, -1}, {5, false, 1, 24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        mGame = controltest::FakeGame{};
        mGame.type = c.type;
        Charger charger;
        Begin(charger, 3, false, c.silent);
        charger.End();
        EXPECT_EQ(mGame.loopsStarted, c.loops);
        if (c.endSound < 0) {
            EXPECT_TRUE(mGame.sounds.empty());
        } else {
            ASSERT_EQ(mGame.sounds.size(), 1u);
            EXPECT_EQ(mGame.sounds[0], std::make_pair(c.endSound, c.dancer));
        }
    }
}

TEST_F(ChargerTest, HudElementUnlessReplay) {
    Charger charger;
    Begin(charger, 2, false, /*silent=*/true);
    ASSERT_EQ(mGame.shown.size(), 1u);
    EXPECT_EQ(mGame.shown[0].element, 14);
    EXPECT_EQ(mGame.shown[0].b, 2);
    ASSERT_EQ(mGame.messaged.size(), 1u);
    EXPECT_EQ(mGame.messaged[0].a, 1);  // redisplay
    EXPECT_EQ(mGame.messaged[0].b, 1);  // silent
    charger.End();
    ASSERT_EQ(mGame.removed.size(), 1u);
    EXPECT_EQ(mGame.removed[0].element, 14);

    mGame = controltest::FakeGame{};
    mGame.replay = true;
    charger.Begin(kDancer0, kChargerBumping, 1, 1, 0.5f, 1000.0f, false, false, false);
    EXPECT_TRUE(mGame.shown.empty());
    charger.End();
    ASSERT_EQ(mGame.removed.size(), 1u);
    EXPECT_EQ(mGame.removed[0].element, 13);
}

}  // namespace

namespace {

// Without a game of its own the charger reaches the HUD manager through the
// HUD's link; without the link it shows nothing.
TEST_F(ControlTest, ChargerShowsItsElementOnTheHud) {
    SetControlGame(nullptr);
    InstallHudLinks();
    bool shown = false;
    bool redisplayed = false;
    support::RunWithEngineHeap([&] {
        cHUDMan hud(1);
        hud.EnableAllElements(0);
        Charger charger;
        charger.Begin(static_cast<eDancer>(0), kChargerSequence, 2, 2, kThreshold, 2000.0f, true,
                      false, false);
        shown = hud.mPlayerHUD[0]->GetElement(HUD_SEQUENCECHARGER) != nullptr;
        redisplayed = ControlGame().messageHud(0, HUD_SEQUENCECHARGER, 1, 1, 0);
        charger.End();
    });
    SetControlHud(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(redisplayed);
}

TEST_F(ControlTest, ChargerWithoutTheHudLinkShowsNothing) {
    SetControlGame(nullptr);
    SetControlHud(nullptr);
    bool shown = true;
    bool redisplayed = true;
    support::RunWithEngineHeap([&] {
        cHUDMan hud(1);
        hud.EnableAllElements(0);
        Charger charger;
        charger.Begin(static_cast<eDancer>(0), kChargerSequence, 2, 2, kThreshold, 2000.0f, true,
                      false, false);
        shown = hud.mPlayerHUD[0]->GetElement(HUD_SEQUENCECHARGER) != nullptr;
        redisplayed = ControlGame().messageHud(0, HUD_SEQUENCECHARGER, 1, 1, 0);
        charger.End();
    });
    EXPECT_FALSE(shown);
    EXPECT_FALSE(redisplayed);
}

}  // namespace
