#include "hud/hud_dance_services.h"

namespace {

cHudNoDance gNoDance;
iHudDance* gDance = nullptr;

}  // namespace

iHudDance& HudDance() {
    return gDance != nullptr ? *gDance : gNoDance;
}

void SetHudDance(iHudDance* dance) {
    gDance = dance;
}
