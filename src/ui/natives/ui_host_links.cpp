/*
 * Holds the one current host-link object and the base class's default input calls, which go
 * straight to the UI runtime. UiHostLinks reads the pointer that SetUiHostLinks sets.
 */
#include "ui/natives/ui_host_links.h"

#include "ui/vex/VexRuntime.h"

namespace {

iUiHostLinks gStandIn;
iUiHostLinks* gLinks = &gStandIn;

}  // namespace

void iUiHostLinks::AddToInputQueue(int32_t type, int32_t state, int32_t controller) {
    VexAddToInputQueue(type, state, controller);
}

void iUiHostLinks::AddToInputAnalogQueue(const VexAnalogStickInfo& info) {
    VexAddToInputAnalogQueue(info);
}

void iUiHostLinks::SetDPDPosition(int32_t x, int32_t y, uint8_t controller) {
    VexSetDPDPosition(x, y, controller);
}

void iUiHostLinks::FlushInputQueue() {
    VexFlushInputQueue();
}

iUiHostLinks& UiHostLinks() {
    return *gLinks;
}

void SetUiHostLinks(iUiHostLinks* links) {
    gLinks = links != nullptr ? links : &gStandIn;
}
