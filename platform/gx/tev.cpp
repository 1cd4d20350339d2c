#include "gx/tev.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gx/tev_span.h"
#include "gx/vector_level.h"

namespace gx {

namespace {

constexpr int32_t kOne = 256;         // 1.0 in x.8
constexpr int32_t kMax = 255 * kOne;  // clamp ceiling (255.0)
constexpr int32_t kRegisterMin = -1024 * kOne;
constexpr int32_t kRegisterMax = 1023 * kOne + 255;

int32_t Fixed(uint8_t v) {
    return int32_t{v} * kOne;
}

// a and b of a lerp read 0-255 (with fraction); c reads the integer part
// 0-255 and is stretched so that 255 means exactly one.
int32_t AsInput(int32_t v) {
    return std::clamp(v, 0, kMax + 255);
}
int32_t AsWeight(int32_t v) {
    int32_t c = std::clamp(v >> 8, 0, 255);
    return c + (c >> 7);
}

}  // namespace

int32_t KonstComponent(const GpuState& s, uint8_t selection, int component) {
    if (selection < 8) {
        // 1, 7/8, 3/4, 5/8, 1/2, 3/8, 1/4, 1/8.
        static constexpr int32_t kFractions[8] = {255, 224, 192, 160, 128, 96, 64, 32};
        return kFractions[selection];
    }
    if (selection >= 0x0C && selection < 0x10) {
        const Rgba& k = s.konst[selection - 0x0C];
        const uint8_t v[4] = {k.r, k.g, k.b, k.a};
        return v[component];
    }
    if (selection >= 0x10 && selection < 0x20) {
        const Rgba& k = s.konst[selection & 3];
        const uint8_t v[4] = {k.r, k.g, k.b, k.a};
        return v[(selection - 0x10) >> 2];
    }
    return 0;
}

namespace {

// The combiner, inlined into the per-pixel loop.
[[gnu::always_inline]] inline int32_t Combine(int32_t a, int32_t b, int32_t c, int32_t d,
                                              const TevStageConfig::Combiner& op) {
    int32_t weight = AsWeight(c);
    int64_t lerp = (int64_t{AsInput(a)} * (256 - weight) + int64_t{AsInput(b)} * weight) >> 8;
    int64_t bias = op.bias == 1 ? kOne * 128 : op.bias == 2 ? -kOne * 128 : 0;
    int64_t value = op.subtract ? int64_t{d} - lerp : int64_t{d} + lerp;
    value += bias;
    switch (op.scale) {
        case 1:
            value *= 2;
            break;
        case 2:
            value *= 4;
            break;
        case 3:
            value >>= 1;
            break;
        default:
            break;
    }
    if (op.clamp) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMax));
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, kRegisterMin, kRegisterMax));
}

}  // namespace

int32_t TevCombine(int32_t a, int32_t b, int32_t c, int32_t d, const TevStageConfig::Combiner& op) {
    return Combine(a, b, c, d, op);
}

namespace {

// The compare operations: d + (a op b ? c : 0), comparing 8-bit parts.
int32_t Compare(const int32_t a[4], const int32_t b[4], int32_t c, int32_t d, int component,
                uint32_t mode, bool alphaCombiner, const TevStageConfig::Combiner& op) {
    auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v >> 8, 0, 255)); };
    bool equal = mode & 1;
    uint32_t left = 0, right = 0;
    switch (mode >> 1) {
        case 0:  // R8
            left = byte(a[0]);
            right = byte(b[0]);
            break;
        case 1:  // GR16
            left = byte(a[1]) << 8 | byte(a[0]);
            right = byte(b[1]) << 8 | byte(b[0]);
            break;
        case 2:  // BGR24
            left = byte(a[2]) << 16 | byte(a[1]) << 8 | byte(a[0]);
            right = byte(b[2]) << 16 | byte(b[1]) << 8 | byte(b[0]);
            break;
        default:  // per component (RGB8 for colour, A8 for alpha)
            left = byte(a[alphaCombiner ? 3 : component]);
            right = byte(b[alphaCombiner ? 3 : component]);
            break;
    }
    bool pass = equal ? left == right : left > right;
    int64_t value = int64_t{d} + (pass ? AsInput(c) : 0);
    if (op.clamp) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMax));
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, kRegisterMin, kRegisterMax));
}

#if !defined(__SSE2__)
// Builds without SSE2: the compare combiners pixel by pixel.
// A colour compare combiner over the first `count` pixels of a span: each
// pixel's three components are found before any is written (the compare of
// one component reads the others, which may be its destination's rows).
void RunColourCompareSpan(const int32_t (*table)[kSpan], const TevProgram::Combiner& k,
                          int32_t (*out)[kSpan], int count) {
    const uint32_t mode = static_cast<uint32_t>(k.op.scale) << 1 | (k.op.subtract ? 1u : 0u);
    for (int p = 0; p < count; ++p) {
        int32_t a[4], b[4], result[3];
        for (int i = 0; i < 4; ++i) {
            a[i] = table[k.a[i < 3 ? i : 0]][p];
            b[i] = table[k.b[i < 3 ? i : 0]][p];
        }
        for (int i = 0; i < 3; ++i) {
            result[i] = Compare(a, b, table[k.c[i]][p], table[k.d[i]][p], i, mode, false, k.op);
        }
        for (int i = 0; i < 3; ++i) {
            out[i][p] = result[i];
        }
    }
}

// An alpha compare combiner over a span, as RunTevProgram runs it.
void RunAlphaCompareSpan(const int32_t (*table)[kSpan], const TevProgram::Combiner& k,
                         int32_t (*out)[kSpan], int count) {
    const uint32_t mode = static_cast<uint32_t>(k.op.scale) << 1 | (k.op.subtract ? 1u : 0u);
    const uint32_t alphaMode = mode >= 6 ? mode : 6 | (mode & 1);
    for (int p = 0; p < count; ++p) {
        const int32_t a[4] = {0, 0, 0, table[k.a[3]][p]};
        const int32_t b[4] = {0, 0, 0, table[k.b[3]][p]};
        out[3][p] = Compare(a, b, table[k.c[3]][p], table[k.d[3]][p], 3, alphaMode, true, k.op);
    }
}

#endif

}  // namespace

namespace {

// The table slot of a colour argument, and whether it reads the alpha.
void ColourSlot(uint8_t arg, uint8_t& slot, bool& alpha) {
    static constexpr uint8_t kSlot[16] = {
        TevProgram::kPrev, TevProgram::kPrev, TevProgram::kC0,    TevProgram::kC0,
        TevProgram::kC1,   TevProgram::kC1,   TevProgram::kC2,    TevProgram::kC2,
        TevProgram::kTex,  TevProgram::kTex,  TevProgram::kRas,   TevProgram::kRas,
        TevProgram::kOne,  TevProgram::kHalf, TevProgram::kKonst, TevProgram::kZero};
    slot = kSlot[arg & 15];
    alpha = arg < 12 && (arg & 1) != 0;
}

uint8_t AlphaSlot(uint8_t arg) {
    static constexpr uint8_t kSlot[8] = {TevProgram::kPrev,  TevProgram::kC0,  TevProgram::kC1,
                                         TevProgram::kC2,    TevProgram::kTex, TevProgram::kRas,
                                         TevProgram::kKonst, TevProgram::kZero};
    return kSlot[arg & 7];
}

void CompileOp(const TevStageConfig::Combiner& op, TevProgram::Combiner& out) {
    out.op = op;
    out.compare = op.bias == 3;
    out.bias = op.bias == 1 ? kOne * 128 : op.bias == 2 ? -kOne * 128 : 0;
    out.low = op.clamp ? 0 : kRegisterMin;
    out.high = op.clamp ? kMax : kRegisterMax;
}

// The combiner with the operation's constants taken at compile time, for
// one scale: the same result as Combine. Every term fits in 32 bits: inputs
// are at most 2^16, the lerp's products 2^24, d ± lerp + bias times four
// below 2^21. The clamps of a, b and c are left out when the program proved
// them in range (then they change nothing).
template <bool kClampInputs, int kScale>
[[gnu::always_inline]] inline int32_t CombineAs(int32_t a, int32_t b, int32_t c, int32_t d,
                                                const TevProgram::Combiner& k) {
    int32_t weight;
    if constexpr (kClampInputs) {
        weight = AsWeight(c);
        a = AsInput(a);
        b = AsInput(b);
    } else {
        int32_t w = c >> 8;
        weight = w + (w >> 7);
    }
    int32_t lerp = (a * (256 - weight) + b * weight) >> 8;
    int32_t value = (k.op.subtract ? d - lerp : d + lerp) + k.bias;
    if constexpr (kScale == 1) {
        value *= 2;
    } else if constexpr (kScale == 2) {
        value *= 4;
    } else if constexpr (kScale == 3) {
        value >>= 1;
    }
    return std::clamp(value, k.low, k.high);
}

template <bool kClampInputs, int kScale, int kFirst, int kLast>
void RunCombiner(const int32_t* table, const TevProgram::Combiner& k, int32_t* out) {
    for (int i = kFirst; i <= kLast; ++i) {
        out[i] = CombineAs<kClampInputs, kScale>(table[k.a[i]], table[k.b[i]], table[k.c[i]],
                                                 table[k.d[i]], k);
    }
}

#if defined(__SSE2__)
struct Sse2 {
    using Int = __m128i;
    static constexpr int kWidth = 4;
    static Int Load(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const Int*>(p)); }
    static void Store(int32_t* p, Int v) { _mm_store_si128(reinterpret_cast<Int*>(p), v); }
    static Int Set1(int32_t v) { return _mm_set1_epi32(v); }
    static Int Zero() { return _mm_setzero_si128(); }
    static Int Add(Int a, Int b) { return _mm_add_epi32(a, b); }
    static Int Sub(Int a, Int b) { return _mm_sub_epi32(a, b); }
    static Int And(Int a, Int b) { return _mm_and_si128(a, b); }
    static Int Or(Int a, Int b) { return _mm_or_si128(a, b); }
    static Int AndNot(Int a, Int b) { return _mm_andnot_si128(a, b); }
    static Int CmpLt(Int a, Int b) { return _mm_cmplt_epi32(a, b); }
    static Int CmpGt(Int a, Int b) { return _mm_cmpgt_epi32(a, b); }
    static Int CmpEq(Int a, Int b) { return _mm_cmpeq_epi32(a, b); }
    template <int N>
    static Int Srai(Int v) {
        return _mm_srai_epi32(v, N);
    }
    template <int N>
    static Int Slli(Int v) {
        return _mm_slli_epi32(v, N);
    }
    template <int N>
    static Int Srli(Int v) {
        return _mm_srli_epi32(v, N);
    }
    static Int MulLo16(Int a, Int b) { return _mm_mullo_epi16(a, b); }
    static Int MulHiU16(Int a, Int b) { return _mm_mulhi_epu16(a, b); }
    static Int Madd16(Int a, Int b) { return _mm_madd_epi16(a, b); }
};

template <int kFirst, int kLast>
tev_span::RunSpan ChooseSpan(int shape, bool clampInputs, uint8_t scale) {
    if (UseAvx2()) {
        return tev_span::ChooseSpanRunAvx2(kFirst == 0, shape, clampInputs, scale);
    }
    return tev_span::ChooseSpanRun<Sse2, kFirst, kLast>(shape, clampInputs, scale);
}

template <int kFirst, int kLast>
tev_span::RunSpan ChooseCompareSpan(uint32_t mode) {
    if (UseAvx2()) {
        return tev_span::ChooseCompareRunAvx2(kFirst == 0, mode);
    }
    return tev_span::ChooseCompareRun<Sse2, kFirst, kLast>(mode);
}
#else
// Without SSE2, a loop the compiler may vectorise as it can.
template <bool kClampInputs, int kScale, int kFirst, int kLast>
void RunCombinerSpan(const int32_t (*table)[kSpan], const TevProgram::Combiner& k,
                     int32_t (*out)[kSpan], int count) {
    for (int i = kFirst; i <= kLast; ++i) {
        const int32_t* a = table[k.a[i]];
        const int32_t* b = table[k.b[i]];
        const int32_t* c = table[k.c[i]];
        const int32_t* d = table[k.d[i]];
        int32_t* o = out[i];
        for (int p = 0; p < count; ++p) {
            o[p] = CombineAs<kClampInputs, kScale>(a[p], b[p], c[p], d[p], k);
        }
    }
}

template <int kFirst, int kLast>
tev_span::RunSpan ChooseSpan(int, bool clampInputs, uint8_t scale) {
    static constexpr tev_span::RunSpan kRuns[2][4] = {
        {RunCombinerSpan<false, 0, kFirst, kLast>, RunCombinerSpan<false, 1, kFirst, kLast>,
         RunCombinerSpan<false, 2, kFirst, kLast>, RunCombinerSpan<false, 3, kFirst, kLast>},
        {RunCombinerSpan<true, 0, kFirst, kLast>, RunCombinerSpan<true, 1, kFirst, kLast>,
         RunCombinerSpan<true, 2, kFirst, kLast>, RunCombinerSpan<true, 3, kFirst, kLast>}};
    return kRuns[clampInputs ? 1 : 0][scale & 3];
}
#endif

template <int kFirst, int kLast>
void ChooseRun(TevProgram::Combiner& k, bool clampInputs) {
    using Run = void (*)(const int32_t*, const TevProgram::Combiner&, int32_t*);
    static constexpr Run kRuns[2][4] = {
        {RunCombiner<false, 0, kFirst, kLast>, RunCombiner<false, 1, kFirst, kLast>,
         RunCombiner<false, 2, kFirst, kLast>, RunCombiner<false, 3, kFirst, kLast>},
        {RunCombiner<true, 0, kFirst, kLast>, RunCombiner<true, 1, kFirst, kLast>,
         RunCombiner<true, 2, kFirst, kLast>, RunCombiner<true, 3, kFirst, kLast>}};
    k.run = kRuns[clampInputs ? 1 : 0][k.op.scale & 3];
    // The span version also by shape.
    bool zeroA = true, zeroD = k.bias == 0;
    for (int i = kFirst; i <= kLast; ++i) {
        zeroA = zeroA && k.a[i] / 4 == TevProgram::kZero;
        zeroD = zeroD && k.d[i] / 4 == TevProgram::kZero;
    }
    const int shape = (zeroA ? tev_span::kZeroA : 0) | (zeroD ? tev_span::kZeroDAndBias : 0);
    k.shape = static_cast<uint8_t>(shape);
    k.clampInputs = clampInputs;
    k.runSpan = ChooseSpan<kFirst, kLast>(shape, clampInputs, k.op.scale);
    if (k.compare) {
        // Compares read every input row.
        k.shape = 0;
#if defined(__SSE2__)
        k.runSpan = ChooseCompareSpan<kFirst, kLast>(static_cast<uint32_t>(k.op.scale) << 1 |
                                                     (k.op.subtract ? 1u : 0u));
#else
        k.runSpan = kFirst == 0 ? RunColourCompareSpan : RunAlphaCompareSpan;
#endif
    }
}

// Whether table entries can hold a value outside 0-255 (with fraction): the
// registers, until a clamping stage writes them. Inputs, konst values and
// the constants never do.
struct TevRanges {
    bool wide[16];  // PREV, C0, C1, C2 × four components
    bool Wide(uint8_t index) const { return index < 16 && wide[index]; }
    bool AnyWide(const TevProgram::Combiner& k, int first, int last) const {
        for (int i = first; i <= last; ++i) {
            if (Wide(k.a[i]) || Wide(k.b[i]) || Wide(k.c[i]))
                return true;
        }
        return false;
    }
};

void CompileColour(const TevStageConfig::Combiner& op, TevProgram::Combiner& out) {
    const uint8_t args[4] = {op.a, op.b, op.c, op.d};
    uint8_t* targets[4] = {out.a, out.b, out.c, out.d};
    for (int k = 0; k < 4; ++k) {
        uint8_t slot = TevProgram::kZero;
        bool alpha = false;
        if (args[k] < 16) {
            ColourSlot(args[k], slot, alpha);
        }
        for (int i = 0; i < 4; ++i) {
            targets[k][i] = static_cast<uint8_t>(slot * 4 + (alpha ? 3 : i));
        }
    }
    CompileOp(op, out);
}

void CompileAlpha(const TevStageConfig::Combiner& op, TevProgram::Combiner& out) {
    const uint8_t args[4] = {op.a, op.b, op.c, op.d};
    uint8_t* targets[4] = {out.a, out.b, out.c, out.d};
    for (int k = 0; k < 4; ++k) {
        uint8_t slot = args[k] < 8 ? AlphaSlot(args[k]) : uint8_t{TevProgram::kZero};
        for (int i = 0; i < 4; ++i) {
            targets[k][i] = static_cast<uint8_t>(slot * 4 + 3);
        }
    }
    CompileOp(op, out);
}

}  // namespace

namespace {
void FixedRows(const uint8_t (*input)[kSpan], int32_t (*rows)[kSpan], int count, unsigned mask);

std::atomic<bool> generalTevPasses{false};
std::atomic<bool> everyTevInputRow{false};
std::atomic<bool> generalTevPrograms{false};

#if defined(__x86_64__) && defined(__GNUC__)
// A combiner's arguments (colour or alpha codes), scale and destination:
// adding with no bias and clamping, or a compare (its scale then the mode).
struct CombinerForm {
    uint8_t a, b, c, d;
    uint8_t scale = 0, dest = 0;
    bool compare = false;
};

bool HasForm(const TevStageConfig::Combiner& k, const CombinerForm& f) {
    return k.a == f.a && k.b == f.b && k.c == f.c && k.d == f.d && k.bias == (f.compare ? 3 : 0) &&
           !k.subtract && k.clamp && k.scale == f.scale && k.dest == f.dest;
}

// Argument codes: colour, then alpha.
constexpr uint8_t kCPrev = 0, kCC0 = 2, kCC1 = 4, kCA1 = 5, kCC2 = 6, kCA2 = 7, kCTex = 8,
                  kCOne = 12, kCHalf = 13, kCKonst = 14, kCZero = 15;
constexpr uint8_t kAPrev = 0, kAC0 = 1, kAC2 = 3, kATex = 4, kARas = 5, kAKonst = 6, kAZero = 7;

// Every stage adds its texture times its konst colour to PREV (the first
// stage to nothing), its alpha the konst alpha.
bool TapSumProgram(const GpuState& s) {
    for (int n = 0; n < std::clamp<int>(s.numTevStages, 1, 16); ++n) {
        const TevStageConfig& stage = s.stages[n];
        if (!HasForm(stage.colour, {kCZero, kCTex, kCKonst, n == 0 ? kCZero : kCPrev}) ||
            !HasForm(stage.alpha, {kAZero, kAZero, kAZero, kAKonst})) {
            return false;
        }
    }
    return true;
}

// Programs of a fixed number of stages with a form of their own.
struct ProgramForm {
    int stages;
    CombinerForm colour[6], alpha[6];
    tev_span::FusedSpan run;
};

constexpr CombinerForm kKonstAlpha = {kAZero, kAZero, kAZero, kAKonst};

const ProgramForm kProgramForms[] = {
    // The full-screen blend pass: the first texture doubled with the
    // second into C1; the third's inverse times the first's, doubled, then
    // inverted into C2; C2's alpha the konst alpha where it is greater
    // than the fifth texture's alpha (else 0); PREV C2 to C1 by that alpha.
    {6,
     {{kCZero, kCZero, kCZero, kCTex, 0, 0},
      {kCZero, kCTex, kCPrev, kCZero, 1, 2},
      {kCOne, kCZero, kCTex, kCZero, 0, 3},
      {kCC2, kCZero, kCPrev, kCZero, 1, 0},
      {kCOne, kCZero, kCPrev, kCZero, 0, 3},
      {kCC2, kCC1, kCA2, kCZero, 0, 0}},
     {kKonstAlpha,
      {kAZero, kAZero, kAZero, kAKonst, 0, 2},
      {kAZero, kAZero, kAZero, kAKonst, 0, 3},
      kKonstAlpha,
      {kAKonst, kATex, kAKonst, kAZero, 3, 3, true},
      kKonstAlpha},
     tev_span::RunMaskedBlendAvx2},
    // A texture doubled by a second one's colour, its alpha by a konst's
    // and C0's.
    {2,
     {{kCZero, kCTex, kCOne, kCZero, 0, 0}, {kCZero, kCPrev, kCTex, kCZero, 1, 0}},
     {{kAZero, kATex, kAKonst, kAZero, 0, 0}, {kAZero, kAPrev, kAC0, kAZero, 0, 0}},
     tev_span::RunDoubledTextureAvx2},
    // Two textures' half sum brightened four times, inverted four times,
    // times a third texture.
    {4,
     {{kCZero, kCTex, kCHalf, kCZero, 0, 0},
      {kCZero, kCTex, kCHalf, kCPrev, 2, 0},
      {kCOne, kCZero, kCPrev, kCZero, 2, 0},
      {kCZero, kCTex, kCPrev, kCZero, 0, 0}},
     {kKonstAlpha, kKonstAlpha, kKonstAlpha, kKonstAlpha},
     tev_span::RunBrightenedAvx2},
    // C0 by a texture, then by a second one into C1; PREV C1 plus C2 by
    // C1's alpha (C2's alpha by the rasterised alpha's inverse, then by
    // its own weight).
    {3,
     {{kCZero, kCC0, kCTex, kCZero, 0, 0},
      {kCZero, kCPrev, kCTex, kCZero, 0, 2},
      {kCZero, kCC2, kCA1, kCC1, 0, 0}},
     {{kAC2, kAZero, kARas, kAZero, 0, 0}, {kAZero, kAPrev, kAPrev, kAZero, 0, 2}, kKonstAlpha},
     tev_span::RunShadowMixAvx2},
};

// The form of its own that runs the program, or null.
tev_span::FusedSpan ProgramFormRun(const GpuState& s) {
    if (TapSumProgram(s)) {
        return tev_span::RunTapSumAvx2;
    }
    for (const ProgramForm& form : kProgramForms) {
        bool same = s.numTevStages == form.stages;
        for (int n = 0; n < form.stages && same; ++n) {
            same = HasForm(s.stages[n].colour, form.colour[n]) &&
                   HasForm(s.stages[n].alpha, form.alpha[n]);
        }
        if (same) {
            return form.run;
        }
    }
    return nullptr;
}
#endif

uint8_t FinalByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v >> 8, 0, 255));
}

// TevProgram::passSpan and its sources for a compiled program.
void ChoosePasses(TevProgram& program) {
    program.passSpan = false;
    if (program.stages != 1 || generalTevPasses.load(std::memory_order_relaxed)) {
        return;
    }
    const TevProgram::Stage& stage = program.stage[0];
    // The bytes of constant sources: the stage's combiners on the table a
    // pixel starts from (its inputs zero, as no constant reads them).
    int32_t table[TevProgram::kSlots * 4];
    std::memcpy(table, program.initial, sizeof table);
    if (stage.readsKonst) {
        std::memcpy(table + TevProgram::kKonst * 4, stage.konst, sizeof stage.konst);
    }
    int32_t out[4];
    stage.colour.run(table, stage.colour, out);
    stage.alpha.run(table, stage.alpha, out);
    auto zero = [](uint8_t row) { return row / 4 == TevProgram::kZero; };
    for (int i = 0; i < 4; ++i) {
        const TevProgram::Combiner& k = i < 3 ? stage.colour : stage.alpha;
        if (k.compare || (k.op.dest & 3) != TevProgram::kPrev || !zero(k.a[i]) ||
            (!zero(k.b[i]) && !zero(k.c[i]))) {
            return;
        }
        const int slot = k.d[i] / 4;
        if (slot == TevProgram::kTex || slot == TevProgram::kRas) {
            // d ± 0 is a byte x.8: 0 to kMax, inside both clamps' ranges.
            if (k.bias != 0 || k.op.scale != 0 || k.low > 0 || k.high < kMax) {
                return;
            }
            program.passSlot[i] = static_cast<uint8_t>(slot);
            program.passComponent[i] = static_cast<uint8_t>(k.d[i] % 4);
        } else {
            program.passSlot[i] = TevProgram::kZero;
            program.passComponent[i] = 0;
        }
        std::memset(program.passBytes[i], FinalByte(out[i]), kSpan);
    }
    program.passSpan = true;
}

// TevProgram::passSpan over a span: each component's bytes from its input
// row (zero for a stage without that input, as the combiners read it) or
// the program's constant row, interleaved into pixels.
void RunPassSpan(const TevProgram& p, const TevSpanInputs& inputs, int count, Rgba* result) {
    static const uint8_t kZeroRow[kSpan] = {};
    const uint8_t* rows[4];
    for (int c = 0; c < 4; ++c) {
        const uint8_t(*input)[kSpan] = p.passSlot[c] == TevProgram::kTex   ? inputs.texture[0]
                                       : p.passSlot[c] == TevProgram::kRas ? inputs.rasterised[0]
                                                                           : p.passBytes;
        const int row = p.passSlot[c] == TevProgram::kZero ? c : p.passComponent[c];
        rows[c] = input != nullptr ? input[row] : kZeroRow;
    }
    const int groups = SpanGroups(count);
#if defined(__SSE2__)
    static_assert(sizeof(Rgba) == 4, "pixels are stored as 32-bit words");
    for (int first = 0; first < groups; first += 8) {
        auto bytes = [&](int c) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[c] + first));
        };
        const __m128i rg = _mm_unpacklo_epi8(bytes(0), bytes(1));
        const __m128i ba = _mm_unpacklo_epi8(bytes(2), bytes(3));
        alignas(16) uint8_t pixels[8 * 4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(rg, ba));
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 16), _mm_unpackhi_epi16(rg, ba));
        std::memcpy(result + first, pixels, sizeof pixels);
    }
#else
    for (int i = 0; i < groups; ++i) {
        result[i] = Rgba{rows[0][i], rows[1][i], rows[2][i], rows[3][i]};
    }
#endif
}
}  // namespace

void UseGeneralTevPasses(bool general) {
    generalTevPasses.store(general, std::memory_order_relaxed);
}

void UseGeneralTevPrograms(bool general) {
    generalTevPrograms.store(general, std::memory_order_relaxed);
}

void UseEveryTevInputRow(bool every) {
    everyTevInputRow.store(every, std::memory_order_relaxed);
}

void CompileTev(const GpuState& s, TevProgram& program) {
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < 4; ++i) {
            program.registers[r][i] = int32_t{s.tevRegister[r][i]} * kOne;
        }
    }
    program.stages = std::clamp<int>(s.numTevStages, 1, 16);
    TevRanges ranges;
    program.anyCompare = false;
#if defined(__x86_64__) && defined(__GNUC__)
    program.fixedRows = UseAvx2() ? tev_span::FixedRowsAvx2 : FixedRows;
#else
    program.fixedRows = FixedRows;
#endif
    for (int r = 0; r < 16; ++r) {
        int32_t v = program.registers[r / 4][r % 4];
        ranges.wide[r] = v < 0 || v > kMax + 255;
    }
    for (int n = 0; n < program.stages; ++n) {
        const TevStageConfig& stage = s.stages[n];
        TevProgram::Stage& out = program.stage[n];
        CompileColour(stage.colour, out.colour);
        CompileAlpha(stage.alpha, out.alpha);
        // Both combiners read the table as the stage starts.
        ChooseRun<0, 2>(out.colour, ranges.AnyWide(out.colour, 0, 2));
        ChooseRun<3, 3>(out.alpha, ranges.AnyWide(out.alpha, 3, 3));
        program.anyCompare = program.anyCompare || out.colour.compare || out.alpha.compare;
        for (int i = 0; i < 3; ++i) {
            ranges.wide[(out.colour.op.dest & 3) * 4 + i] = !out.colour.op.clamp;
        }
        ranges.wide[(out.alpha.op.dest & 3) * 4 + 3] = !out.alpha.op.clamp;
        for (int i = 0; i < 3; ++i)
            out.konst[i] = KonstComponent(s, stage.konstColourSelect, i) * kOne;
        out.konst[3] = KonstComponent(s, stage.konstAlphaSelect, 3) * kOne;
        out.readsKonst = false;
        for (const TevProgram::Combiner* c : {&out.colour, &out.alpha}) {
            for (int i = 0; i < 4; ++i) {
                for (uint8_t index : {c->a[i], c->b[i], c->c[i], c->d[i]}) {
                    out.readsKonst = out.readsKonst || index / 4 == TevProgram::kKonst;
                }
            }
        }
    }
    std::fill(program.initial, program.initial + TevProgram::kSlots * 4, 0);
    std::copy(&program.registers[0][0], &program.registers[0][0] + 16, program.initial);
    for (int i = 0; i < 4; ++i) {
        program.initial[TevProgram::kOne * 4 + i] = kMax;
        program.initial[TevProgram::kHalf * 4 + i] = 128 * kOne;
    }
    // The rows a span starts from: the texture, rasterised and konst rows
    // are written before they are read (RunTevSpan), the registers only
    // matter until a stage writes them.
    bool needed[TevProgram::kSlots * 4] = {};
    bool written[16] = {};
    auto read = [&](uint8_t row) {
        const int slot = row / 4;
        if (slot == TevProgram::kTex || slot == TevProgram::kRas || slot == TevProgram::kKonst) {
            return;
        }
        needed[row] = needed[row] || row >= 16 || !written[row];
    };
    // What a combiner reads: its own components' rows, without the inputs
    // its shape leaves out (the vector versions do not load them; the
    // plain loop of builds without SSE2 reads every input).
#if defined(__SSE2__)
    constexpr bool kShapes = true;
#else
    constexpr bool kShapes = false;
#endif
    auto readCombiner = [&](const TevProgram::Combiner& c, int first, int last) {
        for (int i = first; i <= last; ++i) {
            if (!kShapes || (c.shape & tev_span::kZeroA) == 0) {
                read(c.a[i]);
            }
            read(c.b[i]);
            read(c.c[i]);
            if (!kShapes || (c.shape & tev_span::kZeroDAndBias) == 0) {
                read(c.d[i]);
            }
        }
    };
    // The input and konst components each stage's span runs read: what
    // readCombiner reads, and every index of a compare (its runs read the
    // other components' a and b).
    for (int n = 0; n < program.stages; ++n) {
        TevProgram::Stage& stage = program.stage[n];
        unsigned rows[TevProgram::kSlots] = {};
        auto mark = [&rows](uint8_t row) { rows[row / 4] |= 1u << (row % 4); };
        for (const TevProgram::Combiner* k : {&stage.colour, &stage.alpha}) {
            const int first = k == &stage.colour ? 0 : 3;
            const int last = k == &stage.colour ? 2 : 3;
            for (int i = k->compare ? 0 : first; i <= (k->compare ? 3 : last); ++i) {
                if (k->compare || !kShapes || (k->shape & tev_span::kZeroA) == 0) {
                    mark(k->a[i]);
                }
                mark(k->b[i]);
                mark(k->c[i]);
                if (k->compare || !kShapes || (k->shape & tev_span::kZeroDAndBias) == 0) {
                    mark(k->d[i]);
                }
            }
        }
        const bool every = everyTevInputRow.load(std::memory_order_relaxed);
        stage.textureRows = static_cast<uint8_t>(every ? 0xF : rows[TevProgram::kTex]);
        stage.rasterisedRows = static_cast<uint8_t>(every ? 0xF : rows[TevProgram::kRas]);
        stage.konstRows = static_cast<uint8_t>(every ? 0xF : rows[TevProgram::kKonst]);
    }
    for (int n = 0; n < program.stages; ++n) {
        const TevProgram::Stage& stage = program.stage[n];
        readCombiner(stage.colour, 0, 2);
        readCombiner(stage.alpha, 3, 3);
        for (int i = 0; i < 3; ++i) {
            written[(stage.colour.op.dest & 3) * 4 + i] = true;
        }
        written[(stage.alpha.op.dest & 3) * 4 + 3] = true;
    }
    for (uint8_t row = 0; row < 4; ++row) {
        read(row);  // the output leaves through PREV
    }
    program.spanRowCount = 0;
    program.constantRowCount = 0;
    for (int row = 0; row < TevProgram::kSlots * 4; ++row) {
        if (!needed[row]) {
            continue;
        }
        // Only the registers' rows are ever written (a stage's destination).
        if (row < 16 && written[row]) {
            program.spanRows[program.spanRowCount++] = static_cast<uint8_t>(row);
        } else {
            program.constantRows[program.constantRowCount++] = static_cast<uint8_t>(row);
        }
    }
    const TevProgram::Stage* firstKonst = nullptr;
    program.konstConstant = true;
    for (int n = 0; n < program.stages; ++n) {
        const TevProgram::Stage& stage = program.stage[n];
        if (!stage.readsKonst) {
            continue;
        }
        if (firstKonst == nullptr) {
            firstKonst = &stage;
        } else if (!std::equal(stage.konst, stage.konst + 4, firstKonst->konst)) {
            program.konstConstant = false;
        }
    }
    if (firstKonst == nullptr) {
        program.konstConstant = false;
    } else if (program.konstConstant) {
        for (int c = 0; c < 4; ++c) {
            const int row = TevProgram::kKonst * 4 + c;
            program.initial[row] = firstKonst->konst[c];
            program.constantRows[program.constantRowCount++] = static_cast<uint8_t>(row);
        }
    }
    // A chain of products (texture times colour, then each stage PREV
    // times another input: the usual programs) keeps PREV in registers,
    // eight pixels through every stage at once.
    program.fusedSpan = nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
    constexpr int kProduct = tev_span::kZeroA | tev_span::kZeroDAndBias;
    auto plainProduct = [](const TevProgram::Combiner& k, int first, int last, bool chained) {
        if (k.compare || k.shape != kProduct || k.clampInputs || k.op.scale != 0 || k.op.subtract ||
            (k.op.dest & 3) != TevProgram::kPrev) {
            return false;
        }
        for (int i = first; i <= last; ++i) {
            // b never reads PREV; c reads it (the same component) from the
            // second stage on, and never in the first.
            if (k.b[i] / 4 == TevProgram::kPrev ||
                (chained ? k.c[i] != i : k.c[i] / 4 == TevProgram::kPrev)) {
                return false;
            }
        }
        return true;
    };
    bool chain = !program.anyCompare && UseAvx2();
    for (int n = 0; n < program.stages && chain; ++n) {
        chain = plainProduct(program.stage[n].colour, 0, 2, n > 0) &&
                plainProduct(program.stage[n].alpha, 3, 3, n > 0);
    }
    if (chain) {
        // One stage's products fit 16 bits.
        program.fusedSpan =
            program.stages == 1 && !generalTevPrograms.load(std::memory_order_relaxed)
                ? tev_span::RunProductWordsAvx2
                : tev_span::RunProductChainAvx2;
    }
    // The game's programs with forms of their own in registers.
    if (program.fusedSpan == nullptr && UseAvx2() &&
        !generalTevPrograms.load(std::memory_order_relaxed)) {
        program.fusedSpan = ProgramFormRun(s);
    }
#endif
    ChoosePasses(program);
}

Rgba RunTevProgram(const TevProgram& p, const TevInputs& inputs) {
    int32_t table[TevProgram::kSlots * 4];
    std::memcpy(table, p.initial, sizeof table);
    int32_t* tex = table + TevProgram::kTex * 4;
    int32_t* ras = table + TevProgram::kRas * 4;
    for (int n = 0; n < p.stages; ++n) {
        const TevProgram::Stage& stage = p.stage[n];
        const Rgba& t = inputs.texture[n];
        const Rgba& r = inputs.rasterised[n];
        tex[0] = Fixed(t.r);
        tex[1] = Fixed(t.g);
        tex[2] = Fixed(t.b);
        tex[3] = Fixed(t.a);
        ras[0] = Fixed(r.r);
        ras[1] = Fixed(r.g);
        ras[2] = Fixed(r.b);
        ras[3] = Fixed(r.a);
        if (stage.readsKonst) {
            std::memcpy(table + TevProgram::kKonst * 4, stage.konst, sizeof stage.konst);
        }

        int32_t out[4];
        const TevProgram::Combiner& co = stage.colour;
        if (!co.compare) {
            co.run(table, co, out);
        } else {
            int32_t a[4], b[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = table[co.a[i < 3 ? i : 0]];
                b[i] = table[co.b[i < 3 ? i : 0]];
            }
            uint32_t mode = static_cast<uint32_t>(co.op.scale) << 1 | (co.op.subtract ? 1u : 0u);
            for (int i = 0; i < 3; ++i) {
                out[i] = Compare(a, b, table[co.c[i]], table[co.d[i]], i, mode, false, co.op);
            }
        }
        const TevProgram::Combiner& ao = stage.alpha;
        if (!ao.compare) {
            ao.run(table, ao, out);
        } else {
            int32_t a[4] = {0, 0, 0, table[ao.a[3]]};
            int32_t b[4] = {0, 0, 0, table[ao.b[3]]};
            // The wide compares of the alpha combiner read the colour inputs'
            // red, green and blue; the game uses only the A8 forms.
            uint32_t mode = static_cast<uint32_t>(ao.op.scale) << 1 | (ao.op.subtract ? 1u : 0u);
            out[3] = Compare(a, b, table[ao.c[3]], table[ao.d[3]], 3,
                             mode >= 6 ? mode : 6 | (mode & 1), true, ao.op);
        }
        int32_t* colourDest = table + (co.op.dest & 3) * 4;
        colourDest[0] = out[0];
        colourDest[1] = out[1];
        colourDest[2] = out[2];
        table[(ao.op.dest & 3) * 4 + 3] = out[3];
    }
    // The last stage's output leaves through PREV.
    auto final8 = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 8, 0, 255)); };
    return Rgba{final8(table[0]), final8(table[1]), final8(table[2]), final8(table[3])};
}

namespace {

// Eight bytes as x.8 fixed point.
inline void FixedRow(const uint8_t* bytes, int32_t* row) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                     _mm_slli_epi32(_mm_unpacklo_epi16(v, zero), 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4),
                     _mm_slli_epi32(_mm_unpackhi_epi16(v, zero), 8));
#else
    for (int i = 0; i < kSpan; ++i) {
        row[i] = Fixed(bytes[i]);
    }
#endif
}

// The first `count` entries (a multiple of eight) of a row set to `value`.
inline void FillRow(int32_t* row, int32_t value, int count) {
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(value);
    for (int p = 0; p < count; p += 8) {
        _mm_store_si128(reinterpret_cast<__m128i*>(row + p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(row + p + 4), v);
    }
#else
    std::fill(row, row + count, value);
#endif
}

// TevProgram::fixedRows without AVX2.
void FixedRows(const uint8_t (*input)[kSpan], int32_t (*rows)[kSpan], int count, unsigned mask) {
    for (int c = 0; c < 4; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        for (int p = 0; p < count; p += 8) {
            FixedRow(input[c] + p, rows[c] + p);
        }
    }
}

// The first `count` entries (a multiple of eight) of the rows in `mask` of
// a texture or rasterised input (zero for none): those the last input
// loaded (`last`, its rows `loaded`) does not already hold.
inline void LoadInputRows(const TevProgram& p, const uint8_t (*input)[kSpan], unsigned mask,
                          const uint8_t (*&last)[kSpan], unsigned& loaded, int32_t (*rows)[kSpan],
                          int count) {
    if (input != last) {
        last = input;
        loaded = 0;
    }
    const unsigned missing = mask & ~loaded;
    if (missing == 0) {
        return;
    }
    if (input != nullptr) {
        p.fixedRows(input, rows, count, missing);
    } else {
        for (int c = 0; c < 4; ++c) {
            if ((missing & (1u << c)) != 0) {
                FillRow(rows[c], 0, count);
            }
        }
    }
    loaded |= missing;
}

}  // namespace

void RunTevSpan(const TevProgram& p, const TevSpanInputs& inputs, int count, Rgba* result) {
    TevSpanTable table;
    RunTevSpan(p, inputs, count, result, table);
}

void RunTevSpan(const TevProgram& p, const TevSpanInputs& inputs, int count, Rgba* result,
                TevSpanTable& spanTable) {
    static_assert(kSpan % 8 == 0, "the vector paths work on groups of eight pixels");
    if (p.passSpan) {
        RunPassSpan(p, inputs, count, result);
        return;
    }
    if (p.fusedSpan != nullptr) {
        p.fusedSpan(p, inputs, count, result);
        return;
    }
    // Every row a combiner reads is written for the pixels it reads before
    // it reads them, so the table needs no clearing: the rows no stage
    // writes once a program (for every pixel of a span), the others each
    // span.
    int32_t(*table)[kSpan] = spanTable.rows;
    if (spanTable.program != &p) {
        for (int i = 0; i < p.constantRowCount; ++i) {
            const int row = p.constantRows[i];
            FillRow(table[row], p.initial[row], kSpan);
        }
        spanTable.program = &p;
    }
    const int groups = SpanGroups(count);
    for (int i = 0; i < p.spanRowCount; ++i) {
        const int row = p.spanRows[i];
        FillRow(table[row], p.initial[row], groups);
    }
    // The texture and rasterised rows a stage reads are converted when the
    // last input loaded does not hold them (none is zero).
    static const uint8_t kUnloaded[4][kSpan] = {};
    const uint8_t(*lastTexture)[kSpan] = kUnloaded;
    const uint8_t(*lastRasterised)[kSpan] = kUnloaded;
    unsigned textureLoaded = 0, rasterisedLoaded = 0;
    for (int n = 0; n < p.stages; ++n) {
        const TevProgram::Stage& stage = p.stage[n];
        LoadInputRows(p, inputs.texture[n], stage.textureRows, lastTexture, textureLoaded,
                      table + TevProgram::kTex * 4, groups);
        LoadInputRows(p, inputs.rasterised[n], stage.rasterisedRows, lastRasterised,
                      rasterisedLoaded, table + TevProgram::kRas * 4, groups);
        if (stage.readsKonst && !p.konstConstant) {
            for (int c = 0; c < 4; ++c) {
                if ((stage.konstRows & (1u << c)) != 0) {
                    FillRow(table[TevProgram::kKonst * 4 + c], stage.konst[c], groups);
                }
            }
        }
        // Each combiner writes its register in place: component i of the
        // colour writes the row only its own component i reads, and the
        // alpha reads no row the colour writes, so both still see the
        // table as the stage started.
        stage.colour.runSpan(table, stage.colour, table + (stage.colour.op.dest & 3) * 4, groups);
        stage.alpha.runSpan(table, stage.alpha, table + (stage.alpha.op.dest & 3) * 4, groups);
    }
    // The last stage's output leaves through PREV, each component's integer
    // part clamped to 0-255.
#if defined(__SSE2__)
    static_assert(sizeof(Rgba) == 4, "pixels are stored as 32-bit words");
    for (int first = 0; first < groups; first += 8) {
        __m128i bytes[4];
        for (int c = 0; c < 4; ++c) {
            const int32_t* row = table[c] + first;
            __m128i lo = _mm_srai_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(row)), 8);
            __m128i hi =
                _mm_srai_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(row + 4)), 8);
            // Saturating to 16 bits keeps the sign, then to unsigned bytes: the clamp.
            __m128i words = _mm_packs_epi32(lo, hi);
            bytes[c] = _mm_packus_epi16(words, words);
        }
        __m128i rg = _mm_unpacklo_epi8(bytes[0], bytes[1]);
        __m128i ba = _mm_unpacklo_epi8(bytes[2], bytes[3]);
        alignas(16) uint8_t pixels[8 * 4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), _mm_unpacklo_epi16(rg, ba));
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels + 16), _mm_unpackhi_epi16(rg, ba));
        std::memcpy(result + first, pixels, sizeof pixels);
    }
#else
    auto final8 = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v >> 8, 0, 255)); };
    for (int i = 0; i < groups; ++i) {
        result[i] = Rgba{final8(table[0][i]), final8(table[1][i]), final8(table[2][i]),
                         final8(table[3][i])};
    }
#endif
}

Rgba RunTev(const GpuState& s, const TevInputs& inputs) {
    TevProgram program;
    CompileTev(s, program);
    return RunTevProgram(program, inputs);
}

}  // namespace gx
