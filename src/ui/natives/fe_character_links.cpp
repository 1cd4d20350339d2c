/*
 * Holds the character controls in use, starting with the quiet default and never owning an
 * installed object.
 */
#include "ui/natives/fe_character_links.h"

namespace {

iFECharacterControls gDefault;
iFECharacterControls* gControls = &gDefault;

}  // namespace

iFECharacterControls& FECharacterControls() {
    return *gControls;
}

void SetFECharacterControls(iFECharacterControls* controls) {
    gControls = controls != nullptr ? controls : &gDefault;
}
