#pragma once

// The embedded frame buffer: 640 × 528 colour pixels (RGBA, alpha kept only
// by formats that have it) and 24-bit depth. The anti-aliased format keeps
// three samples of colour and depth per pixel: sample 0 is the pixel itself
// (what every reader that knows nothing of samples sees), samples 1 and 2
// live in planes of their own, made on the first anti-aliased draw.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gx/gpu_state.h"

namespace gx {

class Efb {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 528;

    Efb() : colour_(kWidth * kHeight, Rgba{0, 0, 0, 0}), depth_(kWidth * kHeight, 0xFFFFFF) {}

    static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kWidth && y < kHeight; }
    Rgba colour(int x, int y) const { return colour_[static_cast<size_t>(y) * kWidth + x]; }
    uint32_t depth(int x, int y) const { return depth_[static_cast<size_t>(y) * kWidth + x]; }
    void setColour(int x, int y, Rgba c) { colour_[static_cast<size_t>(y) * kWidth + x] = c; }
    void setDepth(int x, int y, uint32_t z) { depth_[static_cast<size_t>(y) * kWidth + x] = z; }
    // Whole lines, for the copies and clears that walk them (0 ≤ y < kHeight).
    const Rgba* colourRow(int y) const { return colour_.data() + static_cast<size_t>(y) * kWidth; }
    Rgba* colourRow(int y) { return colour_.data() + static_cast<size_t>(y) * kWidth; }
    uint32_t* depthRow(int y) { return depth_.data() + static_cast<size_t>(y) * kWidth; }

    static constexpr int kSamples = 3;
    bool hasSamples() const { return !sampleColour_[0].empty(); }
    // Makes the sample planes, each a copy of the pixels (a pixel drawn
    // before is the same in all its samples). A pixel's samples are read
    // and written together: each plane starts a different distance into
    // its storage, so the same pixel of the six planes (whose storage
    // starts on a page) falls on different cache sets.
    void EnsureSamples() {
        if (!hasSamples()) {
            for (int s = 0; s < kSamples - 1; ++s) {
                sampleColour_[s].assign(kWidth * kHeight + kPlaneOffset[s], Rgba{0, 0, 0, 0});
                std::copy(colour_.begin(), colour_.end(),
                          sampleColour_[s].begin() + kPlaneOffset[s]);
                sampleDepth_[s].assign(kWidth * kHeight + kPlaneOffset[2 + s], 0);
                std::copy(depth_.begin(), depth_.end(),
                          sampleDepth_[s].begin() + kPlaneOffset[2 + s]);
            }
        }
    }
    Rgba sampleColour(int sample, int x, int y) const {
        size_t i = static_cast<size_t>(y) * kWidth + x;
        return sample == 0 ? colour_[i] : sampleColourRow(sample, 0)[i];
    }
    uint32_t sampleDepth(int sample, int x, int y) const {
        size_t i = static_cast<size_t>(y) * kWidth + x;
        return sample == 0 ? depth_[i] : sampleDepth_[sample - 1][kPlaneOffset[1 + sample] + i];
    }
    void setSampleColour(int sample, int x, int y, Rgba c) {
        size_t i = static_cast<size_t>(y) * kWidth + x;
        (sample == 0 ? colour_[i] : sampleColourRow(sample, 0)[i]) = c;
    }
    void setSampleDepth(int sample, int x, int y, uint32_t z) {
        size_t i = static_cast<size_t>(y) * kWidth + x;
        (sample == 0 ? depth_[i] : sampleDepthRow(sample, 0)[i]) = z;
    }
    // Sample planes 1 and 2 as whole lines (empty until made).
    const Rgba* sampleColourRow(int sample, int y) const {
        return sampleColour_[sample - 1].data() + kPlaneOffset[sample - 1] +
               static_cast<size_t>(y) * kWidth;
    }
    Rgba* sampleColourRow(int sample, int y) {
        return sampleColour_[sample - 1].data() + kPlaneOffset[sample - 1] +
               static_cast<size_t>(y) * kWidth;
    }
    uint32_t* sampleDepthRow(int sample, int y) {
        return sampleDepth_[sample - 1].data() + kPlaneOffset[1 + sample] +
               static_cast<size_t>(y) * kWidth;
    }

private:
    // Where each sample plane starts in its storage, in pixels: colour 1
    // and 2, then depth 1 and 2 (1,088 bytes apart).
    static constexpr size_t kPlaneOffset[4] = {272, 544, 816, 1088};

    std::vector<Rgba> colour_;
    std::vector<uint32_t> depth_;
    std::vector<Rgba> sampleColour_[kSamples - 1];
    std::vector<uint32_t> sampleDepth_[kSamples - 1];
};

}  // namespace gx
