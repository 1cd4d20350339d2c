#include "dance/control/practice_control_links.h"

#include "characters/rider/Rider.h"
#include "dance/brain/Player.h"
#include "dance/pad/NWiiPadDevice.h"

namespace {

iPracticeControlLinks gStandIn;
iPracticeControlLinks* gLinks = &gStandIn;

// A null rider, another brain type or a pad of another class gives null, and forbidLabel then does
// nothing.
cNWiiPadDevice* RemoteOf(const cRider* rider) {
    if (rider == nullptr || rider->m_brain == nullptr ||
        rider->m_brain->getType() != kBrainLocalDancer) {
        return nullptr;
    }
    auto* player = dynamic_cast<cPlayer*>(rider->m_brain);
    return player != nullptr ? dynamic_cast<cNWiiPadDevice*>(player->getRemote()) : nullptr;
}

}  // namespace

void iPracticeControlLinks::rotate(cRider* rider, float radians) {
    if (rider != nullptr) {
        rider->rotateOrientation(t4Vector(0.0f, 0.0f, 1.0f, 0.0f), radians);
    }
}

void iPracticeControlLinks::forbidLabel(cRider* rider, int32_t label, bool forbidden) {
    if (cNWiiPadDevice* remote = RemoteOf(rider)) {
        if (forbidden) {
            remote->addSvmForbidden(label);
        } else {
            remote->removeSvmForbidden(label);
        }
    }
}

iPracticeControlLinks& PracticeControlLinks() {
    return *gLinks;
}

void SetPracticeControlLinks(iPracticeControlLinks* links) {
    gLinks = links != nullptr ? links : &gStandIn;
}
