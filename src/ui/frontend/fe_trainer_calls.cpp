/*
 * Passes trainer commands to the 3D dancer control of the running UI host. Each function asks
 * Trainer() for the control at the moment of the call and drops the command when there is none;
 * nothing is queued for a control that appears later.
 */
#include "ui/frontend/fe_trainer_calls.h"

#include "ui/frontend/cVex3DCharacterCustomControl.h"
#include "ui/frontend/cVexCustomControlIntegration.h"
#include "ui/host/cVexIntegration.h"

namespace {

cVex3DCharacterCustomControl* Trainer() {
    // Host, integration and control can each be absent, so each step is tested before the next one
    // uses it. The result is not cached, since a stored pointer could outlive the host.
    const cVexIntegration* host = VexHost();
    const cVexCustomControlIntegration* controls =
        host != nullptr ? host->GetCustomControlIntegration() : nullptr;
    return controls != nullptr ? controls->get3DControl() : nullptr;
}

}  // namespace

namespace fe_trainer {

void SetTrainerId(int32_t dancer) {
    if (cVex3DCharacterCustomControl* trainer = Trainer()) {
        trainer->SetTrainerId(dancer);
    }
}

void SetMoveAnimationType(const GroovyMove& groovy) {
    if (cVex3DCharacterCustomControl* trainer = Trainer()) {
        trainer->SetMoveAnimationType(groovy);
    }
}

void SetSwingMoveAnimationType(const SwingMove& swing) {
    if (cVex3DCharacterCustomControl* trainer = Trainer()) {
        trainer->SetSwingMoveAnimationType(swing);
    }
}

void TriggerSpinAnimation() {
    if (cVex3DCharacterCustomControl* trainer = Trainer()) {
        trainer->TriggerSpinAnimation();
    }
}

void TriggerChargeAnimation() {
    if (cVex3DCharacterCustomControl* trainer = Trainer()) {
        trainer->TriggerChargeAnimation();
    }
}

void TriggerIdleAnimation() {
    if (cVex3DCharacterCustomControl* trainer = Trainer()) {
        trainer->TriggerIdleAnimation();
    }
}

}  // namespace fe_trainer
