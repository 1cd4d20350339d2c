// The load-screen transition manager with a recording transition, the tips
// bar on a small disc, and the Home-disabled icon's timeline.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "gameflow/loadscreen/cTipsTransitionBar.h"
#include "loadscreen_fixture.h"
#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/cPictoText.h"
#include "render/cPictoTextMan.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "rvl/wpad.h"
#include "screens_fixture.h"
#include "support/temp_folder_test.h"
#include "ui/natives/cVexInputIntegration.h"

namespace loadscreen_test {
namespace {

using screens_test::Archive;
using screens_test::ShapeFile;
using screens_test::WriteDisc;

// A transition that records what the manager asks of it.
class tRecordingTransition : public ILoadScreenTransBase {
public:
    void Load() override { calls.push_back("load"); }
    void Purge() override { calls.push_back("purge"); }
    bool IsReady() override { return ready; }
    bool LoadComplete() override {
        calls.push_back("complete");
        return rumble;
    }
    bool IsReadyForFade() override { return readyForFade; }
    bool IsPurgeComplete() override { return purgeComplete; }
    float GetMinimumTime() override { return minimumTime; }
    void Update(float progress) override { progresses.push_back(progress); }
    void Render(float alpha) override { alphas.push_back(alpha); }

    bool ready = true;
    bool rumble = false;
    bool readyForFade = true;
    bool purgeComplete = true;
    float minimumTime = 0.0f;
    std::vector<std::string> calls;
    std::vector<float> progresses;
    std::vector<float> alphas;
};

// The outgoing module: a cross-fade screen with nothing of its own.
struct tOutgoing : cCrossFadeScreen {
    void load() override {}
};

class TransitionTest : public support::TempFolderTest {
protected:
    TransitionTest() : TempFolderTest("load-transitions") {}

    void WriteArchive() {
        std::vector<screens_test::DiscFile> members;
        for (int i = 1; i <= 6; ++i) {
            members.push_back(
                {"loadingscreen" + std::to_string(i) + ".gsh", ShapeFile(32, 16, "5A3")});
        }
        members.push_back({"aplusb.gsh", ShapeFile(16, 8, "5A3")});
        WriteDisc(mFolder, {{cTipsTransitionBar::kArchive, Archive(members)}});
    }
};

// The outgoing module's side: asks for the grab, then leaves once the
// transition is ready and the grab is done, with the manager updated and
// rendered meanwhile; returns the passes it took (30 when it never left).
int LeaveOutgoing(cLoadScreenTransMan& trans, cCrossFadeScreen& outgoing) {
    trans.TakeScreenGrab();
    int passes = 0;
    while (!outgoing.loseFocus() && passes < 30) {
        trans.Update();
        trans.Render();
        DrawAndWait();
        ++passes;
    }
    return passes;
}

// Updates (and renders) the manager until its state leaves `state`;
// returns the updates taken.
int RunWhile(cLoadScreenTransMan& trans, int32_t state, int limit = 600) {
    int updates = 0;
    while (trans.getState() == state && updates < limit) {
        trans.Update();
        trans.Render();
        DrawAndWait();
        ++updates;
    }
    return updates;
}

TEST_F(TransitionTest, StateAndGrabWalkOfAGameLoad) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        cPauseState::Clear();
        auto* fake = new tRecordingTransition();
        fake->ready = false;
        fake->readyForFade = false;
        fake->purgeComplete = false;
        ASSERT_TRUE(trans.ReadyAnimation(fake, true));
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kReadied);
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabCreated);
        EXPECT_TRUE(trans.isFromGame());

        // Not ready: the outgoing module waits and nothing starts.
        tOutgoing outgoing;
        EXPECT_FALSE(outgoing.loseFocus());
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kReadied);
        fake->ready = true;
        trans.TakeScreenGrab();
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabRequested);
        EXPECT_FALSE(outgoing.loseFocus());
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kRunning);
        trans.Render();
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabTaken);
        EXPECT_FALSE(outgoing.loseFocus());
        trans.Render();
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabReady);
        EXPECT_TRUE(outgoing.loseFocus());

        // The load screen leaves when the game is loaded: the load phase
        // ends, two updates later the game is paused for the hand-back.
        cGameLoadScreen loadScreen;
        EXPECT_TRUE(loadScreen.loseFocus());
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kLoadComplete);
        trans.Update();
        trans.Update();
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kLoadComplete);
        trans.Update();
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade);
        EXPECT_EQ(cPauseState::Stack[cPauseState::StackIdx], cPauseState::kLoadScreenState);
        EXPECT_EQ(fake->progresses.back(), 1.0f);

        // Waits, opaque, until the transition allows the fade.
        EXPECT_EQ(RunWhile(trans, cLoadScreenTransMan::kWaitingForFade, 30), 30);
        EXPECT_EQ(fake->alphas.back(), 1.0f);
        fake->readyForFade = true;
        trans.Update();
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kFading);
        EXPECT_EQ(cPauseState::StackIdx, 0);

        // The fade ends in an update; a render follows it.
        RunWhile(trans, cLoadScreenTransMan::kFading);
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kPurging);
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabReleasing);
        fake->purgeComplete = true;
        trans.Update();
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kIdle);
        EXPECT_FALSE(trans.hasTransition());  // the fake is gone

        // The grab goes in the update after the second render.
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabReleasing);
        EXPECT_NE(trans.getBackground(), nullptr);
        trans.Render();
        trans.Update();
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabNone);
        EXPECT_EQ(trans.getBackground(), nullptr);
    });
}

TEST_F(TransitionTest, ProgressIsCappedByTheMinimumTime) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        for (const float minimum : {0.0f, 2.0f}) {
            auto* fake = new tRecordingTransition();
            fake->minimumTime = minimum;
            ASSERT_TRUE(trans.ReadyAnimation(fake, false));
            trans.StartTransition();
            t.app.getLoadTimer().percent = 80.0f;
            for (int i = 0; i < 60; ++i) {
                trans.Update();
            }
            if (minimum == 0.0f) {
                EXPECT_FLOAT_EQ(fake->progresses.back(), 0.8f);
            } else {
                EXPECT_LE(fake->progresses.back(), 0.5f);
                EXPECT_GT(fake->progresses.back(), 0.45f);
            }
            trans.LoadComplete(kTransLoadFrontEnd);
            RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
            RunWhile(trans, cLoadScreenTransMan::kFading);
            ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kIdle);
        }
    });
}

TEST_F(TransitionTest, FadeLengthsAndAlpha) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        struct Case {
            eTransManLoadType type;
            int updates;
        };
        for (const Case c : {Case{kTransLoadGame, 72}, Case{kTransLoadFrontEnd, 42}}) {
            cPauseState::Clear();
            auto* fake = new tRecordingTransition();
            ASSERT_TRUE(trans.ReadyAnimation(fake, false));
            trans.TakeScreenGrab();
            trans.StartTransition();
            trans.Render();
            trans.Render();
            trans.LoadComplete(c.type);
            RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
            ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kFading);
            std::vector<float> alphas;
            int updates = 0;
            while (trans.getState() == cLoadScreenTransMan::kFading && updates < 200) {
                trans.Update();
                alphas.push_back(trans.currentAlpha());
                ++updates;
            }
            // Within one update of the length, the alpha falling by equal steps.
            EXPECT_GE(updates, c.updates) << c.type;
            EXPECT_LE(updates, c.updates + 1) << c.type;
            const float step = 1.0f / static_cast<float>(c.updates);
            for (size_t i = 0; i + 2 < alphas.size(); ++i) {
                EXPECT_NEAR(alphas[i] - alphas[i + 1], step, 1e-3f) << i;
            }
            EXPECT_EQ(cPauseState::StackIdx, 0);
        }
    });
}

TEST_F(TransitionTest, FreedTexturesGoTwoRendersLaterTogether) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        const std::vector<uint8_t> shape = ShapeFile(8, 8, "565");
        tLoadScreenTexData first =
            cLoadScreenTransMan::CompleteTextureFile(shape.data(), shape.size());
        tLoadScreenTexData second =
            cLoadScreenTransMan::CompleteTextureFile(shape.data(), shape.size());
        ASSERT_NE(first.id, -1);
        ASSERT_NE(second.id, -1);
        const int firstId = first.id;
        const int secondId = second.id;
        cLoadScreenTransMan::FreeLoadScreenTexture(first);
        cLoadScreenTransMan::FreeLoadScreenTexture(second.id);
        EXPECT_EQ(first.id, -1);
        trans.Update();
        trans.Render();
        trans.Update();
        EXPECT_TRUE(TheGraphicsMan->TextureInUse(firstId));
        EXPECT_TRUE(TheGraphicsMan->TextureInUse(secondId));
        trans.Render();
        EXPECT_TRUE(TheGraphicsMan->TextureInUse(firstId));
        trans.Update();
        EXPECT_FALSE(TheGraphicsMan->TextureInUse(firstId));
        EXPECT_FALSE(TheGraphicsMan->TextureInUse(secondId));
        EXPECT_EQ(cLoadScreenTransMan::PendingReleases(), 0);

        // A burst larger than any fixed queue still waits its two renders.
        std::vector<int> ids;
        for (int i = 0; i < 14; ++i) {
            ids.push_back(cLoadScreenTransMan::CompleteTextureFile(shape.data(), shape.size()).id);
            cLoadScreenTransMan::FreeLoadScreenTexture(ids.back());
        }
        trans.Render();
        trans.Update();
        for (const int id : ids) {
            EXPECT_TRUE(TheGraphicsMan->TextureInUse(id));
        }
        trans.Render();
        trans.Update();
        for (const int id : ids) {
            EXPECT_FALSE(TheGraphicsMan->TextureInUse(id));
        }
    });
}

TEST_F(TransitionTest, GameLoadHandBackCutsOutItsPauseBelowAControllerPause) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        cPauseState::Clear();
        auto* fake = new tRecordingTransition();
        fake->readyForFade = false;
        ASSERT_TRUE(trans.ReadyAnimation(fake, true));
        trans.StartTransition();
        trans.LoadComplete(kTransLoadGame);
        RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
        ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade);
        // A remote goes away meanwhile: the game pushes its controller pause.
        cPauseState::Push(2);
        const uint32_t flags = cPauseState::Flags;
        fake->readyForFade = true;
        trans.Update();
        ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kFading);
        EXPECT_EQ(cPauseState::StackIdx, 1);
        EXPECT_EQ(cPauseState::Stack[1], 2);
        EXPECT_EQ(cPauseState::Flags, flags);
        cPauseState::Clear();
    });
}

// The UI's input levels as the running UI keeps them, in place of the
// installed services for as long as the object lives.
class tInputLevelServices final : public cChainedGameDataServices {
public:
    tInputLevelServices() {
        mNext = &GameDataServices();
        SetGameDataServices(this);
    }
    ~tInputLevelServices() override { SetGameDataServices(mNext); }
    int PushInputState() override { return levels.PushInputState(); }
    void SetActiveStatus(int controller, bool enable) override {
        levels.SetActiveStatus(controller, enable);
    }
    void PopInputState(int level) override { levels.PopInputState(level); }

    cVexInputIntegration levels;
};

TEST_F(TransitionTest, HandBackRemovesTheLoadScreensOwnInputLevel) {
    // A menu that opens while the load screen waits for its fade pushes a
    // level for itself (remote 0 only) and one for a dialog over it (no
    // remote). The hand-back must take out the load screen's level, which
    // lies beneath both: were it to pop the top, the dialog's pop would
    // later fall through to the load screen's all-off level and the menu
    // would take no input.
    struct tCase {
        const char* name;
        eTransManLoadType type;
        bool menuOpens;
    };
    const tCase cases[] = {
        {"game load, menu opened", kTransLoadGame, true},
        {"front-end load, menu opened", kTransLoadFrontEnd, true},
        {"game load, nothing opened", kTransLoadGame, false},
        {"front-end load, nothing opened", kTransLoadFrontEnd, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunLoadScreens(mFolder, {}, [&c](tApp& t) {
            cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
            cPauseState::Clear();
            tInputLevelServices services;
            auto* fake = new tRecordingTransition();
            fake->readyForFade = false;
            ASSERT_TRUE(trans.ReadyAnimation(fake, c.type == kTransLoadGame));
            trans.StartTransition();
            trans.LoadComplete(c.type);
            RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
            ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade);
            ASSERT_EQ(services.levels.GetCurrentLevel(), 1) << "the load screen's level";
            EXPECT_FALSE(services.levels.IsEnabled(1, 0));
            EXPECT_FALSE(services.levels.IsEnabled(1, 1));

            if (c.menuOpens) {
                ASSERT_EQ(services.PushInputState(), 2);
                services.SetActiveStatus(0, true);
                ASSERT_EQ(services.PushInputState(), 3);
            }
            fake->readyForFade = true;
            trans.Update();
            ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kFading);

            if (c.menuOpens) {
                // The menu's two levels stay, moved down into the load
                // screen's place.
                EXPECT_EQ(services.levels.GetCurrentLevel(), 2);
                EXPECT_TRUE(services.levels.IsEnabled(1, 0)) << "the menu's level";
                EXPECT_FALSE(services.levels.IsEnabled(1, 1)) << "the menu's level";
                services.PopInputState(-1);  // the dialog closes
                EXPECT_EQ(services.levels.GetCurrentLevel(), 1);
                EXPECT_TRUE(services.levels.IsEnabled(1, 0));
                EXPECT_FALSE(services.levels.IsEnabled(1, 1));
            } else {
                // Back to the level beneath the load with both remotes on.
                EXPECT_EQ(services.levels.GetCurrentLevel(), 0);
                EXPECT_TRUE(services.levels.IsEnabled(0, 0));
                EXPECT_TRUE(services.levels.IsEnabled(0, 1));
            }
            cPauseState::Clear();
        });
    }
}

// The application's teardown purges the graphics manager and frees it:
// nothing is left pointing at it.
TEST_F(TransitionTest, TheApplicationsPurgeFreesTheGraphicsManager) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        // The purge frees the pads and the pad cache it finds; these belong
        // to the fixture.
        for (int i = 0; i < cKVTApp::kNumPads; ++i) {
            t.app.swapInputPad(i, nullptr);
        }
        cPadCache* const cache = PadCache;
        PadCache = nullptr;
        ASSERT_NE(GrMan, nullptr);
        ASSERT_EQ(TheGraphicsMan, GrMan);
        t.app.purge();
        EXPECT_EQ(GrMan, nullptr);
        EXPECT_EQ(TheGraphicsMan, nullptr);
        EXPECT_EQ(G2D, nullptr);
        PadCache = cache;
    });
}

TEST_F(TransitionTest, ReadyingDuringTheGrabReleaseMakesAFreshGrab) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        ASSERT_TRUE(trans.ReadyAnimation(new tRecordingTransition(), false));
        const int live = TheGraphicsMan->LiveTextures();
        trans.StartTransition();
        trans.LoadComplete(kTransLoadFrontEnd);
        RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
        RunWhile(trans, cLoadScreenTransMan::kFading);
        ASSERT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabReleasing);
        ASSERT_TRUE(trans.ReadyAnimation(new tRecordingTransition(), false));
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabCreated);
        ASSERT_NE(trans.getBackground(), nullptr);
        EXPECT_NE(trans.getBackground()->GetTextureID(), -1);
        // The old grab went at once: one grab texture, not two.
        EXPECT_EQ(TheGraphicsMan->LiveTextures(), live);
    });
}

// An owner that records what its reads gave it.
struct tRecordingOwner : ILoadScreenAsyncBase {
    void ResolveLoad(tLoadScreenBuffer buffer, uint32_t size, int value) override {
        results.push_back({buffer != nullptr, size, value});
    }
    struct Result {
        bool data;
        uint32_t size;
        int value;
    };
    std::vector<Result> results;
};

TEST_F(TransitionTest, PictureReadsOneAtATimeAndRefusalsResolveWithoutData) {
    WriteDisc(mFolder, {{"data/a.bin", std::vector<uint8_t>(300, 7)}});
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        tRecordingOwner owner;
        cLoadScreenTransMan::AsyncLoadTextureFile("data/a.bin", 5, &owner);
        cLoadScreenTransMan::AsyncLoadTextureFile("data/missing.bin", 6, &owner);
        for (int i = 0; i < cLoadScreenTransMan::kQueueCapacity - 2; ++i) {
            cLoadScreenTransMan::AsyncLoadTextureFile("data/a.bin", 10 + i, &owner);
        }
        // The eleventh does not fit: answered at once, without data.
        cLoadScreenTransMan::AsyncLoadTextureFile("data/a.bin", 99, &owner);
        ASSERT_EQ(owner.results.size(), 1u);
        EXPECT_FALSE(owner.results[0].data);
        EXPECT_EQ(owner.results[0].value, 99);
        int updates = 0;
        while (cLoadScreenTransMan::PendingLoads() > 0 && updates < 200) {
            trans.Update();
            VIWaitForRetrace();
            ++updates;
        }
        ASSERT_EQ(owner.results.size(), 11u);
        // In queue order; the missing file resolves without data.
        EXPECT_EQ(owner.results[1].value, 5);
        EXPECT_TRUE(owner.results[1].data);
        EXPECT_EQ(owner.results[1].size, 300u);
        EXPECT_EQ(owner.results[2].value, 6);
        EXPECT_FALSE(owner.results[2].data);
        EXPECT_EQ(owner.results[10].value, 10 + cLoadScreenTransMan::kQueueCapacity - 3);
    });
}

// ---------------------------------------------------------------------------
// Tips bar

TEST(TipsBar, PictureAdvancesEveryTwentyUpdatesAndLoopsEveryHundredTwenty) {
    cTipsTransitionBar bar(false);
    std::vector<uint32_t> changes;
    uint32_t frame = bar.frame();
    for (int update = 1; update <= 240; ++update) {
        bar.Update(0.0f);
        if (bar.frame() != frame) {
            changes.push_back(static_cast<uint32_t>(update));
            frame = bar.frame();
        }
        if (update == 120) {
            EXPECT_EQ(bar.frame(), 0u);
        }
    }
    ASSERT_EQ(changes.size(), 12u);
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i] - changes[i - 1], 20u);
    }
}

TEST_F(TransitionTest, TipsBarWithoutPromptFadesAsTheLoadCompletes) {
    WriteArchive();
    RunLoadScreens(mFolder, tMachine{0, true}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBar, false));
        auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
        EXPECT_EQ(RunWhile(trans, cLoadScreenTransMan::kReadied, 5), 5);
        tOutgoing outgoing;
        ASSERT_LT(LeaveOutgoing(trans, outgoing), 30);
        for (int i = 0; i < cTipsTransitionBar::kPictures; ++i) {
            EXPECT_NE(bar->picture(i), -1) << i;
        }
        EXPECT_EQ(bar->continuePicture(), -1);
        // 16:9: three quarters of the 32 texels.
        EXPECT_FLOAT_EQ(bar->animationWidth(), 24.0f);
        ASSERT_NE(bar->shownText(), nullptr);

        trans.LoadComplete(kTransLoadGame);
        trans.Update();
        trans.Update();
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kLoadComplete);
        trans.Update();
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kFading);
        const float rumble = WPADIsMotorEnabled() != 0 ? 2000.0f : 0.0f;
        EXPECT_EQ(trans.rumble(0).strength, rumble);
        // The loading text stays to the end of the fade.
        EXPECT_NE(bar->shownText(), nullptr);
    });
}

// The last textured element queued with the loading shader, or null.
const tTEXElement* LastLoadingElement() {
    const tTEXElement* found = nullptr;
    for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
        for (int i = 0; i < gDeferMan.LayerCount(layer); ++i) {
            const auto* element =
                dynamic_cast<const tTEXElement*>(gDeferMan.Layer(layer)[i].element);
            if (element != nullptr && element->mShader == gShaderMan.mLoading) {
                found = element;
            }
        }
    }
    return found;
}

TEST_F(TransitionTest, TipsBarMixesTwoPicturesWithTheLoadingShader) {
    WriteArchive();
    RunLoadScreens(mFolder, tMachine{0, true}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBar, false));
        auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
        tOutgoing outgoing;
        ASSERT_LT(LeaveOutgoing(trans, outgoing), 30);
        // Picture 5 half blended into picture 0 (the loop's wrap), then
        // picture 1 at the start of its blend into picture 2.
        const struct {
            uint32_t frame;
            float timer;
        } moments[] = {{5, 0.5f}, {1, 0.0f}};
        for (const auto& moment : moments) {
            const uint32_t wanted = moment.frame;
            for (int i = 0; i < 240 && (bar->frame() != wanted || bar->frameTimer() < moment.timer);
                 ++i) {
                bar->Update(0.0f);
            }
            ASSERT_EQ(bar->frame(), wanted);
            SCOPED_TRACE(wanted);
            bar->RenderProgress(1.0f);
            const tTEXElement* element = LastLoadingElement();
            ASSERT_NE(element, nullptr) << "one element with the loading shader";
            EXPECT_EQ(element->mColours[0].a, static_cast<int>(255.0f * bar->frameTimer()))
                << "the weight rides in the constant colour's alpha";
            EXPECT_EQ(element->mColours[0].r, 0);
            EXPECT_EQ(gTextureStateMan.SlotTexture(element->mTextureStateIdx, 0),
                      bar->picture(static_cast<int>(wanted)));
            EXPECT_EQ(gTextureStateMan.SlotTexture(element->mTextureStateIdx, 1),
                      bar->picture(static_cast<int>((wanted + 1) % cTipsTransitionBar::kPictures)));
        }
    });
}

// Raw values of one pad for one update: A and B held or not.
void FeedPad(cInputPad& pad, bool a, bool b, int values = 2) {
    const float raw[2] = {a ? 1.0f : 0.0f, b ? 1.0f : 0.0f};
    pad.update(values, raw);
}

TEST_F(TransitionTest, TipsBarPromptWaitsForAAndBHeldTogether) {
    WriteArchive();
    struct Step {
        bool a, b;
        int updates;
    };
    struct Case {
        const char* what;
        int pad;
        int values;
        std::vector<Step> steps;
        bool answered;
    };
    const std::vector<Case> cases = {
        {"A alone", 0, 2, {{true, false, 30}}, false},
        {"B alone", 0, 2, {{false, true, 30}}, false},
        {"A then B", 0, 2, {{true, false, 10}, {false, false, 10}, {false, true, 10}}, false},
        {"one value only", 0, 1, {{true, true, 30}}, false},
        {"A and B", 0, 2, {{true, false, 5}, {true, true, 10}}, true},
        {"second player", 1, 2, {{true, true, 10}}, true},
    };
    for (const Case& c : cases) {
        RunLoadScreens(mFolder, {}, [&c](tApp& t) {
            cCommonBE::Data.activePlayerCount = 2;
            cCommonBE::Data.players[0].controllerIndex = 0;
            cCommonBE::Data.players[1].controllerIndex = 1;
            cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
            ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBarContinue, false));
            auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
            RunWhile(trans, cLoadScreenTransMan::kReadied, 5);
            ASSERT_TRUE(trans.IsAnimationReady());
            EXPECT_NE(bar->continuePicture(), -1);
            trans.StartTransition();
            trans.LoadComplete(kTransLoadFrontEnd);
            RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
            ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade) << c.what;
            EXPECT_EQ(bar->shownText(), bar->continueText());
            for (const Step& step : c.steps) {
                for (int i = 0; i < step.updates; ++i) {
                    FeedPad(t.pads[c.pad], step.a, step.b, c.values);
                    trans.Update();
                }
            }
            if (c.answered) {
                EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kFading) << c.what;
                EXPECT_EQ(bar->shownText(), nullptr) << c.what;
            } else {
                EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade) << c.what;
                EXPECT_EQ(trans.currentAlpha(), 1.0f) << c.what;
            }
            cCommonBE::Data.activePlayerCount = 0;
        });
    }
}

TEST_F(TransitionTest, TipsBarWithoutItsArchiveStillStarts) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBarContinue, false));
        auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
        tOutgoing outgoing;
        EXPECT_LT(LeaveOutgoing(trans, outgoing), 30);
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kRunning);
        for (int i = 0; i < cTipsTransitionBar::kPictures; ++i) {
            EXPECT_EQ(bar->picture(i), -1);
        }
        EXPECT_EQ(bar->animationWidth(), 0.0f);
        // The texts are there, from the fallback without a locale.
        ASSERT_NE(bar->shownText(), nullptr);
        EXPECT_EQ(std::u16string(bar->shownText()), u"TIPS_xxx not found");
    });
}

TEST_F(TransitionTest, TipsBarTreatsAMemberWithoutEntriesAsAbsent) {
    std::vector<screens_test::DiscFile> members;
    for (int i = 1; i <= 6; ++i) {
        members.push_back({"loadingscreen" + std::to_string(i) + ".gsh",
                           i == 2 ? std::vector<uint8_t>(16, 0) : ShapeFile(32, 16, "5A3")});
    }
    WriteDisc(mFolder, {{cTipsTransitionBar::kArchive, Archive(members)}});
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBar, false));
        auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
        RunWhile(trans, cLoadScreenTransMan::kReadied, 5);
        ASSERT_TRUE(bar->IsReady());
        for (int i = 0; i < cTipsTransitionBar::kPictures; ++i) {
            EXPECT_EQ(bar->picture(i) == -1, i == 1) << i;
        }
    });
}

TEST_F(TransitionTest, GenericTransitionHoldsTheIconAndUnknownTypesBuildNothing) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        cLoadIndicator& indicator = *t.app.getLoadIndicator();
        EXPECT_FALSE(trans.ReadyAnimation(3, false));
        EXPECT_FALSE(trans.ReadyAnimation(-1, false));
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kIdle);
        EXPECT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabNone);

        ASSERT_TRUE(trans.ReadyAnimation(kTransGeneric, false));
        EXPECT_EQ(indicator.activeStates(), static_cast<uint32_t>(kLoadIndicatorLoading));
        EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingIn);
        trans.StartTransition();
        trans.LoadComplete(kTransLoadFrontEnd);
        RunWhile(trans, cLoadScreenTransMan::kLoadComplete);
        EXPECT_EQ(indicator.activeStates(), static_cast<uint32_t>(kLoadIndicatorLoading));
        RunWhile(trans, cLoadScreenTransMan::kFading);
        EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kIdle);
        EXPECT_EQ(indicator.activeStates(), 0u);
    });
}

// ---------------------------------------------------------------------------
// Home-disabled icon

TEST_F(TransitionTest, HomeDisabledIconFadesInHoldsAndFadesOut) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        tHomeUnavailableNotice& notice = t.app.getHomeNotice();
        const uint32_t start = OSGetTick();
        notice = tHomeUnavailableNotice{true, 0, start, 0};
        const uint32_t stepTicks = OS_TIMER_CLOCK / 1000;  // 1 ms
        uint32_t endMs = 0;
        uint32_t holdAt = 0;
        uint32_t fadeOutAt = 0;
        uint8_t lastAlpha = 0;
        bool rising = true;
        for (uint32_t ms = 0; ms < 3000 && notice.active; ++ms) {
            DrawHomeButtonDisabledIcon();
            if (notice.phase == 0) {
                rising = rising && notice.alpha >= lastAlpha;
            }
            if (notice.phase == 1 && holdAt == 0) {
                holdAt = (OSGetTick() - start) / stepTicks;
                EXPECT_EQ(notice.alpha, 255);
            }
            if (notice.phase == 2 && fadeOutAt == 0) {
                fadeOutAt = (OSGetTick() - start) / stepTicks;
            }
            lastAlpha = notice.alpha;
            endMs = (OSGetTick() - start) / stepTicks;
            OSSleepTicks(stepTicks - (OSGetTick() - start) % stepTicks);
        }
        EXPECT_TRUE(rising);
        EXPECT_FALSE(notice.active);
        EXPECT_EQ(notice.alpha, 0);
        EXPECT_NEAR(static_cast<double>(holdAt), 250.0, 2.0);
        EXPECT_NEAR(static_cast<double>(fadeOutAt), 1250.0, 3.0);
        EXPECT_NEAR(static_cast<double>(endMs), 1500.0, 4.0);
    });
}

}  // namespace
TEST_F(TransitionTest, TipsBarPromptShowsTheContinuePictureAndLeavesNoRecord) {
    WriteArchive();
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        auto* pictos = new cPictoTextMan();
        t.app.adoptPictoTextMan(pictos);
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBarContinue, false));
        auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
        RunWhile(trans, cLoadScreenTransMan::kReadied, 5);
        ASSERT_TRUE(trans.IsAnimationReady());
        const cPicto* picto = pictos->FindPicto(cTipsTransitionBar::kContinuePicto);
        ASSERT_NE(picto, nullptr) << "registered with the A+B picture";
        EXPECT_EQ(picto->textureId, bar->continuePicture());
        EXPECT_EQ(picto->width, 16) << "the picture's own size";
        EXPECT_EQ(picto->height, 8);
        // Without a locale the prompt is the fallback text: no picture in it.
        ASSERT_NE(bar->continuePrompt(), nullptr);
        EXPECT_EQ(bar->continuePrompt()->NumElements(), 1);
        EXPECT_EQ(picto->lockCount, 0);

        bar->Purge();
        EXPECT_EQ(pictos->FindPicto(cTipsTransitionBar::kContinuePicto), nullptr);
        EXPECT_EQ(pictos->RegisteredCount(), 0);
        EXPECT_EQ(bar->continuePrompt(), nullptr);
        t.app.adoptPictoTextMan(nullptr);
    });
}

}  // namespace loadscreen_test
