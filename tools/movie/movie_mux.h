#pragma once

// The movie muxer: a chunk-container movie ("MVhd", one frame chunk per
// picture, the sound as XA blocks interleaved by time) or the same pictures
// wrapped as RIFF/AVI.

#include <cstdint>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "xa_encoder.h"

namespace moviewriter {

struct MuxFrame {
    Bytes payload;  // empty: an 8-byte chunk that repeats the previous picture
    bool key = false;
};

struct MuxAudio {
    uint32_t sampleRate = 32000;
    std::vector<std::vector<int16_t>> channels;  // planar, equal lengths
    XaChannelEncoder::BlockKind kind = XaChannelEncoder::BlockKind::kAdpcm;
    // Sample frames per data chunk, a multiple of 28; 0 takes one picture's
    // time rounded up to whole blocks.
    uint32_t samplesPerChunk = 0;
};

// What a movie file is to hold: its header, pictures, sound and data chunks.
struct MovieContents {
    MovieHeader header;  // the frame count is taken from `frames`
    std::vector<MuxFrame> frames;
    bool hasAudio = false;
    MuxAudio audio;
    std::string audioStreamId;      // two characters, or empty for "SCHl"/"SCDl"
    bool separateAudio = false;     // the sound goes to its own file
    std::string dataChunkId;        // four characters, or empty
    std::vector<Bytes> dataChunks;  // written right after the header
};

struct MuxResult {
    Bytes movie;
    Bytes audio;  // only with separateAudio
};

MuxResult MuxMovie(const MovieContents& contents);

struct AviOptions {
    // Adds a "JUNK" chunk after the header lists and between frame chunks.
    bool junk = false;
    // Adds a second stream of type "txts" whose "strf" the reader skips.
    bool textStream = false;
    // Adds a 16-bit mono PCM stream at this rate (0: none), with one "01wb"
    // chunk of silence per picture.
    uint32_t pcmRate = 0;
};

// The pictures of `contents` as RIFF/AVI: "hdrl" with "avih" and one video
// stream, the "movi" list of "00dc" chunks and an "idx1" index.
Bytes MuxAvi(const MovieContents& contents, const AviOptions& options);

}  // namespace moviewriter
