// The UI host's game-drawn parts as the host owns them: the custom
// controls, the movie player and the UI camera live with the host, the
// natives and the cel shading reach them, and nothing points at them once
// the host is gone.

#include <gtest/gtest.h>

#include "audio/game/audio_stand_ins.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/SwingMove.h"
#include "host_fixture.h"
#include "render/ngc_graphics_man.h"
#include "rvl/vi.h"
#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/cVexCamera.h"
#include "ui/frontend/cVexCustomControlIntegration.h"
#include "ui/frontend/cVexMoviePlayer.h"
#include "ui/frontend/fe_trainer_calls.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/cVexRenderingIntegration.h"
#include "ui/natives/cMovieCmdTranslator.h"
#include "ui/natives/fe_character_links.h"
#include "ui/natives/ui_host_links.h"

namespace {

class HostParts : public hosttest::HostDiscTest {};

TEST_F(HostParts, LiveWithTheHostAndAnswerTheNativesAndTheCelShading) {
    RunOnDisc([] {
        const iFECharacterControls* quietControls = &FECharacterControls();
        const iFEMovieControls* quietMovies = &FEMovieControls();
        {
            cVexIntegration host(false);
            ASSERT_NE(host.GetCustomControlIntegration(), nullptr);
            ASSERT_NE(host.GetMoviePlayer(), nullptr);
            cVexCamera* camera = cVexRenderingIntegration::VexCamera;
            ASSERT_NE(camera, nullptr);
            EXPECT_NE(&FECharacterControls(), quietControls);
            EXPECT_EQ(&FEMovieControls(), host.GetMoviePlayer());

            // "ScreenChange" moves the camera through the host's links.
            UiHostLinks().CameraChangeScreen("screens/S04_DressingRoom/S04_DressingRoom");
            EXPECT_EQ(camera->Get3DScreenInfo(), k3DScreenDressing);
            ASSERT_NE(TheGraphicsMan->mCelScreenLight, nullptr);
            t3Vector light(0.0f, 0.0f, 0.0f);
            float level = -1.0f;
            ASSERT_TRUE(TheGraphicsMan->mCelScreenLight(light, level));
            EXPECT_FLOAT_EQ(light.x, 98.576981f);
            EXPECT_FLOAT_EQ(light.y, 123.03257f);
            EXPECT_FLOAT_EQ(light.z, 212.927933f);
            EXPECT_FLOAT_EQ(level, 255.0f);
            UiHostLinks().CameraChangeScreen("screens/S99_Unknown/S99_Unknown");
            EXPECT_EQ(camera->Get3DScreenInfo(), k3DScreenDefault);
            EXPECT_FALSE(Audio::AudioStandIns().IsMovieActive());
        }
        EXPECT_EQ(cVexRenderingIntegration::VexCamera, nullptr);
        EXPECT_EQ(TheGraphicsMan->mCelScreenLight, nullptr);
        EXPECT_EQ(&FECharacterControls(), quietControls);
        EXPECT_EQ(&FEMovieControls(), quietMovies);
    });
}

// The HUD mediator's trainer calls land on the running host's dancer, and
// without a host they go nowhere.
TEST_F(HostParts, TrainerCallsReachTheHostsDancer) {
    RunOnDisc([] {
        fe_trainer::SetSwingMoveAnimationType(SwingMove(2));
        fe_trainer::SetTrainerId(1);
        cVexIntegration host(true);
        cVex3DCharacterCustomControl* dancer = host.GetCustomControlIntegration()->get3DControl();
        ASSERT_NE(dancer, nullptr);
        EXPECT_EQ(dancer->GetAnimationMode(), kFE3DIdle) << "nothing reached it before";
        EXPECT_EQ(dancer->GetTrainerId(), 0);

        fe_trainer::SetTrainerId(1);
        EXPECT_EQ(dancer->GetTrainerId(), 1);
        fe_trainer::SetSwingMoveAnimationType(SwingMove(2));
        EXPECT_EQ(dancer->GetAnimationMode(), kFE3DSwingMove);
        EXPECT_EQ(dancer->GetSwingMove().GetId(), 2);
        // The swing's mode chooses the trainer's animation 178.
        EXPECT_EQ(cVex3DCharacterCustomControl::ChooseAnimation(
                      true, dancer->GetAnimationMode(), 145, dancer->GetSwingMove(), 310, nullptr)
                      .animation,
                  178);
        fe_trainer::SetMoveAnimationType(GroovyMove(3));
        EXPECT_EQ(dancer->GetAnimationMode(), kFE3DGrooveMove);
        fe_trainer::TriggerSpinAnimation();
        EXPECT_EQ(dancer->GetAnimationMode(), kFE3DSpin);
        fe_trainer::TriggerChargeAnimation();
        EXPECT_EQ(dancer->GetAnimationMode(), kFE3DCharge);
        fe_trainer::TriggerIdleAnimation();
        EXPECT_EQ(dancer->GetAnimationMode(), kFE3DIdle);
    });
}

// A movie that plays until it is stopped.
class EndlessMovie final : public iVexMovieSource {
public:
    void QueueFile(const char*, const char*) override {}
    void Pause() override {}
    void Resume() override {}
    bool IsFinished() const override { return false; }
    bool IsPlaying() const override { return true; }
    bool IsPaused() const override { return false; }
    int32_t GetCurrentFrameNumber() override { return 0; }
    MoviePlayer* GetMoviePlayer() override { return nullptr; }
};

// What the display was doing when the scripts heard of a movie's end.
struct EndSeen {
    int calls = 0;
    bool antiAliased = false;
    bool dimming = false;
};
EndSeen gEndSeen;

// The host's movie player turns dimming and anti-aliasing off for a movie
// and both are back on before the scripts hear of its end.
TEST_F(HostParts, AMovieSwitchesDimmingAndAntiAliasingOffUntilItsEnd) {
    gEndSeen = {};
    cVexMoviePlayer::sSourceFactory = [](bool) -> iVexMovieSource* { return new EndlessMovie(); };
    cVexMoviePlayer::sHomePressed = [] { return false; };
    // Switching each one on answers whether it already was.
    cVexMoviePlayer::sMovieComplete = [](const char*) {
        ++gEndSeen.calls;
        gEndSeen.antiAliased = TheGraphicsMan->SwitchDisplayModeAA(true);
        gEndSeen.dimming = VIEnableDimming(TRUE) == TRUE;
    };
    RunOnDisc([] {
        cVexIntegration host(false);
        TheGraphicsMan->EnableAA(true);
        VIEnableDimming(TRUE);
        cVexMoviePlayer* player = host.GetMoviePlayer();
        ASSERT_TRUE(player->Init("intro"));
        EXPECT_TRUE(TheGraphicsMan->SwitchDisplayModeAA(false)) << "already off while it plays";
        EXPECT_EQ(VIEnableDimming(FALSE), FALSE) << "already off while it plays";
        player->Stop();
        EXPECT_EQ(gEndSeen.calls, 1);
        EXPECT_TRUE(gEndSeen.antiAliased);
        EXPECT_TRUE(gEndSeen.dimming);
    });
    cVexMoviePlayer::sSourceFactory = nullptr;
    cVexMoviePlayer::sHomePressed = nullptr;
    cVexMoviePlayer::sMovieComplete = nullptr;
}

}  // namespace
