#pragma once

// The scripted tutorial (game type 9, the audition) on the training stage:
// the player's own character dances in audition mode while the audition
// overlay shows the instructor's text, move icons and success icons. The
// tutorial walks stages 0 to 19: explanation stages wait for the player to
// continue; test stages set a target move, watch what the player does, and
// then move on, explain a failure and allow a second try, or show a help
// screen. Reaching stage 20 starts the outro.

#include <cstdint>

#include "dance/moves/GroovyMove.h"
#include "dance/moves/Sequence.h"
#include "gameflow/game/iGameEvent.h"

class cTutorialEvent final : public iGameEvent {
public:
    static constexpr tBEGameType kGameType = static_cast<tBEGameType>(9);
    static constexpr eStage kStage = static_cast<eStage>(9);
    static constexpr int32_t kStages = 21;
    static constexpr int32_t kEndStage = 20;
    static constexpr int32_t kNoSwing = 7;
    static constexpr int32_t kCameraGame = 0;

    // Phases of a stage.
    enum ePhase : int32_t {
        kFirstTry = 0,
        kExplainFirstFailure = 1,
        kSecondTry = 2,
        kExplainFailure = 3,
        kExplanation = 4,
    };

    // The stage table.
    static const char* const StageMainTextID[kStages];
    static const int32_t StageType[kStages];
    static const int32_t StageTimeout[kStages];
    static const int32_t StageStartDelay[kStages];
    static const int32_t StageEndDelay[kStages];
    static const int32_t StageNbFeedbackIcons[kStages];
    static const int32_t StageGroovyID[kStages];
    static const int32_t StageIcon[kStages];
    static const int32_t StageFailType[kStages];

    cTutorialEvent() : iGameEvent(kGameType) {}

    void init() override;
    void start() override;
    void update() override;
    // State 5.
    void end() override;
    void purge() override { iGameEvent::purge(); }
    // The pause menu's skip changes nothing in the tutorial.
    void skipEvent() override {}

    void Continue(bool success);
    void launchOutro();
    void resetStage();
    void resetTimer() { m_beatCount = 0; }
    void updateTutorial();
    bool testStageSuccess();
    void updateMetronome();
    void resetHUD();
    void displayHelp();

    int32_t m_tutorialStage = 0;
    int32_t m_phase = kExplanation;
    int32_t m_beatCount = 0;
    int32_t m_goodBeats = 0;
    int32_t m_shownFeedbackIcons = 0;
    int32_t m_tempoErrors = 0;
    int32_t m_wrongMoves = 0;
    bool m_bContinueAllowed = false;
    bool m_bHUDReady = false;
    bool m_bStageSuccess = false;
    int32_t m_successBeats = 0;
    GroovyMove m_currentGroovy;
    int32_t m_displacementSteps = 0;
    Sequence m_sequence{-1, static_cast<eDancer>(2)};
    int32_t m_failedSwing = kNoSwing;
    bool m_bHelpShown = false;

private:
    void startLoading();
    void startPlaying();
    // The stage's table entry, clamped to the table.
    int32_t stage() const;
    bool trying() const { return m_phase == kFirstTry || m_phase == kSecondTry; }

    bool m_bIntroClosed = false;
    bool m_bOutroShown = false;
};
