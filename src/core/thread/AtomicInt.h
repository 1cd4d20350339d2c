#pragma once

// An integer whose read-modify-write operations run with interrupts
// disabled, which on the single-CPU console makes them atomic. Construction
// does nothing, so static instances are usable (as zero) before their
// constructors run.

#include <cstdint>

#include "rvl/os.h"

namespace JX::Thread {

template <typename T>
class AtomicInt {
public:
    AtomicInt() = default;

    T GetValue() const { return mValue; }

    // Stores `value` and returns the previous value.
    T SetValue(T value) {
        const BOOL enabled = OSDisableInterrupts();
        const T previous = mValue;
        mValue = value;
        OSRestoreInterrupts(enabled);
        return previous;
    }

    // Stores `value` only when the current value equals `expected`.
    bool SetValueConditional(T value, T expected) {
        const BOOL enabled = OSDisableInterrupts();
        const bool matched = mValue == expected;
        if (matched) {
            mValue = value;
        }
        OSRestoreInterrupts(enabled);
        return matched;
    }

    // Adds `amount` and returns the new value.
    T Add(T amount) {
        const BOOL enabled = OSDisableInterrupts();
        mValue = static_cast<T>(mValue + amount);
        const T result = mValue;
        OSRestoreInterrupts(enabled);
        return result;
    }

    T Increment() { return Add(1); }
    T Decrement() { return Add(-1); }

    T mValue;
};

}  // namespace JX::Thread
