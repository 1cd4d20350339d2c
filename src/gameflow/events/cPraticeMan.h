#pragma once

// The practice lesson inside the practice event: on the beat the instructor
// demonstrates the groovy move or the combo chosen on the practice screen,
// the player repeats it, a metronome and move icons give feedback, and
// repeated misses open a help screen. The instructor, the HUD, the move
// icons, the help screen and the dancer's move manager are reached through
// iPracticeLinks.

#include <cstdint>

#include "dance/moves/GroovyMove.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/Sequence.h"

// What the lesson asks of the instructor, the move manager, the HUD and the
// overlay. The default reads the move manager of the instructor's dancer
// and the HUD manager; it has no instructor (control state 0) until the
// practice event installs links that know the character.
class iPracticeLinks {
public:
    virtual ~iPracticeLinks() = default;

    // The instructor (contestant 0).
    virtual int32_t ControlState() { return 0; }
    virtual int32_t Dancer() { return 0; }
    virtual bool IsInstructorCharacter() { return true; }
    virtual bool IsGuy() { return false; }
    virtual void PlayGroovy(const GroovyMove& /*groovy*/, GroovyAnimType /*type*/,
                            float /*beatSeconds*/, float /*blend*/, float /*phase*/) {}
    virtual void PlayAnimation(int32_t /*anim*/) {}
    // The application's update-frame counter.
    virtual uint32_t UpdateFrame() { return 0; }

    // The dancer's move manager and its query.
    virtual void AddGroovyToTarget(const GroovyMove& groovy);
    virtual void AddGroovyToPlayer(const GroovyMove& groovy);
    virtual void AddIdle();
    virtual void AddSequenceTrigger(const Sequence& sequence);
    virtual void SetTimelineStyle(DanceStyle style);
    virtual void SetPlayerGroovyVelocity(float velocity);
    virtual MoveQuery::eGroovyStatus GroovyStatus();
    virtual bool OngoingTargetGroovyValid();
    virtual int32_t PlayerTimeMs();
    // The running combo of dancer 0's query: false when there is none;
    // else its swing count, and for swing `index` its status and move.
    virtual bool CurrentSequence(int32_t* swings);
    virtual MoveQuery::eSwingStatus SwingStatus(int32_t index);
    virtual SwingId SequenceSwing(int32_t index);

    // The HUD (element 7 the practice help bar, 17 the combo charge, 18 the
    // metronome) and the move icons.
    virtual void DisplayElement(int32_t player, int32_t element, int32_t a, int32_t b);
    virtual void RemoveElement(int32_t player, int32_t element);
    virtual bool HasElement(int32_t /*player*/, int32_t /*element*/) { return false; }
    virtual void SetMetronomeFeedback(int32_t /*ball*/) {}
    virtual void CreateMoveIcon(int32_t /*type*/, int32_t /*priority*/, const char* /*text*/,
                                bool /*flagged*/, float /*start*/, float /*duration*/) {}
    virtual void RemoveMoveIcon(int32_t /*type*/, int32_t /*priority*/) {}
    virtual void UpdateMoveIcons() {}

    // The help screen over the paused game.
    virtual void ShowHelpScreen(int32_t /*screen*/) {}
    virtual void PauseGame() {}
};

class cPraticeMan {
public:
    static constexpr int32_t kStartBeat = 12;
    static constexpr int32_t kPauseBeats = 5;
    static constexpr int32_t kComboDoneBeats = 10;
    static constexpr int32_t kIdleAnim = 145;
    static constexpr int32_t kHelpBar = 7;
    static constexpr int32_t kComboElement = 17;
    static constexpr int32_t kMetronome = 18;
    static constexpr int32_t kPracticeControl = 3;

    explicit cPraticeMan(iPracticeLinks* links);
    ~cPraticeMan() = default;

    void init();
    void update();
    void Pause();
    void purge() {}

    void SetCurrentSequence(DanceStyle style, int32_t level);
    void SetCurrentGroovyMove(int32_t groovyId);

    void TriggerMove();
    void updateInputsForGroovyMoves();
    void updateInputsForSequences();
    void UpdateSwingAnimations();
    void DisplayMetronome(const GroovyMove& groovy);
    void SetMetronomeFeedback(int32_t ball);
    void UpdateMetronome();
    int32_t GetGroovyFeedbackBallType() const;
    // False (nothing changes) for a sequence id outside the item database.
    bool setCurrentMove(int32_t moveType, int32_t groovyId, int32_t sequenceId, DanceStyle style);
    int32_t GetMaxMissedMoves() const;
    bool NeedToDisplayHelp() const;
    void DisplayHelp();
    void ShowGroovyIcon(const GroovyMove& groovy);
    void HideGroovyIcon();

    bool m_bMetronomeShown = false;
    int32_t m_moveType = 0;
    int32_t m_groovyId = 0;
    int32_t m_sequenceId = 0;
    int32_t m_sequenceLevel = 1;
    DanceStyle m_lessonDanceStyle = static_cast<DanceStyle>(3);
    DanceStyle m_timelineDanceStyle = static_cast<DanceStyle>(3);
    bool m_bSequenceRunning = false;
    float m_beatLength = -1.0f;
    bool m_bTriggerMove = true;
    bool m_bPaused = false;
    uint32_t m_beatFrame = 0;
    int32_t m_lastBeat = -1;
    int32_t m_waitBeats = 0;
    int32_t m_startBeat = kStartBeat;
    int32_t m_swingIndex = 0;
    bool m_bSwingDone = false;
    int32_t m_missedMoves = 0;
    bool m_bMissedGroovy = true;
    int32_t m_swingAnims[6] = {176, 177, 178, 179, 180, 181};

private:
    void comboEnded();
    int32_t groovyBeats() const;
    iPracticeLinks* m_links;
};
