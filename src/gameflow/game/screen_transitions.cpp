/*
 * Lets the screen transitions query the running game through one static link object, and creates a
 * transition manager for each view.
 */
#include "gameflow/game/screen_transitions.h"

#include "effects/cTransitionMan.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/render/cGameViewMan.h"

namespace {

constexpr int kTransitionBucket = 3;

class cGameTransitionGame final : public iTransitionGame {
public:
    int32_t currentView() override {
        // Looked up on each call, so the link outlives any game; without a game or view manager it
        // answers 0.
        const cGame* game = cGame::Current();
        return game != nullptr && game->m_viewMan != nullptr
                   ? static_cast<int32_t>(game->m_viewMan->m_currentView)
                   : 0;
    }
    int32_t missionControlState() override {
        const cMissionControl* control = cMissionControl::TheMissionControl;
        return control != nullptr ? control->getState() : 0;
    }
};

cGameTransitionGame gTransitionLink;

}  // namespace

void CreateScreenTransitions() {
    // Installed first, so the link is in place before any manager exists.
    SetTransitionGame(&gTransitionLink);
    for (int view = 0; view < cTransitionMan::kViews; ++view) {
        new cTransitionMan(kTransitionBucket, view);
    }
}
