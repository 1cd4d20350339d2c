#pragma once

// The practice (game type 17): the instructor, roster character 6, dances on
// the training stage in improvised mode while the practice manager runs the
// lesson chosen on the practice screen. The event only sets the stage up,
// hands each playing update to the manager, ends when the song ends, and
// leaves the whole game at once when the player skips from the pause menu.

#include <memory>

#include "gameflow/events/cPraticeMan.h"
#include "gameflow/game/iGameEvent.h"
#include "hud/MoveIconManager.h"

class cCharacterMediator;

class cHUDMediator;
class cRider;

// The practice manager's neighbours as the running practice knows them: the
// instructor is contestant 0's character, whose control state the
// population holds and whose animations it plays; the beat frames are the
// application's update frames; the metronome is player 0's HUD element 18
// and the move icons dancer 0's; the help screens show on the game's
// overlay, and the game pauses only when one shows. The move managers keep
// the manager's default links.
class cPracticeEventLinks final : public iPracticeLinks {
public:
    explicit cPracticeEventLinks(const cCharacterMediator* characters,
                                 const cHUDMediator* hud = nullptr)
        : mCharacters(characters), mHud(hud) {}
    int32_t ControlState() override;
    int32_t Dancer() override;
    bool IsInstructorCharacter() override;
    bool IsGuy() override;
    void PlayGroovy(const GroovyMove& groovy, GroovyAnimType type, float beatSeconds, float blend,
                    float phase) override;
    void PlayAnimation(int32_t anim) override;
    uint32_t UpdateFrame() override;
    bool HasElement(int32_t player, int32_t element) override;
    void SetMetronomeFeedback(int32_t ball) override;
    void CreateMoveIcon(int32_t type, int32_t priority, const char* text, bool flagged, float start,
                        float duration) override;
    void RemoveMoveIcon(int32_t type, int32_t priority) override;
    // A dance HUD updates its icons itself; the practice's own are updated
    // here.
    void UpdateMoveIcons() override;
    void ShowHelpScreen(int32_t screen) override;
    void PauseGame() override;

private:
    cRider* instructor() const;
    // Dancer 0's move icons: its dance HUD's when there is one; a practice
    // has none (the HUD shows only the overlay's elements), so the lesson
    // keeps its own. None without a HUD.
    MoveIconManager* icons();

    const cCharacterMediator* mCharacters;
    const cHUDMediator* mHud;
    std::unique_ptr<MoveIconManager> mOwnIcons;
    bool mHelpShown = false;
};

class cPracticeEvent final : public iGameEvent {
public:
    static constexpr tBEGameType kGameType = static_cast<tBEGameType>(17);
    static constexpr eStage kStage = static_cast<eStage>(9);
    static constexpr eCharacter kInstructor = static_cast<eCharacter>(6);
    static constexpr int32_t kCameraGame = 0;

    cPracticeEvent() : iGameEvent(kGameType) {}
    ~cPracticeEvent() override = default;

    void init() override;
    void start() override;
    void update() override;
    // State 5.
    void end() override;
    // The base purge only: the practice manager stays until the event goes.
    void purge() override { iGameEvent::purge(); }
    // The game is left at the next update.
    void skipEvent() override { m_bSkipRequested = true; }

    // Null until init.
    cPraticeMan* practiceManager() const { return m_pPracticeManager.get(); }

    bool m_bSkipRequested = false;

private:
    void startLoading();
    void startPlaying();

    std::unique_ptr<cPracticeEventLinks> m_pPracticeLinks;
    std::unique_ptr<cPraticeMan> m_pPracticeManager;
    // The intro overlay has closed and the loading has started (state 2);
    // the outro overlay is up (state 4).
    bool m_bIntroClosed = false;
    bool m_bOutroShown = false;
};

// The practice the front end launches: a new running sequence on the
// training stage holding one practice event, with the instructor in slot 0
// (a local dancer without a remote channel), the given song, choreography
// mode and dance style, and the player's skill level in that style. The
// event it made.
cPracticeEvent* QueuePracticeSequence(int32_t songId, int32_t choreographyMode, int32_t danceStyle,
                                      int32_t skillLevel);
