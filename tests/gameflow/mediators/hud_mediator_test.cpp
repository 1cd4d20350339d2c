// The event's HUD mediator over a recording HUD and a fake UI runtime: the
// HUD movie's name and its load, the elements each kind of event shows, the
// dance and feedback HUDs, switching the HUD on and off, the trainer's
// choice and its end after the last beat, and the release at purge.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../dance/moves/moves_fixture.h"
#include "characters/rider/BaseBrain.h"
#include "characters/rider/Rider.h"
#include "dance/moves/MoveQuery.h"
#include "dance/stage/MoveMan.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/links/population_links.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "hud/DanceFeedbackHud.h"
#include "hud/DanceHud.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/hud_fakes.h"

namespace {

using hudtest::tCall;

// One display or redisplay an element received.
struct tShown {
    int player;
    int id;
    int32_t a;
    int32_t b;
    bool operator==(const tShown& other) const {
        return player == other.player && id == other.id && a == other.a && b == other.b;
    }
};

std::ostream& operator<<(std::ostream& out, const tShown& shown) {
    return out << "(" << shown.player << ", " << shown.id << ", " << shown.a << ", " << shown.b
               << ")";
}

std::vector<tShown> gShown;

// Records what it is shown with; the list it lives in is the one being
// worked on when it is shown.
class cRecordedElement final : public cHUDElement {
public:
    void ProcessMsg(eHUDMessage message, tUniVar32 a, tUniVar32 b) override {
        if (message == HUDMSG_DISPLAY || message == HUDMSG_REDISPLAY) {
            gShown.push_back({cHUDMan::CurrentPlayer(), static_cast<int>(mID), a.i, b.i});
        }
        cHUDElement::ProcessMsg(message, a, b);
    }
};

cHUDElement* MakeRecorded(eHUDElementID) {
    return new cRecordedElement();
}

// The UI runtime answers each function as told (no answer: no function);
// the 3D character control's calls are kept.
class cFakeLinks final : public iHUDMediatorLinks {
public:
    bool CallMovieFunction(const char* function, int count, const char* const* arguments,
                           char* answer, size_t answerSize) override {
        tCall call{function, "", {}};
        for (int i = 0; i < count; ++i) {
            call.arguments.emplace_back(arguments[i]);
        }
        calls.push_back(call);
        const auto it = answers.find(function);
        if (it == answers.end()) {
            return false;
        }
        std::strncpy(answer, it->second.c_str(), answerSize - 1);
        answer[answerSize - 1] = '\0';
        return true;
    }
    void UpdateMovieRuntime(uint32_t elapsedMs) override { runtimeUpdates.push_back(elapsedMs); }
    bool IsSongLooping() override { return looping; }
    void SetTrainerId(int32_t dancer) override { trainerIds.push_back(dancer); }
    void SetMoveAnimationType(const GroovyMove& groovy) override {
        demos.push_back("groovy " + std::to_string(groovy.GetId()));
    }
    void SetSwingMoveAnimationType(const SwingMove& swing) override {
        demos.push_back("swing " + std::to_string(swing.GetId()));
    }
    void TriggerSpinAnimation() override { demos.emplace_back("spin"); }
    void TriggerChargeAnimation() override { demos.emplace_back("charge"); }
    void TriggerIdleAnimation() override { demos.emplace_back("idle"); }

    std::vector<std::string> Functions() const {
        std::vector<std::string> out;
        for (const tCall& call : calls) {
            out.push_back(call.function);
        }
        return out;
    }

    std::map<std::string, std::string> answers;
    std::vector<tCall> calls;
    std::vector<uint32_t> runtimeUpdates;
    bool looping = false;
    std::vector<int32_t> trainerIds;
    std::vector<std::string> demos;
};

class cHudTestEvent final : public iGameEvent {
public:
    explicit cHudTestEvent(tBEGameType type) : iGameEvent(type) {}
    void init() override {}
    void start() override {}
    void update() override {}
    void end() override {}
    void skipEvent() override {}
};

class HudMediatorTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        SetHUDMediatorLinks(&links);
        cHUDFXMan::ElementFactory = &MakeRecorded;
        gShown.clear();
        game.songLength = 180.0f;
    }
    void TearDown() override {
        // The event's dance HUDs go before the manager they point at.
        event.reset();
        cHUDFXMan::ElementFactory = nullptr;
        SetHUDMediatorLinks(nullptr);
        HudTest::TearDown();
    }

    // An event of `type` for `contestants` with its HUD mediator initialised
    // over a two-player HUD manager (none with `withHud` false).
    cHUDMediator& Start(int type, uint32_t contestants, bool replay = false, bool withHud = true) {
        if (withHud && man == nullptr) {
            man = new cHUDMan(2);
        }
        event = std::make_unique<cHudTestEvent>(static_cast<tBEGameType>(type));
        event->m_numContestants = contestants;
        event->m_bIsReplay = replay;
        cHUDMediator& hud = *static_cast<cHUDMediator*>(event->m_pHUDMediator);
        hud.init(event.get());
        return hud;
    }
    // The movie answers "true" to both questions: init asked the first, one
    // update asks the second.
    cHUDMediator& StartLoaded(int type, uint32_t contestants, bool replay = false) {
        links.answers["ROZEVE.initHUD"] = "true";
        links.answers["ROZEVE.isLoaded"] = "true";
        cHUDMediator& hud = Start(type, contestants, replay);
        hud.update();
        EXPECT_TRUE(hud.isMovieLoaded());
        return hud;
    }
    // Loaded, switched on and displayed by one update; the journal starts
    // empty afterwards.
    cHUDMediator& StartPlaying(int type, uint32_t contestants) {
        cHUDMediator& hud = StartLoaded(type, contestants);
        hud.enableHUD();
        hud.update();
        gShown.clear();
        return hud;
    }
    template <class T>
    void Post(const T& message) {
        bus.WriteMsg(message);
    }
    // Makes what was posted readable, as the bus update at a step's start
    // does.
    void NextStep() { bus.Update(); }
    static ScoreStatusMsg Score(int32_t player, float score) {
        ScoreStatusMsg msg;
        msg.mPlayer = player;
        msg.mScore = score;
        return msg;
    }
    std::vector<tShown> ShownOf(int id) const {
        std::vector<tShown> out;
        for (const tShown& shown : gShown) {
            if (shown.id == id) {
                out.push_back(shown);
            }
        }
        return out;
    }
    bool Live(int player, eHUDElementID id) const {
        return man->mPlayerHUD[player]->GetElement(id) != nullptr;
    }

    cFakeLinks links;
    std::unique_ptr<cHudTestEvent> event;
};

TEST_F(HudMediatorTest, TheMovieNameComesFromTypePlayersAndScreen) {
    struct tCase {
        int type;
        uint32_t contestants;
        int format;  // 1: 16:9
        const char* name;
    };
    const tCase cases[] = {
        {1, 2, 1, "HudDanceMultiplayerWidescreen"},
        {5, 1, 0, "HudDance"},
        {2, 1, 1, "HudKaraokeWidescreen"},
        {6, 2, 0, "HudKaraokeMultiplayer"},
        {9, 1, 0, "HudAudition"},
        {17, 1, 1, "HudPracticeWidescreen"},
        {65, 1, 0, "HudEdition"},
        {69, 2, 1, "HudEditionMultiplayerWidescreen"},
        // A cut scene's name ignores the players and the screen.
        {32, 2, 1, "HudCutScene"},
        // A type without a word of its own.
        {3, 1, 0, "Hud"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        graphics.format = c.format;
        links.calls.clear();
        cHUDMediator& hud = Start(c.type, c.contestants);
        EXPECT_STREQ(hud.getHudName().c_str(), c.name);
        // init starts the movie by that name.
        ASSERT_EQ(links.calls.size(), 1u);
        EXPECT_EQ(links.calls[0].function, "ROZEVE.initHUD");
        EXPECT_EQ(links.calls[0].arguments, std::vector<std::string>{c.name});
    }
}

TEST_F(HudMediatorTest, TheMovieIsAskedOneQuestionPerStepUntilItAnswersTrue) {
    // The runtime has no HUD functions yet, then the movie refuses, then it
    // accepts; the same for the load question.
    cHUDMediator& hud = Start(1, 1);
    hud.enableHUD();
    hud.update();
    links.answers["ROZEVE.initHUD"] = "false";
    hud.update();
    EXPECT_FALSE(hud.isMovieInitialised());
    links.answers["ROZEVE.initHUD"] = "true";
    hud.update();
    EXPECT_TRUE(hud.isMovieInitialised());
    hud.update();
    links.answers["ROZEVE.isLoaded"] = "";
    hud.update();
    EXPECT_FALSE(hud.isMovieLoaded());
    // Until the movie has loaded nothing is shown, even with the HUD on.
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(hud.getDanceHud(0), nullptr);
    links.answers["ROZEVE.isLoaded"] = "true";
    hud.update();
    EXPECT_TRUE(hud.isMovieLoaded());
    const std::vector<std::string> expected = {
        "ROZEVE.initHUD",  "ROZEVE.initHUD",  "ROZEVE.initHUD", "ROZEVE.initHUD",
        "ROZEVE.isLoaded", "ROZEVE.isLoaded", "ROZEVE.isLoaded"};
    EXPECT_EQ(links.Functions(), expected);
    // Loaded: no more questions, and the next update shows the HUD.
    hud.update();
    EXPECT_EQ(links.calls.size(), expected.size());
    EXPECT_FALSE(gShown.empty());
}

TEST_F(HudMediatorTest, EachKindOfEventShowsItsElements) {
    struct tCase {
        const char* what;
        int type;
        uint32_t contestants;
        bool replay;
        float songLength;
        std::vector<tShown> shown;
        int danceHuds;
        bool feedback;
    };
    const std::vector<tCase> cases = {
        {"one dancer",
         1,
         1,
         false,
         180.0f,
         {{0, 4, 0, 0},
          {0, 16, 0, 0},
          {0, 11, 0, 0},
          {0, 28, 0, 0},
          {0, 3, 0, 0},
          {0, 15, 0, 0},
          {0, 24, 0, 0}},
         1,
         true},
        {"two dancers",
         5,
         2,
         false,
         180.0f,
         {{0, 4, 0, 0},
          {0, 16, 0, 0},
          {1, 16, 1, 0},
          {0, 11, 0, 0},
          {1, 11, 0, 0},
          {0, 28, 0, 0},
          {1, 28, 0, 0},
          {0, 3, 0, 0},
          {0, 15, 0, 0},
          {0, 24, 0, 0},
          {1, 15, 1, 0},
          {1, 24, 1, 0}},
         2,
         true},
        {"a dance song of no length counts nothing down",
         1,
         1,
         false,
         0.0f,
         {{0, 4, 0, 0}, {0, 16, 0, 0}, {0, 11, 0, 0}, {0, 28, 0, 0}, {0, 15, 0, 0}, {0, 24, 0, 0}},
         1,
         true},
        {"two singers",
         6,
         2,
         false,
         180.0f,
         {{0, 8, 0, 1},
          {0, 25, 0, 0},
          {0, 22, 0, 0},
          {1, 22, 0, 0},
          {0, 11, 1, 0},
          {1, 11, 1, 0},
          {0, 10, 0, 0},  // each singer's bubble, with its dancer
          {1, 10, 1, 0},
          {0, 3, 0, 0},
          {0, 15, 0, 0},
          {0, 24, 0, 0},
          {1, 15, 1, 0},
          {1, 24, 1, 0}},
         0,
         true},
        {"one singer",
         2,
         1,
         false,
         180.0f,
         {{0, 8, 0, 0},
          {0, 25, 0, 0},
          {0, 22, 0, 0},
          {0, 11, 1, 0},
          {0, 10, 0, 0},
          {0, 3, 0, 0},
          {0, 15, 0, 0},
          {0, 24, 0, 0}},
         0,
         true},
        {"the choreography editor: meters instead of the trainer",
         65,
         2,
         false,
         180.0f,
         {{0, 23, 0, 0},
          {1, 23, 1, 0},
          {0, 16, 0, 0},
          {1, 16, 1, 0},
          {0, 11, 0, 0},
          {1, 11, 0, 0},
          {0, 28, 0, 0},
          {1, 28, 0, 0},
          {0, 3, 0, 0},
          {0, 15, 0, 0},
          {0, 24, 0, 0},
          {1, 15, 1, 0},
          {1, 24, 1, 0}},
         2,
         true},
        {"practice: the help bar full, no dance HUD",
         17,
         1,
         false,
         180.0f,
         {{0, 7, 0, 100}},
         0,
         true},
        {"the tutorial", 9, 1, false, 180.0f, {{0, 4, 0, 0}, {0, 26, 0, 0}}, 1, true},
        {"a replay", 65, 1, true, 180.0f, {{0, 27, 0, 0}}, 0, false},
        {"a tutorial replay", 9, 1, true, 180.0f, {{0, 27, 0, 0}, {0, 26, 0, 0}}, 0, false},
        {"a cut scene", 32, 1, false, 180.0f, {}, 0, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.songLength = c.songLength;
        cHUDMediator& hud = StartLoaded(c.type, c.contestants, c.replay);
        gShown.clear();
        hud.enableHUD();
        hud.update();
        EXPECT_EQ(gShown, c.shown);
        EXPECT_EQ(hud.getDanceHud(0) != nullptr, c.danceHuds >= 1);
        EXPECT_EQ(hud.getDanceHud(1) != nullptr, c.danceHuds >= 2);
        EXPECT_EQ(hud.getDanceFeedbackHud() != nullptr, c.feedback);
        event.reset();
        delete man;
        man = nullptr;
    }
}

TEST_F(HudMediatorTest, DanceAndFeedbackHudsTakeTheEventsSetup) {
    links.looping = true;
    links.answers["ROZEVE.initHUD"] = "true";
    links.answers["ROZEVE.isLoaded"] = "true";
    man = new cHUDMan(2);
    event = std::make_unique<cHudTestEvent>(static_cast<tBEGameType>(5));
    event->m_numContestants = 2;
    event->m_choreographyMode = kChoreographyAudition;
    cHUDMediator& hud = *static_cast<cHUDMediator*>(event->m_pHUDMediator);
    hud.init(event.get());
    hud.update();
    hud.enableHUD();
    hud.update();
    ASSERT_NE(hud.getDanceHud(1), nullptr);
    EXPECT_EQ(hud.getDanceHud(0)->mDancer, kDancerFirst);
    EXPECT_EQ(hud.getDanceHud(1)->mDancer, kDancerSecond);
    EXPECT_TRUE(hud.getDanceHud(0)->mAudition);
    const DanceFeedbackHud* feedback = hud.getDanceFeedbackHud();
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(feedback->mTwoDancers);
    EXPECT_FALSE(feedback->mKaraokeEvent);
    EXPECT_TRUE(feedback->mLoopingSoundtrack);
}

TEST_F(HudMediatorTest, TheHudIsDisplayedOncePerSwitchOn) {
    cHUDMediator& hud = StartLoaded(1, 1);
    // Off: nothing is shown.
    hud.update();
    EXPECT_TRUE(gShown.empty());

    hud.enableHUD();
    hud.enableHUD();  // already on
    for (int i = 0; i < 3; ++i) {
        hud.update();
    }
    EXPECT_EQ(CallsOf("ROZEVE.displayHUD").size(), 1u);
    EXPECT_EQ(ShownOf(HUD_FLOURISH).size(), 1u);
    EXPECT_TRUE(Live(0, HUD_FLOURISH));
    const DanceHud* first = hud.getDanceHud(0);

    // Off removes every element; the next switch-on shows them once more
    // and keeps the dance HUDs made the first time.
    hud.disableHUD();
    EXPECT_EQ(CallsOf("ROZEVE.hideHUD").size(), 1u);
    EXPECT_FALSE(Live(0, HUD_FLOURISH));
    hud.update();
    EXPECT_EQ(ShownOf(HUD_FLOURISH).size(), 1u);
    hud.enableHUD();
    hud.update();
    hud.update();
    EXPECT_EQ(ShownOf(HUD_FLOURISH).size(), 2u);
    EXPECT_EQ(hud.getDanceHud(0), first);

    // A reset switches a HUD that is on off, once.
    hud.reset();
    hud.reset();
    EXPECT_FALSE(hud.isEnabled());
    EXPECT_EQ(CallsOf("ROZEVE.hideHUD").size(), 2u);
}

TEST_F(HudMediatorTest, WithoutAHudManagerOnlyTheMovieLoads) {
    links.answers["ROZEVE.initHUD"] = "true";
    links.answers["ROZEVE.isLoaded"] = "true";
    cHUDMediator& hud = Start(1, 2, false, false);
    hud.enableHUD();
    EXPECT_FALSE(hud.isEnabled());
    for (int i = 0; i < 3; ++i) {
        hud.update();
    }
    EXPECT_TRUE(hud.isMovieLoaded());
    hud.displayHUD();
    hud.removeTrainer();
    hud.disableHUD();
    EXPECT_TRUE(CallsOf("ROZEVE.displayHUD").empty());
    EXPECT_EQ(hud.getDanceHud(0), nullptr);
    EXPECT_EQ(hud.getDanceFeedbackHud(), nullptr);

    // A manager the game deleted after init is not touched either.
    man = new cHUDMan(2);
    cHUDMediator& late = Start(1, 1);
    delete man;
    man = nullptr;
    late.update();
    late.enableHUD();
    late.update();
    EXPECT_FALSE(late.isEnabled());
    EXPECT_TRUE(gShown.empty());
}

TEST_F(HudMediatorTest, PurgeReleasesAnInitialisedMovieAndTicksTheRuntime) {
    // Never initialised: no release, but the runtime still ticks once.
    cHUDMediator& refused = Start(1, 1);
    refused.purge();
    EXPECT_EQ(links.Functions(), std::vector<std::string>{"ROZEVE.initHUD"});
    EXPECT_EQ(links.runtimeUpdates, std::vector<uint32_t>{0});

    links.calls.clear();
    links.runtimeUpdates.clear();
    cHUDMediator& hud = StartPlaying(5, 2);
    ASSERT_NE(hud.getDanceHud(1), nullptr);
    links.calls.clear();
    hud.purge();
    EXPECT_EQ(links.Functions(), std::vector<std::string>{"ROZEVE.releaseHUD"});
    EXPECT_TRUE(links.calls[0].arguments.empty());
    EXPECT_EQ(links.runtimeUpdates, std::vector<uint32_t>{0});
    EXPECT_FALSE(hud.isMovieInitialised());
    EXPECT_FALSE(hud.isMovieLoaded());
    EXPECT_EQ(hud.getDanceHud(0), nullptr);
    EXPECT_EQ(hud.getDanceHud(1), nullptr);
    EXPECT_EQ(hud.getDanceFeedbackHud(), nullptr);
}

// Two human dancers; both dance HUDs ask for the trainer in idle mode.
class HudTrainerTest : public HudMediatorTest {
protected:
    cHUDMediator& StartTwoDancers(eBrainType second) {
        cHUDMediator& hud = StartPlaying(5, 2);
        brains[0] = std::make_unique<cBaseBrain>(kBrainLocalDancer, true);
        brains[1] = std::make_unique<cBaseBrain>(second, true);
        for (int i = 0; i < 2; ++i) {
            riders[i].m_brain = brains[i].get();
            hud.linkToRider(i, &riders[i]);
            EXPECT_EQ(man->mPlayerHUD[i]->mRider, &riders[i]);
            hud.getDanceHud(i)->mTrainerMode = DanceHud::kTrainerIdle;
            hud.getDanceHud(i)->mTrainerWanted = true;
        }
        return hud;
    }
    void TearDown() override {
        for (cRider& rider : riders) {
            rider.m_brain = nullptr;
        }
        HudMediatorTest::TearDown();
    }

    std::unique_ptr<cBaseBrain> brains[2];
    cRider riders[2];
};

TEST_F(HudTrainerTest, TheDancerWithTheLowerScoreGetsTheTrainer) {
    struct tCase {
        float first;
        float second;
        int dancer;
    };
    const tCase cases[] = {{0.4f, 0.6f, 0}, {0.6f, 0.4f, 1}, {0.5f, 0.5f, 0}, {0.0f, 0.0f, 0}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " against " << c.second);
        cHUDMediator& hud = StartTwoDancers(kBrainLocalDancer);
        links.trainerIds.clear();
        Post(Score(0, c.first));
        Post(Score(1, c.second));
        NextStep();
        hud.update();
        EXPECT_EQ(links.trainerIds, std::vector<int32_t>{c.dancer});
        EXPECT_EQ(hud.m_trainerDancer, c.dancer);
        EXPECT_EQ(ShownOf(HUD_REZIVIDUDE), (std::vector<tShown>{{0, 4, c.dancer, 0}}));
        EXPECT_EQ(links.demos, std::vector<std::string>{"idle"});
        EXPECT_TRUE(hud.m_trainerShown[c.dancer]);
        EXPECT_FALSE(hud.m_trainerShown[1 - c.dancer]);
        event.reset();
        delete man;
        man = nullptr;
        gShown.clear();
        links.demos.clear();
    }
}

TEST_F(HudTrainerTest, BothAskingWaitForBothScores) {
    cHUDMediator& hud = StartTwoDancers(kBrainLocalDancer);
    // Only dancer 0 has a score: nobody is chosen and the panel shown stays.
    man->DisplayElement(0, HUD_REZIVIDUDE, tUniVar32(0), tUniVar32(0));
    Post(Score(0, 0.2f));
    NextStep();
    hud.update();
    EXPECT_TRUE(links.trainerIds.empty());
    EXPECT_TRUE(Live(0, HUD_REZIVIDUDE));

    // A counter past its limit starts both over when the choice is made;
    // the later of two messages of a player counts.
    hud.getDanceHud(0)->mTrainerShownCount = 17;
    hud.getDanceHud(1)->mTrainerShownCount = 5;
    Post(Score(0, 0.9f));
    Post(Score(1, 0.5f));
    Post(Score(0, 0.1f));
    NextStep();
    hud.update();
    EXPECT_EQ(links.trainerIds, std::vector<int32_t>{0});
    EXPECT_EQ(hud.getDanceHud(0)->mTrainerShownCount, 0);
    EXPECT_EQ(hud.getDanceHud(1)->mTrainerShownCount, 0);

    // One asking gets it without scores; nobody asking removes it.
    hud.getDanceHud(0)->mTrainerWanted = false;
    NextStep();
    hud.update();
    EXPECT_EQ(links.trainerIds, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(ShownOf(HUD_REZIVIDUDE).back(), (tShown{0, 4, 1, 0}));
    hud.getDanceHud(1)->mTrainerWanted = false;
    NextStep();
    hud.update();
    EXPECT_FALSE(Live(0, HUD_REZIVIDUDE));
}

TEST_F(HudTrainerTest, AComputerSecondDancerNeverGetsTheTrainer) {
    cHUDMediator& hud = StartTwoDancers(kBrainCPU);
    EXPECT_FALSE(hud.m_bSecondPlayerHuman);
    Post(Score(0, 0.9f));
    Post(Score(1, 0.1f));
    NextStep();
    hud.update();
    EXPECT_EQ(links.trainerIds, std::vector<int32_t>{0});
    hud.getDanceHud(0)->mTrainerWanted = false;
    NextStep();
    hud.update();
    EXPECT_FALSE(Live(0, HUD_REZIVIDUDE));
    EXPECT_EQ(links.trainerIds.size(), 1u);
}

TEST_F(HudMediatorTest, TheTrainerModeChoosesTheDemonstration) {
    struct tCase {
        DanceHud::TrainerMode mode;
        const char* demo;  // null: nothing to show, the trainer goes
    };
    // There is neither a move query nor a move manager: the groovy and
    // combo modes have no move to show.
    const tCase cases[] = {
        {DanceHud::kTrainerFlourish, "spin"}, {DanceHud::kTrainerCharge, "charge"},
        {DanceHud::kTrainerIdle, "idle"},     {DanceHud::kTrainerCombo, nullptr},
        {DanceHud::kTrainerGroovy, nullptr},  {DanceHud::kTrainerNone, nullptr}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        cHUDMediator& hud = StartPlaying(1, 1);
        // The first update of play showed the trainer panel and, with
        // nobody asking, took it down again.
        hud.getDanceHud(0)->mTrainerMode = c.mode;
        hud.getDanceHud(0)->mTrainerWanted = true;
        man->DisplayElement(0, HUD_REZIVIDUDE, tUniVar32(0), tUniVar32(0));
        gShown.clear();
        links.demos.clear();
        hud.update();
        if (c.demo != nullptr) {
            EXPECT_EQ(links.demos, std::vector<std::string>{c.demo});
            EXPECT_EQ(gShown, (std::vector<tShown>{{0, 4, 0, 0}}));
            EXPECT_TRUE(Live(0, HUD_REZIVIDUDE));
        } else {
            EXPECT_TRUE(links.demos.empty());
            EXPECT_TRUE(gShown.empty());
            EXPECT_FALSE(Live(0, HUD_REZIVIDUDE));
        }
        event.reset();
        delete man;
        man = nullptr;
    }
}

TEST_F(HudMediatorTest, AGroovyTrainerWaitsForTheNextBeat) {
    const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
    ItemDB db(none);
    db.AddGroovy(movestest::MakeGroovy(0, kDanceStylePop, 1, 4));
    ItemDB::spInstance = &db;
    MoveTimeline player;
    MoveTimeline target;
    target.AddGroovy(GroovyMove(0), 1000);
    {
        MoveQuery query(player, target);
        query.MoveTo(2000);
        ASSERT_TRUE(query.GetOngoingTargetGroovy().IsValid());

        cHUDMediator& hud = StartPlaying(1, 1);
        DanceHud& danceHud = *hud.getDanceHud(0);
        danceHud.mQuery = &query;
        danceHud.mTrainerMode = DanceHud::kTrainerGroovy;
        danceHud.mTrainerWanted = true;
        NextStep();
        hud.update();
        EXPECT_EQ(links.demos, std::vector<std::string>{"groovy 0"});
        EXPECT_TRUE(hud.m_bTrainerPending);
        EXPECT_TRUE(ShownOf(HUD_REZIVIDUDE).empty());

        // Still asked for, it is shown on the beat.
        Post(sBeatMsg());
        NextStep();
        hud.update();
        EXPECT_FALSE(hud.m_bTrainerPending);
        EXPECT_EQ(ShownOf(HUD_REZIVIDUDE), (std::vector<tShown>{{0, 4, 0, 0}}));
        EXPECT_EQ(links.demos.size(), 2u);
        event.reset();
    }
    ItemDB::spInstance = nullptr;
}

TEST_F(HudMediatorTest, AfterTheLastBeatOfASongThatEndsTheTrainerGoes) {
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "ending");
        links.looping = looping;
        cHUDMediator& hud = StartPlaying(1, 1);
        DanceHud& danceHud = *hud.getDanceHud(0);
        danceHud.mTrainerMode = DanceHud::kTrainerIdle;
        danceHud.mTrainerWanted = true;
        links.demos.clear();

        sBeatMsg last;
        last.mBeat = 359;
        last.mSongTimeMs = 9950;
        last.mScheduledTimeMs = 10000;
        last.mLastBeat = 1;
        Post(last);
        NextStep();
        game.songTime = 9.9f;
        hud.update();
        EXPECT_FLOAT_EQ(hud.m_trainerEndTime, 10.0f);
        EXPECT_EQ(links.demos.size(), 1u);
        EXPECT_TRUE(Live(0, HUD_REZIVIDUDE));

        // The song reaches the beat: the trainer goes and neither the
        // trainer choice nor the dance HUDs run in that update.
        NextStep();
        game.songTime = 10.0f;
        danceHud.mFinished = false;
        hud.update();
        if (!looping) {
            EXPECT_FALSE(Live(0, HUD_REZIVIDUDE));
            EXPECT_EQ(links.demos.size(), 1u);
            EXPECT_FALSE(danceHud.mFinished);
            hud.update();
            EXPECT_EQ(links.demos.size(), 1u);
        } else {
            EXPECT_TRUE(Live(0, HUD_REZIVIDUDE));
            EXPECT_EQ(links.demos.size(), 2u);
            EXPECT_TRUE(danceHud.mFinished);
        }
        event.reset();
        delete man;
        man = nullptr;
        game.songTime = 0.0f;
    }
}

// The game's own dancers for the HUD (the population link) hand each dance
// HUD its dancer's move query: with a groovy in force the beat brings the
// ball (the groovy's metronome type, the beat's length), and a groovy four
// beats ahead sends its countdown to the upcoming-move clip.
TEST_F(HudMediatorTest, TheGameLinksGiveTheDanceHudItsDancersMoves) {
    const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
    ItemDB db(none);
    db.AddGroovy(movestest::MakeGroovy(0, kDanceStylePop, 1, 4));
    db.AddGroovy(movestest::MakeGroovy(1, kDanceStylePop, 1, 4));
    ItemDB::spInstance = &db;
    // Icons are taken from the engine heap.
    support::RunWithEngineHeap([&] {
        cPopulationHudDance dancers;
        SetHudDance(&dancers);
        cHUDFXMan::ElementFactory = nullptr;
        game.numBeats = 360;
        MoveMan::Create(kGameTypeDance);
        MoveQuery& query = MoveMan::Get(kDancerFirst)->GetQuery();
        MoveTimeline& target = MoveMan::Get(kDancerFirst)->GetTargetTimeline();
        target.AddGroovy(GroovyMove(0), 1000);
        target.AddGroovy(GroovyMove(1), 4000);
        query.MoveTo(2000);
        ASSERT_TRUE(query.GetOngoingTargetGroovy().IsValid());

        cHUDMediator& hud = StartPlaying(1, 1);
        ASSERT_NE(hud.getDanceHud(0), nullptr);
        EXPECT_EQ(hud.getDanceHud(0)->mQuery, &query);
        EXPECT_EQ(dancers.GetMoveQuery(1), &MoveMan::Get(kDancerSecond)->GetQuery());
        EXPECT_EQ(dancers.GetMoveQuery(2), nullptr);
        // The HUDs' looping flag is the mediator's.
        links.looping = true;
        EXPECT_TRUE(dancers.IsSongLooping());
        links.looping = false;
        EXPECT_FALSE(dancers.IsSongLooping());
        EXPECT_FALSE(Live(0, HUD_METRONOME));

        // The first beat counts one since the HUD was made: the countdown only.
        sBeatMsg beat;
        beat.mSongTimeMs = 2000;
        beat.mScheduledTimeMs = 2000;
        beat.mBeatLengthMs = 500;
        Post(beat);
        NextStep();
        hud.update();
        EXPECT_FALSE(Live(0, HUD_METRONOME));
        EXPECT_TRUE(Live(0, HUD_UPCOMINGMOVEICON));
        std::vector<std::string> clip;
        for (const tCall& call : movie.calls) {
            if (call.path == "ROZEVE.elements.UpcomingMoveIcon0") {
                clip.push_back(call.function);
                if (call.function == "setMoveType") {
                    EXPECT_EQ(call.arguments, std::vector<std::string>{"Groovy1"});
                }
            }
        }
        // The state creates the clip, then the manager shows the new top icon.
        EXPECT_EQ(clip, (std::vector<std::string>{"display", "show", "updateAnimation",
                                                  "setMoveType", "show"}));

        // The second brings the ball.
        beat.mSongTimeMs = 2500;
        beat.mScheduledTimeMs = 2500;
        Post(beat);
        NextStep();
        hud.update();
        auto* ball =
            static_cast<cHUDElement_Metronome*>(man->mPlayerHUD[0]->GetElement(HUD_METRONOME));
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->mMetronomeType, static_cast<int32_t>(GroovyMove(0).GetMetronomeType()));
        EXPECT_EQ(ball->mBeatLength, 0.5f);
        // Nobody dances the groovy: the ball shows "no groovy".
        EXPECT_EQ(ball->mBallType, cHUDElement_Metronome::kBallNoGroovy);

        // The HUDs and their icons go back to the heap they came from.
        event.reset();
        delete man;
        man = nullptr;
        MoveMan::Destroy();
        SetHudDance(nullptr);
    });
    ItemDB::spInstance = nullptr;
}

}  // namespace
