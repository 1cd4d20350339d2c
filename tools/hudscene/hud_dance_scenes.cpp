#include "hud_dance_scenes.h"

#include <memory>
#include <string>
#include <utility>

#include "core/message/MsgBus.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/Sequence.h"
#include "dance/moves/move_services.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/itemdb/ItemDB.h"
#include "hud/HUDElement_ComboElements.h"
#include "hud/HUDElement_FlourishElements.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/MovingHud.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_services.h"

namespace hudscene {

namespace {

// Two dancers on a 640 × 480 screen, their boxes set by the scene; both
// have moves, the first one's query given by the combo scene.
class cSceneDance final : public cHudNoDance {
public:
    int32_t ActiveDancerCount() override { return 2; }
    void DancerScreenBox(int32_t dancer, t2Vector& minimum, t2Vector& maximum) override {
        const t2Vector c = centre[dancer & 1];
        const t2Vector s = size[dancer & 1];
        minimum = t2Vector(c.x - s.x * 0.5f, c.y - s.y * 0.5f);
        maximum = t2Vector(c.x + s.x * 0.5f, c.y + s.y * 0.5f);
    }
    t2Vector DancerScreenCentre(int32_t dancer) override { return centre[dancer & 1]; }
    bool HasMoves(int32_t) override { return true; }
    MoveQuery* GetMoveQuery(int32_t dancer) override { return dancer == 0 ? query : nullptr; }
    bool StageHasTwoDancers() override { return true; }
    bool HasTargetGroovy(int32_t) override { return true; }
    const char16_t* TargetGroovyName(int32_t dancer) override {
        return dancer == 0 ? u"Side Step" : u"Body Roll";
    }

    // Places a dancer and samples it as a rendered frame would.
    void Place(int dancer, t2Vector at, t2Vector box) {
        centre[dancer & 1] = at;
        size[dancer & 1] = box;
        cMovingHud::sampleDancers();
    }

    t2Vector centre[2] = {t2Vector(200.0f, 300.0f), t2Vector(440.0f, 300.0f)};
    t2Vector size[2] = {t2Vector(200.0f, 300.0f), t2Vector(200.0f, 300.0f)};
    MoveQuery* query = nullptr;
};

// The English words of the scenes' keys.
class cSceneTexts final : public cQuietGameDataServices {
public:
    using cQuietGameDataServices::GetStringByName;
    const char16_t* GetStringByName(const char* key, bool) override {
        static const std::pair<const char*, const char16_t*> kTexts[] = {
            {"HUD_FEEDBACK_COMBO_0", u"PERFECT COMBO!"},
            {"HUD_NAME_COMBO_2", u"Club Combo"},
            {"HUD_FEEDBACK_GROOVY_0", u"AWESOME!"},
            {"HUD_FEEDBACK_GROOVY_3", u"OFF THE GROOVE"},
            {"HUD_ON_FIRE", u"ON FIRE!"},
            {"HUD_FEEDBACK_CHANGE", u"CHANGE YOUR MOVE!"},
            {"HUD_COMBO_MOVE_1", u"Jump"},
        };
        for (const auto& [name, text] : kTexts) {
            if (key != nullptr && std::string(key) == name) {
                return text;
            }
        }
        return nullptr;
    }
};

// Installs the scripted dancers, texts and a bus for one scene, over a HUD
// emptied of what an earlier frame left.
class cSceneSetup {
public:
    explicit cSceneSetup(cHUDMan& hud) : mBus(std::make_unique<cMsgBus>()) {
        hud.Reset();
        SetHudDance(&dance);
        SetGameDataServices(&mTexts);
        mPreviousBus = cMsgBus::ms_instance;
        cMsgBus::ms_instance = mBus.get();
        mBus->Init();
        cMovingHud::sampleDancers();
    }
    ~cSceneSetup() {
        cMsgBus::ms_instance = mPreviousBus;
        SetGameDataServices(nullptr);
        SetHudDance(nullptr);
    }
    cSceneSetup(const cSceneSetup&) = delete;
    cSceneSetup& operator=(const cSceneSetup&) = delete;

    template <class T>
    void Post(const T& msg) {
        mBus->WriteMsg(msg);
    }
    // One game update of the HUD over the messages posted since the last.
    void Update(cHUDMan& hud) {
        mBus->Update();
        hud.Update();
    }

    cSceneDance dance;

private:
    cSceneTexts mTexts;
    std::unique_ptr<cMsgBus> mBus;
    cMsgBus* mPreviousBus = nullptr;
};

// A song of 500 ms beats playing at a time the scene sets.
class cBeatGame final : public cHudIdleGame {
public:
    bool HasCurrentEvent() override { return true; }
    bool IsSongPlaying() override { return true; }
    float GetSongTime() override { return songTime; }
    int32_t GetNumBeats() override { return 480; }
    float BeatNumberToMs(int32_t beat) override { return 500.0f * static_cast<float>(beat); }

    float songTime = 0.0f;
};

// The karaoke clock at 30 s, with each dancer's next combo some seconds
// ahead.
class cBubbleKaraoke final : public iHudKaraoke {
public:
    float SongTime() override { return 30.0f; }
    Audio::cSongInfo* Chart() override { return nullptr; }
    float KaraokeTimeDisplayed() override { return 0.0f; }
    float MicrophoneRms() override { return 0.0f; }
    float PitchMatchLevel() override { return kNoVoice; }
    float ChunkScore(int) override { return -1.0f; }
    uint32_t FrameNumber() override { return 0; }
    int EffectTexture(int) override { return -1; }
    bool NextSequenceBeginMs(int32_t dancer, int32_t nowMs, int32_t& at) override {
        at = nowMs + (dancer == 0 ? 5500 : 12'200);
        return true;
    }
};

}  // namespace

// Each word kind that draws, for a small dancer (left column) and a large
// one (right column), one row a kind; the page word has its fixed place in
// the gap between the rows.
void DrawFeedbackWords(cHUDMan& hud) {
    cSceneSetup setup(hud);
    struct Word {
        int kind;
        int text;
        float y;  // where the word should sit
    };
    const Word words[] = {
        {0, 19, 75.0f}, {2, 8, 130.0f}, {3, 0, 275.0f}, {1, 5, 335.0f}, {6, 22, 395.0f}};
    for (int column = 0; column < 2; ++column) {
        const float scale = column == 0 ? 0.5f : 1.0f;
        // A dancer of scale s covers s² of half the screen.
        const t2Vector box(320.0f * scale, 480.0f * scale);
        const float x = column == 0 ? 170.0f : 470.0f;
        for (const Word& word : words) {
            // The follower's target that puts the word at its row.
            float y = word.y + box.y * 0.5f;
            if (word.kind == 1) {
                y = word.y - 54.051563f + 119.7171f * scale;
            } else if (word.kind == 6) {
                y = word.y - 115.0774f * scale;
            }
            setup.dance.Place(0, t2Vector(x, y), box);
            hud.DisplayElement(0, HUD_DANCEFEEDBACK, tUniVar32(word.kind), tUniVar32(word.text));
            hud.Render();
            hud.RemoveElement(0, HUD_DANCEFEEDBACK);
            hud.Update();
        }
    }
    hud.DisplayElement(1, HUD_DANCEFEEDBACK, tUniVar32(7), tUniVar32(11));
    hud.Render();
}

// The single bar part charged and full, and both dancers' sectioned gauges
// with a locked section and filled ones.
void DrawChargers(cHUDMan& hud) {
    cSceneSetup setup(hud);
    const t2Vector box(240.0f, 360.0f);
    const float amounts[2] = {0.35f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        setup.dance.Place(0, t2Vector(180.0f + 280.0f * static_cast<float>(i), 120.0f), box);
        hud.DisplayElement(0, HUD_CHARGER, tUniVar32(0), tUniVar32(0));
        ChargeMsg charge;
        charge.SetAmount(amounts[i]);
        setup.Post(charge);
        setup.Update(hud);
        hud.Render();
        hud.RemoveElement(0, HUD_CHARGER);
        hud.Update();
    }
    setup.dance.Place(0, t2Vector(180.0f, 280.0f), box);
    setup.dance.Place(1, t2Vector(460.0f, 280.0f), box);
    for (int dancer = 0; dancer < 2; ++dancer) {
        hud.DisplayElement(dancer, HUD_SEQUENCECHARGER, tUniVar32(dancer), tUniVar32(3));
        ChargeMsg charge;
        charge.mDancer = dancer;
        charge.SetAmount(dancer == 0 ? 0.6f : 0.9f);
        charge.mNumFullSections = dancer == 0 ? 1 : 2;
        charge.mNumChargeableSections = 3;
        charge.mNumSectionsTotal = 4;
        setup.Post(charge);
    }
    setup.Update(hud);
    hud.Render();
}

// Both players' panels: the first a few updates into a grow after reaching
// the on-fire level, the second a few updates into a shrink after spending
// a star with its flourish ready.
void DrawFlourishPanel(cHUDMan& hud) {
    cSceneSetup setup(hud);
    hud.DisplayElement(-1, HUD_FLOURISH, tUniVar32(0), tUniVar32(0));
    for (int dancer = 0; dancer < 2; ++dancer) {
        FlourishStatusMsg status;
        status.mDancer = dancer;
        status.mStarLevel = dancer == 0 ? 1 : 2;
        status.mGaugeLevel = dancer == 0 ? 1.45f : 2.8f;
        status.mReady = dancer == 0 ? 0 : 1;
        setup.Post(status);
        ScoreStatusMsg score;
        score.mPlayer = dancer;
        score.mStars = dancer == 0 ? 7 : 12;
        setup.Post(score);
    }
    FlourishLevelChangeMsg level;
    level.mLevelPlusOne = 1;
    setup.Post(level);
    StarLossMsg loss;
    loss.mPlayer = 1;
    setup.Post(loss);
    setup.Update(hud);
    setup.Update(hud);
    hud.Render();
}

// A five-swing combo of the first dancer halfway through: two swings
// right, one wrong, the fourth's window open with its pie filling.
void DrawCombo(cHUDMan& hud) {
    cSceneSetup setup(hud);
    const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
    ItemDB db(none);
    ItemDB::Sequence combo{};
    combo.mGId = 0;
    combo.mDanceStyle = kDanceStylePop;
    combo.mLevel = 3;
    for (int set = 0; set < ItemDB::kNumMoveSets; ++set) {
        for (int slot = 0; slot < ItemDB::kNumMoveSlots; ++slot) {
            combo.mSwings[set][slot] = static_cast<SwingId>(slot < 5 ? slot : -1);
        }
        combo.mMotionCount[set] = 5;
    }
    db.AddSequence(combo);
    ItemDB* previousDb = ItemDB::spInstance;
    ItemDB::spInstance = &db;
    const cConstantTempoBeats beats(120.0f);
    SetSongBeats(&beats);

    // Windows of 1000 ms from 2000 ms; the player's third swing is a clap.
    const Sequence sequence(0, kDancerFirst);
    MoveTimeline player;
    MoveTimeline target;
    target.AddIdle(0);
    target.AddSequenceBegin(sequence, 1000);
    target.AddSequenceComplete(7000);
    target.AddIdle(100'000);
    player.AddIdle(0);
    player.AddSequenceBegin(sequence, 1000);
    const int swings[3] = {0, 1, 5};
    for (int i = 0; i < 3; ++i) {
        player.AddSwing(SwingMove(swings[i]), 2500 + 1000 * i);
    }
    player.AddIdle(100'000);
    MoveQuery query(player, target);
    setup.dance.query = &query;
    setup.dance.Place(0, t2Vector(320.0f, 200.0f), t2Vector(260.0f, 390.0f));

    query.MoveTo(1000);
    hud.DisplayElement(0, HUD_COMBO, tUniVar32(3), tUniVar32(0));
    for (int t = 1000; t <= 5600; t += 50) {
        query.MoveTo(t);
        setup.Update(hud);
    }
    hud.Render();
    hud.RemoveElement(0, HUD_COMBO);
    hud.Update();
    setup.dance.query = nullptr;
    SetSongBeats(nullptr);
    ItemDB::spInstance = previousDb;
}

// Both players' editor meters (the first good, the second lagging) and a
// flash over the first dancer's upcoming-move icon.
void DrawEditorMeters(cHUDMan& hud) {
    cSceneSetup setup(hud);
    hud.DisplayElement(-1, HUD_DANCEMETERS, tUniVar32(0), tUniVar32(0));
    for (int dancer = 0; dancer < 2; ++dancer) {
        DanceMetersMsg meters;
        meters.mDancer = dancer;
        meters.mPerformanceRatio = dancer == 0 ? 0.456f : 0.25f;
        meters.mLowAtHalfTime = dancer == 0 ? 0 : 1;
        setup.Post(meters);
    }
    setup.dance.Place(0, t2Vector(320.0f, 260.0f), t2Vector(240.0f, 360.0f));
    hud.DisplayElement(0, HUD_UPCOMINGMOVEICON, tUniVar32(0), tUniVar32(0));
    hud.DisplayElement(0, HUD_FLASH, tUniVar32(0), tUniVar32(1));
    setup.Update(hud);
    hud.Render();
}

// Four beat balls, one a row: a swinging ball graded good, a wave too slow,
// a one-way ball too fast, and a shaking (itching-powder) ball, each after
// half a second of updates so the trail and the end pulses show.
void DrawMetronome(cHUDMan& hud) {
    cSceneSetup setup(hud);
    cBeatGame game;
    iHudGame& sceneGame = HudGame();
    SetHudGame(&game);
    struct Ball {
        int32_t type;
        int32_t grade;
        int32_t sabotaged;
    };
    const Ball balls[] = {
        {0, cHUDElement_Metronome::kBallGood, 0},
        {cHUDElement_Metronome::kTypeWave, cHUDElement_Metronome::kBallTooSlow, 0},
        {cHUDElement_Metronome::kTypeOneWay, cHUDElement_Metronome::kBallTooFast, 0},
        {0, cHUDElement_Metronome::kBallWayOff, 1}};
    for (int row = 0; row < 4; ++row) {
        const Ball& ball = balls[row];
        setup.dance.Place(0, t2Vector(320.0f, 40.0f + 105.0f * static_cast<float>(row)),
                          t2Vector(280.0f, 420.0f));
        game.songTime = 10.0f;
        hud.DisplayElement(0, HUD_METRONOME, tUniVar32(ball.type), tUniVar32(500));
        auto* metronome =
            static_cast<cHUDElement_Metronome*>(hud.mPlayerHUD[0]->GetElement(HUD_METRONOME));
        if (metronome == nullptr) {
            continue;
        }
        metronome->mBallType = ball.grade;
        metronome->mSabotaged = ball.sabotaged;
        for (int update = 0; update < 40; ++update) {
            game.songTime += 1.0f / 60.0f;
            hud.Update();
        }
        hud.Render();
        hud.RemoveElement(0, HUD_METRONOME);
        hud.Update();
    }
    SetHudGame(&sceneGame);
}

// Both players' names of the groovy move in force.
void DrawGroovyName(cHUDMan& hud) {
    cSceneSetup setup(hud);
    hud.DisplayElement(-1, HUD_CURRENTMOVEICON, tUniVar32(0), tUniVar32(0));
    hud.Render();
}

// Both players' combo bubbles, the first 5.5 s and the second 12.2 s
// before their combo, with the pies of the whole seconds left.
void DrawBubble(cHUDMan& hud) {
    cSceneSetup setup(hud);
    cBubbleKaraoke karaoke;
    SetHudKaraoke(&karaoke);
    for (int player = 0; player < 2; ++player) {
        hud.DisplayElement(player, HUD_KARAOKEBUBBLE, tUniVar32(player), tUniVar32(0));
    }
    hud.Update();
    hud.Render();
    SetHudKaraoke(nullptr);
}

// A photo-flash sabotage (kind 4) announced 3 s ahead: the icon pulses
// beside the giver's picture.
void DrawSabotageIcon(cHUDMan& hud) {
    cSceneSetup setup(hud);
    cBubbleKaraoke karaoke;
    SetHudKaraoke(&karaoke);
    hud.DisplayElement(-1, HUD_SABOTAGEICON, tUniVar32(0), tUniVar32(0));
    SabotageMsg sabotage;
    sabotage.mKind = 4;
    sabotage.mStart = 33.0f;
    sabotage.mEnd = 40.0f;
    setup.Post(sabotage);
    setup.Update(hud);
    hud.Render();
    SetHudKaraoke(nullptr);
}

}  // namespace hudscene
