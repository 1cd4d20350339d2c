#pragma once

// The legacy library's global state: its options, the channel table and
// bank list, the 100 Hz clock, the variable-rate timer clients and the
// result-code conversion. Everything here is touched on the audio thread or
// under the engine's system lock.

#include <cstdint>

#include "core/registry/ListDStack.h"

struct CHANPUB;

// One set of library options.
struct SNDSYSSET {
    uint32_t seed = 0;
    uint16_t bankListCount = 0;
    uint8_t channelCount = 0;
    // 1: a request may steal channels of its own priority, oldest first.
    uint8_t stealing = 0;
    uint8_t reserved = 0;
    // 50 or more selects the cubic resampler.
    uint8_t mixerQuality = 0;
    uint8_t packetPlayers = 0;
    uint8_t mainSpeakers = 0;
    uint8_t lowFrequencySpeakers = 0;
};

struct SNDSYSOPTS {
    uint8_t maxChannels = 0;
    SNDSYSSET set;
    uint32_t optionWords[2] = {};
};

using SNDSYSCALLBACK = void (*)();

inline constexpr int kSndCallbackSlots = 6;

struct SNDGLOBALSTATE {
    uint8_t maxChannels = 0;
    SNDSYSSET current;
    uint32_t optionWords[2] = {};
    SNDSYSSET saved;
    uint8_t initialised = 0;
    int8_t serverCount = 0;
    int8_t serviceCount = 0;
    int16_t activeChannels = 0;
    uint8_t cleared = 0;
    uint32_t ticks = 0;
    SNDSYSCALLBACK servers[kSndCallbackSlots] = {};
    SNDSYSCALLBACK services[kSndCallbackSlots] = {};
    void (*shutdownFirst)(int) = nullptr;
    void (*shutdownSecond)(SNDGLOBALSTATE*) = nullptr;
    CHANPUB* channels = nullptr;
    uint8_t* bankList = nullptr;
    // Row n - 1: the default azimuths of the channels of an n-channel voice.
    uint16_t defaultAzimuths[6][6] = {};
};

extern SNDGLOBALSTATE sndgs;
extern float gMasterVol;
extern uint8_t gTotalOutputChannels;
extern int gMaxFxBuses;
extern float gVariableTimerPeriod;

// The first call fills in the defaults. Both return 0.
int SNDSYS_getopts(SNDSYSOPTS* opts);
int SNDSYS_setopts(const SNDSYSOPTS* opts);
int SNDSYSI_init();
int SNDSYSI_chanpubinit();

namespace Aur9 {

// A variable-rate timer client: called with its context from the audio
// thread after every 100 Hz tick of the library.
struct VariableTimerClient : CListDNode {
    void (*callback)(void* context) = nullptr;
    void* context = nullptr;
};

extern CListDStack gVariableTimerList;

// The library's internal codes as the results its callers expect.
int SndErrToResult(int code);

namespace Util {
void AddVariableTimerClient(VariableTimerClient* client);
void RemoveVariableTimerClient(VariableTimerClient* client);
void MemCpy(void* destination, const void* source, int bytes);
}  // namespace Util

}  // namespace Aur9

// Library codes.
inline constexpr int kSndErrNoMemory = -6;       // -ENXIO
inline constexpr int kSndErrNoSuchChannel = -8;  // -ENOEXEC
inline constexpr int kSndErrNoChannel = -9;      // -EBADF
inline constexpr int kSndErrQueueFull = -13;
inline constexpr int kSndErrNotInitialised = -14;  // -EFAULT
