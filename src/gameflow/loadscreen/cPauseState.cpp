#include "gameflow/loadscreen/cPauseState.h"

namespace {

constexpr uint32_t kAllButTop = 0x7FFFFFFFu;
constexpr uint32_t kAllButBucket3 = ~cPauseState::kSkipBucket3;

}  // namespace

int32_t cPauseState::Stack[kStackSize] = {};
int32_t cPauseState::StackIdx = 0;
uint32_t cPauseState::Flags = 0;

const uint32_t cPauseState::FlagsTable[kStateCount] = {
    0, kAllButTop, kAllButTop, 1,          kAllButTop,     0,          1, 1,
    0, 1,          0,          kAllButTop, kAllButBucket3, kAllButTop,
};

uint32_t cPauseState::FlagsOf(int32_t state) {
    return state >= 0 && state < kStateCount ? FlagsTable[state] : 0u;
}

void cPauseState::Clear() {
    StackIdx = 0;
    Stack[0] = 0;
    Flags = FlagsOf(0);
}

void cPauseState::SetBase(int32_t state) {
    Stack[StackIdx] = state;
    Flags = FlagsOf(state);
}

void cPauseState::Push(int32_t state) {
    // Eight nested pauses are more than the game ever makes; a ninth takes
    // the top place rather than writing past the stack.
    if (StackIdx < kStackSize - 1) {
        ++StackIdx;
    }
    Stack[StackIdx] = state;
    Flags = FlagsOf(state);
}

void cPauseState::Remove(int32_t state) {
    for (int32_t i = StackIdx; i >= 0; --i) {
        if (Stack[i] != state) {
            continue;
        }
        if (i == StackIdx) {
            if (StackIdx > 0) {
                --StackIdx;
            }
            Flags = FlagsOf(Stack[StackIdx]);
            return;
        }
        for (int32_t j = i; j < StackIdx; ++j) {
            Stack[j] = Stack[j + 1];
        }
        --StackIdx;
    }
}
