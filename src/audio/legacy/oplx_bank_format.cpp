/*
 * Computes how many bytes an operation's state takes and maps operation numbers to names. Sizes
 * come from fixed fields plus counts and flags stored in the state, fetched through a caller's
 * callback, so the function needs no knowledge of where the state lives or how long it is. The
 * bank checker relies on these sizes to keep each module state inside its instance.
 */
#include "audio/legacy/oplx_bank_format.h"

#include <algorithm>

namespace oplx {

// An unknown opcode gives 0, which would pass nearly any bounds test, so the number must be
// checked beforehand. A new operation needs a case here, with its counts inside the fixed part so
// that a count read as 0 still gives the minimum size.
uint32_t StateBytes(uint8_t opcode,
                    uint32_t (*read)(const void* context, uint32_t offset, uint32_t width),
                    const void* context) {
    const auto byte = [&](uint32_t offset) { return read(context, offset, 1); };
    switch (opcode) {
        case kOpClassDestructor:
            return kDestructorStateBytes;
        case kOpClassData:
            return kDataStateBytes + 4u * byte(16);
        case kOpGlobalVariable:
            return kGlobalStateBytes;
        case kOpCreate:
            return 4;
        case kOpDestroy:
            return kDestroyBlockBytes;
        case kOpCallFunction: {
            // The flag at 8 adds 8 bytes per argument on top of the 4 each always takes. With 3
            // arguments that is 12 + 24 + 4 + 12 = 52 bytes, or 28 without the flag.
            const uint32_t count = byte(9);
            return 12u + (byte(8) != 0 ? 8u * count : 0u) + 4u + 4u * count;
        }
        case kOpCounter:
            return 24;
        case kOpRandom:
            return 16;
        case kOpRandomShuffle:
            // Entries take 1 byte when the byte at 2 is 1 and 2 bytes otherwise, so 10 entries
            // give 26 or 36.
            return 16u + read(context, 10, 2) * (byte(2) == 1 ? 1u : 2u);
        case kOpRandomWeighted:
            return 20;
        case kOpRangeTrigger:
            return 24;
        case kOpDelayTrigger:
            return 16;
        case kOpStateGenerator:
            return 8u + 4u * byte(2);
        case kOpMerge:
        case kOpAdd:
            return 4u + 4u * byte(0);
        case kOpMin:
        case kOpMax:
            // The first input is read even when the count is 0.
            return 4u + 4u * std::max<uint32_t>(byte(0), 1u);
        case kOpEnvelope:
            return 24u + 8u * byte(16);
        case kOpTable:
            return 16;
        case kOpDelayLine:
            return 12u + 4u * read(context, 2, 2);
        case kOpMultiplexer:
        case kOpScale:
        case kOpAddMax:
            return 8u + 4u * byte(0);
        case kOpDemultiplexer:
            return 12u + 4u * byte(0);
        case kOpSubtract:
        case kOpMultiply:
        case kOpDivide:
        case kOpModulo:
        case kOpMin2:
        case kOpMax2:
        case kOpAdd2:
            return 8;
        case kOpPlayer:
            // Two inputs with both flags set take 28 + 24 + 8 + 32 = 92 bytes.
            return kPlayerInputs + kPlayerInputBytes * byte(kPlayerInputCount) +
                   (byte(kPlayerPositionFlag) != 0 ? 8u : 0u) +
                   (byte(kPlayerExtraFlag) != 0 ? 32u : 0u);
        case kOpOscillator:
            return 16;
        case kOpRamp:
            return 28;
        case kOpSubtractMin:
        case kOpMultiplyMax:
        case kOpScale2:
            return 12;
        case kOpFunction:
            return kFunctionStateBytes + 4u * byte(24);
        case kOpControlClass: {
            // With 2 members and the flag at 12 set, the size is 16 + 16 + 8 + 8 = 48 bytes;
            // without the flag it is 32.
            const uint32_t count = byte(13);
            return kControlHeaderBytes + (byte(12) != 0 ? 8u * count : 0u) + 8u + 4u * count;
        }
        case kOpSetGlobalVariable:
            return 24;
        default:
            return 0;
    }
}

const char* OperationName(uint8_t opcode) {
    // Indexed by opcode, so the order must follow the Opcode enum. A missing entry would shift the
    // later names and leave a null at the end without a compile error.
    static const char* const kNames[kOperationCount] = {
        "class_destructor",
        "class_data",
        "global_variable",
        "create",
        "destroy",
        "call_function",
        "counter",
        "random",
        "shuffle",
        "weighted",
        "range_trigger",
        "delay_trigger",
        "state_generator",
        "merge",
        "envelope",
        "table",
        "delay_line",
        "mux",
        "demux",
        "min",
        "max",
        "scale",
        "add",
        "subtract",
        "multiply",
        "divide",
        "modulo",
        "player",
        "oscillator",
        "ramp",
        "add_max",
        "subtract_min",
        "multiply_max",
        "min2",
        "max2",
        "scale2",
        "add2",
        "function",
        "control_class",
        "set_global",
    };
    return opcode < kOperationCount ? kNames[opcode] : nullptr;
}

}  // namespace oplx
