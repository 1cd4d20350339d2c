#pragma once

// The event's head-up display. It starts the event's HUD movie by a name
// made of the game type, the number of players and the screen format, shows
// the elements that suit the game type once the movie has loaded, owns the
// dancers' dance HUDs and the shared feedback HUD, switches the whole HUD on
// and off for the event, and runs the trainer: the little instructor who
// shows a struggling dancer the move to make.

#include <cstddef>
#include <cstdint>

#include "core/string/VKString.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/SwingMove.h"
#include "gamedata/backend/BETypes.h"
#include "gamedata/itemdb/DanceTypes.h"
#include "gameflow/game/iMediator.h"
#include "ui/frontend/fe_trainer_calls.h"

class cHUDMan;
class cRider;
class DanceFeedbackHud;
class DanceHud;

// What the HUD mediator asks of the UI runtime, the song player and the
// UI's 3D character control. The defaults are the real services: the
// runtime's function call and update, the song player's looping flag and
// the running UI host's dancer control, which shows the trainer's moves.
// Tests install fakes.
class iHUDMediatorLinks {
public:
    virtual ~iHUDMediatorLinks() = default;

    // Runs a script function of the level-0 movie with text arguments and
    // writes its answer's text into `answer` (empty when there is none).
    // False when no function was found to run.
    virtual bool CallMovieFunction(const char* function, int count, const char* const* arguments,
                                   char* answer, size_t answerSize);
    // One frame cycle of the UI runtime.
    virtual void UpdateMovieRuntime(uint32_t elapsedMs);
    // Whether the loaded song loops.
    virtual bool IsSongLooping();

    // The UI's 3D character control, which plays the trainer's moves.
    virtual void SetTrainerId(int32_t dancer) { fe_trainer::SetTrainerId(dancer); }
    virtual void SetMoveAnimationType(const GroovyMove& groovy) {
        fe_trainer::SetMoveAnimationType(groovy);
    }
    virtual void SetSwingMoveAnimationType(const SwingMove& swing) {
        fe_trainer::SetSwingMoveAnimationType(swing);
    }
    virtual void TriggerSpinAnimation() { fe_trainer::TriggerSpinAnimation(); }
    virtual void TriggerChargeAnimation() { fe_trainer::TriggerChargeAnimation(); }
    virtual void TriggerIdleAnimation() { fe_trainer::TriggerIdleAnimation(); }
};

iHUDMediatorLinks& HUDMediatorLinks();
// Null puts the default back.
void SetHUDMediatorLinks(iHUDMediatorLinks* links);

class cHUDMediator final : public iMediator {
public:
    static constexpr int kNumDancers = 2;
    // A trainer counter above this lets the next choice start both over.
    static constexpr int32_t kTrainerShownLimit = 16;
    // The longest answer of the HUD movie's functions that is read.
    static constexpr size_t kAnswerSize = 16;

    cHUDMediator();
    ~cHUDMediator() override;
    cHUDMediator(const cHUDMediator&) = delete;
    cHUDMediator& operator=(const cHUDMediator&) = delete;

    void init(iGameEvent* event) override;
    void reset() override;
    void update() override;
    void purge() override;

    // Gives HUD player 0 or 1 the character its elements follow; other
    // players are ignored.
    void linkToRider(int player, cRider* rider);
    void enableHUD();
    void disableHUD();
    void displayHUD();
    void loadFEHUD();
    void createHudName();
    const char* hudNameGameType() const;
    const char* hudNameIsMultiplayer() const;
    const char* hudNameIsWideScreen() const;
    void createDanceHud(eDancer dancer);
    void purgeDanceHud(eDancer dancer);
    void createDanceFeedbackHud();
    void purgeDanceFeedbackHud();
    void displayTrainer(eDancer dancer);
    void removeTrainer();

    bool isMovieInitialised() const { return m_bMovieInitialised; }
    bool isMovieLoaded() const { return m_bMovieLoaded; }
    bool isEnabled() const { return m_bEnabled; }
    const cVKString& getHudName() const { return m_hudName; }
    DanceHud* getDanceHud(int dancer) const;
    DanceFeedbackHud* getDanceFeedbackHud() const { return m_pDanceFeedbackHud; }

    cHUDMan* m_pHUDMan = nullptr;
    bool m_bEnabled = false;
    bool m_bDisplayed = false;
    bool m_bMovieLoaded = false;
    bool m_bMovieInitialised = false;
    bool m_bKaraoke = false;
    bool m_bDanceHud = false;
    bool m_bEdition = false;
    bool m_bFlourish = false;
    bool m_bCountdown = false;
    bool m_bSabotage = false;
    bool m_bPractice = false;
    bool m_bReplay = false;
    cVKString m_hudName;
    DanceHud* m_pDanceHuds[kNumDancers] = {nullptr, nullptr};
    DanceFeedbackHud* m_pDanceFeedbackHud = nullptr;
    bool m_trainerShown[kNumDancers] = {false, false};
    bool m_bTrainerPending = false;
    bool m_bSecondPlayerHuman = false;
    float m_trainerEndTime = -1.0f;
    int32_t m_trainerDancer = 0;

private:
    // The HUD manager taken at init while it is still the game's; null once
    // the game has deleted it, so a late call touches nothing freed.
    cHUDMan* hud() const;
    tBEGameType gameType() const;
    uint32_t numContestants() const;
    void display(int player, int element, int32_t a, int32_t b);
    // Asks the HUD movie one function; true when it answered "true".
    bool askMovie(const char* function, int count, const char* const* arguments);
    void chooseTrainer();
};
