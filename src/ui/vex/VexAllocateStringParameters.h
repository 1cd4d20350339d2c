#pragma once

// The layout request a text field hands to the host's AllocateString
// (slot 18): 24 fields in this order, read by name on the host side.

#include <cstdint>

#include "ui/vex/VexMatrix.h"

struct VexAllocateStringParameters {
    const char* fontName = nullptr;  // format's font, else the font character's, else null
    VexRect bounds;                  // in: the field's box; out: the laid-out box
    int32_t alignment = 0;
    int32_t autoSize = 3;
    int32_t lineCount = 0;  // out
    float width = 0.0f;     // out
    uint32_t multiline = 0;
    uint32_t wordWrap = 0;
    uint32_t textColour = 0;
    uint32_t backgroundColour = 0;
    uint32_t borderColour = 0;
    uint32_t background = 0;
    uint32_t border = 0;
    float textWidth = 0.0f;   // out
    float textHeight = 0.0f;  // out
    float fontSize = 0.0f;
    int32_t scroll = 1;
    const char* text = nullptr;
    uint32_t changes = 0;
    void* previousString = nullptr;  // already released; for the host's records
    uint32_t style = 0;
    int32_t indent = -1;
    int32_t leftMargin = -1;
    int32_t rightMargin = -1;
};
