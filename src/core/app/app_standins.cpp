#include "core/app/app_standins.h"

cHomeButton* HomeButton = nullptr;

cHomeButton* cHomeButton::construct() {
    return new cHomeButton();
}

void cHomeButton::activate() {
    ++m_activations;
    m_pressed = false;
}

namespace app_standins {

void SaveManagerUpdate() {}

bool StorageBlocksHomeMenu() {
    return false;
}

}  // namespace app_standins
