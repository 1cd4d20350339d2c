#include "ui/natives/ui_host_links.h"

namespace {

iUiHostLinks gStandIn;
iUiHostLinks* gLinks = &gStandIn;

}  // namespace

iUiHostLinks& UiHostLinks() {
    return *gLinks;
}

void SetUiHostLinks(iUiHostLinks* links) {
    gLinks = links != nullptr ? links : &gStandIn;
}
