#pragma once

// The instruction words of compiled input states and the register map that
// the compiler writes and the executor reads. Words are built and taken apart
// with shifts and masks only, so the layout is the same on every host.

#include <bit>
#include <cstdint>

using tInputOpCode = uint32_t;

enum eInputOpCodes : int32_t {
    OP_LOAD_CONST = 0,
    OP_MOVE,
    OP_BRANCH_IF_ZERO,
    OP_JUMP,
    OP_OR,
    OP_AND,
    OP_GT,
    OP_GE,
    OP_LT,
    OP_LE,
    OP_EQ,
    OP_NE,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MAX,
    OP_MIN,
    OP_POW,
    OP_ATAN2,
    OP_ATAN,
    OP_SIN,
    OP_COS,
    OP_EXP,
    OP_LOG,
    OP_FLOOR,
    OP_CEIL,
    OP_ABS,
    OP_SQRT,
    OP_MINRADIAN,
    OP_NEG,
    OP_NOT,
    OP_END,  // 32
};

// How a button is read: its value or one of the flags the pad keeps for it.
// Unspecified takes the modifier in force where the button is compiled;
// illegal only answers a failed name lookup.
enum eButtonModifiers : int32_t {
    kModifierValue = 0,
    kModifierHeld = 1,
    kModifierPressed = 2,
    kModifierReleased = 3,
    kModifierRepeat = 4,
    kModifierUnspecified = 5,
    kModifierIllegal = 6,
};

namespace inputcode {

constexpr int32_t kNumTempRegisters = 64;
constexpr int32_t kFirstConfigRegister = 64;
constexpr int32_t kNumConfigRegisters = 32;
constexpr int32_t kFirstButtonRegister = 96;
constexpr int32_t kNumButtons = 154;
constexpr int32_t kNumModifierRegisters = 6;
constexpr int32_t kFirstZeroRegister = 1020;
constexpr uint32_t kMaxSkip = 0xFFFF;

constexpr int32_t buttonToRegister(int32_t button, int32_t modifier) {
    return kFirstButtonRegister + kNumModifierRegisters * button + modifier;
}
constexpr int32_t configToRegister(int32_t index) {
    return kFirstConfigRegister + index;
}

// Operation word: opcode 31-26, destination 25-20, A 19-10, B 9-0.
constexpr tInputOpCode makeOp(int32_t op, int32_t dest, int32_t a, int32_t b) {
    return (static_cast<uint32_t>(op & 0x3F) << 26) | (static_cast<uint32_t>(dest & 0x3F) << 20) |
           (static_cast<uint32_t>(a & 0x3FF) << 10) | static_cast<uint32_t>(b & 0x3FF);
}
// Jump word: opcode 31-26, tested register 25-16, words to skip 15-0.
constexpr tInputOpCode makeJump(int32_t op, int32_t reg, uint32_t skip) {
    return (static_cast<uint32_t>(op & 0x3F) << 26) | (static_cast<uint32_t>(reg & 0x3FF) << 16) |
           (skip & kMaxSkip);
}
constexpr tInputOpCode makeEnd() {
    return static_cast<uint32_t>(OP_END) << 26;
}
constexpr tInputOpCode constantWord(float value) {
    return std::bit_cast<uint32_t>(value);
}

constexpr int32_t opcodeOf(tInputOpCode word) {
    return static_cast<int32_t>(word >> 26);
}
constexpr int32_t destOf(tInputOpCode word) {
    return static_cast<int32_t>((word >> 20) & 0x3F);
}
constexpr int32_t regAOf(tInputOpCode word) {
    return static_cast<int32_t>((word >> 10) & 0x3FF);
}
constexpr int32_t regBOf(tInputOpCode word) {
    return static_cast<int32_t>(word & 0x3FF);
}
constexpr int32_t jumpRegOf(tInputOpCode word) {
    return static_cast<int32_t>((word >> 16) & 0x3FF);
}
constexpr uint32_t skipOf(tInputOpCode word) {
    return word & kMaxSkip;
}
constexpr float floatOf(tInputOpCode word) {
    return std::bit_cast<float>(word);
}

}  // namespace inputcode
