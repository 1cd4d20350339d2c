#pragma once

// The runtime's input words: the host queues button events, stick events
// and pointer positions as packed 32-bit words between updates; every tick
// turns the queued words into clip events, button transitions and listener
// calls (VexAnimationPoolData, VexInput.cpp).

#include <cstdint>

// Input type numbers the runtime itself knows.
constexpr int32_t kVexInputPointerMove = 200;
constexpr int32_t kVexInputStickLeft = 501;
constexpr int32_t kVexInputStickRight = 502;

// Input states.
enum VexInputStateValue : int32_t {
    kVexInputPress = 0,
    kVexInputRelease = 1,
    kVexInputCarried = 2,
    kVexInputWheelUp = 3,
    kVexInputWheelDown = 4,
    kVexInputMove = 5,
};

// Controllers 2 and 3 are the two pointers; 13 is "no controller".
constexpr int32_t kVexFirstPointerController = 2;
constexpr int32_t kVexNoController = 13;

// A stick sample: `kind` is the stick's input type (501 or 502).
struct VexAnalogStickInfo {
    float x;
    float y;
    uint8_t controller;
    int32_t kind;
};

// One decoded input word.
struct VexDecodedInput {
    int32_t type = 0;
    int32_t state = 0;
    int32_t controller = 0;
    bool pointer = false;  // a pointer position word
    int32_t x = 0;
    int32_t y = 0;
};

constexpr bool VexIsPointerController(int32_t controller) {
    return controller == 2 || controller == 3;
}

// Button event: bits 0-1 = 01, 2-9 controller, 10-16 state, 17-31 type.
uint32_t VexPackButtonInput(int32_t type, int32_t state, int32_t controller);
// Pointer position: bits 0-1 = 00, 2-9 controller, 10-20 y, 21-30 x and
// bit 31 for a negative x.
uint32_t VexPackPointerInput(int32_t x, int32_t y, int32_t controller);
VexDecodedInput VexDecodeInput(uint32_t word);
