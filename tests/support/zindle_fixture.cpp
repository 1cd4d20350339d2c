#include "support/zindle_fixture.h"

#include <cstring>

namespace support {

std::vector<uint8_t> MixedData(size_t size, uint32_t seed) {
    std::vector<uint8_t> data;
    data.reserve(size);
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    static const char* const kWords[] = {"stage ",  "singer ",  "chorus ", "remote ", "tempo ",
                                         "vertex ", "texture ", "score ",  "dance ",  "light "};
    while (data.size() < size) {
        const uint32_t kind = next() % 5;
        const size_t length = 16 + next() % 600;
        for (size_t index = 0; index < length && data.size() < size; ++index) {
            switch (kind) {
                case 0:  // noise
                    data.push_back(static_cast<uint8_t>(next()));
                    break;
                case 1:  // a run
                    data.push_back(static_cast<uint8_t>(length));
                    break;
                case 2: {  // words
                    const char* word = kWords[next() % 10];
                    for (size_t c = 0; word[c] != '\0' && data.size() < size; ++c) {
                        data.push_back(static_cast<uint8_t>(word[c]));
                    }
                    break;
                }
                default: {  // a copy from near or far back
                    if (data.size() < 64) {
                        data.push_back(static_cast<uint8_t>(index));
                        break;
                    }
                    const size_t distance =
                        1 +
                        next() %
                            (kind == 3 ? 64 : (data.size() < 200000 ? data.size() - 1 : 199999));
                    const size_t from = data.size() - distance;
                    data.push_back(data[from]);
                    break;
                }
            }
        }
    }
    data.resize(size);
    return data;
}

}  // namespace support
