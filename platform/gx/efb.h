#pragma once

// The embedded frame buffer: 640 × 528 colour pixels (RGBA, alpha kept only
// by formats that have it) and 24-bit depth.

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

private:
    std::vector<Rgba> colour_;
    std::vector<uint32_t> depth_;
};

}  // namespace gx
