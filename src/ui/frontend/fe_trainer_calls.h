#pragma once

// The HUD mediator's calls on the trainer shown by the UI's 3D dancer in
// the practice and tutorial overlays. Each reaches the running UI host's
// dancer control and does nothing without one.

#include <cstdint>

class GroovyMove;
class SwingMove;

namespace fe_trainer {

void SetTrainerId(int32_t dancer);
void SetMoveAnimationType(const GroovyMove& groovy);
void SetSwingMoveAnimationType(const SwingMove& swing);
void TriggerSpinAnimation();
void TriggerChargeAnimation();
void TriggerIdleAnimation();

}  // namespace fe_trainer
