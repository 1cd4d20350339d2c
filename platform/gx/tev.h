#pragma once

// The texture environment: up to 16 combiner stages in integer arithmetic
// (see docs/gx-tev.md). Values are fixed point with 8 fraction bits; a stage
// writes one of four registers, and the pixel's colour is the last stage's
// output truncated to 8 bits.

#include <cstdint>

#include "gx/gpu_state.h"

namespace gx {

// Fixed-point colour with 8 fraction bits per component (r, g, b, a).
struct TevColour {
    int32_t c[4] = {};
};

struct TevInputs {
    Rgba texture[16];     // the sample of each stage's map (if it has one)
    Rgba rasterised[16];  // the colour channel each stage selects
};

// One combiner (pure, for tests): d ± lerp(a, b, c) with bias, scale, clamp.
int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, const TevStageConfig::Combiner& op);

// The enabled stages compiled for one draw: each argument becomes an index
// into one flat table of inputs, and the per-draw constants (konst values,
// the registers' starting values, bias and scale) are taken once.
struct TevSpanInputs;

struct TevProgram {
    // Slots of the table, four components each.
    enum Slot : uint8_t { kPrev, kC0, kC1, kC2, kTex, kRas, kKonst, kOne, kHalf, kZero, kSlots };
    struct Combiner {
        uint8_t a[4], b[4], c[4], d[4];  // table index per component
        TevStageConfig::Combiner op;
        bool compare = false;
        // Whether a, b and c can leave 0-255 (the runs then clamp them).
        bool clampInputs = false;
        // The span version's shape (tev_span::kZeroA, kZeroDAndBias): the
        // inputs it never reads.
        uint8_t shape = 0;
        // The operation's constants: bias and the clamp range.
        int32_t bias = 0, low = 0, high = 0;
        // The combiner's components (0-2 for colour, 3 for alpha) into
        // `out`, specialised on the scale and on whether a, b and c can
        // leave 0-255 (when they cannot, their clamps are left out).
        void (*run)(const int32_t* table, const Combiner& k, int32_t* out) = nullptr;
        // The same over the first `count` pixels (a multiple of eight) of a
        // span: row `index` of the table holds that entry for every pixel.
        void (*runSpan)(const int32_t (*table)[kSpan], const Combiner& k, int32_t (*out)[kSpan],
                        int count) = nullptr;
    };
    struct Stage {
        Combiner colour, alpha;
        int32_t konst[4];
        bool readsKonst = false;
        // The components of the texture, rasterised and konst rows the
        // stage's span runs read (bit c for component c).
        uint8_t textureRows = 0xF, rasterisedRows = 0xF, konstRows = 0xF;
    };
    int stages = 1;
    Stage stage[16];
    int32_t registers[4][4];  // PREV, C0, C1, C2 at the start of each pixel
    // The table every pixel starts from: the registers and the constants.
    int32_t initial[kSlots * 4];
    // The rows of it a span (RunTevSpan) needs: the registers read before a
    // stage writes them (PREV also when no stage writes it) and the
    // constants read. Those no stage writes (`constantRows`: the constants
    // and the registers left alone) keep their values from span to span in
    // a table kept by the caller (TevSpanTable); the others (`spanRows`)
    // start each span again.
    uint8_t spanRows[kSlots * 4];
    int spanRowCount = 0;
    uint8_t constantRows[kSlots * 4];
    int constantRowCount = 0;
    // Whether every stage that reads the konst rows reads the same values:
    // then they are constant rows too, set once.
    bool konstConstant = false;
    bool anyCompare = false;  // a stage uses the compare operations
    // Converts the first `count` (a multiple of eight) bytes of the input
    // rows in `mask` (bit c for row c) to rows of the table (x.8 fixed
    // point), chosen with the combiners' versions.
    void (*fixedRows)(const uint8_t (*input)[kSpan], int32_t (*rows)[kSpan], int count,
                      unsigned mask) = nullptr;
    // The whole span eight pixels at a time, every stage in registers, for
    // programs whose combiners all multiply b by c (a, d and bias zero, no
    // compare); null for the others, which go combiner by combiner.
    void (*fusedSpan)(const TevProgram& program, const TevSpanInputs& inputs, int count,
                      Rgba* out) = nullptr;
    // A program of one stage into PREV whose combiners each pass d on as it
    // is (a zero, and b or c zero: no lerp), from a texture or rasterised
    // input with no bias and a scale of one (its byte x.8 stays in every
    // clamp's range) or from a constant: each output component of a span is
    // then that input's byte row, or one byte for the draw (`passBytes`).
    // The flat-coloured and plainly textured draws' programs.
    bool passSpan = false;
    uint8_t passSlot[4];       // kTex, kRas, or kZero for a constant
    uint8_t passComponent[4];  // of the input
    uint8_t passBytes[4][kSpan];
};

// The TEV over a span of up to kSpan pixels at once, entry by entry: the
// same arithmetic as RunTevProgram for each pixel, in a layout the compiler
// turns into vector instructions.
struct TevSpanInputs {
    // Per stage and component (r, g, b, a), the value of each pixel; pixels
    // past the span's length hold any earlier, valid value.
    const uint8_t (*texture[16])[kSpan] = {};
    const uint8_t (*rasterised[16])[kSpan] = {};
};
// The table of a span's TEV, kept from span to span by its caller (a
// thread's shader): the program whose constant rows it holds, or null.
// Whoever may hand it a new program at the same address (a draw's state
// compiled again) sets `program` to null first.
struct TevSpanTable {
    alignas(32) int32_t rows[TevProgram::kSlots * 4][kSpan];
    const TevProgram* program = nullptr;
};
// The colour of the first `count` pixels of the span (out has room for
// SpanGroups(count)).
void RunTevSpan(const TevProgram& program, const TevSpanInputs& inputs, int count, Rgba* out,
                TevSpanTable& table);
// The same with a table of its own.
void RunTevSpan(const TevProgram& program, const TevSpanInputs& inputs, int count, Rgba* out);

void CompileTev(const GpuState& state, TevProgram& program);
// With `general`, CompileTev leaves programs that pass inputs on to the
// combiners (TevProgram::passSpan off): the way before, for tests and
// benchmarks.
void UseGeneralTevPasses(bool general);
// With `halves`, programs compiled after it run their AVX2 lerps as the
// SSE2 ones do, from 16-bit halves, instead of one 32-bit multiply (the
// way before, for tests and benchmarks; tev_avx2.cpp).
void UseSixteenBitTevLerps(bool halves);
// With `every`, programs compiled after it convert all four components of
// a stage's texture and rasterised inputs (and set all four konst rows)
// each span, not only those its combiners read (the way before).
void UseEveryTevInputRow(bool every);
// With `general`, programs compiled after it run combiner by combiner over
// the span's rows even where a form of their own in registers fits them
// (the tap sums, the masked blend pass and the round's other fixed
// programs, tev_avx2.cpp), and a product chain of one stage eight pixels at
// a time in 32-bit lanes rather than sixteen in 16-bit ones: the way before.
void UseGeneralTevPrograms(bool general);
Rgba RunTevProgram(const TevProgram& program, const TevInputs& inputs);

// Runs the enabled stages and returns the final colour (0-255 each).
Rgba RunTev(const GpuState& state, const TevInputs& inputs);

// The konst value of a selection (colour or alpha selection code).
int32_t KonstComponent(const GpuState& state, uint8_t selection, int component);

}  // namespace gx
