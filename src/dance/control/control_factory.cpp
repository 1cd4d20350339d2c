/*
 * Builds the control object for a requested state and hands its ownership to the caller. One
 * factory without state of its own serves the whole process: it can be fetched directly, or
 * installed so that the character handlers use it. Reset controls have their own entry point, as
 * the choice there is dancer or NPC, not a state.
 */
#include "dance/control/control_factory.h"

#include "dance/control/DanceControl.h"
#include "dance/control/EntranceControl.h"
#include "dance/control/ExitControl.h"
#include "dance/control/PracticeControl.h"
#include "dance/control/ResetControl.h"
#include "dance/control/VoidControl.h"

namespace {

class cDanceControlFactory final : public iRiderControlFactory {
public:
    std::unique_ptr<cRiderControl> createControl(eControlState state) override {
        switch (state) {
            case kControlVoid:
                return std::make_unique<cVoidControl>();
            case kControlDance:
                return std::make_unique<cDanceControl>();
            case kControlPractice:
                return std::make_unique<cPracticeControl>();
            case kControlEntrance:
                return std::make_unique<cEntranceControl>();
            case kControlExit:
                return std::make_unique<cExitControl>();
            default:
                // A state without its own class here gets the base control, which still carries
                // the requested state.
                return std::make_unique<cRiderControl>(state);
        }
    }
    std::unique_ptr<cRiderResetControl> createResetControl(bool npc) override {
        if (npc) {
            return std::make_unique<cNPCResetControl>();
        }
        return std::make_unique<cDancerResetControl>();
    }
};

cDanceControlFactory gFactory;

}  // namespace

iRiderControlFactory& DanceControlFactory() {
    return gFactory;
}

void InstallDanceControls() {
    SetRiderControlFactory(&gFactory);
}
