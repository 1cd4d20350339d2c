#include "audio/engine/CMpegLayer3Base.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/engine/Layer3Transforms.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

using namespace layer3;

namespace {

bool sExactPowerLaw = false;

constexpr float kInvSqrt2 = 0.70710678118654752f;

// 2^(-s / 2) for the requantisation steps; exact powers of two for even s.
float StepFactor(int s) {
    constexpr float kHalfStep = 0.70710678118654752f;
    const float whole = std::ldexp(1.0f, -(s / 2));
    return (s & 1) != 0 ? whole * kHalfStep : whole;
}

// StepFactor for the steps scalefactors and gains reach, the same values
// without a library call per band.
struct StepFactors {
    static constexpr int kCount = 128;
    float mValues[kCount] = {};
};
constexpr StepFactors BuildStepFactors() {
    constexpr float kHalfStep = 0.70710678118654752f;
    StepFactors out;
    float whole = 1.0f;
    for (int s = 0; s < StepFactors::kCount; s += 2) {
        out.mValues[s] = whole;
        out.mValues[s + 1] = whole * kHalfStep;
        whole *= 0.5f;
    }
    return out;
}
constexpr StepFactors kStepFactors = BuildStepFactors();

float StepFactorOf(int s) {
    return s >= 0 && s < StepFactors::kCount ? kStepFactors.mValues[s] : StepFactor(s);
}

// The signs of a count1 quadruple: [value flags v w x y][next four bits] ->
// the four values as 0 or +-1, each value that is there taking the next
// sign bit in turn.
struct QuadSigns {
    float mValues[16][16][4] = {};
};
constexpr QuadSigns BuildQuadSigns() {
    QuadSigns out;
    for (int flags = 0; flags < 16; ++flags) {
        for (int bits = 0; bits < 16; ++bits) {
            int used = 0;
            for (int q = 0; q < 4; ++q) {
                if ((flags & (8 >> q)) != 0) {
                    const bool negative = (bits & (8 >> used)) != 0;
                    out.mValues[flags][bits][q] = negative ? -1.0f : 1.0f;
                    ++used;
                }
            }
        }
    }
    return out;
}
constexpr QuadSigns kQuadSigns = BuildQuadSigns();
// The number of sign bits of a quadruple's value flags (a table of its
// own rather than a local, which would be copied to the stack per code).
constexpr u8 kQuadOnes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// A count1 code's whole step from one look-up: value flags | code bits << 4
// | (code and sign bits) << 8, for table A [0] (6-bit index) and B [1].
struct Count1Steps {
    u16 mEntries[2][64] = {};
    Count1Steps() {
        for (int i = 0; i < 64; ++i) {
            mEntries[0][i] = Step(gHuffTableCount0[i]);
        }
        for (int i = 0; i < 16; ++i) {
            mEntries[1][i] = Step(gHuffTableCount1[i]);
        }
    }
    static u16 Step(u16 entry) {
        const u32 flags = entry & 15u;
        const u32 codeBits = entry >> 8;
        return static_cast<u16>(flags | codeBits << 4 | (codeBits + kQuadOnes[flags]) << 8);
    }
};
// The count1 tables are constant data, set before this is built.
const Count1Steps sCount1Steps;

// A pair code of at most eight bits and its sign bits from one look-up:
// per two-level table, indexed by the next eight bits, the pair x << 4 | y
// | code bits << 8 | (code and sign bits) << 12, or 0 for a longer code.
// A magnitude of 15 in a table with linbits has its extra bits before its
// sign: the entry's last field then counts the code bits alone.
struct PairSteps {
    u16 mEntries[32][256] = {};
    PairSteps() {
        for (int table = 0; table < 32; ++table) {
            const s16* first = gHuffTableSet[table].mpTable;
            if (first == nullptr) {
                continue;
            }
            const bool escapes = sHuffTableLinearBits[table] != 0;
            for (int i = 0; i < 256; ++i) {
                const s16 entry = first[i];
                if (entry < 0) {
                    continue;
                }
                const u32 x = (static_cast<u32>(entry) >> 4) & 15u;
                const u32 y = static_cast<u32>(entry) & 15u;
                const u32 codeBits = static_cast<u32>(entry) >> 8;
                const bool escaped = escapes && (x == 15 || y == 15);
                const u32 signs = escaped ? 0u : (x != 0 ? 1u : 0u) + (y != 0 ? 1u : 0u);
                mEntries[table][i] =
                    static_cast<u16>((x << 4) | y | codeBits << 8 | (codeBits + signs) << 12);
            }
        }
    }
};
// Built from the two-level tables, constant data set before this.
const PairSteps sPairSteps;

bool IsShort(const Layer3GranuleInfo& info) {
    return info.window_switching != 0 && info.block_type == 2;
}

}  // namespace

void CMpegLayer3Base::SetExactPowerLawForTests(bool exact) {
    sExactPowerLaw = exact;
}

CMpegLayer3Base::CMpegLayer3Base(System* system) : CMpegBase(system) {
    mLayer = 3;
}

CMpegLayer3Base::~CMpegLayer3Base() {
    FreeHybrid();
}

bool CMpegLayer3Base::AllocateHybrid(int channels) {
    FreeHybrid();
    mpHybridHistory =
        AllocateHistory(static_cast<u32>(channels) * kGranuleSamples, "MP3HybridHistory");
    mHybridChannels = mpHybridHistory != nullptr ? channels : 0;
    return mpHybridHistory != nullptr;
}

void CMpegLayer3Base::FreeHybrid() {
    ReleaseHistory(mpHybridHistory);
    mHybridChannels = 0;
}

void CMpegLayer3Base::ResetHybrid() {
    if (mpHybridHistory != nullptr) {
        std::fill(mpHybridHistory, mpHybridHistory + mHybridChannels * kGranuleSamples, 0.0f);
    }
}

bool CMpegLayer3Base::ReadGranuleInfo(Layer3GranuleInfo& info, bool mpeg1) {
    info = Layer3GranuleInfo{};
    info.part2_3_length = static_cast<u16>(GetBits(12));
    info.big_values = static_cast<u16>(GetBits(9));
    info.global_gain = static_cast<u16>(GetBits(8));
    info.scalefac_compress = static_cast<u16>(GetBits(mpeg1 ? 4 : 9));
    info.window_switching = static_cast<u8>(GetBits(1));
    bool valid = true;
    if (info.window_switching != 0) {
        info.block_type = static_cast<u8>(GetBits(2));
        info.mixed_block = static_cast<u8>(GetBits(1));
        info.table_select[0] = static_cast<u8>(GetBits(5));
        info.table_select[1] = static_cast<u8>(GetBits(5));
        for (u8& gain : info.subblock_gain) {
            gain = static_cast<u8>(GetBits(3));
        }
        valid = info.block_type != 0;
        info.region0_count = (info.block_type == 2 && info.mixed_block == 0) ? 8 : 7;
        // With window switching the second region runs to the end.
        info.region1_count = static_cast<u8>(20 - info.region0_count);
    } else {
        for (u8& table : info.table_select) {
            table = static_cast<u8>(GetBits(5));
        }
        info.region0_count = static_cast<u8>(GetBits(4));
        info.region1_count = static_cast<u8>(GetBits(3));
    }
    if (mpeg1) {
        info.preflag = static_cast<u8>(GetBits(1));
    }
    info.scalefac_scale = static_cast<u8>(GetBits(1));
    info.count1table_select = static_cast<u8>(GetBits(1));
    return valid;
}

void CMpegLayer3Base::GetScaleFactors(int channel, const Layer3GranuleInfo& info, int granule) {
    const int s1 = slen[0][info.scalefac_compress & 15];
    const int s2 = slen[1][info.scalefac_compress & 15];
    s8* longs = mScaleLong[channel];
    s8(*shorts)[3] = mScaleShort[channel];
    if (IsShort(info)) {
        int firstShort = 0;
        if (info.mixed_block != 0) {
            for (int sfb = 0; sfb < 8; ++sfb) {
                longs[sfb] = static_cast<s8>(GetBitsSafely(s1));
            }
            firstShort = 3;
        }
        for (int sfb = firstShort; sfb < 12; ++sfb) {
            const int bits = sfb < 6 ? s1 : s2;
            for (int w = 0; w < 3; ++w) {
                shorts[sfb][w] = static_cast<s8>(GetBitsSafely(bits));
            }
        }
        shorts[12][0] = shorts[12][1] = shorts[12][2] = 0;
        return;
    }
    static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
    for (int g = 0; g < 4; ++g) {
        if (granule == 1 && mScfsi[channel][g] != 0) {
            continue;  // carried over from granule 0
        }
        const int bits = g < 2 ? s1 : s2;
        for (int sfb = kGroups[g]; sfb < kGroups[g + 1]; ++sfb) {
            longs[sfb] = static_cast<s8>(GetBitsSafely(bits));
        }
    }
    longs[21] = 0;
    longs[22] = 0;
}

void CMpegLayer3Base::GetLsfScaleFactors(int channel, Layer3GranuleInfo& info) {
    int lengths[4] = {0, 0, 0, 0};
    int kind = 0;
    int sfc = info.scalefac_compress;
    const bool intensityRight = channel == 1 && mMode == 1 && (mModeExtension & 1) != 0;
    u8 preflag = 0;
    if (!intensityRight) {
        if (sfc < 400) {
            lengths[0] = (sfc >> 4) / 5;
            lengths[1] = (sfc >> 4) % 5;
            lengths[2] = (sfc & 15) >> 2;
            lengths[3] = sfc & 3;
            kind = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            lengths[0] = (sfc >> 2) / 5;
            lengths[1] = (sfc >> 2) % 5;
            lengths[2] = sfc & 3;
            kind = 1;
        } else {
            sfc -= 500;
            lengths[0] = sfc / 3;
            lengths[1] = sfc % 3;
            kind = 2;
            preflag = 1;
        }
    } else {
        mIntensityScale = static_cast<u8>(sfc & 1);
        int half = sfc >> 1;
        if (half < 180) {
            lengths[0] = half / 36;
            lengths[1] = (half % 36) / 6;
            lengths[2] = (half % 36) % 6;
            kind = 3;
        } else if (half < 244) {
            half -= 180;
            lengths[0] = (half & 63) >> 4;
            lengths[1] = (half & 15) >> 2;
            lengths[2] = half & 3;
            kind = 4;
        } else {
            half -= 244;
            lengths[0] = half / 3;
            lengths[1] = half % 3;
            kind = 5;
        }
    }
    // The LSF side information has no preflag bit: the coding sets it.
    info.preflag = preflag;

    const int block = IsShort(info) ? (info.mixed_block != 0 ? 2 : 1) : 0;
    s8 values[39] = {};
    u8 limits[39] = {};
    int n = 0;
    for (int part = 0; part < 4; ++part) {
        const int count = sNumSfbBlock[kind][block][part];
        for (int i = 0; i < count && n < 39; ++i, ++n) {
            values[n] = static_cast<s8>(GetBitsSafely(lengths[part]));
            limits[n] = static_cast<u8>((1 << lengths[part]) - 1);
        }
    }
    s8* longs = mScaleLong[channel];
    s8(*shorts)[3] = mScaleShort[channel];
    if (block == 0) {
        for (int sfb = 0; sfb < 21; ++sfb) {
            longs[sfb] = values[sfb];
            mIntensityLimitLong[sfb] = limits[sfb];
        }
        longs[21] = longs[22] = 0;
        mIntensityLimitLong[21] = limits[20];
        return;
    }
    int at = 0;
    int firstShort = 0;
    if (block == 2) {
        for (int sfb = 0; sfb < 6; ++sfb, ++at) {
            longs[sfb] = values[at];
            mIntensityLimitLong[sfb] = limits[at];
        }
        firstShort = 3;
    }
    for (int sfb = firstShort; sfb < 12; ++sfb) {
        for (int w = 0; w < 3; ++w, ++at) {
            shorts[sfb][w] = values[at];
            mIntensityLimitShort[sfb] = limits[at];
        }
    }
    shorts[12][0] = shorts[12][1] = shorts[12][2] = 0;
    mIntensityLimitShort[12] = mIntensityLimitShort[11];
}

void CMpegLayer3Base::SToPowerOf4over3(int count, const s32* magnitudes, float* results) const {
    for (int i = 0; i < count; ++i) {
        const s32 v = magnitudes[i];
        if (sExactPowerLaw) {
            results[i] = static_cast<float>(std::pow(static_cast<double>(v), 4.0 / 3.0));
            continue;
        }
        const int bits = std::bit_width(static_cast<u32>(v));
        const int k = std::clamp(14 - bits, 0, 8);
        results[i] = sToPowerOf4over3CoefficientsTable[k][0] +
                     sToPowerOf4over3CoefficientsTable[k][1] * static_cast<float>(v);
    }
}

int CMpegLayer3Base::ReadLongPair(const s16* table, bool bitTrees) {
    // One load: no tree is deeper than 24 bits and a load leaves at least
    // 32, so the walk reads the register without further checks, and the
    // caller still finds its sign bits there.
    LoadBitRegister();
    u64 bits = mBitRegister;
    u32 used = 0;
    int at = 0;
    if (!bitTrees) {
        // The first eight bits led to the tree of the longer codes.
        at = -table[bits >> 56];
        bits <<= 8;
        used = 8;
    }
    while (table[at] < 0) {
        const int one = static_cast<int>(bits >> 63);
        bits <<= 1;
        ++used;
        at = at + 1 + (one != 0 ? -table[at] : 0);
    }
    mBitRegister = bits;
    mBitCount -= used;
    return table[at];
}

bool CMpegLayer3Base::DecodeHuffman(const Layer3GranuleInfo& info, s32 endBit, float* values,
                                    bool bitTrees) {
    mNonZeroEnd = 0;
    if (info.big_values > 288) {
        std::fill(values, values + kGranuleSamples, 0.0f);
        SetBitPos(endBit);
        return false;
    }
    const BandIndex& bands = sfBandIndex[std::min<int>(mRateRow, 8)];
    int regionEnd[3];
    if (IsShort(info)) {
        regionEnd[0] = 36;
        regionEnd[1] = kGranuleSamples;
    } else {
        regionEnd[0] = bands.longBounds[std::min(info.region0_count + 1, 22)];
        regionEnd[1] = bands.longBounds[std::min(info.region0_count + info.region1_count + 2, 22)];
    }
    regionEnd[2] = kGranuleSamples;
    const int bigEnd = 2 * info.big_values;
    const float gain = gTwoToNegativeQuarterPower[255 - std::min<int>(info.global_gain, 255)];
    // Indexed by the sign bit.
    const float signedGains[2] = {gain, -gain};

    s32 pendingIndex[32];
    s32 pendingMagnitude[32];
    int pending = 0;
    // Out of line: the batch is rare next to the codes, and the loops
    // around it stay small enough to keep the reader in registers.
    auto flush = [&]() __attribute__((noinline)) {
        float powers[32];
        SToPowerOf4over3(pending, pendingMagnitude, powers);
        for (int p = 0; p < pending; ++p) {
            values[pendingIndex[p]] *= powers[p];
        }
        pending = 0;
    };

    // The reader's state in locals through the loops, back in the members
    // around the calls that read through them.
    u64 reg = mBitRegister;
    u32 count = mBitCount;
    u32 pos = mBytePos;
    auto refill = [&] { RefillBits(mpData, mReadLimit, pos, reg, count); };
    auto take = [&](u32 n) {
        reg <<= n;
        count -= n;
    };
    auto readLongPair = [&](const s16* t) {
        mBitRegister = reg;
        mBitCount = count;
        mBytePos = pos;
        const int pair = ReadLongPair(t, bitTrees);
        reg = mBitRegister;
        count = mBitCount;
        pos = mBytePos;
        return pair;
    };
    auto bitPos = [&] { return static_cast<s32>(pos) * 8 - static_cast<s32>(count); };

    // A magnitude below 32 and its sign bit, which only a non-zero magnitude
    // has; taken without a branch, as zeros come and go unpredictably. The
    // register holds the bit: every code read leaves at least 13 bits.
    auto small = [&](s32 magnitude) {
        const u32 coded = magnitude != 0 ? 1u : 0u;
        const u32 sign = static_cast<u32>(reg >> 63) & coded;
        take(coded);
        return sToPowerOf4over3Coefficients0To31[magnitude] * signedGains[sign];
    };
    auto put = [&](int index, s32 magnitude) __attribute__((always_inline)) {
        if (magnitude < 32) {
            values[index] = small(magnitude);
            return;
        }
        refill();
        values[index] = signedGains[reg >> 63];
        take(1);
        pendingIndex[pending] = index;
        pendingMagnitude[pending] = magnitude;
        if (++pending == 32) {
            flush();
        }
    };
    // A pair of magnitudes below 16 and their sign bits, both from one look
    // at the register: y's is the second when x has one, else the first.
    auto smallPair = [&](int index, s32 x, s32 y) {
        const u32 codedX = x != 0 ? 1u : 0u;
        const u32 codedY = y != 0 ? 1u : 0u;
        const u32 top = static_cast<u32>(reg >> 62);
        const u32 signX = (top >> 1) & codedX;
        const u32 signY = (top >> (1u - codedX)) & codedY;
        take(codedX + codedY);
        values[index] = sToPowerOf4over3Coefficients0To31[x] * signedGains[signX];
        values[index + 1] = sToPowerOf4over3Coefficients0To31[y] * signedGains[signY];
    };
    // A pair of a table with linbits: a magnitude of 15 has its extra bits
    // before its sign bit.
    auto escapedPair = [&](int index, s32 x, s32 y, int linbits) __attribute__((always_inline)) {
        auto extended = [&](s32 magnitude) __attribute__((always_inline)) {
            if (magnitude == 15) {
                refill();
                magnitude += static_cast<s32>(reg >> (64 - linbits));
                take(static_cast<u32>(linbits));
            }
            return magnitude;
        };
        put(index, extended(x));
        put(index + 1, extended(y));
    };
    // A pair whose step entry counts its sign bits: the signs are read off
    // the register as it was, and code and signs leave it in one shift, so
    // that the next code waits on nothing else.
    auto steppedPair = [&](int index, u32 step) {
        const u32 x = (step >> 4) & 15u;
        const u32 y = step & 15u;
        const u32 codedX = x != 0 ? 1u : 0u;
        const u32 codedY = y != 0 ? 1u : 0u;
        const u64 signs = reg << ((step >> 8) & 15u);
        const u32 signX = static_cast<u32>(signs >> 63) & codedX;
        const u32 signY = static_cast<u32>((signs << codedX) >> 63) & codedY;
        take(step >> 12);
        values[index] = sToPowerOf4over3Coefficients0To31[x] * signedGains[signX];
        values[index + 1] = sToPowerOf4over3Coefficients0To31[y] * signedGains[signY];
    };

    int i = 0;
    for (int region = 0; region < 3 && i < bigEnd; ++region) {
        const int limit = std::min(std::max(regionEnd[region], i), bigEnd);
        const int table = info.table_select[region];
        const HuffTableRef& ref = bitTrees ? gHuffTreeSet[table] : gHuffTableSet[table];
        const int linbits = sHuffTableLinearBits[table];
        if (ref.mpTable == nullptr) {
            for (; i < limit; ++i) {
                values[i] = 0.0f;
            }
            continue;
        }
        const s16* t = ref.mpTable;
        if (bitTrees) {
            for (; i < limit; i += 2) {
                const int pair = readLongPair(t);
                const s32 x = pair >> 4;
                const s32 y = pair & 15;
                if (linbits == 0) {
                    smallPair(i, x, y);
                    continue;
                }
                escapedPair(i, x, y, linbits);
            }
            continue;
        }
        const u16* pairSteps = sPairSteps.mEntries[table];
        if (linbits == 0) {
            // Magnitudes up to 15: no escapes, nothing for the batches.
            for (; i < limit; i += 2) {
                refill();
                const u32 step = pairSteps[reg >> 56];
                if (step != 0) {
                    steppedPair(i, step);
                    continue;
                }
                const int pair = readLongPair(t);
                smallPair(i, pair >> 4, pair & 15);
            }
            continue;
        }
        for (; i < limit; i += 2) {
            refill();
            const u32 step = pairSteps[reg >> 56];
            s32 x;
            s32 y;
            if (step != 0) {
                x = static_cast<s32>((step >> 4) & 15u);
                y = static_cast<s32>(step & 15u);
                if (x != 15 && y != 15) {
                    steppedPair(i, step);
                    continue;
                }
                take((step >> 8) & 15u);
            } else {
                const int pair = readLongPair(t);
                x = pair >> 4;
                y = pair & 15;
            }
            escapedPair(i, x, y, linbits);
        }
    }
    if (pending > 0) {
        flush();
    }
    i = std::min(i, bigEnd);

    // Count1 area: quadruples of 0 or +-1 until the end of the part.
    const u16* steps = sCount1Steps.mEntries[info.count1table_select == 0 ? 0 : 1];
    const int quadBits = info.count1table_select == 0 ? 6 : 4;
    while (bitPos() < endBit && i + 4 <= kGranuleSamples) {
        // At most six code bits and four signs out of the 32 loaded: the
        // sign bits of all four at once after the code, then code and
        // signs off the register in one shift.
        refill();
        const u16 step = steps[reg >> (64 - quadBits)];
        const u32 flags = step & 15u;
        const float* signs = kQuadSigns.mValues[flags][(reg << ((step >> 4) & 15u)) >> 60];
        take(step >> 8);
        for (int q = 0; q < 4; ++q) {
            // +-1 or 0 times the gain: exactly +-gain or zero.
            values[i + q] = signs[q] * gain;
        }
        if (bitPos() > endBit) {
            // The last quadruple ran past the part: it was never coded.
            for (int q = 0; q < 4; ++q) {
                values[i + q] = 0.0f;
            }
            break;
        }
        i += 4;
    }
    mBitRegister = reg;
    mBitCount = count;
    mBytePos = pos;
    std::fill(values + i, values + kGranuleSamples, 0.0f);
    mNonZeroEnd = i;
    SetBitPos(endBit);
    return true;
}

void CMpegLayer3Base::Dequantize(int channel, const Layer3GranuleInfo& info, float* values,
                                 int nonZeroEnd) {
    const BandIndex& bands = sfBandIndex[std::min<int>(mRateRow, 8)];
    const int shift = info.scalefac_scale;
    auto scale = [&](int from, int to, int s) {
        if (s == 0 || from >= nonZeroEnd) {
            // A factor of exactly 1.0 leaves the band as it is; zeros stay
            // zeros.
            return;
        }
        const float factor = StepFactorOf(s);
        // Bands are whole pairs of lines: two at a time, which the compiler
        // makes one vector product.
        int k = from;
        for (; k + 2 <= to; k += 2) {
            values[k] *= factor;
            values[k + 1] *= factor;
        }
        if (k < to) {
            values[k] *= factor;
        }
    };
    int firstShort = 0;
    if (!IsShort(info) || info.mixed_block != 0) {
        const int longBands = IsShort(info) ? (mRateRow <= 2 ? 8 : 6) : 22;
        for (int sfb = 0; sfb < longBands; ++sfb) {
            const int s = (mScaleLong[channel][sfb] + info.preflag * pretab[sfb]) << shift;
            scale(bands.longBounds[sfb], bands.longBounds[sfb + 1], s);
        }
        if (!IsShort(info)) {
            return;
        }
        firstShort = 3;
    }
    for (int sfb = firstShort; sfb < 13; ++sfb) {
        const int start = bands.shortBounds[sfb];
        const int width = bands.shortBounds[sfb + 1] - start;
        for (int w = 0; w < 3; ++w) {
            const int s = (mScaleShort[channel][sfb][w] << shift) + 4 * info.subblock_gain[w];
            const int from = 3 * start + w * width;
            scale(from, from + width, s);
        }
    }
}

void CMpegLayer3Base::Stereo(const Layer3GranuleInfo& right, float* left, float* rightValues,
                             int rightNonZero, int leftNonZero) {
    if (mMode != 1) {
        return;
    }
    const bool midSide = (mModeExtension & 2) != 0;
    const bool intensity = (mModeExtension & 1) != 0;
    const BandIndex& bands = sfBandIndex[std::min<int>(mRateRow, 8)];
    // Marks the lines coded as intensity; the rest take mid/side.
    bool isLine[576] = {};

    auto applyIntensity = [&](int from, int to, int position, int limit) {
        if (mLsf == 0) {
            if (position == 7) {
                return;
            }
            const float ratio = TAN12[position & 15];
            const float l = ratio / (1.0f + ratio);
            const float r = 1.0f / (1.0f + ratio);
            for (int k = from; k < to; ++k) {
                const float v = left[k];
                left[k] = v * l;
                rightValues[k] = v * r;
                isLine[k] = true;
            }
            return;
        }
        if (position == limit) {
            return;
        }
        float k0 = 1.0f;
        float k1 = 1.0f;
        if (position != 0) {
            if ((position & 1) != 0) {
                k0 = io[mIntensityScale][((position + 1) >> 1) & 31];
            } else {
                k1 = io[mIntensityScale][(position >> 1) & 31];
            }
        }
        for (int k = from; k < to; ++k) {
            const float v = left[k];
            left[k] = v * k0;
            rightValues[k] = v * k1;
            isLine[k] = true;
        }
    };

    if (intensity) {
        if (!IsShort(right)) {
            int sfb = 0;
            while (sfb < 22 && bands.longBounds[sfb] < rightNonZero) {
                ++sfb;
            }
            for (; sfb < 22; ++sfb) {
                const int source = sfb == 21 ? 20 : sfb;
                applyIntensity(bands.longBounds[sfb], bands.longBounds[sfb + 1],
                               mScaleLong[1][source], mIntensityLimitLong[source]);
            }
        } else {
            const int firstShort = right.mixed_block != 0 ? 3 : 0;
            bool shortPartSilent = true;
            for (int w = 0; w < 3; ++w) {
                // The first band above the window's last non-zero value.
                int start = firstShort;
                for (int sfb = 12; sfb >= firstShort; --sfb) {
                    const int width = bands.shortBounds[sfb + 1] - bands.shortBounds[sfb];
                    const int from = 3 * bands.shortBounds[sfb] + w * width;
                    bool any = false;
                    for (int k = from; k < from + width && !any; ++k) {
                        any = rightValues[k] != 0.0f;
                    }
                    if (any) {
                        start = sfb + 1;
                        break;
                    }
                }
                if (start > firstShort) {
                    shortPartSilent = false;
                }
                for (int sfb = start; sfb < 13; ++sfb) {
                    const int width = bands.shortBounds[sfb + 1] - bands.shortBounds[sfb];
                    const int from = 3 * bands.shortBounds[sfb] + w * width;
                    const int source = sfb == 12 ? 11 : sfb;
                    applyIntensity(from, from + width, mScaleShort[1][source][w],
                                   mIntensityLimitShort[source]);
                }
            }
            if (right.mixed_block != 0 && shortPartSilent) {
                const int longBands = mRateRow <= 2 ? 8 : 6;
                int sfb = 0;
                while (sfb < longBands && bands.longBounds[sfb] < rightNonZero) {
                    ++sfb;
                }
                for (; sfb < longBands; ++sfb) {
                    applyIntensity(bands.longBounds[sfb], bands.longBounds[sfb + 1],
                                   mScaleLong[1][sfb], mIntensityLimitLong[sfb]);
                }
            }
        }
    }
    // Above both channels' last non-zero values mid/side turns zeros into
    // zeros, and intensity lines are skipped anyway.
    const int midSideEnd = std::max(std::clamp(leftNonZero, 0, kGranuleSamples),
                                    std::clamp(rightNonZero, 0, kGranuleSamples));
    if (midSide && !intensity) {
        for (int k = 0; k < midSideEnd; ++k) {
            const float m = left[k];
            const float s = rightValues[k];
            left[k] = (m + s) * kInvSqrt2;
            rightValues[k] = (m - s) * kInvSqrt2;
        }
    } else if (midSide) {
        for (int k = 0; k < midSideEnd; ++k) {
            if (isLine[k]) {
                continue;
            }
            const float m = left[k];
            const float s = rightValues[k];
            left[k] = (m + s) * kInvSqrt2;
            rightValues[k] = (m - s) * kInvSqrt2;
        }
    }
}

void CMpegLayer3Base::FilterBank(int channel, const Layer3GranuleInfo& info, float* values,
                                 float* out, int nonZeroEnd) {
    const bool shortBlocks = IsShort(info);
    const bool mixed = shortBlocks && info.mixed_block != 0;
    float reordered[576];
    const float* x = values;
    if (shortBlocks) {
        const BandIndex& bands = sfBandIndex[std::min<int>(mRateRow, 8)];
        const int firstShort = mixed ? 3 : 0;
        const int longLines = mixed ? 3 * bands.shortBounds[3] : 0;
        std::copy(values, values + longLines, reordered);
        for (int sfb = firstShort; sfb < 13; ++sfb) {
            const int start = bands.shortBounds[sfb];
            const int width = bands.shortBounds[sfb + 1] - start;
            for (int w = 0; w < 3; ++w) {
                for (int j = 0; j < width; ++j) {
                    const int line = start + j;
                    const int sb = line / 6;
                    reordered[sb * 18 + w * 6 + line % 6] = values[3 * start + w * width + j];
                }
            }
        }
        x = reordered;
    }
    // Alias reduction between adjacent long-block subbands, in place: the
    // values are the caller's scratch.
    float* aliased = shortBlocks ? reordered : values;
    // Long blocks: lines from nonZeroEnd on are zeros, and a boundary with
    // zeros on both sides stays zeros; one past the last non-zero subband,
    // the alias butterflies can make the next one live.
    const int liveBound = shortBlocks ? 31 : std::clamp(std::max(nonZeroEnd, 0) / 18 + 1, 0, 31);
    const int boundaries = shortBlocks ? (mixed ? 1 : 0) : liveBound;
    for (int b = 1; b <= boundaries; ++b) {
        float* lower = aliased + 18 * b - 1;
        float* upper = aliased + 18 * b;
        for (int i = 0; i < 8; ++i) {
            const float a = lower[-i];
            const float c = upper[i];
            lower[-i] = a * sAntiAliasCs[i] - c * sAntiAliasCa[i];
            upper[i] = c * sAntiAliasCs[i] + a * sAntiAliasCa[i];
        }
    }
    float* history = mpHybridHistory != nullptr && channel < mHybridChannels
                         ? mpHybridHistory + channel * kGranuleSamples
                         : nullptr;
    // A column of 18 rows per subband, two more for the synthesis to read
    // four rows at a time.
    constexpr int kStride = 20;
    float hybrid[32][kStride];
    // Subbands above the last non-zero value transform to zeros: only their
    // overlap from the previous granule remains.
    int lastLive = liveBound;
    while (lastLive >= 0) {
        // Any bit but the sign's makes a value non-zero; ORing them all has
        // no early exit to mispredict.
        u32 bits = 0;
        for (int i = 0; i < 18; ++i) {
            bits |= std::bit_cast<u32>(x[lastLive * 18 + i]) << 1;
        }
        if (bits != 0) {
            break;
        }
        --lastLive;
    }
    // The history keeps each group of four subbands' 18 rows as four-wide
    // rows, the order the transforms use.
    float noHistory[18 * 4];
    // The long-block subbands go through the 36-point transform four at a
    // time; a mixed block's first two are its only long ones.
    const int longSubbands = !shortBlocks ? 32 : (mixed ? 2 : 0);
    const bool wide = UseWideVectors();
    for (int sb0 = 0; sb0 < 32;) {
        const int longLanes = std::clamp(longSubbands - sb0, 0, 4);
        const int live = std::clamp(lastLive + 1 - sb0, 0, 4);
        if (wide && history != nullptr && sb0 % 8 == 0 && longSubbands - sb0 >= 8 &&
            lastLive + 1 - sb0 >= 8) {
            // Eight live long-block subbands at once.
            HybridGroup8Avx2(x + sb0 * 18, sb0, info.block_type, history + sb0 * 18, hybrid[0],
                             kStride);
            sb0 += 8;
            continue;
        }
        float* overlap = history != nullptr ? history + sb0 * 18 : noHistory;
        if (history == nullptr) {
            std::fill(noHistory, noHistory + 18 * 4, 0.0f);
        }
        HybridGroup(x + sb0 * 18, sb0, longLanes, live, mixed ? 0 : info.block_type, overlap,
                    hybrid[0], kStride);
        sb0 += 4;
    }
    PolySynthGranule(channel, hybrid[0], kStride, out);
}

bool CMpegLayer3Base::DecodeGranuleChannels(Layer3GranuleInfo* info, int channels, int granule,
                                            float** out, bool bitTrees) {
    bool ok = true;
    int nonZero[2] = {0, 0};
    for (int ch = 0; ch < channels; ++ch) {
        const s32 start = GetBitPos();
        const s32 end = start + info[ch].part2_3_length;
        if (mMpeg1Scalefactors != 0) {
            GetScaleFactors(ch, info[ch], granule);
        } else {
            GetLsfScaleFactors(ch, info[ch]);
        }
        if (GetBitPos() > end) {
            // Scalefactors longer than the whole part: nothing is coded.
            std::fill(mWork[ch], mWork[ch] + kGranuleSamples, 0.0f);
            SetBitPos(end);
            ok = false;
        } else {
            ok = DecodeHuffman(info[ch], end, mWork[ch], bitTrees) && ok;
            nonZero[ch] = mNonZeroEnd;
            Dequantize(ch, info[ch], mWork[ch], nonZero[ch]);
        }
    }
    if (channels == 2) {
        Stereo(info[1], mWork[0], mWork[1], nonZero[1], nonZero[0]);
    }
    for (int ch = 0; ch < channels; ++ch) {
        // Stereo processing can move values up to the other channel's end.
        const int end =
            channels == 2 && mMode == 1 ? std::max(nonZero[0], nonZero[1]) : nonZero[ch];
        FilterBank(ch, info[ch], mWork[ch], out[ch], end);
    }
    return ok;
}

}  // namespace qz::audio::core
