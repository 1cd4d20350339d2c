// The Wu palette generators: a colour histogram with cumulative moments,
// cut again and again at the box of largest variance, the box means becoming
// the palette. The alpha variant quantises eight alpha classes one after
// another on a 4-5-4 bit histogram; the opaque one quantises everything on a
// 5-5-5 bit histogram. Both mark the inverse table the rows map texels with.

#include <algorithm>
#include <cmath>

#include "core/hash/console_rand.h"
#include "render/shape/PaletteWork.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

// The class number takes three bits at the top of the inverse-table index in GenerateClutFuPlus,
// so eight is the most that index has room for.
constexpr int kAlphaClasses = 8;
// The ranges are inclusive and join without gaps from 0 to 255. GenerateAlphaRangeTable relies on
// the last maximum being 255 to stay inside the table.
constexpr int32_t kAlphaMin[kAlphaClasses] = {0, 18, 55, 91, 128, 164, 201, 237};
constexpr int32_t kAlphaMax[kAlphaClasses] = {17, 54, 90, 127, 163, 200, 236, 255};
// The single alpha given to all entries of a class. Each lies within its class's range, and the
// end classes become fully transparent and fully opaque.
constexpr uint8_t kAlphaValues[kAlphaClasses] = {0, 37, 73, 109, 146, 182, 219, 255};
// The chance that one draw earns a class an entry. The rates rise with alpha, so of two classes
// with equally many texels the more opaque one tends to get more entries.
constexpr float kSamplingRates[kAlphaClasses] = {0.0325f, 0.05f, 0.08f, 0.10f,
                                                 0.1375f, 0.16f, 0.21f, 0.23f};

enum Direction { kBlue = 0, kGreen = 1, kRed = 2 };

// On each axis the lower bound is outside the box and the upper one inside: r0 0 and r1 16 cover
// cells 1 to 16. Two boxes can thus share a bound without sharing a cell. `vol` counts cells, not
// texels.
struct WuBox {
    int32_t r0, r1, g0, g1, b0, b1, vol;
};

// One run's moment arrays, `nr` x `ng` x `nb` cells each, index 0 of every
// axis an all-zero border. The sums are kept in 64 bits so that no texture
// size can overflow them; below 2^31 they equal 32-bit sums.
struct WuMoments {
    int nr, ng, nb;
    // Sums of squared channel values; `wt` holds the texel counts, and the last three the channel
    // sums. Until Accumulate each cell holds its own texels, afterwards the sums of all cells up
    // to it.
    float* m2;
    int64_t* wt;
    int64_t* mr;
    int64_t* mg;
    int64_t* mb;

    size_t Cells() const { return static_cast<size_t>(nr) * ng * nb; }
    // Blue varies fastest, then green, then red, and Accumulate relies on this to step back one
    // red plane. With 17 by 33 by 17 cells, At(1, 2, 3) is (33 + 2) * 17 + 3 = 598.
    size_t At(int r, int g, int b) const {
        return (static_cast<size_t>(r) * ng + static_cast<size_t>(g)) * nb + static_cast<size_t>(b);
    }
    void Clear() {
        std::fill(m2, m2 + Cells(), 0.0f);
        for (int64_t* m : {wt, mr, mg, mb}) {
            std::fill(m, m + Cells(), int64_t{0});
        }
    }
    // The cell comes from the reduced colour, but the full 8-bit values are summed, so a box mean
    // is finer than the grid. The squares reach at most 3 * 255 * 255 = 195075, well within an
    // int.
    void Add(int r, int g, int b, const ARGB& c) {
        const size_t i = At(r, g, b);
        wt[i] += 1;
        mr[i] += c.red;
        mg[i] += c.green;
        mb[i] += c.blue;
        const int squares = c.red * c.red + c.green * c.green + c.blue * c.blue;
        m2[i] += static_cast<float>(squares);
    }

    // Running sums over all three axes, in the published order.
    template <class T>
    void Accumulate(T* m) const {
        // The distance between a cell and the one with the same green and blue in the previous red
        // plane.
        const size_t plane = static_cast<size_t>(ng) * nb;
        // One sum per blue cell, so `nb` must not exceed 33.
        T area[33];
        for (int r = 1; r < nr; ++r) {
            std::fill(area, area + nb, T{0});
            for (int g = 1; g < ng; ++g) {
                // `line` sums along blue, `area` adds the lines of all greens so far, and the
                // previous plane brings in the lower reds. Starting at 1 keeps the zero border,
                // which lets box sums read index 0 without a special case. A second pass without
                // Clear would sum the sums.
                T line = 0;
                for (int b = 1; b < nb; ++b) {
                    const size_t i = At(r, g, b);
                    line += m[i];
                    area[b] += line;
                    m[i] = m[i - plane] + area[b];
                }
            }
        }
    }
    void Accumulate() const {
        for (int64_t* m : {wt, mr, mg, mb}) {
            Accumulate(m);
        }
        Accumulate(m2);
    }

    // The sum over a box from its eight corners: subtracting the parts below each lower bound
    // removes some regions twice, and the positive terms add them back. The cost is the same for
    // any box size, but it holds only after Accumulate.
    template <class T>
    T Vol(const WuBox& c, const T* m) const {
        return m[At(c.r1, c.g1, c.b1)] - m[At(c.r1, c.g1, c.b0)] - m[At(c.r1, c.g0, c.b1)] +
               m[At(c.r1, c.g0, c.b0)] - m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] +
               m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
    }
    // The terms of Vol that do not involve the upper bound along `dir`. They stay the same for
    // every cut position, so Maximize works them out once.
    int64_t Bottom(const WuBox& c, int dir, const int64_t* m) const {
        switch (dir) {
            case kRed:
                return -m[At(c.r0, c.g1, c.b1)] + m[At(c.r0, c.g1, c.b0)] +
                       m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
            case kGreen:
                return -m[At(c.r1, c.g0, c.b1)] + m[At(c.r1, c.g0, c.b0)] +
                       m[At(c.r0, c.g0, c.b1)] - m[At(c.r0, c.g0, c.b0)];
            default:
                return -m[At(c.r1, c.g1, c.b0)] + m[At(c.r1, c.g0, c.b0)] +
                       m[At(c.r0, c.g1, c.b0)] - m[At(c.r0, c.g0, c.b0)];
        }
    }
    // The remaining terms of Vol, with the upper bound along `dir` replaced by `pos`. Bottom plus
    // Top is the sum of the box cut off at `pos`, and with `pos` at the old upper bound it equals
    // Vol.
    int64_t Top(const WuBox& c, int dir, int pos, const int64_t* m) const {
        switch (dir) {
            case kRed:
                return m[At(pos, c.g1, c.b1)] - m[At(pos, c.g1, c.b0)] - m[At(pos, c.g0, c.b1)] +
                       m[At(pos, c.g0, c.b0)];
            case kGreen:
                return m[At(c.r1, pos, c.b1)] - m[At(c.r1, pos, c.b0)] - m[At(c.r0, pos, c.b1)] +
                       m[At(c.r0, pos, c.b0)];
            default:
                return m[At(c.r1, c.g1, pos)] - m[At(c.r1, c.g0, pos)] - m[At(c.r0, c.g1, pos)] +
                       m[At(c.r0, c.g0, pos)];
        }
    }

    // The squared error of the box around its mean. Two texels with reds 0 and 10 and nothing else
    // give 100 - 100 / 2 = 50. The box must hold a texel, which is so for both halves Cut makes.
    float Var(const WuBox& c) const {
        const auto dr = static_cast<float>(Vol(c, mr));
        const auto dg = static_cast<float>(Vol(c, mg));
        const auto db = static_cast<float>(Vol(c, mb));
        const float xx = Vol(c, static_cast<const float*>(m2));
        return xx - (dr * dr + dg * dg + db * db) / static_cast<float>(Vol(c, wt));
    }

    // The part of the squares that a mean accounts for. The total of squares is fixed, so the cut
    // with the highest sum over its two halves leaves the least error. `w` must not be zero.
    static float Score(int64_t r, int64_t g, int64_t b, int64_t w) {
        const auto fr = static_cast<float>(r);
        const auto fg = static_cast<float>(g);
        const auto fb = static_cast<float>(b);
        return (fr * fr + fg * fg + fb * fb) / static_cast<float>(w);
    }

    // Tries each cut position from `first` to last - 1 and returns the best score, or 0 with a cut
    // of -1 when there is none. A box one cell thick on this axis has no position to try.
    float Maximize(const WuBox& c, int dir, int first, int last, int* cut, int64_t wholeR,
                   int64_t wholeG, int64_t wholeB, int64_t wholeW) const {
        const int64_t baseR = Bottom(c, dir, mr);
        const int64_t baseG = Bottom(c, dir, mg);
        const int64_t baseB = Bottom(c, dir, mb);
        const int64_t baseW = Bottom(c, dir, wt);
        float best = 0.0f;
        *cut = -1;
        for (int i = first; i < last; ++i) {
            const int64_t halfR = baseR + Top(c, dir, i, mr);
            const int64_t halfG = baseG + Top(c, dir, i, mg);
            const int64_t halfB = baseB + Top(c, dir, i, mb);
            const int64_t halfW = baseW + Top(c, dir, i, wt);
            // A cut with no texels on one side is passed over; it would divide by zero and waste a
            // palette entry. The test further down does the same for the other side.
            if (halfW == 0) {
                continue;
            }
            float score = Score(halfR, halfG, halfB, halfW);
            if (wholeW - halfW == 0) {
                continue;
            }
            score += Score(wholeR - halfR, wholeG - halfG, wholeB - halfB, wholeW - halfW);
            if (score > best) {
                best = score;
                *cut = i;
            }
        }
        return best;
    }

    static void SetVolume(WuBox* c) {
        c->vol = (c->r1 - c->r0) * (c->g1 - c->g0) * (c->b1 - c->b0);
    }

    // Shrinks `set1` to the lower half and fills `set2` with the upper one. When it returns false,
    // neither box has been changed.
    bool Cut(WuBox* set1, WuBox* set2) const {
        const int64_t wholeR = Vol(*set1, mr);
        const int64_t wholeG = Vol(*set1, mg);
        const int64_t wholeB = Vol(*set1, mb);
        const int64_t wholeW = Vol(*set1, wt);
        int cutR = -1;
        int cutG = -1;
        int cutB = -1;
        const float maxR =
            Maximize(*set1, kRed, set1->r0 + 1, set1->r1, &cutR, wholeR, wholeG, wholeB, wholeW);
        const float maxG =
            Maximize(*set1, kGreen, set1->g0 + 1, set1->g1, &cutG, wholeR, wholeG, wholeB, wholeW);
        const float maxB =
            Maximize(*set1, kBlue, set1->b0 + 1, set1->b1, &cutB, wholeR, wholeG, wholeB, wholeW);
        int dir = kBlue;
        // When no axis has a cut, all three scores are 0 and the tie lands here, so testing `cutR`
        // alone is enough. Green or blue can win only with a score above 0, which implies a cut.
        if (maxR >= maxG && maxR >= maxB) {
            dir = kRed;
            if (cutR < 0) {
                return false;
            }
        } else if (maxG >= maxR && maxG >= maxB) {
            dir = kGreen;
        }
        // The upper bounds are copied before the switch lowers one of those in `set1`.
        set2->r1 = set1->r1;
        set2->g1 = set1->g1;
        set2->b1 = set1->b1;
        switch (dir) {
            case kRed:
                // The cut cell itself stays with `set1`, whose upper bound is inclusive, and
                // `set2` begins just above it.
                set2->r0 = set1->r1 = cutR;
                set2->g0 = set1->g0;
                set2->b0 = set1->b0;
                break;
            case kGreen:
                set2->g0 = set1->g1 = cutG;
                set2->r0 = set1->r0;
                set2->b0 = set1->b0;
                break;
            default:
                set2->b0 = set1->b1 = cutB;
                set2->r0 = set1->r0;
                set2->g0 = set1->g0;
                break;
        }
        SetVolume(set1);
        SetVolume(set2);
        return true;
    }

    // Cuts the whole histogram into at most `wanted` boxes; the number made.
    int CutBoxes(WuBox* cube, float* vv, int wanted) const {
        cube[0] = {0, nr - 1, 0, ng - 1, 0, nb - 1, 0};
        SetVolume(&cube[0]);
        int made = wanted;
        int next = 0;
        for (int i = 1; i < made; ++i) {
            if (Cut(&cube[next], &cube[i])) {
                // A box of one cell cannot be cut again, so its variance is set to 0 to keep it
                // from being picked.
                vv[next] = cube[next].vol > 1 ? Var(cube[next]) : 0.0f;
                vv[i] = cube[i].vol > 1 ? Var(cube[i]) : 0.0f;
            } else {
                // The box could not be cut: it is ruled out, and stepping `i` back lets the same
                // slot be tried with another box.
                vv[next] = 0.0f;
                --i;
            }
            next = 0;
            float best = vv[0];
            // Only entries 0 to i are read, and each has been written by then, so the variance
            // array needs no clearing.
            for (int k = 1; k <= i; ++k) {
                if (vv[k] > best) {
                    best = vv[k];
                    next = k;
                }
            }
            // No box has any error left to reduce. If this happens with i at 2, three boxes exist,
            // however many were wanted.
            if (best <= 0.0f) {
                made = i + 1;
                break;
            }
        }
        return std::max(made, 1);
    }

    // The box's mean colour with `alpha`, or transparent black for an empty
    // box.
    ARGB Mean(const WuBox& c, uint8_t alpha) const {
        // Cut never makes an empty half, so no weight here means that the whole histogram was
        // empty, as for an alpha class with a share but no texels. The divisions below truncate: a
        // red sum of 25 over 2 texels gives 12.
        const int64_t w = Vol(c, wt);
        if (w == 0) {
            return ARGB(0, 0, 0, 0);
        }
        return ARGB(alpha, static_cast<int>(Vol(c, mr) / w), static_cast<int>(Vol(c, mg) / w),
                    static_cast<int>(Vol(c, mb) / w));
    }
};

// Everything one generator run needs, allocated before anything is written
// so that a failure leaves the palette and the inverse table as they were.
struct WuRun {
    WuRun(int nr, int ng, int nb, int colours)
        : cells(static_cast<size_t>(nr) * ng * nb),
          record("WuS", sizeof(WuMoments)),
          cube("CCube", cells * sizeof(float)),
          mem("WuMem", cells * sizeof(int64_t) * 4),
          boxes("Cube", static_cast<size_t>(std::max(colours, 1)) * sizeof(WuBox)),
          variances("vv", static_cast<size_t>(std::max(colours, 1)) * sizeof(float)),
          table("CTab", static_cast<size_t>(std::max(colours, 1)) * sizeof(ARGB)) {
        // The pointers are set only when every block was obtained, so `moments` must not be used
        // before Ready has been checked.
        if (Ready()) {
            // One block holds the four integer arrays end to end, in the order in which WuMoments
            // declares them.
            int64_t* sums = mem.As<int64_t>();
            moments = {nr,
                       ng,
                       nb,
                       cube.As<float>(),
                       sums,
                       sums + cells,
                       sums + 2 * cells,
                       sums + 3 * cells};
            // Entries that no box fills stay transparent black and are still written to the
            // palette.
            std::fill(table.As<ARGB>(), table.As<ARGB>() + std::max(colours, 1), ARGB(0, 0, 0, 0));
        }
    }
    bool Ready() const { return record && cube && mem && boxes && variances && table; }

    // Must stay declared ahead of the blocks: members are initialised in declaration order, and
    // two block sizes are computed from it.
    size_t cells;
    PaletteBlock record;
    PaletteBlock cube;
    PaletteBlock mem;
    PaletteBlock boxes;
    PaletteBlock variances;
    PaletteBlock table;
    WuMoments moments{};
};

// Boxes 0 to made - 1 become palette entries start + k: every reduced colour
// inside box k is marked with its entry in the inverse table (at the
// variant's `index` of it), and the entry takes the box's mean colour.
template <class Index>
void MarkBoxes(const WuMoments& m, const WuBox* cube, int made, int start, uint8_t alpha,
               ARGB* colours, unsigned char* inverseTable, Index index) {
    for (int k = 0; k < made; ++k) {
        const WuBox& box = cube[k];
        if (inverseTable != nullptr) {
            // Cells are numbered one above the reduced colour, so the cells r0 + 1 to r1 stand for
            // the colours r0 to r1 - 1. Red 200 reduces to 25 and is counted in cell 26; a box
            // from 20 to 26 marks colours 20 to 25, which includes it.
            for (int r = box.r0; r < box.r1; ++r) {
                for (int g = box.g0; g < box.g1; ++g) {
                    for (int b = box.b0; b < box.b1; ++b) {
                        inverseTable[index(r, g, b)] = static_cast<unsigned char>(start + k);
                    }
                }
            }
        }
        colours[start + k] = m.Mean(box, alpha);
    }
}

void WritePalette(const ClutElement& clut, const ARGB* colours, int count) {
    for (int k = 0; k < count; ++k) {
        WriteClutEntry(clut, k, colours[k]);
    }
}

// One generator run: the texture read as 8888 and every work block had
// before `body` fills the colour table (and the inverse table); then the
// palette is written. 0, with nothing written, when either cannot be had.
// The red and blue axes have `sides` cells, green always 33.
template <class Body>
int RunWu(const TextureElement& texture, const ClutElement& clut, int count, int sides, Body body) {
    if (!clut || count < 1 || count > kMaxClutColours) {
        return 0;
    }
    const Linear8888 source(texture);
    if (!source) {
        return 0;
    }
    WuRun run(sides, 33, sides, count);
    if (!run.Ready()) {
        return 0;
    }
    // `body` writes colours only to the run's table. The palette is filled afterwards with all
    // `count` entries, whether or not a box reached them.
    body(source, run);
    WritePalette(clut, run.table.As<ARGB>(), count);
    return 1;
}

}  // namespace

void GenerateAlphaRangeTable(unsigned char* table) {
    if (table == nullptr) {
        return;
    }
    int cls = 0;
    for (int alpha = 0; alpha < 256; ++alpha) {
        // The class only moves forward as alpha rises, so one pass is enough: 54 is still in class
        // 1, and 55 moves on to class 2.
        while (alpha > kAlphaMax[cls]) {
            ++cls;
        }
        table[alpha] = static_cast<unsigned char>(cls);
    }
}

int TextureElement::GenerateClutFuPlus(ClutElement clut, TexelType, int count,
                                       unsigned char* inverseTable) const {
    // With 17 cells for red and blue and 33 for green, there are 16, 32 and 16 reduced values
    // besides the border.
    return RunWu(*this, clut, count, 17, [&](const Linear8888& source, WuRun& run) {
        unsigned char classOf[256];
        GenerateAlphaRangeTable(classOf);
        const int w = source.Width();
        const int h = source.Height();

        int texels[kAlphaClasses] = {};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ++texels[classOf[source.At(x, y).alpha]];
            }
        }

        // Share the entries among the classes by sampling each one.
        int share[kAlphaClasses] = {};
        for (int c = kAlphaClasses - 1; c >= 0; --c) {
            // The number of draws grows with the square root of the texel count, which keeps a
            // large class from crowding out small ones. A class of 10000 texels gets 100 draws,
            // and at a rate of 0.23 it earns about 23.
            const int draws = static_cast<int>(std::sqrt(static_cast<float>(texels[c])));
            for (int d = 0; d < draws; ++d) {
                // Each draw takes a number from the generator, so changing the order of the
                // classes or the number of draws changes the palette.
                const float draw = static_cast<float>(crt::rand()) / 32767.0f;
                if (draw < kSamplingRates[c]) {
                    ++share[c];
                }
            }
        }
        int total = 0;
        for (int c = kAlphaClasses - 1; c >= 0; --c) {
            // At least one each, so the total below is never zero.
            share[c] = std::max(share[c], 1);
            total += share[c];
        }
        int remainder = count;
        for (int c = kAlphaClasses - 1; c >= 0; --c) {
            // Scales the shares to the palette size and rounds down: 5 out of a total of 24 with
            // 16 entries is 3.33, so 3. What rounding loses collects in `remainder`.
            share[c] = static_cast<int>(static_cast<float>(count) *
                                        (static_cast<float>(share[c]) / static_cast<float>(total)));
            remainder -= share[c];
        }
        // A class that has texels but was rounded down to nothing gets an entry here, from the
        // remainder while it lasts, then from the class with the largest share. Class 0 is not
        // asked to give one up.
        for (int c = kAlphaClasses - 1; c >= 0; --c) {
            if (texels[c] == 0 || share[c] != 0) {
                continue;
            }
            if (remainder > 0) {
                ++share[c];
                --remainder;
                continue;
            }
            int richest = kAlphaClasses - 1;
            for (int k = kAlphaClasses - 2; k >= 1; --k) {
                if (share[k] > share[richest]) {
                    richest = k;
                }
            }
            // Never below nothing: a class with no entries has none to give.
            if (share[richest] > 0) {
                --share[richest];
                ++share[c];
            }
        }
        // Whatever is still unassigned goes to the most opaque class.
        share[kAlphaClasses - 1] += remainder;

        WuMoments& m = run.moments;
        WuBox* cube = run.boxes.As<WuBox>();
        float* vv = run.variances.As<float>();
        ARGB* colours = run.table.As<ARGB>();
        int start = 0;
        int carry = 0;
        for (int c = 0; c < kAlphaClasses; ++c) {
            if (share[c] <= 0) {
                continue;
            }
            // Entries the previous classes could not use are added to this share, and the limit
            // keeps start + made within the colour table. If 20 were wanted and 12 made, the next
            // class with a share gets 8 more.
            const int wanted = std::min(share[c] + carry, count - start);
            if (wanted < 1) {
                break;
            }
            // The moment arrays serve every class in turn, so the sums of the previous one must go
            // first.
            m.Clear();
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const ARGB t = source.At(x, y);
                    if (t.alpha >= kAlphaMin[c] && t.alpha <= kAlphaMax[c]) {
                        // The added one keeps index 0 of each axis free for the zero border.
                        m.Add((t.red >> 4) + 1, (t.green >> 3) + 1, (t.blue >> 4) + 1, t);
                    }
                }
            }
            m.Accumulate();
            const int made = m.CutBoxes(cube, vv, wanted);
            // The index packs 3 bits of class, 4 of red, 5 of green and 4 of blue, so the table
            // needs 65536 bytes: class 7 with 15, 31 and 15 gives 65535.
            MarkBoxes(m, cube, made, start, kAlphaValues[c], colours, inverseTable,
                      [c](int r, int g, int b) { return c << 13 | r << 9 | g << 4 | b; });
            start += made;
            carry = wanted - made;
        }
    });
}

int TextureElement::GenerateClutOpaqFuPlus(ClutElement clut, TexelType, int count,
                                           unsigned char* inverseTable) const {
    const TexelType type = GetType();
    return RunWu(*this, clut, count, 33, [&](const Linear8888& source, WuRun& run) {
        WuMoments& m = run.moments;
        // A single histogram takes all texels whatever their alpha, with 32 reduced values per
        // channel and the border.
        m.Clear();
        for (int y = 0; y < source.Height(); ++y) {
            for (int x = 0; x < source.Width(); ++x) {
                const ARGB t = source.At(x, y);
                m.Add((t.red >> 3) + 1, (t.green >> 3) + 1, (t.blue >> 3) + 1, t);
            }
        }
        // Sources with alpha keep the last entry transparent black and send the
        // darkest colours to it.
        const bool withAlpha = TexelTypeHelper::HasAlpha(type) != 0;
        const int boxes = withAlpha ? count - 1 : count;
        ARGB* colours = run.table.As<ARGB>();
        // With alpha and a count of 1 no box is left to make, and the single entry stays
        // transparent black.
        if (boxes > 0) {
            m.Accumulate();
            WuBox* cube = run.boxes.As<WuBox>();
            const int made = m.CutBoxes(cube, run.variances.As<float>(), boxes);
            // Five bits per channel make 15, so the table needs 32768 bytes. Every entry made here
            // is opaque.
            MarkBoxes(m, cube, made, 0, 255, colours, inverseTable,
                      [](int r, int g, int b) { return r << 10 | g << 5 | b; });
        }
        // Must follow MarkBoxes, which would otherwise overwrite this mark. Index 0 covers the
        // colours whose three channels are all below 8.
        if (withAlpha && inverseTable != nullptr) {
            inverseTable[0] = 255;
        }
    });
}

}  // namespace KilnShape
