#pragma once

// Movie fixtures for the UI runtime's loader, timelines and characters:
// movies described in code and written with the movie writer, and a host
// that records every asset and drawing call the runtime makes.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexMatrix.h"
#include "vex_movie_writer.h"

class VexCIH;
class VexFile;
class VexLoader;
struct VexAllocateStringParameters;

namespace support {

// Characters of the minimal movie.
enum MinimalCharacter : int32_t {
    kMinimalBackground = 1,
    kMinimalButtonFace = 2,
    kMinimalButtonHit = 3,
    kMinimalButton = 4,
    kMinimalFont = 5,
    kMinimalTitle = 6,
    kMinimalSprite = 7,
    kMinimalCharacterCount = 8,
};

// Three frames, a background shape, a button (face and hit shapes, a
// release condition that traces "pressed"), a font "Normal" without
// glyphs, an edit text bound to "title", a 2-frame sprite, and in frame 0
// a dictionary and the call Game.ping(42).
vexmovie::Movie MinimalMovie();

// A solid rectangle shape character.
vexmovie::Character RectangleShape(float left, float top, float right, float bottom,
                                   uint32_t colour);

// Writes the movie; the test fails when the writer refuses it.
vexmovie::Images WriteMovie(const vexmovie::Movie& movie);

inline VexImageView View(const std::vector<uint8_t>& bytes) {
    return {bytes.data(), uint32_t(bytes.size())};
}

// Host slots that log what the runtime asks for ("LoadRenderingUnit 1",
// "FreeConstantTable", "SetColourTransform a=0.75", ...). Memory and debug
// print slots stay as the test runtime set them.
class VexRecordingHost {
public:
    VexRecordingHost();
    ~VexRecordingHost();
    VexRecordingHost(const VexRecordingHost&) = delete;
    VexRecordingHost& operator=(const VexRecordingHost&) = delete;

    static VexRecordingHost* Current();

    std::vector<std::string> log;
    // Files the runtime asked to load, in order.
    std::vector<VexFile*> requests;
    // The last colour transform and matrix sent.
    VexCXForm lastCXForm;
    VexMatrix lastMatrix;
    // Returned by AllocateString; the request is kept.
    VexAllocateStringParameters* lastRequest = nullptr;
    VexRect layoutBounds;  // what the host "lays out"
    int32_t layoutLines = 1;

    // Lines of the log that start with `prefix`.
    int Count(const std::string& prefix) const;
};

// FNV-1a of the bytes: an image's identity before and after loading.
uint64_t HashBytes(const std::vector<uint8_t>& bytes);

}  // namespace support
