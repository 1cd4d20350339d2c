/*
 * Builds an event's mediators, records its contestants and the wanted choreography, and handles
 * restart, pause and teardown. The setup calls mostly just write into the event, and
 * loadChoreography later compares that record with the active choreography, so the song, the
 * contestants and the selection must be set before it runs. Pausing goes through the music
 * mediator alone, while restart and purge walk the whole mediator array. Once exit has marked the
 * event exited, pause and unpause do nothing.
 */
#include "gameflow/game/iGameEvent.h"

#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/mediators/cCameraMediator.h"
#include "gameflow/mediators/cMusicMediator.h"
#include "gameflow/mediators/cOverlayMediator.h"
#include "gameflow/mediators/cWorldMediator.h"
#include "gameflow/score/cScoreMediator.h"
#include "world/world_log.h"

iGameEvent::iGameEvent(tBEGameType type) : m_gameType(type) {
    m_pCharacterMediator = createCharacterMediator();
    m_pMusicMediator = createMusicMediator();
    m_pOverlayMediator = createOverlayMediator();
    m_pWorldMediator = createWorldMediator();
    m_pCameraMediator = createCameraMediator();
    m_pHUDMediator = createHUDMediator();
    m_pScoreMediator = createScoreMediator();
    // The array index is the mediator type, so the loops below run from character to score. The
    // array and the named pointers refer to the same objects.
    m_mediators[kMediatorCharacter] = m_pCharacterMediator;
    m_mediators[kMediatorMusic] = m_pMusicMediator;
    m_mediators[kMediatorOverlay] = m_pOverlayMediator;
    m_mediators[kMediatorWorld] = m_pWorldMediator;
    m_mediators[kMediatorCamera] = m_pCameraMediator;
    m_mediators[kMediatorHUD] = m_pHUDMediator;
    m_mediators[kMediatorScore] = m_pScoreMediator;
}

iGameEvent::~iGameEvent() {
    // Deletion goes through the array only. The named pointers are aliases, so they are cleared
    // afterwards and never deleted themselves.
    for (iMediator*& mediator : m_mediators) {
        delete mediator;
        mediator = nullptr;
    }
    m_pCharacterMediator = nullptr;
    m_pMusicMediator = nullptr;
    m_pOverlayMediator = nullptr;
    m_pWorldMediator = nullptr;
    m_pCameraMediator = nullptr;
    m_pHUDMediator = nullptr;
    m_pScoreMediator = nullptr;
}

// The create operations are called from the base constructor, so the ones
// here are the ones that run; no event class replaces them.
iMediator* iGameEvent::createCharacterMediator() {
    return new cCharacterMediator();
}
iMediator* iGameEvent::createMusicMediator() {
    return new cMusicMediator();
}
iMediator* iGameEvent::createOverlayMediator() {
    return new cOverlayMediator();
}
iMediator* iGameEvent::createWorldMediator() {
    return new cWorldMediator();
}
iMediator* iGameEvent::createCameraMediator() {
    return new cCameraMediator();
}
iMediator* iGameEvent::createHUDMediator() {
    return new cHUDMediator();
}
iMediator* iGameEvent::createScoreMediator() {
    return new cScoreMediator();
}

// Common path of the four add calls. For example, addPlayer(0, 3, brain, 1) stores custom slot 3
// with character -1, raises both counts and sets m_controllers[0] to 1. The counts rise on each
// accepted call whatever the slot held before, so a slot should be filled once per event.
bool iGameEvent::addContestant(int slot, eBrainType brain, bool custom, int customSlot,
                               eCharacter character, bool human, int channel) {
    if (slot < 0 || slot >= kMaxRiders) {
        WorldReport("iGameEvent: contestant slot %d is outside the %d slots; refused\n", slot,
                    kMaxRiders);
        return false;
    }
    RiderDefinition& rider = m_riders[slot];
    rider.brainType = brain;
    rider.bCustomCharacter = custom;
    // Just one of the two identities is valid: the custom slot or the character. The other is set
    // to -1.
    rider.customCharacterSlot = custom ? customSlot : -1;
    rider.character = custom ? static_cast<eCharacter>(-1) : character;
    // Adding a contestant puts the level back to the start value, so setSkillLevel has to come
    // after the add call.
    rider.skillLevel = kSkillLevelStart;
    ++m_numContestants;
    if (!human) {
        return true;
    }
    // A human with channel -1, or in slot 2 or above, still counts as human but leaves the
    // controller map untouched.
    ++m_numHumans;
    // Only the first two slots have a controller entry.
    if (channel != -1 && slot < kNumControllers) {
        m_bControllerMap = true;
        m_controllers[slot] = channel;
    }
    return true;
}

// The type of the second argument picks the overload: a plain int is a custom character's slot, an
// eCharacter is a stock character.
bool iGameEvent::addPlayer(int slot, int customSlot, eBrainType brain, int channel) {
    return addContestant(slot, brain, true, customSlot, static_cast<eCharacter>(-1), true, channel);
}

bool iGameEvent::addPlayer(int slot, eCharacter character, eBrainType brain, int channel) {
    return addContestant(slot, brain, false, -1, character, true, channel);
}

bool iGameEvent::addComputer(int slot, int customSlot, eBrainType brain) {
    return addContestant(slot, brain, true, customSlot, static_cast<eCharacter>(-1), false, -1);
}

bool iGameEvent::addComputer(int slot, eCharacter character, eBrainType brain) {
    return addContestant(slot, brain, false, -1, character, false, -1);
}

void iGameEvent::setSkillLevel(int slot, ePlayerSkillLevel level) {
    if (slot < 0 || slot >= kMaxRiders) {
        WorldReport("iGameEvent: contestant slot %d is outside the %d slots; refused\n", slot,
                    kMaxRiders);
        return;
    }
    // The level is recorded first, so it is kept even when the cast below gives null and no
    // mediator hears of it.
    m_riders[slot].skillLevel = level;
    // The character mediator passes the level to a character already made.
    if (auto* characters = dynamic_cast<cCharacterMediator*>(m_pCharacterMediator)) {
        characters->setSkillLevel(slot, level);
    }
}

// Only records the selection; nothing is loaded until loadChoreography is called.
void iGameEvent::setChoreography(bool prebuilt, int level, int index) {
    m_bPrebuiltChoreography = prebuilt;
    m_choreographyLevel = level;
    m_choreographyIndex = index;
}

bool iGameEvent::loadChoreography() {
    ChoreoManager* index = ChoreoManager::GetInstance();
    if (index == nullptr) {
        return false;
    }
    const ChoreoManager::ActiveChoreo& active = index->mActive;
    const ChoreoHeader header = active.GetBaseHeader();
    const ChoreoManager::eKind wanted =
        m_bPrebuiltChoreography ? ChoreoManager::kKindPrebuilt : ChoreoManager::kKindUser;
    // The active choreography is reused only if kind, song, level, index and player count all
    // match and it is loaded. With two contestants set up, a loaded one for a single player fails
    // the last test and the query runs.
    if (active.kind == wanted && active.loaded && header.songId == m_songId &&
        header.level == m_choreographyLevel && header.index == m_choreographyIndex &&
        header.numPlayers == static_cast<int32_t>(m_numContestants)) {
        return false;
    }
    // The query has no parameter for the choreography index, so the loop below picks it out of the
    // results.
    ChoreoManager::ChoreoQuery* results = index->Query(
        m_bPrebuiltChoreography ? ChoreoManager::kQueryPrebuilt : ChoreoManager::kQueryUser,
        m_songId, static_cast<int>(m_numContestants), m_choreographyLevel,
        &ChoreoManager::msDefaultQueryResults);
    for (int i = 0; i < results->count; ++i) {
        if (results->results[i].GetBaseHeader().index == m_choreographyIndex) {
            // This takes the position in the results, not the choreography index: if index 4 is
            // the third result, i is 2. The load call names no choreography, so the active one
            // must be set first.
            index->SetActiveChoreography(results, i);
            index->LoadActiveChoreography();
            return true;
        }
    }
    WorldReport(
        "iGameEvent: no choreography %d of song %d (level %d, %u players); the active one "
        "stays\n",
        static_cast<int>(m_choreographyIndex), static_cast<int>(m_songId),
        static_cast<int>(m_choreographyLevel), static_cast<unsigned>(m_numContestants));
    return false;
}

// Resets the mediators without purging them and leaves m_bInitialised and m_bPaused as they are.
// The mediators are not checked for null here.
void iGameEvent::restart() {
    for (iMediator* mediator : m_mediators) {
        mediator->reset();
    }
    GameStandIns().ResetVisualEffects();
    m_state = kEventBuilt;
}

// The state changes before the teardown, and purge is virtual, so an event class's own version
// runs with the event already marked exited.
void iGameEvent::exit() {
    m_state = kEventExited;
    purge();
}

// The flag keeps calls from stacking: after two pauses, one unpause resumes the music.
void iGameEvent::pause() {
    if (m_state == kEventExited || m_bPaused) {
        return;
    }
    if (auto* music = dynamic_cast<cMusicMediator*>(m_pMusicMediator)) {
        music->pauseMusic();
    }
    m_bPaused = true;
}

void iGameEvent::unpause() {
    if (m_state == kEventExited || !m_bPaused) {
        return;
    }
    if (auto* music = dynamic_cast<cMusicMediator*>(m_pMusicMediator)) {
        music->unpauseMusic();
    }
    m_bPaused = false;
}

// Runs once per initialisation, as the cleared flag makes a second call return at once. The
// mediators are purged but stay allocated until the destructor.
void iGameEvent::purge() {
    if (!m_bInitialised) {
        return;
    }
    for (iMediator* mediator : m_mediators) {
        if (mediator != nullptr) {
            mediator->purge();
        }
    }
    m_bInitialised = false;
}
