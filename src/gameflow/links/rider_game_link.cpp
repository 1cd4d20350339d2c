/*
 * Answers the rider code's questions from the running game, checking each link of the chain from
 * application or game to camera for null before following it.
 */
#include "gameflow/links/rider_game_link.h"

#include "gameflow/game/cGame.h"
#include "gameflow/kvt_app.h"
#include "gameflow/render/cGameViewMan.h"
#include "world/camera/QoxCamera.h"

bool cAppRiderGame::inFrontEnd() {
    return KVTApp != nullptr && KVTApp->isFrontEndActive();
}

bool cAppRiderGame::viewCameraPosition(int32_t view, t4Vector& position) {
    const cGame* game = cGame::Current();
    const cGameViewMan* views = game != nullptr ? game->m_viewMan : nullptr;
    // The sign test comes first because the unsigned cast would turn -1 into a huge index. On
    // false, `position` is left untouched.
    if (views == nullptr || view < 0 || static_cast<uint32_t>(view) >= cGameViewMan::kMaxViews ||
        static_cast<uint32_t>(view) >= views->m_viewCount) {
        return false;
    }
    const QoxCamera* camera = views->m_cameras[view];
    if (camera == nullptr) {
        return false;
    }
    position = camera->getPose().position;
    position.w = 1.0f;
    return true;
}
