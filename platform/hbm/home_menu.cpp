// The Home Button menu: three choices in a row (return to the system menu,
// reset, close), chosen with the d-pad or the pointer and confirmed with A;
// the Home button closes it at once. The first look at each remote after the
// menu opens only notes what is held, so the press that opened the menu does
// not close it again.
//
// Drawing: while the menu is open, HBMDraw draws the three choices as panels,
// the selected one highlighted, with short labels in the menu's own font
// (menu_draw.cpp), in the projection and vertex format the game sets up.

#include "rvl/hbm.h"

#include <array>

#include "hbm/menu_draw.h"
#include "host/machine.h"

namespace {

using hbm::kChoiceClose;
using hbm::kChoiceCount;
using hbm::kChoiceReset;
using hbm::kChoiceReturnToMenu;

struct HomeMenu {
    bool created = false;
    bool soundCreated = false;
    HBMDataInfo info{};
    bool adjust = false;
    bool open = false;
    bool blackOut = false;
    int32_t cursor = kChoiceReturnToMenu;
    std::array<bool, WPAD_MAX_CHANNELS> seen{};
    std::array<uint32_t, WPAD_MAX_CHANNELS> previousHold{};
};

HomeMenu& Menu() {
    return host::State<HomeMenu>();
}

void SchedulingPoint() {
    if (!host::InInterrupt()) {
        host::Tick();
    }
}

// The choice under the pointer: the screen is split into three columns.
int32_t ChoiceAt(const KPADVec2& pos) {
    if (pos.x < -1.0f / 3.0f) {
        return kChoiceReturnToMenu;
    }
    return pos.x < 1.0f / 3.0f ? kChoiceReset : kChoiceClose;
}

int32_t ResultOf(int32_t choice) {
    switch (choice) {
        case kChoiceReturnToMenu:
            return HBM_RESULT_RETURN_TO_MENU;
        case kChoiceReset:
            return HBM_RESULT_RESET;
        default:
            return HBM_RESULT_CLOSE;
    }
}

}  // namespace

BOOL HBMCreate(const HBMDataInfo* info) {
    SchedulingPoint();
    if (info == nullptr) {
        return FALSE;
    }
    HomeMenu& menu = Menu();
    // The archives and texts are the game's own; the host's menu needs none of
    // them, so placeholders are as good as the real thing.
    menu.info = *info;
    menu.created = true;
    menu.open = false;
    return TRUE;
}

BOOL HBMCreateSound(void*, void*, uint32_t) {
    SchedulingPoint();
    HomeMenu& menu = Menu();
    menu.soundCreated = menu.created;
    return menu.soundCreated ? TRUE : FALSE;
}

void HBMDelete() {
    SchedulingPoint();
    Menu() = HomeMenu();
}

void HBMDeleteSound() {
    SchedulingPoint();
    Menu().soundCreated = false;
}

void HBMSetAdjustFlag(BOOL adjust) {
    SchedulingPoint();
    Menu().adjust = adjust != FALSE;
}

void HBMInit() {
    SchedulingPoint();
    HomeMenu& menu = Menu();
    if (!menu.created) {
        return;
    }
    menu.open = true;
    menu.blackOut = false;
    menu.cursor = kChoiceReturnToMenu;
    menu.seen.fill(false);
}

int32_t HBMCalc(const HBMControllerData* controllers) {
    SchedulingPoint();
    HomeMenu& menu = Menu();
    if (!menu.open || controllers == nullptr) {
        return HBM_RESULT_NONE;
    }
    for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
        const KPADStatus* status = controllers->remotes[channel].status;
        bool present = status != nullptr && status->devType != WPAD_DEVICE_NONE &&
                       status->wpadError == WPAD_RESULT_OK;
        if (!present) {
            menu.seen[channel] = false;
            continue;
        }
        uint32_t hold = status->hold;
        if (!menu.seen[channel]) {
            menu.seen[channel] = true;
            menu.previousHold[channel] = hold;
            continue;
        }
        uint32_t pressed = hold & ~menu.previousHold[channel];
        menu.previousHold[channel] = hold;
        if (status->dpdValid == 1 || status->dpdValid == 2) {
            menu.cursor = ChoiceAt(status->pos);
        }
        if ((pressed & WPAD_BUTTON_LEFT) != 0 && menu.cursor > 0) {
            --menu.cursor;
        }
        if ((pressed & WPAD_BUTTON_RIGHT) != 0 && menu.cursor < kChoiceCount - 1) {
            ++menu.cursor;
        }
        int32_t result = HBM_RESULT_NONE;
        if ((pressed & WPAD_BUTTON_HOME) != 0) {
            result = HBM_RESULT_CLOSE;
        } else if ((pressed & WPAD_BUTTON_A) != 0) {
            result = ResultOf(menu.cursor);
        }
        if (result != HBM_RESULT_NONE) {
            menu.open = false;
            host::TraceValue(0x4842'4d00u | static_cast<uint32_t>(result));
            return result;
        }
    }
    return HBM_RESULT_NONE;
}

void HBMDraw() {
    SchedulingPoint();
    const HomeMenu& menu = Menu();
    if (!menu.open) {
        return;
    }
    hbm::DrawMenu(menu.cursor, hbm::LayoutHalfWidth(menu.adjust, menu.info.adjustX));
}

void HBMUpdateSound() {
    SchedulingPoint();
}

void HBMStartBlackOut() {
    SchedulingPoint();
    Menu().blackOut = true;
}
