/*
 * Carries the tutorial's requests to the HUD, the first dancer, the first pad and the pause of the
 * running game. The HUD and dancer calls look their target up afresh and keep no pointer to it, so
 * these parts may come and go between calls. With the target missing, a command does nothing and a
 * question answers false or 0. Callers reach all this through TutorialLinks(), which returns the
 * default object until SetTutorialLinks() puts another in its place.
 */
#include "gameflow/events/tutorial_links.h"

#include "characters/rider/Rider.h"
#include "dance/brain/QoxPlayer.h"
#include "dance/input/InputPad.h"
#include "dance/stage/MoveMan.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/kvt_app.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/HUDMovieElements.h"

namespace {

constexpr int32_t kTutorialOverlay = 26;
constexpr int32_t kTutorialMetronome = 18;

// Null while there is no HUD manager or player 0 has no HUD of its own, so the two typed lookups
// below need no tests of their own.
cHUDElement* TutorialElement(int32_t element) {
    const cHUDMan* hud = cHUDMan::HUDMan;
    if (hud == nullptr || hud->mPlayerHUD[0] == nullptr) {
        return nullptr;
    }
    return hud->mPlayerHUD[0]->GetElement(static_cast<eHUDElementID>(element));
}

cHUDElement_AuditionOverlay* TutorialOverlay() {
    // The cast also gives null when the element has another class, so callers test one pointer for
    // both cases.
    return dynamic_cast<cHUDElement_AuditionOverlay*>(TutorialElement(kTutorialOverlay));
}

cHUDElement_Metronome* TutorialMetronome() {
    return dynamic_cast<cHUDElement_Metronome*>(TutorialElement(kTutorialMetronome));
}

MoveMan* TutorialMoves() {
    const auto dancer = static_cast<eDancer>(0);
    // Get is called only after CanGet has agreed, which lets callers test for null instead of
    // asking for a manager that is not there.
    return MoveMan::CanGet(dancer) ? MoveMan::Get(dancer) : nullptr;
}

iTutorialLinks gDefault;
// Starts at the default and is never set to null, so TutorialLinks() can dereference it without a
// test.
iTutorialLinks* gLinks = &gDefault;

}  // namespace

bool iTutorialLinks::HasOverlay() {
    return TutorialOverlay() != nullptr;
}

void iTutorialLinks::SetText(const char* key) {
    if (cHUDElement_AuditionOverlay* overlay = TutorialOverlay()) {
        overlay->setText(key);
    }
}

void iTutorialLinks::SetIcon(int32_t first, int32_t second, int32_t third) {
    if (cHUDElement_AuditionOverlay* overlay = TutorialOverlay()) {
        overlay->setIcon(first, second, third);
    }
}

void iTutorialLinks::AllowContinue(bool allow) {
    if (cHUDElement_AuditionOverlay* overlay = TutorialOverlay()) {
        overlay->allowContinue(allow);
    }
}

void iTutorialLinks::ResetFeedbackIcons(int32_t count) {
    if (cHUDElement_AuditionOverlay* overlay = TutorialOverlay()) {
        overlay->resetFeedbackIcons(count);
    }
}

void iTutorialLinks::SetFeedback(bool success) {
    if (cHUDElement_AuditionOverlay* overlay = TutorialOverlay()) {
        overlay->setFeedback(success);
    }
}

void iTutorialLinks::DisplayElement(int32_t element, int32_t a, int32_t b) {
    if (cHUDMan* hud = cHUDMan::HUDMan) {
        hud->DisplayElement(0, static_cast<eHUDElementID>(element), tUniVar32(a), tUniVar32(b));
    }
}

void iTutorialLinks::RemoveElement(int32_t element) {
    if (cHUDMan* hud = cHUDMan::HUDMan) {
        hud->RemoveElement(0, static_cast<eHUDElementID>(element));
    }
}

bool iTutorialLinks::HasMetronome() {
    return TutorialMetronome() != nullptr;
}

void iTutorialLinks::SetMetronomeKeepVisible(bool keep) {
    if (cHUDElement_Metronome* metronome = TutorialMetronome()) {
        metronome->mKeepVisible = keep ? 1 : 0;
    }
}

void iTutorialLinks::SetMetronomeFeedback(int32_t ball) {
    if (cHUDElement_Metronome* metronome = TutorialMetronome()) {
        metronome->mBallType = ball;
        // Setting the ball also clears the sabotaged mark, so feedback shown here replaces a
        // sabotage that was marked on the metronome.
        metronome->mSabotaged = 0;
    }
}

void iTutorialLinks::SetTimelineStyle(DanceStyle style) {
    if (MoveMan* moves = TutorialMoves()) {
        // Both timelines change together, so the player's moves and the target's stay in one
        // style.
        moves->GetPlayerTimeline().m_danceStyle = style;
        moves->GetTargetTimeline().m_danceStyle = style;
    }
}

void iTutorialLinks::AddGroovyToTarget(const GroovyMove& groovy, float delay) {
    if (MoveMan* moves = TutorialMoves()) {
        moves->AddGroovyToTarget(groovy, delay);
    }
}

void iTutorialLinks::AddSequenceTrigger(const Sequence& sequence, float delay) {
    if (MoveMan* moves = TutorialMoves()) {
        moves->AddSequenceTrigger(sequence, delay);
    }
}

void iTutorialLinks::AddDisplacementToTarget(const DisplacementMove& move, float delay) {
    if (MoveMan* moves = TutorialMoves()) {
        moves->AddDisplacementToTarget(move, delay);
    }
}

void iTutorialLinks::SetForceSpotlight(bool force) {
    if (MoveMan* moves = TutorialMoves()) {
        moves->SetForceSpotlight(force);
    }
}

int32_t iTutorialLinks::GroovyStatus() {
    const MoveMan* moves = TutorialMoves();
    // Without a move manager the answer is 0, the same number as the status whose value is 0; a
    // caller cannot tell the two apart.
    return moves != nullptr ? static_cast<int32_t>(moves->GetQuery().GetGroovyStatus()) : 0;
}

// Writes `swings` only when it returns true; on false the caller's variable keeps its old value.
bool iTutorialLinks::CurrentSequence(int32_t* swings) {
    const MoveMan* moves = TutorialMoves();
    if (moves == nullptr) {
        return false;
    }
    const MoveTimeline::Iterator it = moves->GetQuery().GetCurrentSequenceIterator();
    // The iterator must be valid before its sequence is read; between combos it is not, and the
    // answer is false.
    if (!it.IsValid()) {
        return false;
    }
    *swings = it.GetSequence().GetNumSwings();
    return true;
}

int32_t iTutorialLinks::SwingStatus(int32_t index) {
    const MoveMan* moves = TutorialMoves();
    if (moves == nullptr) {
        return 0;
    }
    const MoveQuery& query = moves->GetQuery();
    // The current sequence is fetched anew, so `index` refers to the one running at this call, not
    // to one that an earlier CurrentSequence reported.
    return static_cast<int32_t>(query.GetSwingStatus(query.GetCurrentSequenceIterator(), index));
}

Sequence iTutorialLinks::FetchSequence(DanceStyle style) {
    return Sequence::GetSequence(static_cast<eDancer>(0), 1, style);
}

void iTutorialLinks::BlockInput(bool block) {
    cRider* dancer = GamePopulation().HumanDancer(0);
    // Only a cQoxPlayer brain can be blocked. A missing dancer, an empty brain and a brain of
    // another class all end in null and leave the input as it was.
    if (auto* player = dancer != nullptr ? dynamic_cast<cQoxPlayer*>(dancer->m_brain) : nullptr) {
        player->setBlockInput(block);
    }
}

bool iTutorialLinks::ContinuePressed() {
    const cInputPad* pad = KVTApp != nullptr ? KVTApp->getInputPad(0) : nullptr;
    // An mCount of 1 is enough, since only value 0 is read. The press is tested rather than the
    // hold, so a button kept down does not count again.
    return pad != nullptr && pad->mCount >= 1 && pad->mButtons[0].pressed != 0;
}

bool iTutorialLinks::ShowHelpScreen(int32_t screen) {
    const char* name = cScreensBE::getScreenName(static_cast<eFEScreen>(screen));
    // A screen number without a name fails here, before the overlay is asked.
    return name != nullptr && GameStandIns().DisplayScreen(name, 0, false, false);
}

void iTutorialLinks::PauseGame() {
    if (cGame* game = cGame::Current()) {
        game->onPauseFocus();
    }
}

iTutorialLinks& TutorialLinks() {
    return *gLinks;
}

void SetTutorialLinks(iTutorialLinks* links) {
    // The pointer is kept but not owned: the caller must keep its object alive until it installs
    // another or passes null.
    gLinks = links != nullptr ? links : &gDefault;
}
