/*
 * Turns lists of Huffman codes into lookup tables at compile time and holds the decoder's numeric
 * constants. Each code list goes through a builder into an oversized work array, is copied into an
 * array of its exact size, and is then published by table number through a set of pointer and
 * byte-size records. Two builders share one tree emitter: one makes a table indexed by 8 bits with
 * trees for longer codes, the other a plain bit tree from the first bit. The quadruple table is
 * filled entry by entry, and the remaining tables are literal values.
 */
#include "audio/engine/Layer3Tables.h"

namespace qz::audio::core::layer3 {

namespace {

// Value of the pair at row-major index i of a table of `size` columns, as
// x * 16 + y.
constexpr s16 PairValue(int i, int size) {
    // The position in the list is the only record of which pair a code stands for, so the lists
    // must keep row-major order. With size 3, index 5 is x = 1, y = 2 and gives 18. Both values
    // stay below 16, so the result fits in 8 bits.
    return static_cast<s16>((i / size) * 16 + i % size);
}

struct CodeList {
    const HuffCode* mpCodes;
    int mCount;
    int mSize;  // values per row (x and y run 0 to size - 1)
};

// Generous for the largest lists: a complete set of 256 codes makes a tree of 2 * 256 - 1 = 511
// entries, and the two-level form adds at most its 256 first-level entries to that.
constexpr int kMaxEntries = 1024;
// Work space of a fixed size, needed because a table's length is known only once it has been
// built. mCount is both the number of entries used and the index at which the next one goes.
struct Built {
    s16 mEntries[kMaxEntries] = {};
    int mCount = 0;
};

// Whether some code of the list starts with the `depth` bits of `prefix`.
constexpr bool HasPrefix(const CodeList& list, u32 prefix, int depth) {
    for (int i = 0; i < list.mCount; ++i) {
        const int length = list.mpCodes[i].length;
        // Codes shorter than depth are ruled out first, which also keeps the shift from going
        // negative. A 5-bit code 00101 at depth 2 is shifted right by 3 and matches prefix 00.
        if (length >= depth &&
            (static_cast<u32>(list.mpCodes[i].code) >> (length - depth)) == prefix) {
            return true;
        }
    }
    return false;
}

// Appends the bit tree of every code that starts with `prefix` (of `depth`
// bits) in pre-order: a leaf is the pair value; a node is -k, where k is the
// size of its 0-branch, which follows it directly.
constexpr void EmitTree(Built& out, const CodeList& list, u32 prefix, int depth) {
    for (int i = 0; i < list.mCount; ++i) {
        // Length and value must both agree, since 01 and 001 are different codes with the same
        // value 1.
        if (list.mpCodes[i].length == depth && list.mpCodes[i].code == prefix) {
            out.mEntries[out.mCount++] = PairValue(i, list.mSize);
            return;
        }
    }
    // The depth limit also bounds the recursion. The filler entry written here reads like a leaf
    // for the pair (0, 0), whose value is 0 too.
    if (depth >= 24 || !HasPrefix(list, prefix, depth)) {
        // No code continues this way (a complete code never gets here).
        out.mEntries[out.mCount++] = 0;
        return;
    }
    // The node's place is reserved before its branches are written, because k is known only after
    // the 0-branch is complete. Codes 0, 10 and 11 with values A, B and C give -1, A, -1, B, C. A
    // reader goes to the next entry on a 0 bit and skips k further entries on a 1 bit: from entry
    // 0 a 1 leads to entry 2, and from there another 1 leads to entry 4, which is C.
    const int node = out.mCount++;
    EmitTree(out, list, prefix << 1, depth + 1);
    // A branch emits at least one entry, so k is at least 1 and a node is always negative, while
    // leaves run from 0 to 255. The sign alone tells the two apart.
    out.mEntries[node] = static_cast<s16>(-(out.mCount - node - 1));
    EmitTree(out, list, (prefix << 1) | 1u, depth + 1);
}

// The two-level form: 256 entries indexed by the next 8 bits, a leaf holding
// length << 8 | value, or minus the index of the tree for that prefix.
constexpr Built BuildTwoLevel(const CodeList& list) {
    Built out;
    // The first 256 entries are reserved for direct lookup, so the trees start at index 256 and
    // their indices never collide with a first-level slot.
    out.mCount = 256;
    for (u32 index = 0; index < 256; ++index) {
        bool found = false;
        for (int i = 0; i < list.mCount && !found; ++i) {
            const int length = list.mpCodes[i].length;
            // A code shorter than 8 bits claims every index that begins with it. The 3-bit code
            // 010 fills the 32 entries from 64 to 95, so a reader can look up 8 bits at once and
            // then consume only 3 of them.
            if (length <= 8 && (index >> (8 - length)) == list.mpCodes[i].code) {
                // With length 3 and pair value 0x11 the entry is 0x311. The largest possible leaf
                // is 0x8FF, so leaves stay positive in 16 bits and cannot be mistaken for the
                // negative tree links.
                out.mEntries[index] = static_cast<s16>((length << 8) | PairValue(i, list.mSize));
                found = true;
            }
        }
        if (!found) {
            // The link must be stored before EmitTree moves mCount on, as it names the entry where
            // this tree begins. The tree starts at depth 8, so a reader continues in it with the
            // ninth bit; the leaves there hold the pair value without a length.
            out.mEntries[index] = static_cast<s16>(-out.mCount);
            EmitTree(out, list, index, 8);
        }
    }
    return out;
}

constexpr Built BuildTree(const CodeList& list) {
    Built out;
    // Starting from an empty prefix puts the root at entry 0, so a walk begins with the very first
    // bit of the code.
    EmitTree(out, list, 0, 0);
    return out;
}

template <int N>
struct CodeArray {
    // The array is wrapped in a struct because a function cannot return a plain array.
    HuffCode mCodes[N];
};

// N is deduced from both arguments, so value and length arrays of different sizes do not compile.
// Note that HuffCode takes the length first, the reverse of the parameter order here.
template <int N>
constexpr CodeArray<N> Zip(const u16 (&values)[N], const u8 (&lengths)[N]) {
    CodeArray<N> out{};
    for (int i = 0; i < N; ++i) {
        out.mCodes[i] = HuffCode{lengths[i], values[i]};
    }
    return out;
}

// These three lists come as separate value and length arrays and are joined here. They need static
// storage because kLists keeps pointers to them.
constexpr CodeArray<256> kZipped15 = Zip(kCodeValues15, kCodeLengths15);
constexpr CodeArray<256> kZipped16 = Zip(kCodeValues16, kCodeLengths16);
constexpr CodeArray<256> kZipped24 = Zip(kCodeValues24, kCodeLengths24);

// Positions are not table numbers, because tables 4 and 14 have no codes and the shared ones
// appear once. Position 3 is table 5, position 11 is table 13, position 12 is table 15, and
// positions 13 and 14 are tables 16 and 24. Each count is the square of the row size.
constexpr CodeList kLists[16] = {
    {kCodes1, 4, 2},
    {kCodes2, 9, 3},
    {kCodes3, 9, 3},
    {kCodes5, 16, 4},
    {kCodes6, 16, 4},
    {kCodes7, 36, 6},
    {kCodes8, 36, 6},
    {kCodes9, 36, 6},
    {kCodes10, 64, 8},
    {kCodes11, 64, 8},
    {kCodes12, 64, 8},
    {kCodes13, 256, 16},
    {kZipped15.mCodes, 256, 16},
    {kZipped16.mCodes, 256, 16},
    {kZipped24.mCodes, 256, 16},
    {nullptr, 0, 0},
};

// Copies a built table into an array of its exact size.
template <int N>
struct Exact {
    s16 mEntries[N];
};
template <int N>
constexpr Exact<N> Shrink(const Built& built) {
    Exact<N> out{};
    for (int i = 0; i < N; ++i) {
        out.mEntries[i] = built.mEntries[i];
    }
    return out;
}

// The work array has to be a constexpr object of its own, since its mCount serves as a template
// argument for the exact array. A table that outgrows the work space stops the build instead of
// being cut short.
#define ENCORE_L3_TABLE(name, list, builder)                            \
    constexpr Built name##Built = builder(list);                        \
    static_assert(name##Built.mCount < kMaxEntries, "table too large"); \
    constexpr Exact<name##Built.mCount> name = Shrink<name##Built.mCount>(name##Built);

ENCORE_L3_TABLE(gHuffTable1, kLists[0], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable2, kLists[1], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable3, kLists[2], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable5, kLists[3], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable6, kLists[4], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable7, kLists[5], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable8, kLists[6], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable9, kLists[7], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable10, kLists[8], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable11, kLists[9], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable12, kLists[10], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable13, kLists[11], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable15, kLists[12], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable16, kLists[13], BuildTwoLevel)
ENCORE_L3_TABLE(gHuffTable24, kLists[14], BuildTwoLevel)

ENCORE_L3_TABLE(gTree1, kLists[0], BuildTree)
ENCORE_L3_TABLE(gTree2, kLists[1], BuildTree)
ENCORE_L3_TABLE(gTree3, kLists[2], BuildTree)
ENCORE_L3_TABLE(gTree5, kLists[3], BuildTree)
ENCORE_L3_TABLE(gTree6, kLists[4], BuildTree)
ENCORE_L3_TABLE(gTree7, kLists[5], BuildTree)
ENCORE_L3_TABLE(gTree8, kLists[6], BuildTree)
ENCORE_L3_TABLE(gTree9, kLists[7], BuildTree)
ENCORE_L3_TABLE(gTree10, kLists[8], BuildTree)
ENCORE_L3_TABLE(gTree11, kLists[9], BuildTree)
ENCORE_L3_TABLE(gTree12, kLists[10], BuildTree)
ENCORE_L3_TABLE(gTree13, kLists[11], BuildTree)
ENCORE_L3_TABLE(gTree15, kLists[12], BuildTree)
ENCORE_L3_TABLE(gTree16, kLists[13], BuildTree)
ENCORE_L3_TABLE(gTree24, kLists[14], BuildTree)

#undef ENCORE_L3_TABLE

template <int N>
constexpr HuffTableRef Ref(const Exact<N>& table) {
    // The size is in bytes, not entries: a table of 256 entries reports 512.
    return HuffTableRef{table.mEntries, static_cast<u32>(N * sizeof(s16))};
}

// Finds the quadruple whose code starts the 6-bit index, by the same prefix filling as the pair
// tables. A 4-bit code covers four neighbouring indices, each holding 0x400 | v, where v packs the
// four flags. An index that matches no code gives 0, which has a length of 0.
constexpr u16 Count1Entry(u32 index) {
    for (int v = 0; v < 16; ++v) {
        const int length = kQuadLengthsA[v];
        if ((index >> (6 - length)) == kQuadValuesA[v]) {
            return static_cast<u16>((length << 8) | v);
        }
    }
    return 0;
}

}  // namespace

// Tables 16 to 23 share table 16's codes and 24 to 31 share table 24's; they
// differ only in their linbits. Initialised at compile time: the pair steps
// built at start-up read it.
constinit const HuffTableRef gHuffTableSet[32] = {
    {nullptr, 0},      Ref(gHuffTable1),  Ref(gHuffTable2),  Ref(gHuffTable3),  {nullptr, 0},
    Ref(gHuffTable5),  Ref(gHuffTable6),  Ref(gHuffTable7),  Ref(gHuffTable8),  Ref(gHuffTable9),
    Ref(gHuffTable10), Ref(gHuffTable11), Ref(gHuffTable12), Ref(gHuffTable13), {nullptr, 0},
    Ref(gHuffTable15), Ref(gHuffTable16), Ref(gHuffTable16), Ref(gHuffTable16), Ref(gHuffTable16),
    Ref(gHuffTable16), Ref(gHuffTable16), Ref(gHuffTable16), Ref(gHuffTable16), Ref(gHuffTable24),
    Ref(gHuffTable24), Ref(gHuffTable24), Ref(gHuffTable24), Ref(gHuffTable24), Ref(gHuffTable24),
    Ref(gHuffTable24), Ref(gHuffTable24),
};

// Indexed by the same table numbers as gHuffTableSet. Slots 0, 4 and 14 are null, so a reader has
// to handle those numbers before it starts a walk.
const HuffTableRef gHuffTreeSet[32] = {
    {nullptr, 0}, Ref(gTree1),  Ref(gTree2),  Ref(gTree3),  {nullptr, 0}, Ref(gTree5),
    Ref(gTree6),  Ref(gTree7),  Ref(gTree8),  Ref(gTree9),  Ref(gTree10), Ref(gTree11),
    Ref(gTree12), Ref(gTree13), {nullptr, 0}, Ref(gTree15), Ref(gTree16), Ref(gTree16),
    Ref(gTree16), Ref(gTree16), Ref(gTree16), Ref(gTree16), Ref(gTree16), Ref(gTree16),
    Ref(gTree24), Ref(gTree24), Ref(gTree24), Ref(gTree24), Ref(gTree24), Ref(gTree24),
    Ref(gTree24), Ref(gTree24),
};

// The macro writes four neighbouring entries, and its sixteen uses at steps of 4 cover indices 0
// to 63 in order.
const u16 gHuffTableCount0[64] = {
#define ENCORE_C1(i) Count1Entry(i), Count1Entry(i + 1), Count1Entry(i + 2), Count1Entry(i + 3)
    ENCORE_C1(0),  ENCORE_C1(4),  ENCORE_C1(8),  ENCORE_C1(12), ENCORE_C1(16), ENCORE_C1(20),
    ENCORE_C1(24), ENCORE_C1(28), ENCORE_C1(32), ENCORE_C1(36), ENCORE_C1(40), ENCORE_C1(44),
    ENCORE_C1(48), ENCORE_C1(52), ENCORE_C1(56), ENCORE_C1(60),
#undef ENCORE_C1
};

// Table B codes every quadruple in four bits, inverted.
const u16 gHuffTableCount1[16] = {
    0x40F, 0x40E, 0x40D, 0x40C, 0x40B, 0x40A, 0x409, 0x408,
    0x407, 0x406, 0x405, 0x404, 0x403, 0x402, 0x401, 0x400,
};

// clang-format off
const float sToPowerOf4over3Coefficients0To31[32] = {
    0.0f, 1.0f, 2.5198421f, 4.32674871f, 6.34960421f, 8.54987973f, 10.9027236f, 13.3905183f,
    16.0f, 18.7207544f, 21.5443469f, 24.463781f, 27.4731418f, 30.5673509f, 33.7419917f,
    36.9931811f, 40.3174736f, 43.711787f, 47.1733451f, 50.6996313f, 54.2883523f, 57.9374077f,
    61.6448653f, 65.4089405f, 69.2279794f, 73.1004435f, 77.0248978f, 81.0f, 85.0244912f,
    89.0971879f, 93.2169752f, 97.3828002f
};

// Four steps halve the gain: entry 1 is 2048, entry 45 is 1 and entry 49 is 0.5. Indexing with []
// does no range check, so a caller must bring its index into 0 to 255 first.
const std::array<float, 256> gTwoToNegativeQuarterPower = {
    2435.49617f, 2048.0f, 1722.15586f, 1448.15469f, 1217.74809f, 1024.0f, 861.077929f,
    724.077344f, 608.874043f, 512.0f, 430.538965f, 362.038672f, 304.437021f, 256.0f,
    215.269482f, 181.019336f, 152.218511f, 128.0f, 107.634741f, 90.509668f, 76.1092554f, 64.0f,
    53.8173706f, 45.254834f, 38.0546277f, 32.0f, 26.9086853f, 22.627417f, 19.0273138f, 16.0f,
    13.4543426f, 11.3137085f, 9.51365692f, 8.0f, 6.72717132f, 5.65685425f, 4.75682846f, 4.0f,
    3.36358566f, 2.82842712f, 2.37841423f, 2.0f, 1.68179283f, 1.41421356f, 1.18920712f, 1.0f,
    0.840896415f, 0.707106781f, 0.594603558f, 0.5f, 0.420448208f, 0.353553391f, 0.297301779f,
    0.25f, 0.210224104f, 0.176776695f, 0.148650889f, 0.125f, 0.105112052f, 0.0883883476f,
    0.0743254447f, 0.0625f, 0.052556026f, 0.0441941738f, 0.0371627223f, 0.03125f, 0.026278013f,
    0.0220970869f, 0.0185813612f, 0.015625f, 0.0131390065f, 0.0110485435f, 0.00929068059f,
    0.0078125f, 0.00656950324f, 0.00552427173f, 0.00464534029f, 0.00390625f, 0.00328475162f,
    0.00276213586f, 0.00232267015f, 0.001953125f, 0.00164237581f, 0.00138106793f,
    0.00116133507f, 0.0009765625f, 0.000821187906f, 0.000690533966f, 0.000580667537f,
    0.00048828125f, 0.000410593953f, 0.000345266983f, 0.000290333768f, 0.000244140625f,
    0.000205296976f, 0.000172633492f, 0.000145166884f, 0.000122070312f, 0.000102648488f,
    8.63167458e-05f, 7.25834421e-05f, 6.10351562e-05f, 5.13242441e-05f, 4.31583729e-05f,
    3.6291721e-05f, 3.05175781e-05f, 2.5662122e-05f, 2.15791864e-05f, 1.81458605e-05f,
    1.52587891e-05f, 1.2831061e-05f, 1.07895932e-05f, 9.07293026e-06f, 7.62939453e-06f,
    6.41553051e-06f, 5.39479661e-06f, 4.53646513e-06f, 3.81469727e-06f, 3.20776526e-06f,
    2.6973983e-06f, 2.26823256e-06f, 1.90734863e-06f, 1.60388263e-06f, 1.34869915e-06f,
    1.13411628e-06f, 9.53674316e-07f, 8.01941314e-07f, 6.74349576e-07f, 5.67058141e-07f,
    4.76837158e-07f, 4.00970657e-07f, 3.37174788e-07f, 2.83529071e-07f, 2.38418579e-07f,
    2.00485328e-07f, 1.68587394e-07f, 1.41764535e-07f, 1.1920929e-07f, 1.00242664e-07f,
    8.4293697e-08f, 7.08822677e-08f, 5.96046448e-08f, 5.01213321e-08f, 4.21468485e-08f,
    3.54411338e-08f, 2.98023224e-08f, 2.50606661e-08f, 2.10734243e-08f, 1.77205669e-08f,
    1.49011612e-08f, 1.2530333e-08f, 1.05367121e-08f, 8.86028346e-09f, 7.4505806e-09f,
    6.26516652e-09f, 5.26835606e-09f, 4.43014173e-09f, 3.7252903e-09f, 3.13258326e-09f,
    2.63417803e-09f, 2.21507086e-09f, 1.86264515e-09f, 1.56629163e-09f, 1.31708902e-09f,
    1.10753543e-09f, 9.31322575e-10f, 7.83145814e-10f, 6.58544508e-10f, 5.53767716e-10f,
    4.65661287e-10f, 3.91572907e-10f, 3.29272254e-10f, 2.76883858e-10f, 2.32830644e-10f,
    1.95786454e-10f, 1.64636127e-10f, 1.38441929e-10f, 1.16415322e-10f, 9.78932268e-11f,
    8.23180635e-11f, 6.92209645e-11f, 5.82076609e-11f, 4.89466134e-11f, 4.11590317e-11f,
    3.46104823e-11f, 2.91038305e-11f, 2.44733067e-11f, 2.05795159e-11f, 1.73052411e-11f,
    1.45519152e-11f, 1.22366534e-11f, 1.02897579e-11f, 8.65262056e-12f, 7.27595761e-12f,
    6.11832668e-12f, 5.14487897e-12f, 4.32631028e-12f, 3.63797881e-12f, 3.05916334e-12f,
    2.57243948e-12f, 2.16315514e-12f, 1.8189894e-12f, 1.52958167e-12f, 1.28621974e-12f,
    1.08157757e-12f, 9.09494702e-13f, 7.64790834e-13f, 6.43109871e-13f, 5.40788785e-13f,
    4.54747351e-13f, 3.82395417e-13f, 3.21554936e-13f, 2.70394393e-13f, 2.27373675e-13f,
    1.91197709e-13f, 1.60777468e-13f, 1.35197196e-13f, 1.13686838e-13f, 9.55988543e-14f,
    8.03887339e-14f, 6.75985982e-14f, 5.68434189e-14f, 4.77994272e-14f, 4.01943669e-14f,
    3.37992991e-14f, 2.84217094e-14f, 2.38997136e-14f, 2.00971835e-14f, 1.68996495e-14f,
    1.42108547e-14f, 1.19498568e-14f, 1.00485917e-14f, 8.44982477e-15f, 7.10542736e-15f,
    5.97492839e-15f, 5.02429587e-15f, 4.22491238e-15f, 3.55271368e-15f, 2.9874642e-15f,
    2.51214793e-15f, 2.11245619e-15f, 1.77635684e-15f, 1.4937321e-15f, 1.25607397e-15f,
    1.0562281e-15f, 8.8817842e-16f, 7.46866049e-16f, 6.28036983e-16f, 5.28114048e-16f,
    4.4408921e-16f, 3.73433025e-16f, 3.14018492e-16f, 2.64057024e-16f, 2.22044605e-16f,
    1.86716512e-16f, 1.57009246e-16f
};

const float TAN12[16] = {
    0.0f, 0.267949192f, 0.577350269f, 1.0f, 1.73205081f, 3.73205081f, 1e+11f, -3.73205081f,
    -1.73205081f, -1.0f, -0.577350269f, -0.267949192f, -1.2246468e-16f, 0.267949192f,
    0.577350269f, 1.0f
};

// Row 1 falls twice as fast as row 0, so io[1][p] equals io[0][2 * p] as long as 2 * p is below
// 32: both io[1][2] and io[0][4] are 0.5. Position 0 is 1 in both rows and leaves the signal
// unchanged.
const float io[2][32] = {
    {
    1.0f, 0.840896415f, 0.707106781f, 0.594603558f, 0.5f, 0.420448208f, 0.353553391f,
    0.297301779f, 0.25f, 0.210224104f, 0.176776695f, 0.148650889f, 0.125f, 0.105112052f,
    0.0883883476f, 0.0743254447f, 0.0625f, 0.052556026f, 0.0441941738f, 0.0371627223f, 0.03125f,
    0.026278013f, 0.0220970869f, 0.0185813612f, 0.015625f, 0.0131390065f, 0.0110485435f,
    0.00929068059f, 0.0078125f, 0.00656950324f, 0.00552427173f, 0.00464534029f
    },
    {
    1.0f, 0.707106781f, 0.5f, 0.353553391f, 0.25f, 0.176776695f, 0.125f, 0.0883883476f, 0.0625f,
    0.0441941738f, 0.03125f, 0.0220970869f, 0.015625f, 0.0110485435f, 0.0078125f,
    0.00552427173f, 0.00390625f, 0.00276213586f, 0.001953125f, 0.00138106793f, 0.0009765625f,
    0.000690533966f, 0.00048828125f, 0.000345266983f, 0.000244140625f, 0.000172633492f,
    0.000122070312f, 8.63167458e-05f, 6.10351562e-05f, 4.31583729e-05f, 3.05175781e-05f,
    2.15791864e-05f
    },
};

// Each entry pairs with the same entry of sAntiAliasCa as the cosine and sine of one rotation, so
// their squares add up to 1 and neither can be changed alone. For a coefficient c they are 1 /
// sqrt(1 + c * c) and c / sqrt(1 + c * c); c = -0.6 gives 0.857493 and -0.514496.
const float sAntiAliasCs[8] = {
    0.857492926f, 0.881741997f, 0.949628649f, 0.983314592f, 0.995517816f, 0.999160558f,
    0.999899195f, 0.999993155f
};
// The values shrink towards 0 while the cosines approach 1, so the butterflies mix less and less
// with each step.
const float sAntiAliasCa[8] = {
    -0.514495755f, -0.471731969f, -0.313377454f, -0.1819132f, -0.0945741925f, -0.0409655829f,
    -0.0141985686f, -0.00369997467f
};

// Integers keep the window exact until it is scaled. The last entry is the window's centre and
// peak, 75038 / 65536 = 1.14499; it is beyond the range of 16 bits, hence s32. The centre has no
// mirror partner, which is why there are 257 entries and not 256.
const s32 kSynthesisWindowUnits[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5, -5, -6, -7, -7, -8, -9, -10, -11,
    -13, -14, -16, -17, -19, -21, -24, -26, -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68,
    -73, -79, -85, -91, -97, -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183,
    -190, -196, -202, -208, -213, -218, -222, -225, -227, -228, -228, -227, -224, -221, -215, -208,
    -200, -189, -177, -163, -146, -127, -106, -83, -57, -29, 2, 36, 72, 111, 153, 197, 244, 294,
    347, 401, 459, 519, 581, 645, 711, 779, 848, 919, 991, 1064, 1137, 1210, 1283, 1356, 1428, 1498,
    1567, 1634, 1698, 1759, 1817, 1870, 1919, 1962, 2001, 2032, 2057, 2075, 2085, 2087, 2080, 2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185, -45,
    -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425,
    -4788, -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755,
    -8998, -9219, -9416, -9585, -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592,
    -9389, -9139, -8840, -8492, -8092, -7640, -7134, -6574, -5959, -5288, -4561, -3776, -2935,
    -2037, -1082, -70, 998, 2122, 3300, 4533, 5818, 7154, 8540, 9975, 11455, 12980, 14548, 16155,
    17799, 19478, 21189, 22929, 24694, 26482, 28289, 30112, 31947, 33791, 35640, 37489, 39336,
    41176, 43006, 44821, 46617, 48390, 50137, 51853, 53534, 55178, 56778, 58333, 59838, 61289,
    62684, 64019, 65290, 66494, 67629, 68692, 69679, 70590, 71420, 72169, 72835, 73415, 73908,
    74313, 74630, 74856, 74992, 75038,
};
// clang-format on

}  // namespace qz::audio::core::layer3
