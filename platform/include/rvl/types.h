#pragma once

// Basic types shared by the console services.

#include <cstddef>
#include <cstdint>

// The console's boolean: any non-zero value is true.
using BOOL = int;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// A colour of four 8-bit components, as the graphics pipe and the fatal
// screen take it.
struct GXColor {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
