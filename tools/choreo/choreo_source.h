#pragma once

// The text source of a choreography:
//
//   # comment
//   style 0                 dance style (0 pop, 1 hip-hop, 2 teck)
//   start 2 1               start cell of the first dancer
//   start 2 1               optional start cell of the second dancer
//   8 groovy 3              beat, then a groovy id,
//   16 step left            a step (left, right, forwards, backwards)
//   40 combo 2              or a combo's sequence id
//   section 1               the second dancer's moves follow (optional)
//
// Lines of a section are in beat order. It becomes a ".bct" buffer through
// the game's own writer.

#include <cstdint>
#include <string>
#include <vector>

namespace choreotool {

struct ChoreoLine {
    enum class eKind { kGroovy, kStep, kCombo };
    int beat = 0;
    eKind kind = eKind::kGroovy;
    int id = 0;
};

struct ChoreoSource {
    int style = 0;
    float starts[2][2] = {{2, 2}, {2, 2}};
    int startCount = 0;
    bool hasSecondSection = false;
    std::vector<ChoreoLine> sections[2];
};

// False with "line N: reason" in `error` for text that is not a source.
bool ParseChoreoSource(const std::string& text, ChoreoSource& out, std::string* error);

// The ".bct" bytes of a source, written by the game's writer into a record
// of `capacity` bytes; empty with a reason when the moves do not fit.
std::vector<uint8_t> WriteChoreoBuffer(const ChoreoSource& source, uint32_t capacity,
                                       std::string* error);

}  // namespace choreotool
