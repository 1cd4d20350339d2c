#pragma once

// Test movies in the chunk container, written with the movie writer: the
// pictures are the test codec's, so any frame can be recognised on screen.

#include <cstdint>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "movie_mux.h"

namespace support::movie {

enum class TestFrame : uint8_t {
    kPicture,  // a picture stamped with its frame number
    kRepeat,   // an 8-byte chunk: keep showing the previous picture
    kBroken,   // a payload the test decoder refuses
};

struct TestMovieContents {
    uint16_t width = 32;
    uint16_t height = 16;
    uint32_t rate = 30;
    std::vector<TestFrame> frames;  // empty: `frameCount` pictures
    uint32_t frameCount = 0;
    // The frame count the header claims; 0 writes the true count.
    uint32_t headerFrameCount = 0;
    bool hasAudio = false;
    moviewriter::MuxAudio audio;
    std::string dataChunkId;                     // four characters, or empty
    std::vector<moviewriter::Bytes> dataChunks;  // written after the header
};

// The frames of a test movie of `count` plain pictures.
std::vector<TestFrame> Pictures(uint32_t count);

// The movie's bytes.
moviewriter::Bytes TestMovieBytes(const TestMovieContents& contents);

// A stereo tone of `seconds` at `rate` for a test movie's sound, the two
// channels at different pitches.
moviewriter::MuxAudio TestTone(double seconds, uint32_t rate = 32000);

// Writes `bytes` to `path`; false when the file could not be written.
bool WriteBytes(const std::string& path, const moviewriter::Bytes& bytes);

}  // namespace support::movie
