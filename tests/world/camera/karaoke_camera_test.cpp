// The karaoke camera: random framings at page ends at most every 0.8 s, the
// wide shot per game type, the close shots and what they save and restore,
// and the co-operative hide flags.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera_fakes.h"
#include "core/hash/Random.h"
#include "gamedata/backend/CommonBE.h"
#include "world/camera/KaraokeCameraController.h"
#include "world/camera/QoxCamera.h"

namespace {

using camtest::PageEndMsg;

class KaraokeCamera : public testing::Test {
protected:
    void SetUp() override {
        // The dancers stand in different cells, so the framing of dancer 0 alone and that of the
        // pair can be told apart.
        stage.cells[0] = t2Vector(1.0f, 3.0f);
        stage.cells[1] = t2Vector(2.0f, 1.0f);
        host.population[0] = &dancers[0];
        host.population[1] = &dancers[1];
    }

    std::unique_ptr<KaraokeCameraController> start(tBEGameType type) {
        // The game type and the stage's dancer count are set together, before the controller
        // exists: only co-op frames two dancers. Both dancers are registered as targets in solo
        // too.
        cCommonBE::Data.gameType = type;
        stage.twoDancers = type == kGameTypeKaraokeCoop;
        camera.init(kGameCameraFOV, 10.0f, 30000.0f, 0);
        auto controller = std::make_unique<KaraokeCameraController>(&camera);
        controller->setStage(&stage);
        controller->targets().setCharacterTarget(0, &dancers[0]);
        controller->targets().setCharacterTarget(1, &dancers[1]);
        controller->init(t4Vector(0.0f, 0.0f, 0.0f, 0.0f), t4Vector(0.0f, 1.0f, 0.0f, 0.0f));
        return controller;
    }

    // Player 1 starts singing (the follow opens on the wide shot), then a
    // page end 0.8 s later draws a close shot. Co-operative karaoke only
    // draws among the close shots.
    void enterCloseShot(KaraokeCameraController& controller, int32_t singer) {
        // For co-op only: a solo draw has a fourth choice, and the last check could then fail by
        // chance. The ASSERTs return from this helper alone, so the calling test carries on after
        // a failure.
        host.singer = singer;
        controller.update();
        ASSERT_EQ(controller.getMode(), KaraokeCameraController::kModeWide);
        ASSERT_TRUE(controller.isWideShown());
        // The counter runs at 60 per second, so 48 is exactly 0.8 s, the smallest gap that allows
        // a new framing. With 47 the page end would be ignored.
        host.counter += 48;
        host.deliver(std::vector<PageMsg>{PageEndMsg(singer)});
        controller.update();
        host.clearMessages();
        ASSERT_NE(controller.getMode(), KaraokeCameraController::kModeWide);
    }

    // Solo uses the cell of dancer 0 by itself although dancer 1 is on the stage; otherwise both
    // cells go into the pair placement.
    t4Vector wideFraming(tBEGameType type) const {
        return type == kGameTypeKaraokeSolo
                   ? stage.getSinglePlayerCameraPosition(stage.cells[0])
                   : stage.getMultiPlayerCameraPosition(stage.cells[0], stage.cells[1]);
    }
    t4Vector wideTarget(tBEGameType type) const {
        return type == kGameTypeKaraokeSolo
                   ? stage.getSinglePlayerCameraTarget(stage.cells[0])
                   : stage.getMultiPlayerCameraTarget(stage.cells[0], stage.cells[1]);
    }

    camtest::FakeHost host;
    camtest::FakeStage stage;
    camtest::FakeDancer dancers[2] = {
        camtest::FakeDancer(t4Vector(100.0f, 300.0f, 7.0f, 1.0f), 90.0f),
        camtest::FakeDancer(t4Vector(200.0f, 100.0f, 3.0f, 1.0f), 80.0f),
    };
    QoxCamera camera{0};
};

TEST_F(KaraokeCamera, PageEndsDrawAFramingAtMostOnceEvery0_8Seconds) {
    struct PageCase {
        const char* name;
        tBEGameType type;
        std::vector<int32_t> nextSingers;
        uint32_t sinceLastChange;
        bool draws;
    };
    // Two page ends in one update lead to a single draw. The gap of 47 is one count short, and a
    // next singer of 2 draws nothing even after 100 counts.
    const PageCase cases[] = {
        {"two page ends in one update (co-op)", kGameTypeKaraokeCoop, {0, 1}, 48, true},
        {"two page ends in one update (solo)", kGameTypeKaraokeSolo, {0, 0}, 60, true},
        {"inside 0.8 s", kGameTypeKaraokeCoop, {1}, 47, false},
        {"next singer both", kGameTypeKaraokeCoop, {2, 2}, 100, false},
    };
    for (const auto& c : cases) {
        auto controller = start(c.type);
        // A new controller's last change is at 0, so the counter's value is also the time since
        // that change.
        host.counter = c.sinceLastChange;
        std::vector<PageMsg> pages;
        for (const int32_t next : c.nextSingers) {
            pages.push_back(PageEndMsg(next));
        }
        host.deliver(pages);
        cRandom copy = VKrandom;
        controller->update();
        host.clearMessages();

        // The framing is the drawn value modulo the number of choices: a draw of 7 gives mode 3 in
        // solo and mode 1 in co-op.
        const uint32_t choices = c.type == kGameTypeKaraokeSolo ? 4u : 3u;
        if (c.draws) {
            EXPECT_EQ(controller->getMode(), static_cast<int32_t>(copy.random() % choices))
                << c.name;
            EXPECT_EQ(controller->getLastModeChange(), static_cast<int32_t>(c.sinceLastChange))
                << c.name;
        } else {
            EXPECT_EQ(controller->getMode(), KaraokeCameraController::kModeWide) << c.name;
            EXPECT_EQ(controller->getLastModeChange(), 0) << c.name;
        }
        // Then only the game camera's three shake draws.
        copy.random();
        copy.random();
        copy.random();
        // Checks the total taken from the generator: four values when a framing is drawn, three
        // when it isn't, so a refused page end costs no draw.
        EXPECT_EQ(VKrand(), copy.random()) << c.name;
    }
}

TEST_F(KaraokeCamera, WideShotIsDancerZerosFramingInSoloAndThePairsInCoop) {
    for (const tBEGameType type : {kGameTypeKaraokeSolo, kGameTypeKaraokeCoop}) {
        auto controller = start(type);
        controller->update();
        host.counter = 5000;
        // A page end with nobody to sing next asks for the wide shot without a draw, and it renews
        // the time of the last change even though the wide shot is already up.
        host.deliver(std::vector<PageMsg>{PageEndMsg(kSingingNobody)});
        controller->update();
        host.clearMessages();
        EXPECT_EQ(controller->getMode(), KaraokeCameraController::kModeWide);
        EXPECT_EQ(controller->getLastModeChange(), 5000);
        EXPECT_EQ(controller->getPosition(), wideFraming(type)) << type;

        // The wide shot looks 50 below the placement's target, update after update.
        for (int i = 0; i < 3; ++i) {
            // Starts from the stage's own target each time round. If the controller lowered its
            // stored target instead, the drop would grow to 100 on the second pass.
            t4Vector lowered = wideTarget(type);
            lowered.z -= 50.0f;
            EXPECT_EQ(controller->getTarget(), lowered) << type;
            controller->update();
        }
    }
}

TEST_F(KaraokeCamera, CloseShotFollowsTheSingerAndLeavingItRestoresTheWideProjection) {
    auto controller = start(kGameTypeKaraokeCoop);
    cRandom copy = VKrandom;
    enterCloseShot(*controller, kSingingPlayer1);
    // Following a singer draws no shake: the page end's draw is the first.
    const int32_t mode = static_cast<int32_t>(copy.random() % 3u);
    ASSERT_EQ(controller->getMode(), mode);

    // The wide shot's values are saved before the close shot writes its own near clip and field of
    // view; leaving the close shot depends on them.
    EXPECT_EQ(controller->getSavedFOV(), kGameCameraFOV);
    EXPECT_EQ(controller->getSavedNearClip(), 10.0f);
    EXPECT_EQ(camera.getNearClip(), 120.0f);
    EXPECT_EQ(camera.getFOV(), 0.305432618f);
    // Indexed by mode: the first close shot is level, the other two tilt in opposite directions.
    const float rolls[3] = {0.0f, 0.2617994f, -0.2181662f};
    EXPECT_EQ(camera.getRoll(), rolls[mode]);

    // 35 above the singer's framing point, from 200 towards −y; the dancer's
    // own height plays no part.
    const t4Vector lookAt(100.0f, 300.0f, 90.0f + 35.0f, 1.0f);
    EXPECT_EQ(controller->getTarget(), lookAt);
    EXPECT_EQ(controller->getPosition(), lookAt + t4Vector(0.0f, -200.0f, 0.0f, 0.0f));

    // The close shot cuts along with the singer every update.
    dancers[0].position.x += 30.0f;
    controller->update();
    EXPECT_EQ(controller->getPosition().x, 130.0f);

    // The counter hasn't moved since the close shot began and no page has ended, so the return to
    // the wide shot when singing stops isn't held back by the 0.8 s limit.
    host.singer = kSingingNobody;
    controller->update();
    EXPECT_FALSE(controller->isSoloActive());
    EXPECT_EQ(controller->getMode(), KaraokeCameraController::kModeWide);
    EXPECT_EQ(camera.getNearClip(), 10.0f);
    EXPECT_EQ(camera.getFOV(), kGameCameraFOV);
    EXPECT_EQ(camera.getRoll(), 0.0f);
    EXPECT_EQ(controller->getPosition(), wideFraming(kGameTypeKaraokeCoop));
}

TEST_F(KaraokeCamera, SingerChangeBetweenPlayersDrawsANewFraming) {
    auto controller = start(kGameTypeKaraokeCoop);
    enterCloseShot(*controller, kSingingPlayer1);
    host.counter += 48;
    host.singer = kSingingPlayer2;
    cRandom copy = VKrandom;
    controller->update();
    // Compared with the draw and not with the previous mode, since the new draw may well pick the
    // same framing again. No page end is needed: the change of singer is enough.
    EXPECT_EQ(controller->getMode(), static_cast<int32_t>(copy.random() % 3u));
    EXPECT_EQ(controller->getLastModeChange(), static_cast<int32_t>(host.counter));
    const t4Vector lookAt(200.0f, 100.0f, 80.0f + 35.0f, 1.0f);
    EXPECT_EQ(controller->getTarget(), lookAt);
}

TEST_F(KaraokeCamera, CoopHidesTheDancerInFrontOfTheSingersCloseShot) {
    auto controller = start(kGameTypeKaraokeCoop);
    enterCloseShot(*controller, kSingingPlayer1);
    // Player 1 stands in row 3, player 2 in row 1, in front of the close shot.
    EXPECT_TRUE(dancers[1].hidden);
    EXPECT_FALSE(dancers[0].hidden);

    // The flags are worked out afresh: in the update the wide shot returns,
    // the hidden dancer shows again.
    host.counter += 48;
    // The host still reports player 1 as singing, so it is the page end that brings the wide shot
    // back here.
    host.deliver(std::vector<PageMsg>{PageEndMsg(kSingingNobody)});
    controller->update();
    host.clearMessages();
    EXPECT_EQ(controller->getMode(), KaraokeCameraController::kModeWide);
    EXPECT_FALSE(dancers[1].hidden);
    EXPECT_FALSE(dancers[0].hidden);

    // Player 2 singing from the front row hides nobody.
    auto second = start(kGameTypeKaraokeCoop);
    enterCloseShot(*second, kSingingPlayer2);
    EXPECT_FALSE(dancers[0].hidden);
    EXPECT_FALSE(dancers[1].hidden);
}

TEST_F(KaraokeCamera, SoloKaraokeNeverTouchesTheHideFlags) {
    auto controller = start(kGameTypeKaraokeSolo);
    host.singer = kSingingPlayer1;
    for (int i = 0; i < 200; ++i) {
        host.counter += 10;
        // The counter gains 10 per update, so a new framing becomes possible after five of them,
        // and nobody is due to sing next on each seventh pass. The loop thus goes through many
        // framing changes.
        host.deliver(std::vector<PageMsg>{PageEndMsg(i % 7 == 0 ? kSingingNobody : 0)});
        controller->update();
    }
    // Counts writes and not the flag's value, so even setting a dancer to visible would fail.
    EXPECT_EQ(dancers[0].hideWrites, 0);
    EXPECT_EQ(dancers[1].hideWrites, 0);
}

TEST_F(KaraokeCamera, RestoreBeforeAnySaveKeepsTheProjectionAndLevelsTheRoll) {
    auto controller = start(kGameTypeKaraokeCoop);
    // These values differ from those that start() gave the camera, so a restore that fell back on
    // the initial projection would show up. Only the roll may change, from 0.2 to 0.
    camera.setFOV(0.6f);
    camera.setNearClip(33.0f);
    camera.setRoll(0.2f);
    controller->restoreWideData();
    EXPECT_EQ(camera.getFOV(), 0.6f);
    EXPECT_EQ(camera.getNearClip(), 33.0f);
    EXPECT_EQ(camera.getRoll(), 0.0f);
}

}  // namespace
