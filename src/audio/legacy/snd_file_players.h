#pragma once

// The legacy library's AIFF, MPEG audio and RIFF WAVE players. Each parses
// its header, opens a packet player and feeds it packets (16-bit PCM for
// AIFF and WAVE; whole compressed frames under codec 16 for MPEG audio), and
// maps the caller's settings onto the voice controls. The driver tables and
// the two handler lists exist, but nothing in the game registers or looks
// up a driver. Sound data is outside data: every header field is read
// within the bytes given, and a sound the players cannot take plays
// nothing.

#include <cstdint>

#include "audio/legacy/SndPacketPlayer.h"
#include "audio/legacy/snd_system.h"

namespace qz::core::filesys {
class Stream;
}

namespace Snd {
class CShortDestDecoder;
}

namespace Aur9 {

struct PlayerState {
    float volume = 1.0f;
    float pitch = 1.0f;
    float dry = 1.0f;
    const float* wet = nullptr;  // one level per effect bus
    float lowPass = 65535.0f;
    float highPass = 0.0f;
};

enum Status : uint32_t {
    kStatusPlaying = 0,
    kStatusPaused = 1,
    kStatusStopped = 2,
    kStatusFinished = 3,
};

inline constexpr int kPcmDecodeBuffers = 4;
inline constexpr int kPcmDecodeBufferBytes = 4096;
inline constexpr int kPcmPacketPlayerBytes = 536;
inline constexpr int kMp3PacketPlayerBytes = 504;
inline constexpr int kMp3HeldChunks = 10;

// AIFF and WAVE share their native state; only the byte order and the 8-bit
// decoder differ.
struct PcmFileState {
    uint32_t bytesHanded = 0;
    uint32_t bytesHandedAgain = 0;
    uint32_t framesHanded = 0;
    uint32_t status = kStatusPlaying;
    uint32_t started = 0;
    const PlayerState* settings = nullptr;
    SNDPLAYOPTS options;
    SNDSAMPLEATTR attributes;
    SNDSAMPLEFORMAT format;
    uint32_t bytesLeft = 0;
    qz::core::filesys::Stream* stream = nullptr;
    uint32_t firstChunkPending = 0;
    uint32_t sourceSize = 0;
    const uint8_t* position = nullptr;
    int32_t slot = -1;
    int32_t voice = -1;
    Snd::CShortDestDecoder* decoder = nullptr;
    uint32_t sampleFrames = 0;
    float sampleRate = 0.0f;
    int16_t channels = 0;
    int16_t bytesPerSample = 0;
    uint32_t packetsOutstanding = 0;
    uint32_t packetBytes = 0;
    void* heldFirstChunk = nullptr;
    uint8_t* decodeBuffers[kPcmDecodeBuffers] = {};
    void* chunks[kPcmDecodeBuffers] = {};
    uint32_t inUse[kPcmDecodeBuffers] = {};
    uint8_t packetPlayerState[kPcmPacketPlayerBytes] = {};
    bool bigEndian = true;  // AIFF; WAVE is little-endian
    void* ownAllocation = nullptr;
};
using AIFFSTATE = PcmFileState;
using WAVESTATE = PcmFileState;

struct MP3STATE {
    uint32_t bytesConsumed = 0;
    uint32_t framesSubmitted = 0;
    uint32_t status = kStatusPlaying;
    int32_t mode = -1;
    int32_t bitRate = 0;  // kbit/s
    int32_t version = 0;  // the header's version field: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int32_t frameSize = 0;
    int32_t samplesPerFrame = 0;
    const PlayerState* settings = nullptr;
    SNDPLAYOPTS options;
    SNDSAMPLEATTR attributes;
    SNDSAMPLEFORMAT format;
    uint32_t dataSize = 0;
    uint32_t bytesLeft = 0;
    const uint8_t* streamBase = nullptr;
    uint32_t memorySize = 0;
    const uint8_t* memoryData = nullptr;
    int32_t slot = -1;
    int32_t voice = -1;
    void* heldChunks[kMp3HeldChunks] = {};
    qz::core::filesys::Stream* stream = nullptr;
    uint32_t chunksOutstanding = 0;
    VariableTimerClient timerClient;
    uint8_t packetPlayerState[kMp3PacketPlayerBytes] = {};
    // The next frame to submit.
    const uint8_t* next = nullptr;
    const uint8_t* end = nullptr;
    int32_t channels = 0;
    int32_t sampleRate = 0;
};

// The sixteen driver operations, in table order.
struct FormatDriver {
    void* (*PlayMem)(const PlayerState* settings, const void* data, uint32_t size);
    void* (*PlayFile)(const PlayerState* settings, const void* firstBytes, uint32_t size,
                      const char* path, qz::core::filesys::Stream* stream, uint32_t* dataOffset,
                      uint32_t fileSize, void* memory);
    int (*Pause)(void* state);
    int (*Resume)(const PlayerState* settings, void* state);
    int (*Stop)(void* state);
    int (*SetDry)(const PlayerState* settings, void* state);
    int (*SetWet)(const PlayerState* settings, int bus, void* state);
    int (*SetPitch)(const PlayerState* settings, void* state);
    int (*SetVolume)(const PlayerState* settings, void* state);
    int (*SetLowPass)(const PlayerState* settings, void* state);
    int (*SetHighPass)(const PlayerState* settings, void* state);
    int (*GetStatus)(void* state, Status* status);
    int (*GetCurPosInTime)(void* state, float* seconds);
    int (*GetLengthInTime)(void* state, float* seconds);
    int (*ParseStreamerChunk)(const void* data, uint32_t size, int unused, void* state,
                              uint32_t* consumed);
    int (*StartTimerClient)(void* state);
};

extern const FormatDriver aiffdriver;
extern const FormatDriver wavedriver;
extern const FormatDriver mp3Driver;

// The handler lists: created empty at start-up; nothing adds to them.
struct FormatHandler : CListDNode {
    const FormatDriver* driver = nullptr;
};
extern CListDStack memFormatHandlers;
extern CListDStack fileFormatHandlers;

// The address of the first `id` within `size` bytes; a "data" id followed
// by a zero size is passed over. Null when not found.
const uint8_t* findchunk(const uint8_t* data, const char* id, uint32_t size);
double ConvertFromIeeeExtended(const uint8_t* bytes);
// -1 "TAG", -2 "ID3", -3 "RIFF", 0 no frame header, else the word.
int64_t ValidateChunkHeader(uint32_t word);
// The frame size in bytes (filling the state's stream fields), 0 for a word
// that is no usable frame, or the tag code of ValidateChunkHeader. Needs
// four bytes.
int parseLayer3(const uint8_t* frame, uint32_t available, MP3STATE* state);
// 10 + the synchsafe size of an ID3 version 2 header (ten bytes).
uint32_t skipID3Tag(const uint8_t* tag);
const uint8_t* FindSyncHeader(const uint8_t* data, uint32_t size);

// What an AIFF or WAVE header says, its samples within the bytes given.
struct PcmHeader {
    int channels = 0;
    uint32_t frames = 0;
    int bytesPerSample = 0;
    double rate = 0.0;
    const uint8_t* start = nullptr;
    uint32_t bytes = 0;
};
// Null when the players can take the sound, else what is wrong with it
// (1-6 channels, 8 to 24 bits, 1-65535 Hz).
const char* ParsePcmHeader(const uint8_t* data, uint32_t size, bool aiff, PcmHeader* header);

// Where the MPEG audio frames of `data` start and end (past an ID3 version
// 2 tag, or the "data" chunk of a RIFF WAVE of format 0x55), the first
// frame's fields in `state`. Null when it holds no frames, else what is
// wrong.
const char* LocateMp3Frames(const uint8_t* data, uint32_t size, const uint8_t** start,
                            const uint8_t** end, MP3STATE* state);

}  // namespace Aur9

// A big-endian integer of 1 to 4 bytes, sign-extended for 1 to 3.
int32_t SNDI_getb(const uint8_t* data, int bytes);
