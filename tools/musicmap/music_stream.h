#pragma once

// The stream file of a map (track.mus), made from the map's audio block:
// the song generator's backing, stereo at 32 kHz, cut at the lengths of
// the stream track's regions, each region a streamed "Xas1" sample.
//
//   head   8-byte header: u32 region count, u32 head size (not read by
//          the engine)
//          one 12-byte seek entry a region, in region order: u32 region
//          number (from 1), s32 offset of its sample header in the head,
//          s32 file offset of its chunks
//          the regions' sample headers
//   then   each region's chunks, from a multiple of 128 bytes (its
//          locator is that offset / 128), zeros between
//
// The engine keeps the head in memory and looks a region's entry up by its
// locator; the player reads the sample header from the head and the chunks
// from the file.

#include <cstdint>
#include <string>
#include <vector>

#include "music_source.h"

namespace musicmap {

constexpr uint32_t kStreamSampleRate = 32000;
constexpr uint32_t kStreamAlignment = 128;
constexpr uint32_t kStreamHeaderBytes = 8;
constexpr uint32_t kStreamEntryBytes = 12;
// Longer streams are refused: a front-end song is a few minutes at most.
constexpr uint32_t kStreamMaxMs = 10 * 60 * 1000;

struct StreamRegion {
    uint32_t region = 0;  // from 1, in the map's region table
    uint32_t firstSample = 0;
    uint32_t samples = 0;
    uint32_t headerOffset = 0;
    uint32_t fileOffset = 0;
};

struct StreamFile {
    std::vector<uint8_t> bytes;
    uint32_t headSize = 0;
    std::vector<StreamRegion> regions;
};

// Makes the stream of the source's audio block (nothing when it has none)
// and writes the regions' locators and the track's head size into the
// source. False with "FILE:LINE: reason" for stream regions without audio,
// audio regions given locators, or lengths the stream cannot hold.
bool WriteStream(MapSource* source, const std::string& fileName, StreamFile* stream,
                 std::string* error);

// The backing as the stream holds it before encoding: left and right; with
// a part, that part's music from its start.
std::vector<std::vector<int16_t>> SynthesiseStreamAudio(const AudioSource& audio, uint32_t samples,
                                                        const AudioPart* part = nullptr);

}  // namespace musicmap
