#pragma once

// The game's answers to the on-stage characters (characters/rider): the
// application's front-end flag and the camera each game view registered with
// the view manager, whose position the population measures its level of
// detail from. The world instances keep the base's loaded-world answer; the
// render-state queries keep full light until the visual effects install
// theirs.

#include "characters/rider/rider_services.h"

class cAppRiderGame final : public iRiderGame {
public:
    bool inFrontEnd() override;
    // False without a running game, for a view the manager does not have, or
    // a view with no camera registered.
    bool viewCameraPosition(int32_t view, t4Vector& position) override;
};
