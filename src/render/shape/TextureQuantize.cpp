// The vector-quantiser palette: every texel a colour vector; the cluster with
// the largest squared error is split in two along its principal axis until
// the palette is full or every cluster is exact, and the cluster means
// become the palette. Three dimensions when every texel has the same alpha,
// four otherwise.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/shape/PaletteWork.h"
#include "render/shape/RowTexels.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

// The scale in SplitCluster uses 63, one less than this, so that projections land in bins 0 to 63;
// the two numbers must change together. Bin numbers are also stored in one byte per vector.
constexpr int kBins = 64;

// A cluster is the inclusive range first to last of the vector array, and the ranges of the
// clusters in use never overlap. The error is the summed squared distance of its vectors from
// their mean, not an average, so large clusters weigh more when the next one to split is picked.
struct Cluster4 {
    uint8_t colour[4];
    int32_t first;
    int32_t last;
    float error;
};

// Three parallel arrays over the same element number. Splitting reorders the vectors, so anything
// that moves one element must move all three, as SwapVal does.
struct InputVector {
    uint8_t* vectors;  // red, green, blue, alpha per vector
    uint8_t* labels;
    uint32_t* indices;  // destination positions, or null
};

void SwapVal(InputVector& in, int i, int j) {
    uint8_t t[4];
    std::memcpy(t, in.vectors + 4 * i, 4);
    std::memcpy(in.vectors + 4 * i, in.vectors + 4 * j, 4);
    std::memcpy(in.vectors + 4 * j, t, 4);
    // The bins travel with their vectors: a scan that runs on past the
    // other one must read the bin of the vector now standing there.
    std::swap(in.labels[i], in.labels[j]);
    if (in.indices != nullptr) {
        std::swap(in.indices[i], in.indices[j]);
    }
}

// Splits cluster `a` into itself and cluster `b`; false when it cannot be
// split (all its vectors equal, or all in one bin of its axis).
template <int D>
bool SplitCluster(InputVector& in, Cluster4* clusters, int a, int b) {
    Cluster4& ca = clusters[a];
    Cluster4& cb = clusters[b];
    const int first = ca.first;
    const int last = ca.last;
    // The range must hold at least one vector, because the covariance below divides by the square
    // of this count.
    const auto m = static_cast<float>(last - first + 1);
    float lo[D];
    float hi[D];
    float sum[D] = {};
    float products[D][D] = {};
    std::fill(lo, lo + D, 255.0f);
    std::fill(hi, hi + D, 0.0f);
    for (int p = first; p <= last; ++p) {
        const uint8_t* v = in.vectors + 4 * p;
        for (int c = 0; c < D; ++c) {
            const auto x = static_cast<float>(v[c]);
            lo[c] = std::min(lo[c], x);
            hi[c] = std::max(hi[c], x);
            sum[c] += x;
            for (int d = 0; d < D; ++d) {
                products[c][d] += x * static_cast<float>(v[d]);
            }
        }
    }
    float cov[D][D];
    float trace = 0.0f;
    for (int c = 0; c < D; ++c) {
        for (int d = 0; d < D; ++d) {
            // The mean of the products less the product of the means. For the values 0 and 10 in
            // one channel, m is 2, the sum 10 and the product sum 100, giving (200 - 100) / 4 =
            // 25.
            cov[c][d] = (m * products[c][d] - sum[c] * sum[d]) / (m * m);
        }
        trace += cov[c][c];
    }
    // Every failure comes before the first swap and before any write to `ca`, so cluster `a` keeps
    // its range, colour and error, and the vectors keep their order.
    auto fail = [&cb] {
        cb.first = 0;
        cb.last = 0;
        return false;
    };
    // The trace is the total variance over the channels. The negated test also catches a NaN,
    // which a plain comparison with zero would let through.
    if (!(trace > 0.0f)) {
        return fail();
    }
    // The iteration starts on the channel with the widest range. Its variance is not zero, so the
    // first multiplication has something to work on.
    int widest = 0;
    for (int c = 1; c < D; ++c) {
        if (hi[c] - lo[c] > hi[widest] - lo[widest]) {
            widest = c;
        }
    }
    float axis[D] = {};
    axis[widest] = 1.0f;
    // Power iteration: each multiplication by the covariance matrix turns the vector further
    // towards the direction of largest variance, and normalising keeps its length at one. Stopping
    // on a zero length leaves the axis of the previous round in use.
    for (int round = 0; round < 20; ++round) {
        float next[D] = {};
        float length = 0.0f;
        for (int c = 0; c < D; ++c) {
            for (int d = 0; d < D; ++d) {
                next[c] += cov[c][d] * axis[d];
            }
            length += next[c] * next[c];
        }
        if (!(length > 0.0f)) {
            break;
        }
        const float inverse = 1.0f / std::sqrt(length);
        for (int c = 0; c < D; ++c) {
            axis[c] = next[c] * inverse;
        }
    }
    // Bounds of the projection, taken from the channel ranges and not from the vectors. An axis
    // component may be negative, which swaps the ends: a range of 10 to 20 with component -0.5
    // gives -10 and -5, hence the min and max.
    float low = 0.0f;
    float high = 0.0f;
    for (int c = 0; c < D; ++c) {
        low += std::min(lo[c] * axis[c], hi[c] * axis[c]);
        high += std::max(lo[c] * axis[c], hi[c] * axis[c]);
    }
    if (!(high - low > 0.0f)) {
        return fail();
    }
    // Maps `low` to 0.5 and `high` to 63.5, so that truncation rounds to the nearest bin. With low
    // 0 and high 126 the scale is 0.5, and a projection of 63 becomes 31.5 + 0.5, bin 32.
    const float scale = 63.0f / (high - low);
    const float offset = 0.5f - low * scale;
    for (float& c : axis) {
        c *= scale;
    }

    float binSum[kBins][D] = {};
    float binSquares[kBins] = {};
    int32_t binCount[kBins] = {};
    for (int p = first; p <= last; ++p) {
        const uint8_t* v = in.vectors + 4 * p;
        float projection = 0.0f;
        float squares = 0.0f;
        for (int c = 0; c < D; ++c) {
            projection += axis[c] * static_cast<float>(v[c]);
            squares += static_cast<float>(v[c]) * static_cast<float>(v[c]);
        }
        // Float rounding can push a value at either end just outside the range, and the bin
        // indexes fixed arrays, so it is clamped.
        const int bin = std::clamp(static_cast<int>(offset + projection), 0, kBins - 1);
        in.labels[p] = static_cast<uint8_t>(bin);
        for (int c = 0; c < D; ++c) {
            binSum[bin][c] += static_cast<float>(v[c]);
        }
        binSquares[bin] += squares;
        binCount[bin] += 1;
    }

    float total[D] = {};
    int32_t totalCount = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        for (int c = 0; c < D; ++c) {
            total[c] += binSum[bin][c];
        }
        totalCount += binCount[bin];
    }
    auto norm = [](const float* s) {
        float n = 0.0f;
        for (int c = 0; c < D; ++c) {
            n += s[c] * s[c];
        }
        return n;
    };
    // The score is the squared length of the sum divided by the count. The sum of squares is
    // fixed, so the highest total score of two halves means the least squared error. For 0, 0, 10,
    // 10 the whole scores 400 / 4 = 100 and the middle split 400 / 2 = 200. The small constant
    // avoids dividing by zero for an empty side.
    float best = norm(total) / (0.00001f + static_cast<float>(totalCount));
    int split = 0;
    float left[D] = {};
    int32_t leftCount = 0;
    // Position `s` puts bins 0 to s - 1 on the left and the rest on the right. Among equal scores
    // the lowest position wins.
    for (int s = 1; s < kBins; ++s) {
        float right[D];
        for (int c = 0; c < D; ++c) {
            left[c] += binSum[s - 1][c];
            right[c] = total[c] - left[c];
        }
        leftCount += binCount[s - 1];
        const float score = norm(left) / (0.00001f + static_cast<float>(leftCount)) +
                            norm(right) / (0.00001f + static_cast<float>(totalCount - leftCount));
        if (score > best) {
            best = score;
            split = s;
        }
    }
    // No position better than the whole cluster: splitting would leave one
    // side empty and its palette entry without a value.
    if (split == 0) {
        return fail();
    }

    // Partitions the range in place: low bins move to the front, the others to the back. The scans
    // stop at the ends of this cluster, so its neighbours are not disturbed, and `front` ends on
    // the first vector of the right side.
    int front = first;
    int back = last;
    for (;;) {
        while (front <= last && in.labels[front] < split) {
            ++front;
        }
        while (back >= first && in.labels[back] >= split) {
            --back;
        }
        if (front >= back) {
            break;
        }
        SwapVal(in, front, back);
        ++front;
        --back;
    }
    cb.first = front;
    cb.last = last;
    ca.last = front - 1;

    // Takes the mean and error from the bin sums without reading the vectors again. For 0 and 10
    // the error is 100 - 100 / 2 = 50, which is 25 + 25. Only D channels of the colour are
    // written, so a three-dimensional run leaves the alpha alone.
    auto settle = [&](Cluster4& cluster, int from, int to) {
        float s[D] = {};
        float squares = 0.0f;
        int32_t n = 0;
        for (int bin = from; bin < to; ++bin) {
            for (int c = 0; c < D; ++c) {
                s[c] += binSum[bin][c];
            }
            squares += binSquares[bin];
            n += binCount[bin];
        }
        const float count = static_cast<float>(std::max(n, 1));
        for (int c = 0; c < D; ++c) {
            cluster.colour[c] = static_cast<uint8_t>(static_cast<int>(0.5f + s[c] / count));
        }
        cluster.error = squares - norm(s) / count;
    };
    settle(ca, 0, split);
    settle(cb, split, kBins);
    return true;
}

template <int D>
int ClusterVectors(InputVector& in, int n, Cluster4* clusters, int most) {
    if (n < 1) {
        return 0;
    }
    clusters[0].first = 0;
    clusters[0].last = n - 1;
    clusters[0].error = 0.0f;
    // With no split made, the vectors are still in their first order and the first one gives the
    // colour, which is exact when all are equal.
    if (most < 2 || !SplitCluster<D>(in, clusters, 0, 1)) {
        std::memcpy(clusters[0].colour, in.vectors, 4);
        return 1;
    }
    int k = 2;
    // The new cluster always takes index k and the split one keeps its own, so clusters 0 to k - 1
    // are in use at every step.
    while (k < most) {
        int pick = 0;
        for (int i = 1; i < k; ++i) {
            if (clusters[i].error > clusters[pick].error) {
                pick = i;
            }
        }
        // Every cluster exact, or one that rounding left with an error
        // but nothing to split: the palette is as good as it gets.
        if (!(clusters[pick].error > 0.0f) || !SplitCluster<D>(in, clusters, pick, k)) {
            break;
        }
        ++k;
    }
    return k;
}

// Texel `position` of 4-bit data, the even one in the high nibble.
void Write4(unsigned char* data, uint32_t position, unsigned int value) {
    rows::PutNibble(data, static_cast<int>(position), value);
}

}  // namespace

// Returns 1 when the palette was written. Each return of 0 comes before the first write to the
// palette or the destination. Without a destination only the palette is made.
int Quantize(TextureElement* dst, const ClutElement& clut, const TextureElement& source) {
    const Linear8888 texels(source);
    if (!texels || !clut) {
        return 0;
    }
    const int w = texels.Width();
    const int h = texels.Height();
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Indices go only into a linear indexed destination the size of the
    // source.
    const bool indexing = dst != nullptr && *dst;
    int64_t rowLength = 0;
    if (indexing) {
        if ((dst->GetType() != 24 && dst->GetType() != 25) || dst->IsSwizzled() ||
            dst->GetWidth() != w || dst->GetHeight() != h || !dst->HoldsLevels() ||
            dst->GetData() == nullptr) {
            return 0;
        }
        // Counted in index positions, not bytes: a type 24 row of 16 bytes holds 32 positions, a
        // type 25 row 16.
        rowLength = dst->GetRowBytes(0) * (dst->GetType() == 24 ? 2 : 1);
    }
    const size_t bytes = n * (4 + 1 + (indexing ? sizeof(uint32_t) : 0));
    if (n > 0x7FFFFFFF) {
        return 0;
    }
    const PaletteBlock work("PQV", bytes);
    if (!work) {
        return 0;
    }
    // Vectors, then the four-byte positions (aligned, right after the
    // vectors), then the labels.
    InputVector in{work.As<uint8_t>(), work.As<uint8_t>() + 4 * n, nullptr};
    // With positions the block holds 9 bytes per texel. For 16 texels the vectors take bytes 0 to
    // 63, the positions 64 to 127 and the labels 128 to 143.
    if (indexing) {
        in.indices = work.As<uint32_t>() + n;
        in.labels = work.As<uint8_t>() + 8 * n;
    }
    uint8_t alphaLow = 255;
    uint8_t alphaHigh = 0;
    size_t i = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, ++i) {
            const ARGB c = texels.At(x, y);
            const uint8_t v[4] = {c.red, c.green, c.blue, c.alpha};
            std::memcpy(in.vectors + 4 * i, v, 4);
            in.labels[i] = 0;
            if (indexing) {
                in.indices[i] = static_cast<uint32_t>(y * rowLength + x);
            }
            alphaLow = std::min(alphaLow, c.alpha);
            alphaHigh = std::max(alphaHigh, c.alpha);
        }
    }
    const int entries = std::min(clut.GetCount(), kMaxClutColours);
    Cluster4 clusters[kMaxClutColours] = {};
    // A constant alpha adds no variance, so it is left out of the clustering and put back from
    // `alphaLow` when the entries are written.
    const bool flat = alphaLow == alphaHigh;
    const int made = flat ? ClusterVectors<3>(in, static_cast<int>(n), clusters, entries)
                          : ClusterVectors<4>(in, static_cast<int>(n), clusters, entries);
    // ClusterVectors returns 1 for any texels, even when there are no entries, so the second test
    // is needed too.
    for (int k = 0; k < made && k < entries; ++k) {
        const uint8_t* c = clusters[k].colour;
        WriteClutEntry(clut, k, ARGB(flat ? alphaLow : c[3], c[0], c[1], c[2]));
    }
    // The entries no cluster reached are cleared.
    const int depth = DepthOf(clut.GetClutType());
    if (made < entries && clut.GetData() != nullptr && depth > 0) {
        // Entry numbers become byte offsets: at 16 bits, 10 made of 16 clears bytes 20 to 31. The
        // end is also held to the palette's data size.
        const int64_t from = int64_t{made} * depth / 8;
        const int64_t to = std::min<int64_t>(int64_t{entries} * depth / 8, clut.GetDataSize());
        if (to > from) {
            std::memset(clut.GetData() + from, 0, static_cast<size_t>(to - from));
        }
    }
    if (indexing) {
        const bool eightBit = dst->GetType() == 25;
        if (!eightBit) {
            dst->Clear();
        }
        unsigned char* data = dst->GetData();
        // The positions were swapped along with the vectors, so each cluster's range lists exactly
        // the destination texels that take entry k.
        for (int k = 0; k < made; ++k) {
            for (int p = clusters[k].first; p <= clusters[k].last; ++p) {
                if (eightBit) {
                    data[in.indices[p]] = static_cast<unsigned char>(k);
                } else {
                    Write4(data, in.indices[p], static_cast<unsigned int>(k));
                }
            }
        }
    }
    return 1;
}

// A null destination means that only the palette is built. The two unnamed arguments have no
// effect.
int TextureElement::GenerateClutPQ(ClutElement clut, TexelType, int) const {
    return Quantize(nullptr, clut, *this);
}

}  // namespace KilnShape
