#pragma once

// A fresh graphics pipe for each test: a FIFO, a 640×480 orthographic
// projection with pixel coordinates, and helpers to draw flat quads. The
// pipe's set-up steps are free functions too, for tests that drive the pipe
// from a machine's main thread rather than from a fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gx/tev.h"
#include "gx_pass_through.h"
#include "host/gx.h"
#include "rvl/gx.h"

// A small deterministic generator for the random cases: the same seed
// gives the same cases on every run.
struct Lcg {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Between(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() & 0xFFFF) / 65535.0f;
    }
};

// `size` bytes of the generator started at `seed`.
std::vector<uint8_t> LcgBytes(size_t size, uint32_t seed);

// GXInit on `fifo`, then a 640×480 orthographic projection with pixel
// coordinates, viewport and scissor over the whole screen and no culling.
void InitPixelPipe(std::vector<uint8_t>& fifo);

// Direct position (f32 xyz), colour (RGBA8) and texture coordinate (f32 st)
// in format 0.
void SetTexturedVertexFormat();

// The frame buffer as stored: every sample plane's colour bytes (alpha as
// stored) and depths, plane by plane and row by row (the pixels alone in
// the aliased formats). Read it after a read that waits for the raster
// threads.
struct EfbPlanes {
    std::vector<uint8_t> colour;
    std::vector<uint32_t> depth;
};
EfbPlanes ReadEfbPlanes();

// A fresh context drawing on `threads` raster threads (InitPixelPipe),
// colours passed through, in the anti-aliased format where asked, under a
// less-or-equal depth test that writes and source-alpha blending, so that
// the order of the triangles shows in every pixel they share. Returns the
// pixels counted so far, read once the set-up's run is done.
uint64_t InitBlendedDepthPipe(int threads, bool antiAliased, std::vector<uint8_t>& fifo);

// The frame buffer as stored and the pixels counted since `before` (what
// InitBlendedDepthPipe returned), read once the raster threads are done;
// the thread count goes back to the default.
struct CountedFrame : EfbPlanes {
    uint64_t pixels = 0;
};
CountedFrame FinishBlendedDepthPipe(uint64_t before);

// Pixel `p`'s inputs of the span's first `stages` stages, for the
// pixel-at-a-time program (a missing row gives the default colour).
gx::TevInputs PixelTevInputs(const gx::TevSpanInputs& span, int stages, int p);

class GxTest : public ::testing::Test {
protected:
    void SetUp() override;

    void UseColourPipeline() { SetColourPassThrough(); }
    void DrawColourQuad(float x0, float y0, float x1, float y1, GXColor colour, float z = 0.0f);
    GXColor Pixel(int x, int y) { return host::gx::ReadEfbColour(x, y); }

    std::vector<uint8_t> fifo_ = std::vector<uint8_t>(1u << 20);
};

// Writes a texture in the console's tiled layout from a function of (x, y);
// independent of the decoder under test.
std::vector<uint8_t> EncodeTiled(uint32_t format, uint32_t width, uint32_t height,
                                 uint32_t (*texel)(uint32_t x, uint32_t y));
