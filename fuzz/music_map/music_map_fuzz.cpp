// Music maps from outside: the engine's checks on load, then two seconds of
// the engine over the map (every track started at its first node, service
// passes, fades, banks and the events' action programs), with events and
// handles taken from the input's last bytes; and the bounded look-ups of the
// stream head, sub-bank files and event-name files over the same bytes.
// Nothing may be read or written outside the image, the pools or the records.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/music/MndrMap.h"
#include "engine_worker.h"
#include "music_walk.h"

namespace {

void Exercise(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    const auto bytes = static_cast<uint32_t>(size);
    Mndr::Map::SeekEntry entry{};
    for (uint32_t locator : {0u, 1u, 100u, 0xFFFFFFFFu}) {
        (void)Mndr::Map::FindSeekEntry(image.data(), bytes, locator, &entry);
        (void)Mndr::Map::FindSubBankEntry(image.data(), bytes, locator & 0xFFFF, locator >> 16,
                                          &entry);
    }
    Mndr::Map::EventNames names;
    (void)Mndr::Map::ReadEventNames(image.data(), bytes, &names);

    // Up to eight events from the last bytes: any id, sent with any handle.
    musicmap::WalkOptions options;
    options.milliseconds = 2000;
    for (size_t i = 0; i + 4 <= size && i < 32; i += 4) {
        const uint8_t* word = data + size - 4 - i;
        const uint32_t number = (uint32_t{word[0]} << 24) | (uint32_t{word[1]} << 16) |
                                (uint32_t{word[2]} << 8) | word[3];
        // The handle: any instance and project bits, all tracks, or all.
        const int handle = (word[0] & 1) != 0 ? -1 : static_cast<int>(number | 0x00FFFFFFu);
        options.events.push_back(musicmap::WalkEvent{std::to_string(number & 0x00FFFFFFu),
                                                     10u * (word[3] % 150), handle});
    }
    std::string output;
    std::string error;
    (void)musicmap::WalkMap(image, {}, options, &output, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
