#pragma once

// How every effect hands its drawing to the renderer: the caller pushes the
// draw state and sets the fields it needs; QueueFXQuads takes an element of
// the class the vertices call for, fills its header from the current
// viewport, view, draw state and texture state, records one quad batch in
// vertex format 0 into the frame's display-list buffer and queues it on the
// draw state's layer under the draw state's sort key; the caller pops.

#include <cstdint>

class tListElement;

// What each vertex carries, which picks the element class.
enum class eFXVertexKind : int32_t {
    kTexture,        // position, one texture pair: tTEXElement, the caller's shader
    kColourTexture,  // position, colour, one texture pair: tCLRTEXElement with CLRTEX
    kColour,         // position, colour: tCLRElement with CLR
    kTwoTextures,    // position, two texture pairs: tBelinElement, the caller's shader
};

struct tFXVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint8_t colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    float uv[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
};

// A colour channel as a vertex byte: 255 × channel clamped to 0-255 and
// truncated (NaN gives 0).
uint8_t FXColourByte(float channel);

// Fills a quad over the rectangle from (left, top) to (right, bottom), its
// first texture pair running from (0, 0) to (uMax, vMax), corners in the
// order the quads are drawn: top left, top right, bottom right, bottom left.
// Depth, colour and the second pair are left as they are.
void SetFXRect(tFXVertex (&quad)[4], float left, float top, float right, float bottom,
               float uMax = 1.0f, float vMax = 1.0f);

// Queues `count` vertices (a multiple of four) as quads. Null when the frame
// has no room for the element or its list; nothing is queued then. The
// shader is used for the two kinds that take one; the others have their own.
tListElement* QueueFXQuads(eFXVertexKind kind, int shader, const tFXVertex* vertices, int count);
