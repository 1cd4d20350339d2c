#pragma once

// Reads back the quads a particle element writes when the queue runs: the
// element's Render is recorded into a display list instead of the FIFO and
// every vertex (position, packed colour, texture index) decoded, whatever
// the batches the quads went out in. Header-only,
// so only the tests that link the renderer pay for it.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "core/files/ByteOrder.h"
#include "render/DeferMan.h"
#include "rvl/gx.h"

namespace support {

struct ParticleVertex {
    float x, y, z;
    uint8_t r, g, b, a;
    uint8_t uv;
};

inline std::vector<ParticleVertex> RenderedParticleVertices(tDeferredElement& element) {
    static std::vector<uint8_t> storage(1u << 20);
    auto* list = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.data()) + 31) &
                                            ~uintptr_t{31});
    tDeferredElement::ForgetRemembered();
    GXBeginDisplayList(list, static_cast<uint32_t>(storage.size() - 64));
    element.Render();
    const uint32_t size = GXEndDisplayList();
    auto bigFloat = [](const uint8_t* p) {
        return std::bit_cast<float>(JX::Endian::big_get(p, 4));
    };
    std::vector<ParticleVertex> out;
    size_t at = 0;
    while (at < size) {
        const uint8_t op = list[at];
        if (op == 0x00 || op == 0x48) {
            ++at;
        } else if (op == 0x08) {
            at += 6;
        } else if (op == 0x10) {
            at += 5 + 4 * (JX::Endian::big_get(list + at + 1, 2) + 1);
        } else if (op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38 || op == 0x61) {
            at += 5;
        } else if (op == 0x40) {
            at += 9;
        } else if ((op & 0xF8) == GX_QUADS) {
            const uint32_t count = JX::Endian::big_get(list + at + 1, 2);
            EXPECT_EQ(count % 4, 0u) << "whole quads";
            at += 3;
            // Position three f32, colour four bytes, texture index one byte.
            for (uint32_t i = 0; i < count; ++i, at += 17) {
                const uint8_t* p = list + at;
                out.push_back({bigFloat(p), bigFloat(p + 4), bigFloat(p + 8), p[12], p[13], p[14],
                               p[15], p[16]});
            }
        } else {
            ADD_FAILURE() << "unexpected list byte " << int{op} << " at " << at;
            break;
        }
    }
    return out;
}

}  // namespace support
