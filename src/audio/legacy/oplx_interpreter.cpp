// The module timer and the program walk.

#include <cmath>

#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_operations.h"
#include "audio/legacy/oplx_runtime.h"
#include "core/files/ByteOrder.h"

namespace {

float gOplxMinimumUpdateRate = 41.6f;
float gOplxTimerPeriod = 24.0f;
int gOplxTimerMultiplier = 1;
int gOplxTimerSkip = 0;
float gOplxPreviousTimeToNextCall = 0.0f;

// More engine calls a run than any sample rate the engine takes would need;
// it bounds the count for a period of 0 or a tiny one.
constexpr int kMostCallsPerRun = 4096;

}  // namespace

namespace oplx {

float UpdatePeriod() {
    return gOplxTimerPeriod;
}

bool RunInstance(ModuleInstance* instance) {
    ClassState& klass = *instance->klass;
    const uint8_t* memory = klass.bank->memory;
    for (uint32_t i = 0; i < klass.instructionCount; ++i) {
        const Instruction& instruction = klass.program[i];
        OperationContext context{instance, &instruction, instance->View(instruction.stateOffset)};
        const int32_t result = kUpdateOperations[instruction.opcode](context);
        if (context.destroyed) {
            // The instance is gone: its run ends here.
            return false;
        }
        StateView state = context.state;
        for (uint32_t c = 0; c < instruction.copyCount; ++c) {
            const uint8_t* copy = memory + instruction.copiesOffset + kCopyBytes * c;
            const auto source = static_cast<int32_t>(JX::Endian::big_get(copy, 4));
            const auto destination = static_cast<int32_t>(JX::Endian::big_get(copy + 4, 4));
            state.SetI32(destination, source == kCopyResult ? result : state.I32(source));
        }
    }
    return true;
}

}  // namespace oplx

namespace Aur9 {

void CalculateOplxTimerFrequency(float seconds) {
    gOplxPreviousTimeToNextCall = seconds;
    const float limit = 1.0f / gOplxMinimumUpdateRate;
    int count = 1;
    if (seconds > 0.0f) {
        for (;; ++count) {
            const float accumulated = static_cast<float>(count) * seconds;
            if (!(accumulated + seconds < limit) || count >= kMostCallsPerRun) {
                break;
            }
        }
    }
    gOplxTimerMultiplier = count;
    gOplxTimerSkip = count;
    gOplxTimerPeriod = 1000.0f * (static_cast<float>(count) * seconds);
}

}  // namespace Aur9

void SNDOPLXI_timerupdate(void*, float seconds) {
    oplx::UnlistLostRemovals();
    if (oplx::sndoplx().banks.IsEmpty()) {
        return;
    }
    if (seconds != gOplxPreviousTimeToNextCall) {
        Aur9::CalculateOplxTimerFrequency(seconds);
    }
    if (--gOplxTimerSkip > 0) {
        return;
    }
    gOplxTimerSkip = gOplxTimerMultiplier;
    // The next node is read first: a program may destroy its own instance.
    for (CListDNode* node = oplx::sndoplx().running.head; node != nullptr;) {
        CListDNode* next = node->next;
        oplx::RunInstance(static_cast<oplx::InstanceNode*>(node)->instance);
        node = next;
    }
}
