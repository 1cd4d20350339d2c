#pragma once

// Writes painter images in the disc layout: the content tools build the demo
// world's painter data with it, and the tests and fuzz corpus their fixtures.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct tWPImageNode {
    bool internal = false;
    std::array<uint16_t, 4> children{};  // node indices, when internal
    uint32_t region = 0xFFFFFFFFu;       // region index, when a leaf
};

struct tWPImageRegion {
    uint32_t type = 0;
    std::optional<std::vector<uint8_t>> payload;  // big-endian, blend value first
};

struct tWPImageLayer {
    float scale = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    uint16_t root = 0;
    uint32_t outsideRegion = 0xFFFFFFFFu;
    std::vector<tWPImageNode> nodes;
    std::vector<tWPImageRegion> regions;
};

struct tWPImageSource {
    uint32_t version = 28;
    std::vector<std::optional<tWPImageLayer>> slots;
};

std::vector<uint8_t> WritePainterImage(const tWPImageSource& source);

// A payload of a region type holding every default and the blend value.
std::vector<uint8_t> WPDefaultPayload(uint32_t typeNumber, float blendValue);
// Stores one parameter by getter name (integers take the value truncated);
// false when the type has no such parameter.
bool WPSetPayloadParam(std::vector<uint8_t>& payload, uint32_t typeNumber, const std::string& name,
                       double value);
