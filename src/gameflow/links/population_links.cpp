#include "gameflow/links/population_links.h"

#include <algorithm>
#include <iterator>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cSfx.h"
#include "characters/population/CharModelMan.h"
#include "characters/rider/CharacterHandler.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "dance/moves/MoveQuery.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "effects/cSpotFX.h"
#include "effects/cVisualEffectsMan.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/score/cDanceScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "render/ngc_graphics_man.h"

using Population::cCharModelMan;
using Population::cPopulationMan;

namespace {

cRider* CharacterOf(const Population::cPeep* peep) {
    const cBaseBrain* brain = peep != nullptr ? peep->getBrain() : nullptr;
    return brain != nullptr ? brain->getRider() : nullptr;
}

template <class Tag>
cRider* Member(int32_t index) {
    return CharacterOf(cPopulationMan::getPeepByType<Tag>(index));
}

// The character of population slot `slot`; null for an empty or unknown slot.
cRider* RiderInSlot(int32_t slot) {
    if (!cPopulationMan::m_initialized || cPopulationMan::m_peeps == nullptr || slot < 0 ||
        slot >= cPopulationMan::m_maxPeeps) {
        return nullptr;
    }
    return CharacterOf(cPopulationMan::m_peeps[static_cast<size_t>(slot)]);
}

bool ValidControlState(int32_t state) {
    return state >= kControlVoid && state <= kControlExit;
}

tRiderInitializer InitializerOf(const tMissionRiderSetup& setup) {
    tRiderInitializer init;
    init.position = setup.position;
    init.direction = setup.direction;
    init.velocity = setup.scaledDirection;
    init.character = setup.character;
    std::copy(std::begin(setup.name), std::end(setup.name), std::begin(init.name));
    init.name[std::size(init.name) - 1] = u'\0';
    init.resetType = static_cast<eResetType>(setup.resetType);
    return init;
}

}  // namespace

// The population.

void cPopulationGame::Create() {
    cPopulationMan::create();
}

void cPopulationGame::Init(int32_t peeps, int32_t views) {
    if (cPopulationMan::m_populationMan != nullptr) {
        cPopulationMan::m_populationMan->init(peeps, static_cast<uint32_t>(std::max(views, 0)));
    }
}

void cPopulationGame::Reset() {
    if (cPopulationMan::m_populationMan != nullptr) {
        cPopulationMan::m_populationMan->reset();
    }
}

void cPopulationGame::Purge() {
    // The destructor purges the members and leaves the singleton empty.
    delete cPopulationMan::m_populationMan;
}

bool cPopulationGame::UpdateLoad() {
    return cPopulationMan::m_populationMan != nullptr &&
           cPopulationMan::m_populationMan->updateLoad();
}

int32_t cPopulationGame::NumHumanDancers() {
    return cPopulationMan::getNumPeeps<Population::eHuman>();
}

cRider* cPopulationGame::HumanDancer(int32_t index) {
    return Member<Population::eHuman>(index);
}

cRider* cPopulationGame::ComputerDancer(int32_t index) {
    return Member<Population::eComputer>(index);
}

int32_t cPopulationGame::NumPartyFreaks() {
    return cPopulationMan::getNumPeeps<Population::eRezivIdude>();
}

cRider* cPopulationGame::PartyFreak(int32_t index) {
    return Member<Population::eRezivIdude>(index);
}

void cPopulationGame::RemovePeep(cRider* rider, bool keep) {
    cPopulationMan::removePeep(rider, keep);
}

int32_t cPopulationGame::AddPeep(cRider* rider) {
    return cPopulationMan::addPeep(rider);
}

// Riders.

bool cPopulationGame::IsLocal(const cRider* rider) {
    return rider != nullptr && rider->isLocal();
}

int32_t cPopulationGame::GetControlState(const cRider* rider) {
    return rider != nullptr ? static_cast<int32_t>(rider->getControlState()) : kControlVoid;
}

void cPopulationGame::SetControlState(cRider* rider, int32_t state) {
    if (rider != nullptr && ValidControlState(state)) {
        rider->setControlState(static_cast<eControlState>(state));
    }
}

void cPopulationGame::SetViewIndex(cRider* rider, int32_t view) {
    if (rider != nullptr) {
        rider->setViewIndex(view);
    }
}

void cPopulationGame::SetCustomSlot(cRider* rider, int32_t slot) {
    if (rider != nullptr) {
        rider->m_customCharacterSlot = slot;
    }
}

void cPopulationGame::SetRiderRules(cRider* rider, uint32_t first, uint32_t second) {
    if (rider != nullptr) {
        cRiderRules rules;
        rules.m_words[0] = static_cast<int32_t>(first);
        rules.m_words[1] = static_cast<int32_t>(second);
        rider->setRiderRules(rules);
    }
}

void cPopulationGame::Teleport(cRider* rider, const t4Vector& position, const t4Vector& direction,
                               const t4Vector& up, const t4Vector& fourth, int32_t resetType,
                               bool snap) {
    if (rider != nullptr) {
        rider->teleportRider(position, direction, up, fourth, static_cast<eResetType>(resetType),
                             snap);
    }
}

int32_t cPopulationGame::GetPeepIndex(const cRider* rider) {
    return rider != nullptr ? rider->getPeepIndex() : -1;
}

void cPopulationGame::SetPeepIndex(cRider* rider, int32_t index) {
    // The population index mission control stores is the member's slot.
    if (rider != nullptr) {
        rider->m_peepIndex = index;
        rider->m_populationIndex = index;
    }
}

void cPopulationGame::SetInPopulation(cRider* rider, bool in) {
    if (rider != nullptr) {
        rider->m_inPopulation = in;
    }
}

bool cPopulationGame::StreamPosition(const cRider* rider, t4Vector& out) {
    if (rider == nullptr) {
        return false;
    }
    out = rider->getStreamPosition();
    return true;
}

// The spawn manager.

cRider* cPopulationGame::CreateDancer(const tMissionRiderSetup& setup, int32_t modelSlot,
                                      int32_t brainType) {
    // Members join a population that is there to hold them.
    if (!cPopulationMan::m_initialized) {
        return nullptr;
    }
    return Population::cSpawnMan::createDancer(InitializerOf(setup), modelSlot,
                                               static_cast<eBrainType>(brainType));
}

cRider* cPopulationGame::CreateRezivIdude(const tMissionRiderSetup& setup, int32_t modelSlot) {
    if (!cPopulationMan::m_initialized) {
        return nullptr;
    }
    return Population::cSpawnMan::createRezivIdude(InitializerOf(setup), modelSlot);
}

// The character-model manager.

int32_t cPopulationGame::SetupModel(cCharRecipe* recipe) {
    return cCharModelMan::isFreeModel() ? cCharModelMan::setupModel(recipe) : -1;
}

void cPopulationGame::LoadNewModels(bool wait) {
    cCharModelMan::loadNewModels(wait);
}

void cPopulationGame::UpdateModels() {
    cCharModelMan::update();
}

bool cPopulationGame::ModelLoadInProgress() {
    return cCharModelMan::loadInProgress();
}

// The move managers' host.

int32_t cPopulationStageHost::activeCharacterCount() const {
    return cPopulationMan::m_initialized ? cPopulationMan::m_numActivePeeps : 0;
}

bool cPopulationStageHost::dancerWorldPosition(int32_t dancer, t4Vector* position) const {
    const cRider* rider = RiderInSlot(dancer);
    if (rider == nullptr || position == nullptr) {
        return false;
    }
    *position = rider->getPosition();
    return true;
}

iSpotFX* cPopulationStageHost::spotFX() const {
    cVisualEffectsMan* effects = visualEffectsMan();
    return effects != nullptr ? static_cast<cSpotFX*>(effects->mSpotFX) : nullptr;
}

// The combo strike's link.

namespace {

cPopulationStrikeGame gStrikeGame;

}  // namespace

int32_t cPopulationStrikeGame::gameType() {
    const iGameEvent* event = cGameFlowMan::get()->getCurrentEvent();
    return event != nullptr ? static_cast<int32_t>(event->getGameType()) : 0;
}

bool cPopulationStrikeGame::contestantPosition(int32_t peep, t4Vector& position) {
    iGameEvent* event = cGameFlowMan::get()->getCurrentEvent();
    auto* characters =
        event != nullptr ? dynamic_cast<cCharacterMediator*>(event->m_pCharacterMediator) : nullptr;
    const cRider* rider = characters != nullptr ? characters->getContestantRider(peep) : nullptr;
    if (rider == nullptr) {
        return false;
    }
    position = rider->getPosition();
    return true;
}

void InstallStrikeLinks() {
    SetComboStrikeGame(&gStrikeGame);
}

void RemoveStrikeLinks() {
    SetComboStrikeGame(nullptr);
}

// The brains' host.

int32_t cPopulationBrainHost::peepIndex(const cRider* rider) const {
    return rider != nullptr ? rider->getPeepIndex() : iBrainHost::peepIndex(rider);
}

int32_t cPopulationBrainHost::controlState(const cRider* rider) const {
    return rider != nullptr ? static_cast<int32_t>(rider->getControlState())
                            : iBrainHost::controlState(rider);
}

int32_t cPopulationBrainHost::skillLevel(const cRider* rider) const {
    return rider != nullptr ? rider->m_skillLevel : iBrainHost::skillLevel(rider);
}

iBrainDanceControl* cPopulationBrainHost::danceControl(cRider* rider) const {
    const auto* handler =
        rider != nullptr ? dynamic_cast<const cDancerHandler*>(rider->m_handler) : nullptr;
    if (handler == nullptr) {
        return nullptr;
    }
    // The stand-in controls answer nothing; the dance code's control does.
    return dynamic_cast<iBrainDanceControl*>(handler->m_danceControl.get());
}

iBrainDanceScorer* cPopulationBrainHost::danceScorer(int32_t dancer) const {
    const iGameEvent* event = cGameFlowMan::get()->getCurrentEvent();
    const auto* score =
        event != nullptr ? dynamic_cast<const cScoreMediator*>(event->m_pScoreMediator) : nullptr;
    return score != nullptr ? dynamic_cast<cDanceScorer*>(score->getScorer(dancer)) : nullptr;
}

// The HUD's dancers.

int32_t cPopulationHudDance::ScreenWidth() {
    return GrMan != nullptr ? static_cast<int32_t>(GrMan->GetScreenWidth())
                            : cHudNoDance::ScreenWidth();
}

int32_t cPopulationHudDance::ScreenHeight() {
    return GrMan != nullptr ? static_cast<int32_t>(GrMan->GetScreenHeight())
                            : cHudNoDance::ScreenHeight();
}

int32_t cPopulationHudDance::ActiveDancerCount() {
    return cPopulationMan::m_initialized ? cPopulationMan::m_numActivePeeps : 0;
}

void cPopulationHudDance::DancerScreenBox(int32_t dancer, t2Vector& minimum, t2Vector& maximum) {
    const cRider* rider = RiderInSlot(dancer);
    const cAnimModel* model =
        rider != nullptr && rider->m_model != nullptr ? rider->m_model->m_model : nullptr;
    if (model == nullptr || GrMan == nullptr) {
        cHudNoDance::DancerScreenBox(dancer, minimum, maximum);
        return;
    }
    model->getModelScreenBRect(minimum, maximum, nullptr);
}

t2Vector cPopulationHudDance::DancerScreenCentre(int32_t dancer) {
    const cRider* rider = RiderInSlot(dancer);
    if (rider == nullptr || GrMan == nullptr) {
        return cHudNoDance::DancerScreenCentre(dancer);
    }
    const t4Vector screen = GrMan->GetScreenCoord(rider->getPosition() + rider->getHeightOffset());
    return t2Vector(screen.x, screen.y);
}

namespace {

// The dancer's move manager; null for a dancer without one.
MoveMan* MovesOf(int32_t dancer) {
    if (dancer != 0 && dancer != 1) {
        return nullptr;
    }
    const auto which = static_cast<eDancer>(dancer);
    return MoveMan::CanGet(which) ? MoveMan::Get(which) : nullptr;
}

}  // namespace

bool cPopulationHudDance::HasMoves(int32_t dancer) {
    return MovesOf(dancer) != nullptr;
}

int32_t cPopulationHudDance::MoveTimeMs(int32_t dancer) {
    const MoveMan* moves = MovesOf(dancer);
    return moves != nullptr ? moves->GetQuery().m_playerIt.GetTime()
                            : cHudNoDance::MoveTimeMs(dancer);
}

int32_t cPopulationHudDance::GroovyStatus(int32_t dancer) {
    const MoveMan* moves = MovesOf(dancer);
    return moves != nullptr ? moves->GetQuery().GetGroovyStatus()
                            : cHudNoDance::GroovyStatus(dancer);
}

bool cPopulationHudDance::HasTargetGroovy(int32_t dancer) {
    const MoveMan* moves = MovesOf(dancer);
    return moves != nullptr && moves->GetQuery().GetOngoingTargetGroovy().IsValid();
}

const char16_t* cPopulationHudDance::TargetGroovyName(int32_t dancer) {
    const MoveMan* moves = MovesOf(dancer);
    if (moves == nullptr) {
        return cHudNoDance::TargetGroovyName(dancer);
    }
    const GroovyMove groovy = moves->GetQuery().GetOngoingTargetGroovy();
    return groovy.IsValid() ? groovy.GetHalStringId() : nullptr;
}

MoveQuery* cPopulationHudDance::GetMoveQuery(int32_t dancer) {
    MoveMan* moves = MovesOf(dancer);
    return moves != nullptr ? &moves->GetQuery() : nullptr;
}

t2Vector cPopulationHudDance::OffsetToTarget(int32_t dancer) {
    // The manager's step hint is the step that leads to the target cell.
    const MoveMan* moves = MovesOf(dancer);
    return moves != nullptr ? moves->GetMoveHint() : cHudNoDance::OffsetToTarget(dancer);
}

bool cPopulationHudDance::IsSongLooping() {
    // The HUD mediator's answer, so that the mediator and its HUDs agree.
    return HUDMediatorLinks().IsSongLooping();
}

int32_t cPopulationHudDance::CurrentEventType() {
    const cGameFlowMan* flow = cGameFlowMan::get();
    const iGameEvent* event = flow != nullptr ? flow->getCurrentEvent() : nullptr;
    return event != nullptr ? static_cast<int32_t>(event->getGameType())
                            : cHudNoDance::CurrentEventType();
}

bool cPopulationHudDance::StageHasTwoDancers() {
    return MoveMan::mStage != nullptr && MoveMan::mStage->isTwoDancers();
}

void cPopulationHulls::purgeHull(unsigned int hull) {
    if (!cPopulationMan::m_initialized || cPopulationMan::m_peeps == nullptr) {
        return;
    }
    for (int32_t slot = 0; slot < cPopulationMan::m_maxPeeps; ++slot) {
        if (cRider* rider = RiderInSlot(slot)) {
            rider->purgeHull(hull);
        }
    }
}

int32_t cPopulationBeings::getAIIndex(cBeing* being) {
    if (being == nullptr || !cPopulationMan::m_initialized || cPopulationMan::m_peeps == nullptr) {
        return -1;
    }
    // The world hands over the colliding character as an opaque being; it is
    // only ever compared by address, never read through.
    const void* address = static_cast<const void*>(being);
    for (int32_t slot = 0; slot < cPopulationMan::m_maxPeeps; ++slot) {
        const cRider* rider = RiderInSlot(slot);
        if (rider != nullptr && static_cast<const void*>(rider) == address) {
            return slot;
        }
    }
    return -1;
}

namespace {

// The game type's co-op bit.
constexpr int32_t kCoopGameTypeBit = 4;

Audio::cSfx* GameSfx() {
    Audio::cQoxAudio* root = Audio::cQoxAudio::mAudio;
    return root != nullptr ? root->GetSfx() : nullptr;
}

}  // namespace

void cPopulationHudDance::PlayCueSound(int32_t dancer, int32_t sound) {
    PlayGameSound(sound, IsCoopSoundEvent() ? dancer : -1);
}

bool IsCoopSoundEvent() {
    return (cScorer::currentGameType() & kCoopGameTypeBit) != 0;
}

void cPopulationStrikeGame::playStrikeSound(const t4Vector* position) {
    constexpr int32_t kStrikeSound = 7;
    Audio::cSfx* sfx = GameSfx();
    if (sfx == nullptr) {
        return;
    }
    if (position != nullptr) {
        sfx->GenerateSingleSound(*position, kStrikeSound);
    } else {
        sfx->GenerateSingleSound(kStrikeSound);
    }
}

void PlayGameSound(int32_t type, int32_t dancer) {
    Audio::cSfx* sfx = GameSfx();
    if (sfx == nullptr) {
        return;
    }
    if (const cRider* rider = dancer >= 0 ? RiderInSlot(dancer) : nullptr) {
        sfx->GenerateSingleSound(rider->getPosition(), type);
    } else {
        sfx->GenerateSingleSound(type);
    }
}

Orvik::VFX_persistent* StartGameLoop(int32_t type, int32_t dancer) {
    Audio::cSfx* sfx = GameSfx();
    if (sfx == nullptr) {
        return nullptr;
    }
    if (const cRider* rider = dancer >= 0 ? RiderInSlot(dancer) : nullptr) {
        return sfx->GeneratePersistentSound(rider->getPosition(), type);
    }
    return sfx->GeneratePersistentSound(0, type);
}

void StopGameLoop(Orvik::VFX_persistent* loop) {
    if (Audio::cSfx* sfx = GameSfx()) {
        sfx->RemovePersistentSound(loop);
    }
}
