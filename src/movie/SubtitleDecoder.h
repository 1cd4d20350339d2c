#pragma once

// Subtitles of a movie: each subtitle chunk's payload carries a 32-byte
// little-endian header (frames, position, colour, justification) and a
// UTF-16 text. Called once per presented frame, the decoder keeps the
// player's record on the subtitle that applies, fetching the next chunk
// whenever the held one does not apply.

#include <cstdint>

#include "movie/SubtitleRenderable.h"

namespace JX::Allocator {
class ICoreAllocator;
}
namespace qz::core::filesys {
class Stream;
}

namespace qz::movie {

inline constexpr uint32_t kSubtitleHeaderSize = 32;
inline constexpr uint32_t kSubtitleWideUnits = 1024;
inline constexpr uint32_t kSubtitleNarrowBytes = 514;

// Narrows UTF-16 to 8-bit text: units below 256 become one byte, except that
// a backslash before 'x', and every unit of 256 or more, become "\x%04x".
// Writes at most `capacity` bytes with the terminator, cutting the text at a
// whole unit. Returns the bytes written before the terminator.
uint32_t Unicode2Ascii(char* narrow, uint32_t capacity, const char16_t* wide);

class SubtitleDecoder {
public:
    SubtitleDecoder() = default;
    SubtitleDecoder(const SubtitleDecoder&) = delete;
    SubtitleDecoder& operator=(const SubtitleDecoder&) = delete;

    virtual ~SubtitleDecoder() = default;
    virtual bool Init(JX::Allocator::ICoreAllocator* allocator);
    virtual void Shutdown();
    virtual void SetStreamTapHandle(qz::core::filesys::Stream* tap);
    virtual void Decode(int32_t frameNumber, SubtitleRenderable* subtitle);

    // Fills the record from one chunk payload for the given frame; false
    // (the record untouched) when the payload is too short for its header.
    bool DecodePayload(const uint8_t* payload, uint32_t size, int32_t frameNumber,
                       SubtitleRenderable* subtitle);

private:
    JX::Allocator::ICoreAllocator* mpAllocator = nullptr;
    qz::core::filesys::Stream* mpTap = nullptr;
    char mNarrowText[kSubtitleNarrowBytes] = {};
    char16_t mWideText[kSubtitleWideUnits] = {};
};

}  // namespace qz::movie
