// The show's two cut scenes: the intro before the first challenge, run at
// once, and the outro after the last, queued behind the running sequence
// with the winner in slot 0.

#include "characters/rider/PopulationMan.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/show/cStarShowMan.h"
#include "gameflow/show/show_record.h"

using namespace showrecord;

namespace {

constexpr eStage kCutSceneStage = static_cast<eStage>(0);

// A cut-scene event on stage 0 in a new sequence; the back end's current
// stage and game type follow it.
cCutSceneEvent* NewCutScene(eCutScenesType type, cGameEventSequence*& sequence) {
    sequence = new cGameEventSequence();
    sequence->m_stage = kCutSceneStage;
    auto* event = new cCutSceneEvent(type);
    event->m_stage = kCutSceneStage;
    cCommonBE::Data.stage = kCutSceneStage;
    cCommonBE::Data.gameType = kGameTypeCutScene;
    return event;
}

// A participant in a cut-scene slot: slot 0 as the player, the others as
// extras (brain type 4); humans by profile slot, computer contestants by
// roster character.
void AddParticipant(cCutSceneEvent& event, int32_t slot, const tContestant& contestant) {
    if (slot == 0) {
        if (contestant.human) {
            event.addPlayer(0, contestant.index, kBrainLocalDancer, -1);
        } else {
            event.addPlayer(0, static_cast<eCharacter>(contestant.index), kBrainLocalDancer, -1);
        }
        return;
    }
    if (contestant.human) {
        event.addComputer(slot, contestant.index, kBrainExtra);
    } else {
        event.addComputer(slot, static_cast<eCharacter>(contestant.index), kBrainExtra);
    }
}

}  // namespace

void cStarShowMan::LaunchIntroCutScene(const tStarShow& show) {
    cGameEventSequence* sequence = nullptr;
    cCutSceneEvent* event = NewCutScene(kCutSceneIntro, sequence);
    for (int32_t slot = 0; slot < kMaxParticipants; ++slot) {
        AddParticipant(*event, slot, show.contestants[slot]);
    }
    sequence->addEvent(event);
    cGameFlowMan::get()->setSequence(sequence);
}

void cStarShowMan::LaunchOutroCutScene(const tStarShow& show) {
    cGameEventSequence* sequence = nullptr;
    cCutSceneEvent* event = NewCutScene(kCutSceneEnd, sequence);
    int32_t lineUp[kMaxParticipants];
    OutroLineUp(show, lineUp);
    for (int32_t slot = 0; slot < kMaxParticipants; ++slot) {
        AddParticipant(*event, slot, show.contestants[lineUp[slot]]);
    }
    if (const char* tally = cScreensBE::getScreenName(static_cast<eFEScreen>(kTallyScreen))) {
        event->setOutroOverlay(cVKString(tally));
    }
    sequence->addEvent(event);
    // After the tally the front end comes back on the show's screen, which
    // saves the profiles the tally merged the show into.
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(kShowScreen);
    cScreensBE::Data.secondScreen = 2;
    cScreensBE::Data.pauseMenu = false;
    // The show's characters' effect records are not needed any more.
    if (Population::cPopulationMan* population = Population::cPopulationMan::m_populationMan) {
        population->m_charFXMan.purge();
    }
    cGameFlowMan* flow = cGameFlowMan::get();
    delete flow->m_nextSequence;
    flow->m_nextSequence = sequence;
}
