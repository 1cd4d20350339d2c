#pragma once

// The interface a delay line drives: a plain record of two function pointers
// and the filter's tap extent. The owning plug-in installs the functions at
// the start of every block, before it hands the record to its line, so the
// record itself carries no virtual table and may sit anywhere in plug-in
// memory.

#include "audio/engine/Types.h"

namespace qz::audio::core {

// Replaces x by (x + 1.0e-18) - 1.0e-18 in single precision: a denormal is
// swallowed by the addition and never reaches the multiplier again. This is
// the filters' inline form of the kernels' PreventDenormalFloat; it has its
// own name because an inline and an out-of-line function of one name would
// share a symbol, and a caller reading the result could be linked to the
// one that returns nothing. It relies on strict float evaluation (no
// fast-math, no contraction), which the build guarantees, so the compiler may
// not fold the pair away.
inline float FlushDenormal(float& x) {
    x = (x + 1.0e-18f) - 1.0e-18f;
    return x;
}

struct IFilter {
    enum FilterOutputMode : int {
        kOutputWrite = 0,  // the filter's output replaces the output channel
        kOutputAdd = 1,    // any other value: it is added to what is there
    };

    // Six pointers that walk through one channel's block together.
    struct LocationParams {
        float* mpInput = nullptr;   // x: the block's input samples
        float* mpTap = nullptr;     // element i: the line at the current delay before sample i
        float* mpOldTap = nullptr;  // the same at the previous delay, during a change
        float* mpRamp = nullptr;    // the old tap's weight, during a change
        float* mpWrite = nullptr;   // w: what enters the line for sample i
        float* mpOutput = nullptr;  // y: the block's output samples

        void Advance(int count);
    };

    using ApplyFunc = void (*)(IFilter* filter, int count, FilterOutputMode mode, int channel,
                               LocationParams* location);
    using ResetFunc = void (*)(IFilter* filter);

    ApplyFunc mApply = nullptr;
    ResetFunc mReset = nullptr;
    // How many samples beyond the block the filter reads from its tap.
    int mTapExtent = 0;
};

}  // namespace qz::audio::core
