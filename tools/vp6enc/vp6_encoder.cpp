#include "vp6_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bool_encoder.h"
#include "vp6_tables.h"

namespace vp6enc {
namespace {

constexpr int kLargestSide = 255 * 16;

// The orthonormal 8-point DCT basis, c[k][n] = s(k) cos((2n + 1) k pi / 16).
struct DctBasis {
    double c[8][8];
    DctBasis() {
        const double pi = std::acos(-1.0);
        for (int k = 0; k < 8; ++k) {
            const double scale = k == 0 ? std::sqrt(0.125) : 0.5;
            for (int n = 0; n < 8; ++n) {
                c[k][n] = scale * std::cos((2 * n + 1) * k * pi / 16.0);
            }
        }
    }
};

const DctBasis& Basis() {
    static const DctBasis basis;
    return basis;
}

// Forward DCT of one block of samples (less 128), rows then columns.
void ForwardDct(const int16_t samples[64], double out[64]) {
    const DctBasis& basis = Basis();
    double rows[64];
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 8; ++k) {
            double sum = 0.0;
            for (int n = 0; n < 8; ++n) {
                sum += basis.c[k][n] * samples[r * 8 + n];
            }
            rows[r * 8 + k] = sum;
        }
    }
    for (int column = 0; column < 8; ++column) {
        for (int k = 0; k < 8; ++k) {
            double sum = 0.0;
            for (int n = 0; n < 8; ++n) {
                sum += basis.c[k][n] * rows[n * 8 + column];
            }
            out[k * 8 + column] = sum;
        }
    }
}

int Quantize(double value, double step) {
    const double level = std::floor(std::fabs(value) / step + 0.5);
    const int magnitude = static_cast<int>(std::min(level, static_cast<double>(kLargestMagnitude)));
    return value < 0.0 ? -magnitude : magnitude;
}

// Writes one block's tokens: levels[i] is the i-th coefficient in scan order,
// levels[0] the DC less its prediction.
class TokenWriter {
public:
    explicit TokenWriter(BoolEncoder& coder) : mCoder(coder) {}

    void WriteBlock(const int levels[64], int context) {
        int last = -1;
        for (int i = 0; i < 64; ++i) {
            if (levels[i] != 0) {
                last = i;
            }
        }
        const uint8_t* tokenProbs = kDcNodeProbs[context];
        int index = 0;
        bool afterZero = false;
        while (index < 64) {
            const int level = levels[index];
            int advance = 1;
            if (level != 0) {
                // After a zero run the next coefficient is known to be
                // non-zero, so its first node is not sent.
                if (!(index > 1 && afterZero)) {
                    Put(true, tokenProbs[0]);
                }
                const int magnitude = std::abs(level);
                WriteMagnitude(magnitude, tokenProbs);
                Put(level < 0, kEvenProbability);
                afterZero = false;
            } else {
                Put(false, tokenProbs[0]);
                afterZero = true;
                if (index > 0) {
                    if (index > last) {
                        Put(false, tokenProbs[1]);  // end of block
                        return;
                    }
                    Put(true, tokenProbs[1]);
                    int next = index;
                    while (levels[next] == 0) {
                        ++next;
                    }
                    advance = next - index;
                    WriteRun(advance, kZeroRunProbs[index >= 6 ? 1 : 0]);
                }
            }
            index += advance;
            tokenProbs = kAcProbs;
        }
    }

private:
    void Put(bool bit, uint8_t probability) { mCoder.PutBit(bit, probability); }

    // Node 2: one or more; node 3: up to four or a category; node 4: two or
    // three/four; node 5: three or four; nodes 6 to 10 pick the category.
    void WriteMagnitude(int magnitude, const uint8_t* probs) {
        if (magnitude == 1) {
            Put(false, probs[2]);
            return;
        }
        Put(true, probs[2]);
        if (magnitude <= 4) {
            Put(false, probs[3]);
            if (magnitude == 2) {
                Put(false, probs[4]);
            } else {
                Put(true, probs[4]);
                Put(magnitude == 4, kEvenProbability);
            }
            return;
        }
        Put(true, probs[3]);
        int category = 0;
        while (category < 5 && magnitude >= kCategories[category + 1].base) {
            ++category;
        }
        if (category < 2) {
            Put(false, kEvenProbability);
            Put(category == 1, kEvenProbability);
        } else {
            Put(true, kEvenProbability);
            if (category < 4) {
                Put(false, kEvenProbability);
                Put(category == 3, kEvenProbability);
            } else {
                Put(true, kEvenProbability);
                Put(category == 5, kEvenProbability);
            }
        }
        const TokenCategory& extra = kCategories[category];
        const int rest = magnitude - extra.base;
        for (int bit = 0; bit < extra.bits; ++bit) {
            Put(((rest >> (extra.bits - 1 - bit)) & 1) != 0, extra.probabilities[bit]);
        }
    }

    // Runs of 1 to 8 through a tree, longer ones as an escape and six bits.
    void WriteRun(int run, const uint8_t* probs) {
        if (run <= 8) {
            Put(run >= 5, probs[0]);
            if (run < 5) {
                Put(run >= 3, probs[1]);
                if (run < 3) {
                    Put(run == 2, probs[2]);
                } else {
                    Put(run == 4, probs[3]);
                }
            } else {
                Put(false, probs[4]);
                Put(run >= 7, probs[5]);
                if (run < 7) {
                    Put(run == 6, probs[6]);
                } else {
                    Put(run == 8, probs[7]);
                }
            }
            return;
        }
        Put(true, probs[0]);
        Put(true, probs[4]);
        const int rest = run - 9;
        for (int bit = 0; bit < 6; ++bit) {
            Put(((rest >> bit) & 1) != 0, probs[8 + bit]);
        }
    }

    static constexpr uint8_t kAcProbs[11] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
    BoolEncoder& mCoder;
};

// One plane's DC levels and which blocks coded a non-zero DC, for the
// prediction and the token contexts.
struct PlaneState {
    int blocksWide = 0;
    std::vector<int> dc;
    std::vector<uint8_t> nonZero;
    int firstPredictor = 0;

    PlaneState(int wide, int high, int first)
        : blocksWide(wide),
          dc(static_cast<size_t>(wide * high), 0),
          nonZero(static_cast<size_t>(wide * high), 0),
          firstPredictor(first) {}

    // The predictor: the mean of the left and upper neighbours' DC (truncated
    // toward zero), the one that exists, or the plane's first predictor.
    int Predict(int bx, int by) const {
        const bool hasLeft = bx > 0;
        const bool hasAbove = by > 0;
        const int left = hasLeft ? dc[by * blocksWide + bx - 1] : 0;
        const int above = hasAbove ? dc[(by - 1) * blocksWide + bx] : 0;
        if (hasLeft && hasAbove) {
            return (left + above) / 2;
        }
        if (hasLeft) {
            return left;
        }
        if (hasAbove) {
            return above;
        }
        return firstPredictor;
    }
    int Context(int bx, int by) const {
        return (bx > 0 ? nonZero[by * blocksWide + bx - 1] : 0) +
               (by > 0 ? nonZero[(by - 1) * blocksWide + bx] : 0);
    }
};

// Codes the 8 x 8 block whose top-left coded sample is (x, codedY) of a
// plane; coded row r is the picture's row height - 1 - r.
void EncodeBlock(const std::vector<uint8_t>& plane, int width, int height, int x, int codedY,
                 PlaneState& state, int bx, int by, TokenWriter& writer) {
    int16_t samples[64];
    for (int r = 0; r < 8; ++r) {
        const int row = height - 1 - (codedY + r);
        for (int c = 0; c < 8; ++c) {
            samples[r * 8 + c] =
                static_cast<int16_t>(plane[static_cast<size_t>(row) * width + x + c] - 128);
        }
    }
    double coefficients[64];
    ForwardDct(samples, coefficients);
    int levels[64];
    const int dc = Quantize(coefficients[0], kDcStep);
    const int predicted = state.Predict(bx, by);
    int residual = std::clamp(dc - predicted, -kLargestMagnitude, kLargestMagnitude);
    levels[0] = residual;
    for (int i = 1; i < 64; ++i) {
        levels[i] = Quantize(coefficients[kScanOrder[i]], kAcStep);
    }
    const int context = state.Context(bx, by);
    writer.WriteBlock(levels, context);
    state.dc[by * state.blocksWide + bx] = predicted + residual;
    state.nonZero[by * state.blocksWide + bx] = residual != 0 ? 1 : 0;
}

}  // namespace

Picture MakePicture(int width, int height, uint8_t y, uint8_t u, uint8_t v) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.y.assign(static_cast<size_t>(width) * height, y);
    picture.u.assign(static_cast<size_t>(width / 2) * (height / 2), u);
    picture.v.assign(static_cast<size_t>(width / 2) * (height / 2), v);
    return picture;
}

bool EncodeKeyFrame(const Picture& picture, std::vector<uint8_t>* frame, std::string* error) {
    const int width = picture.width;
    const int height = picture.height;
    if (width <= 0 || height <= 0 || width % 16 != 0 || height % 16 != 0 || width > kLargestSide ||
        height > kLargestSide) {
        *error = "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is not a positive multiple of 16 up to " + std::to_string(kLargestSide);
        return false;
    }
    const size_t lumaSize = static_cast<size_t>(width) * height;
    if (picture.y.size() != lumaSize || picture.u.size() != lumaSize / 4 ||
        picture.v.size() != lumaSize / 4) {
        *error = "picture planes do not match its size";
        return false;
    }
    const int macroblocksWide = width / 16;
    const int macroblocksHigh = height / 16;
    PlaneState luma(macroblocksWide * 2, macroblocksHigh * 2, kFirstLumaPredictor);
    PlaneState chromaU(macroblocksWide, macroblocksHigh, kFirstChromaPredictor);
    PlaneState chromaV(macroblocksWide, macroblocksHigh, kFirstChromaPredictor);

    BoolEncoder coder;
    TokenWriter writer(coder);
    for (int my = 0; my < macroblocksHigh; ++my) {
        for (int mx = 0; mx < macroblocksWide; ++mx) {
            for (int block = 0; block < 4; ++block) {
                const int bx = mx * 2 + (block & 1);
                const int by = my * 2 + (block >> 1);
                EncodeBlock(picture.y, width, height, bx * 8, by * 8, luma, bx, by, writer);
            }
            EncodeBlock(picture.u, width / 2, height / 2, mx * 8, my * 8, chromaU, mx, my, writer);
            EncodeBlock(picture.v, width / 2, height / 2, mx * 8, my * 8, chromaV, mx, my, writer);
        }
    }
    const std::vector<uint8_t> tokens = coder.Finish();

    // Header: key frame, quantiser, a second partition; version 6, the
    // simple profile; the second partition's offset; the coded and shown
    // sizes in macroblocks. Then the first partition, all zero, and the
    // tokens.
    constexpr int kHeaderBytes = 8;
    const int tokenOffset = kHeaderBytes + kFirstPartitionBytes;
    frame->clear();
    frame->reserve(static_cast<size_t>(tokenOffset) + tokens.size() + 8);
    frame->push_back(static_cast<uint8_t>((kQuantizer << 1) | 1));
    frame->push_back(static_cast<uint8_t>(6 << 3));
    frame->push_back(static_cast<uint8_t>(tokenOffset >> 8));
    frame->push_back(static_cast<uint8_t>(tokenOffset & 0xFF));
    frame->push_back(static_cast<uint8_t>(macroblocksHigh));
    frame->push_back(static_cast<uint8_t>(macroblocksWide));
    frame->push_back(static_cast<uint8_t>(macroblocksHigh));
    frame->push_back(static_cast<uint8_t>(macroblocksWide));
    frame->resize(static_cast<size_t>(tokenOffset), 0);
    frame->insert(frame->end(), tokens.begin(), tokens.end());
    // Zero bytes after the tokens keep a decoder's look-ahead inside the frame.
    frame->insert(frame->end(), 8, 0);
    return true;
}

void RgbToYuv(uint8_t red, uint8_t green, uint8_t blue, uint8_t* y, uint8_t* u, uint8_t* v) {
    const double r = red;
    const double g = green;
    const double b = blue;
    const auto clampByte = [](double value) {
        return static_cast<uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
    };
    *y = clampByte(0.299 * r + 0.587 * g + 0.114 * b);
    *u = clampByte(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b);
    *v = clampByte(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b);
}

}  // namespace vp6enc
