// Painter images from outside: the input is loaded as one hull's image and
// queried for every region type at the tree's edges, at NaN and infinity and
// at positions taken from the input itself. Loading must refuse what does not
// fit, and no walk may run on for ever.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "world/painter/cWorldPainterMan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The image gets its own allocation so that a read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const tWPHeader header{bytes.data(), static_cast<uint32_t>(bytes.size())};
    cWorldPainterMan man;
    man.load(1, &header);
    man.load(1, &header);
    SetCurrentWorldPainterMan(&man);

    std::vector<float> coords = {0.0f,
                                 -0.5f,
                                 1.0f,
                                 100.0f,
                                 32767.0f,
                                 32768.0f,
                                 -1e30f,
                                 1e30f,
                                 __builtin_nanf(""),
                                 __builtin_inff()};
    // Six positions from the input: every region type is queried at each
    // pair, so a few are what an input can afford.
    for (size_t at = 0; at + 4 <= size && coords.size() < 16; at += 4) {
        uint32_t word;
        std::memcpy(&word, data + at, 4);
        coords.push_back(std::bit_cast<float>(word));
    }
    for (uint32_t type = 0; type < kWPRegionTypeCount; ++type) {
        std::unique_ptr<cWorldPainterQuery> query(cWorldPainterMan::getQuery(WPRegionCode(type)));
        for (size_t i = 0; i + 1 < coords.size(); ++i) {
            query->queryPosition(coords[i], coords[i + 1], kWPFreshDistance);
            query->queryPosition(coords[i + 1], coords[i], 0.5f);
        }
    }
    man.unload(1);
    SetCurrentWorldPainterMan(nullptr);
    return 0;
}
