#pragma once

// One event of a game: a song to dance or sing, a cut scene, a practice or
// the tutorial. The event owns its seven mediators and its setup (players,
// song, choreography, overlays); the sequence drives it through its states.

#include <cstdint>

#include "characters/rider/brain_types.h"
#include "core/string/VKString.h"
#include "gamedata/backend/BETypes.h"
#include "gameflow/game/iMediator.h"

enum eChoreographyMode : int32_t {
    kChoreographyImprovised = 0,
    kChoreographyAudition = 1,
    kChoreographyLoaded = 2,
};

// The event's states, shared by every event class.
enum eGameEventState : int32_t {
    kEventBuilt = 0,
    kEventWaitingForIntro = 1,
    kEventIntro = 2,
    kEventPlaying = 3,
    kEventOutro = 4,
    kEventEnded = 5,
    kEventExited = 6,
};

// One contestant's setup, copied by value.
struct RiderDefinition {
    eBrainType brainType = kBrainUnset;
    bool bCustomCharacter = false;
    int32_t customCharacterSlot = -1;
    eCharacter character = static_cast<eCharacter>(-1);
    ePlayerSkillLevel skillLevel = kSkillLevelStart;
};

class iGameEvent {
public:
    static constexpr int kMaxRiders = 16;
    static constexpr int kNumControllers = 2;
    static constexpr int32_t kNoDanceStyle = 4;

    explicit iGameEvent(tBEGameType type);
    virtual ~iGameEvent();
    iGameEvent(const iGameEvent&) = delete;
    iGameEvent& operator=(const iGameEvent&) = delete;

    virtual void init() = 0;
    virtual void start() = 0;
    virtual void update() = 0;
    virtual void end() = 0;
    virtual void purge();
    virtual void skipEvent() = 0;
    virtual iMediator* createCharacterMediator();
    virtual iMediator* createMusicMediator();
    virtual iMediator* createOverlayMediator();
    virtual iMediator* createWorldMediator();
    virtual iMediator* createCameraMediator();
    virtual iMediator* createHUDMediator();
    virtual iMediator* createScoreMediator();

    // A slot outside the sixteen is refused with a debug report; these
    // answer false then.
    bool addPlayer(int slot, int customSlot, eBrainType brain, int channel);
    bool addPlayer(int slot, eCharacter character, eBrainType brain, int channel);
    bool addComputer(int slot, int customSlot, eBrainType brain);
    bool addComputer(int slot, eCharacter character, eBrainType brain);
    void setSkillLevel(int slot, ePlayerSkillLevel level);
    void setChoreography(bool prebuilt, int level, int index);
    // Makes the selected choreography the active one of the choreography
    // index and loads it: false when it was loaded already, and false when
    // the index has no choreography of the selection (the active one stays).
    bool loadChoreography();
    void setIntroOverlay(const cVKString& name) { m_introOverlay = name; }
    void setOutroOverlay(const cVKString& name) { m_outroOverlay = name; }
    cVKString getIntroOverlay() const { return m_introOverlay; }
    cVKString getOutroOverlay() const { return m_outroOverlay; }

    void restart();
    void exit();
    void pause();
    void unpause();

    tBEGameType getGameType() const { return m_gameType; }
    int32_t getState() const { return m_state; }

    bool m_bInitialised = false;
    int32_t m_state = kEventBuilt;
    bool m_bPaused = false;
    iMediator* m_pCharacterMediator = nullptr;
    iMediator* m_pMusicMediator = nullptr;
    iMediator* m_pOverlayMediator = nullptr;
    iMediator* m_pWorldMediator = nullptr;
    iMediator* m_pCameraMediator = nullptr;
    iMediator* m_pHUDMediator = nullptr;
    iMediator* m_pScoreMediator = nullptr;
    iMediator* m_mediators[kMediatorCount] = {};
    tBEGameType m_gameType;
    uint32_t m_numHumans = 0;
    uint32_t m_numContestants = 0;
    eChoreographyMode m_choreographyMode = kChoreographyImprovised;
    eStage m_stage = kStageNone;
    int32_t m_songId = -1;
    int32_t m_danceStyle = kNoDanceStyle;
    RiderDefinition m_riders[kMaxRiders];
    cVKString m_introOverlay;
    cVKString m_outroOverlay;
    bool m_bIsReplay = false;
    bool m_bPrebuiltChoreography = false;
    int32_t m_choreographyLevel = 1;
    int32_t m_choreographyIndex = 0;
    bool m_bControllerMap = false;
    int32_t m_controllers[kNumControllers] = {-1, -1};
    // Whether the characters' faces animate: the singing event sets it while
    // its song plays.
    bool m_bFacialAnimation = false;

    // Frames played, for the pause rule of replays.
    int32_t m_replayFrames = 0;

private:
    bool addContestant(int slot, eBrainType brain, bool custom, int customSlot,
                       eCharacter character, bool human, int channel);
};
