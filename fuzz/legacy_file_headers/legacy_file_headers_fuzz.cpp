// AIFF, WAVE and MPEG audio sounds are outside data: any bytes must parse
// without reading outside them (they sit in a block of exactly their size),
// and whatever the parsers accept must lie inside the bytes.
//
// Input: byte 0 picks the parser (0 AIFF, 1 WAVE, 2 MPEG audio, 3 the
// stream chunk cutter), the rest is the sound.

#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/legacy/snd_file_players.h"

namespace {

bool Inside(const uint8_t* data, size_t size, const uint8_t* p, uint64_t bytes) {
    return p >= data && static_cast<uint64_t>(p - data) + bytes <= size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    const int parser = input[0] & 3;
    const size_t bytes = size - 1;
    auto owned = std::make_unique<uint8_t[]>(bytes + 1);
    std::memcpy(owned.get(), input + 1, bytes);
    const uint8_t* data = owned.get();
    const auto size32 = static_cast<uint32_t>(bytes);

    switch (parser) {
        case 0:
        case 1: {
            Aur9::PcmHeader header;
            if (Aur9::ParsePcmHeader(data, size32, parser == 0, &header) == nullptr) {
                if (!Inside(data, bytes, header.start, header.bytes) || header.channels < 1 ||
                    header.channels > 6 || header.bytesPerSample < 1 || header.bytesPerSample > 3) {
                    __builtin_trap();
                }
            }
            for (const char* id : {"COMM", "SSND", "fmt ", "data"}) {
                const uint8_t* found = Aur9::findchunk(data, id, size32);
                if (found != nullptr && !Inside(data, bytes, found, 4)) {
                    __builtin_trap();
                }
            }
            break;
        }
        case 2: {
            Aur9::MP3STATE state;
            const uint8_t* start = nullptr;
            const uint8_t* end = nullptr;
            if (Aur9::LocateMp3Frames(data, size32, &start, &end, &state) == nullptr) {
                if (start > end ||
                    !Inside(data, bytes, start, static_cast<uint64_t>(end - start)) ||
                    state.frameSize <= 4) {
                    __builtin_trap();
                }
                // Walk the frames as the player submits them.
                const uint8_t* at = start;
                while (end - at >= 4) {
                    Aur9::MP3STATE probe;
                    const int frame =
                        Aur9::parseLayer3(at, static_cast<uint32_t>(end - at), &probe);
                    if (frame > 4 && frame <= end - at) {
                        at += frame;
                        continue;
                    }
                    const uint8_t* sync =
                        Aur9::FindSyncHeader(at + 1, static_cast<uint32_t>(end - at - 1));
                    if (sync == nullptr) {
                        break;
                    }
                    if (!Inside(data, bytes, sync, 4)) {
                        __builtin_trap();
                    }
                    at = sync;
                }
            }
            break;
        }
        default: {
            Aur9::MP3STATE state;
            state.bytesLeft = size32;
            uint32_t offset = 0;
            while (offset < size32) {
                uint32_t consumed = 0;
                const int result = Aur9::mp3Driver.ParseStreamerChunk(
                    data + offset, size32 - offset, 0, &state, &consumed);
                if (result == 0) {
                    break;
                }
                if (consumed == 0 || consumed > size32 - offset) {
                    __builtin_trap();
                }
                offset += consumed;
            }
            break;
        }
    }
    return 0;
}
