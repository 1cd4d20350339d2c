#pragma once

// The on-stage characters answering the game flow, the move managers and the
// brains: the population (Population::cPopulationMan), its spawn manager and
// the character-model manager behind iGamePopulation, the population's
// active count and dancer positions behind iDanceStageHost, and a character's
// peep index, control state, skill level and dance control behind
// iBrainHost, and where the dancers stand on screen behind iHudDance. What
// those seams ask of services not built yet (the dance scorers, the rumble)
// keeps the base answers. The combo strike's game type, contestant and
// sound come from the current event and the sound effects here too.

#include "characters/rider/strike_services.h"
#include "dance/brain/brain_host.h"
#include "dance/stage/dance_stage_host.h"
#include "gameflow/game/game_population.h"
#include "hud/hud_dance_services.h"
#include "world/cObjectInterface.h"
#include "world/stream/cWorldInterface.h"

class cPopulationGame final : public iGamePopulation {
public:
    void Create() override;
    void Init(int32_t peeps, int32_t views) override;
    void Reset() override;
    void Purge() override;
    bool UpdateLoad() override;
    int32_t NumHumanDancers() override;
    cRider* HumanDancer(int32_t index) override;
    cRider* ComputerDancer(int32_t index) override;
    int32_t NumPartyFreaks() override;
    cRider* PartyFreak(int32_t index) override;
    void RemovePeep(cRider* rider, bool keep) override;
    int32_t AddPeep(cRider* rider) override;

    bool IsLocal(const cRider* rider) override;
    int32_t GetControlState(const cRider* rider) override;
    void SetControlState(cRider* rider, int32_t state) override;
    void SetViewIndex(cRider* rider, int32_t view) override;
    void SetCustomSlot(cRider* rider, int32_t slot) override;
    void SetRiderRules(cRider* rider, uint32_t first, uint32_t second) override;
    void Teleport(cRider* rider, const t4Vector& position, const t4Vector& direction,
                  const t4Vector& up, const t4Vector& fourth, int32_t resetType,
                  bool snap) override;
    int32_t GetPeepIndex(const cRider* rider) override;
    void SetPeepIndex(cRider* rider, int32_t index) override;
    void SetInPopulation(cRider* rider, bool in) override;
    bool StreamPosition(const cRider* rider, t4Vector& out) override;

    cRider* CreateDancer(const tMissionRiderSetup& setup, int32_t modelSlot,
                         int32_t brainType) override;
    cRider* CreateRezivIdude(const tMissionRiderSetup& setup, int32_t modelSlot) override;

    int32_t SetupModel(cCharRecipe* recipe) override;
    void LoadNewModels(bool wait) override;
    void UpdateModels() override;
    bool ModelLoadInProgress() override;
};

class cPopulationStageHost final : public iDanceStageHost {
public:
    int32_t activeCharacterCount() const override;
    // The character in population slot `dancer`.
    bool dancerWorldPosition(int32_t dancer, t4Vector* position) const override;
    // The scene effects' spotlight stars, while the effects manager exists.
    iSpotFX* spotFX() const override;
};

// The combo strike's view of the game: the current event's game type, the
// event's contestant for a peep index and the strike sound.
class cPopulationStrikeGame final : public iComboStrikeGame {
public:
    int32_t gameType() override;
    bool contestantPosition(int32_t peep, t4Vector& position) override;
    void playStrikeSound(const t4Vector* position) override;
};

// Installs the strike's link (kept until the game links go).
void InstallStrikeLinks();
void RemoveStrikeLinks();

class cPopulationBrainHost final : public iBrainHost {
public:
    int32_t peepIndex(const cRider* rider) const override;
    int32_t controlState(const cRider* rider) const override;
    int32_t skillLevel(const cRider* rider) const override;
    // The dancer handler's dance control, when it answers the brains.
    iBrainDanceControl* danceControl(cRider* rider) const override;
    // The current event's scorer of that dancer, when it is a dance scorer.
    iBrainDanceScorer* danceScorer(int32_t dancer) const override;
};

// The HUD's dancers: the population's active count, and the character in
// population slot `dancer` as the graphics manager projects it; each
// dancer's moves from its move manager (query, grading, target groovy, step
// hint), the song player's looping flag, the current event's game type and
// the stage's two-dancer flag. The cue sounds stay silent until the sound
// effects exist.
class cPopulationHudDance final : public cHudNoDance {
public:
    // The graphics manager's display mode; 640 x 480 without one.
    int32_t ScreenWidth() override;
    int32_t ScreenHeight() override;
    int32_t ActiveDancerCount() override;
    // The posed model's screen box; zero without a model.
    void DancerScreenBox(int32_t dancer, t2Vector& minimum, t2Vector& maximum) override;
    t2Vector DancerScreenCentre(int32_t dancer) override;
    // Without a move manager for the dancer (dancers other than 0 and 1,
    // before the managers are made, karaoke) these keep the idle answers.
    bool HasMoves(int32_t dancer) override;
    int32_t MoveTimeMs(int32_t dancer) override;
    int32_t GroovyStatus(int32_t dancer) override;
    bool HasTargetGroovy(int32_t dancer) override;
    const char16_t* TargetGroovyName(int32_t dancer) override;
    MoveQuery* GetMoveQuery(int32_t dancer) override;
    t2Vector OffsetToTarget(int32_t dancer) override;
    bool IsSongLooping() override;
    int32_t CurrentEventType() override;
    bool StageHasTwoDancers() override;
    // Placed at the dancer in co-op events, else without a position.
    void PlayCueSound(int32_t dancer, int32_t sound) override;
};

// The world streaming tells every character in the population when a hull
// unloads, so no overlap list keeps a record of it.
class cPopulationHulls final : public iWorldPopulation {
public:
    void purgeHull(unsigned int hull) override;
};

// A being's AI index: the population slot of the character it is; -1 for
// anything that is not one of the population's characters.
class cPopulationBeings final : public iBeingIndex {
public:
    int32_t getAIIndex(cBeing* being) override;
};

namespace Orvik {
struct VFX_persistent;
}

// The game's sound effects as the dance, HUD and scoring code request them:
// one-shots and loops through the audio root's sound-effects manager, placed
// at the character of population slot `dancer`, or without a position for -1
// (or a slot without a character). Silent while there is no audio root.
bool IsCoopSoundEvent();
void PlayGameSound(int32_t type, int32_t dancer);
// Null when none started.
Orvik::VFX_persistent* StartGameLoop(int32_t type, int32_t dancer);
void StopGameLoop(Orvik::VFX_persistent* loop);
