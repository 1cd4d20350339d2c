/*
 * Keeps one borrowed host pointer and falls back to a static base instance, so BrainHost() has an
 * object to return even before a SetBrainHost call.
 */
#include "dance/brain/brain_host.h"

namespace {

iBrainHost gBaseHost;
iBrainHost* gHost = nullptr;

}  // namespace

int32_t iBrainHost::peepIndex(const cRider*) const {
    return 0;
}

int32_t iBrainHost::controlState(const cRider*) const {
    return kControlVoid;
}

int32_t iBrainHost::skillLevel(const cRider*) const {
    return 1;
}

iBrainDanceControl* iBrainHost::danceControl(cRider*) const {
    return nullptr;
}

iBrainDanceScorer* iBrainHost::danceScorer(int32_t) const {
    return nullptr;
}

iBrainHost& BrainHost() {
    return gHost != nullptr ? *gHost : gBaseHost;
}

void SetBrainHost(iBrainHost* host) {
    // The host must outlive its installation.
    gHost = host;
}
