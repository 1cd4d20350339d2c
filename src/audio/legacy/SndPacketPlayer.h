#pragma once

// The legacy library's packet player: a client hands it packets (one data
// pointer per channel and a frame count), the mixer's packet nodes pull them
// channel by channel, and after each mixing slice the client is told which
// packets every channel has taken (so their buffers can be refilled) and how
// many frames the mixer has consumed. At most 32 players, each started on a
// voice of priority 101.

#include <cstdint>

struct SNDSAMPLEFORMAT {
    uint16_t sampleRate = 0;
    uint8_t channelCount = 0;
    // The mixer's codec: 7 16-bit PCM (native samples), 10 XA, 4 and 22 MT,
    // 16 MPEG audio.
    uint8_t codec = 0;
};

struct SNDSAMPLEATTR {
    int16_t detune = 0;
    uint8_t unused0 = 0;
    uint8_t volume = 127;
    uint8_t unused64 = 64;
    uint8_t unusedZero = 0;
    uint8_t startByte = 2;
    uint16_t azimuths[6] = {};
    // Per channel, an optional time-stretch map and its size in bytes. The
    // maps come from the engine allocator: the player frees them at stop.
    const uint8_t* stretchMaps[6] = {};
    int32_t stretchMapBytes[6] = {};
    uint32_t unusedWords[8] = {};
};

struct SNDPLAYOPTS {
    uint8_t volume = 127;
    uint8_t rootNote = 60;
    uint8_t unused127 = 127;
    uint8_t dryLevel = 127;
    int8_t wetLevel = 0;
    uint16_t monoAzimuth = 0;
    uint16_t pitchMultiplier = 4096;
    uint16_t timeMultiplier = 4096;
    uint16_t lowpass = 65535;  // Hz; 65535 is off
    uint16_t highpass = 0;     // Hz; 0 is off
};

struct SNDPACKET {
    // The size of each channel's data in bytes. 16-bit PCM reads frames x 2
    // bytes whatever it says; XA and MT read only this many.
    uint32_t bytes = 0;
    // frames << 1, OR 1 when the packet continues the previous one.
    uint32_t framesWord = 0;
    uint32_t unused = 0;
    const void* data[6] = {};
};

using SNDPKTRELEASE = void (*)(const void* data, void* context);
using SNDPKTFRAMESFREED = void (*)(int slot, int frames, void* context);

inline constexpr int kPacketPlayerSlots = 32;
// The bytes of a client's state before its ring of 32-byte packet slots.
inline constexpr int kPacketPlayerHeaderBytes = 152;
inline constexpr int kPacketSlotBytes = 32;

void SND_attrsetdef(SNDSAMPLEATTR* attributes);
void SNDplaysetdef(SNDPLAYOPTS* options);
void SNDI_checkplayopts(SNDPLAYOPTS* options);

// The slot, -9 when every slot is taken, -6 without memory for its record.
// The ring holds (stateBytes - 152) / 32 packets; the player keeps its ring
// and counters in a record of its own.
int SNDPKTPLAY_create(SNDPKTRELEASE release, SNDPKTFRAMESFREED framesFreed, void* context,
                      void* state, int stateBytes);
// The voice handle; -1 for an empty slot, -9 without channels or for a
// format channel count outside 1-6.
int SNDPKTPLAY_start(int slot, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attributes,
                     SNDPLAYOPTS* options);
// The packet's serial; -1 for an empty slot, -13 when a channel's queue is
// full.
int SNDPKTPLAY_submit(int slot, const SNDPACKET* packet);
// Frames queued plus frames in play, or -1.
int SNDPKTPLAY_framesoutstanding(int slot);
int SNDPKTPLAY_stop(int slot);
int SNDPKTPLAY_destroy(int slot);

// What the mixer's packet nodes fetch. A packet whose data pointer for the
// channel is null plays as silence.
struct SNDPKTFETCH {
    const void* data = nullptr;
    int frames = 0;
    int continuation = 0;  // -1 when the packet continues the previous one
    int bytes = 0;
};

// Mixer side: fetches the next packet of channel position `channel`. 1, or 0
// when nothing is queued or the slot is empty.
int SNDPKTPLAYI_get(int slot, int channel, SNDPKTFETCH* fetch);
void SNDPKTPLAYI_freeframes(int slot, int channel, int frames);
// The packet-player handle of a master channel, or -1.
int SNDPKTPLAYI_voicetopackethandle(int voice);
int SNDPKTPLAYI_gethighchannel(int slot);
// Delivers the records of the last slice to their clients.
void SNDPKTPLAYI_flushcallbackdata();
// Records waiting for the next flush (for tests).
int SNDPKTPLAYI_pendingcallbacks();
