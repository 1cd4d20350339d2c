#pragma once

// Builds karaoke chart images ("karaoke.bts") by hand: header, vertices,
// no records, pages and lyrics, all big-endian as on the disc.
// Header-only.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"

namespace support {

struct ChartVertex {
    float ms;
    uint32_t kind;  // 1 starts a tube, 2 inside, 0 ends it, 3 alone
    uint8_t note;
    uint16_t lyric = 65535;  // code-unit index into the lyrics
    uint32_t join = 1;
    uint32_t coopSinger = 0;
};

struct ChartFixture {
    uint32_t low = 60;
    uint32_t high = 72;
    std::vector<ChartVertex> vertices;
    std::vector<float> pages;  // ms
    std::u16string lyrics;     // syllables separated by u'\0'

    // Appends a syllable and answers its index.
    uint16_t Lyric(const std::u16string& syllable) {
        const auto at = static_cast<uint16_t>(lyrics.size());
        lyrics += syllable;
        lyrics.push_back(u'\0');
        return at;
    }

    std::vector<uint8_t> Image() const {
        std::vector<uint8_t> out;
        auto put = [&out](uint64_t value, int width) {
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(width));
            JX::Endian::big_put(out.data() + at, value, width);
        };
        auto putFloat = [&put](float value) { put(std::bit_cast<uint32_t>(value), 4); };
        for (uint32_t word : {low, high, static_cast<uint32_t>(vertices.size()), 0u,
                              static_cast<uint32_t>(pages.size())}) {
            put(word, 4);
        }
        for (const ChartVertex& v : vertices) {
            putFloat(v.ms);
            put(v.kind, 4);
            put(v.coopSinger, 4);
            put(0, 4);
            put(v.note, 1);
            put(0, 1);
            put(v.lyric, 2);
            put(v.join, 4);
            putFloat(0.0f);
            put(0, 4);
            putFloat(0.0f);
            out.resize(out.size() + 12);
        }
        for (float page : pages) {
            putFloat(page);
        }
        for (char16_t unit : lyrics) {
            put(unit, 2);
        }
        return out;
    }
};

}  // namespace support
