/*
 * Gives the practice control its view of the running game, a held button on the first pad and a
 * skip of the current event, through one object that lives until the program ends.
 */
#include "gameflow/events/practice_control_game_links.h"

#include "dance/control/practice_control_links.h"
#include "dance/input/InputPad.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"

namespace {

class cPracticeControlGameLinks final : public iPracticeControlLinks {
public:
    bool firstPadHeld(int32_t value) const override {
        const cInputPad* pad = KVTApp != nullptr ? KVTApp->getInputPad(0) : nullptr;
        // A pad that delivered fewer values than the one read counts as not
        // pressed.
        if (pad == nullptr || value < 0 || value >= cInputPad::kNumButtons ||
            pad->mCount <= value) {
            return false;
        }
        // Indexed only after the range tests: value 5, for instance, needs an mCount of at least
        // 6.
        return pad->mButtons[value].held != 0;
    }
    void skipCurrentEvent() override {
        if (iGameEvent* event = cGameFlowMan::get()->getCurrentEvent()) {
            event->skipEvent();
        }
    }
};

}  // namespace

void InstallPracticeControlGameLinks() {
    // Built on the first call and reused after it, so installing again for a later practice event
    // sets the same pointer.
    static cPracticeControlGameLinks links;
    SetPracticeControlLinks(&links);
}
