#pragma once

// Host-side access to the graphics processor: reading the embedded frame
// buffer, declaring memory the command stream may address, stalling the
// processor (to exercise hang recovery) and its statistics.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rvl/types.h"

namespace host::gx {

// One pixel of the embedded frame buffer (640 × 528), as the pixel engine
// stores it; alpha reads 255 in the formats without alpha.
GXColor ReadEfbColour(int x, int y);
uint32_t ReadEfbDepth(int x, int y);
// The rectangle as RGBA rows (width × height × 4 bytes).
std::vector<uint8_t> ReadEfb(int x, int y, int width, int height);

// Declares host memory the graphics processor may address by physical
// address; reads and writes through it stay inside [base, base + size).
void AddMemoryRegion(void* base, size_t size, uint32_t physical);
// Declares host memory outside the arenas that GX calls may name by pointer
// (vertex arrays above all, whose call gives no size): reads through such a
// pointer stay inside [base, base + size). An array in neither an arena nor
// declared memory reads as zeros.
void DeclareMemory(const void* base, size_t size);

// A stalled graphics processor consumes nothing: no token, breakpoint or
// copy completes until it is released. In a run, the processor consumes the
// FIFO on the machine's timeline after each GXFlush, at its modelled cost,
// and its tokens and breakpoint are interrupts at their modelled times; each
// machine boots a fresh processor. Without a machine, a GXFlush completes
// all the work it starts before returning.
void SetGpuStalled(bool stalled);

// Whether the processor fills pixels; on by default. Off, it still runs
// every command at its modelled cost, with its tokens, interrupts and
// statistics, but shades no triangle and copies nothing: what copies write
// keeps its old bytes. A copy's clear still clears, so the frame buffer
// starts each frame as a drawn run's does. For headless
// runs that nobody looks at between their screenshots; the game's own
// behaviour does not change, as it never reads pixels back.
void SetDrawing(bool drawing);
// Held by any holder (0-31, the caller's numbering), the processor fills
// pixels whatever SetDrawing asks, for the commands written from the hold to
// its release wherever the processor consumes them. A game holds drawing
// for what it draws once and shows later: a frame it grabs to show behind a
// menu or a load screen, a texture it draws once and keeps showing while
// the game is paused. A screenshot then sees what a run that draws every
// frame made. Each holder's hold is its own: one letting go leaves the
// others'.
void HoldDrawing(uint32_t holder, bool held);

// Whether the raster threads go on shading the processor's draws while the
// CPU goes on, as the console's processor works beside its CPU; off by
// default. The CPU waits for the pixels only where the game waits for the
// console's processor (a token or breakpoint interrupt reaching the game,
// a copy, the host reading the frame buffer), so the output is the same
// for a game that leaves the memory its queued draws read alone until the
// processor is done with them, as the console requires.
void SetShadingBesideCpu(bool beside);
// Whether the processor reads the command stream on a host thread of its own
// while the game's CPU builds the next frame, as the console's processor
// does; off by default. Its tokens, breakpoint and copies keep their times
// and their order among the other interrupts: the CPU waits for the stream
// only when its own time reaches a point the stream has not yet passed, when
// it reads the FIFO's position or changes its breakpoint, and when the host
// reads the frame buffer. As with shading beside the CPU, the output is the
// same for a game that leaves the memory its queued commands read (vertex
// arrays, display lists, textures) alone until the processor is done.
void SetStreamBesideCpu(bool beside);

// Converts an external frame buffer (YUV 4:2:2, Y0 U Y1 V per pixel pair,
// BT.601 studio range) of width × height pixels to RGB rows.
void XfbToRgb(const uint8_t* xfb, int width, int height, uint8_t* rgb);

struct GpuStats {
    uint64_t cycles;        // modelled processor cycles so far
    uint64_t pixels;        // pixels shaded
    uint64_t droppedBytes;  // command bytes that found the FIFO full
    int64_t busyUntil;      // virtual time the processor finishes its queued work
    uint64_t shortReads;    // reads cut short at the end of their memory (zeros instead)
    uint64_t runsBeside;    // command runs the stream's own thread went on with
};
GpuStats Stats();

}  // namespace host::gx
