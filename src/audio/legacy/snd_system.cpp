// The legacy library's start and stop, its options, the block service's
// callbacks and the variable-rate timer clients.

#include "audio/legacy/snd_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "audio/engine/FToI.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Send.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/legacy/Aur9Library.h"
#include "audio/legacy/Aur9Service.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_numeric.h"
#include "rvl/os.h"

namespace ac = qz::audio::core;

// Holds two option sets: current, which callers may change, and saved, the last one accepted.
// SNDPLATFORM_outputset goes back to saved while the library runs.
SNDGLOBALSTATE sndgs;
float gMasterVol = 0.0f;
uint8_t gTotalOutputChannels = 0;
// Must not change while the library runs, because the wet levels are laid out by it.
int gMaxFxBuses = 1;
float gVariableTimerPeriod = 10.0f;

namespace Aur9 {
// Links the clients themselves rather than copies, so a client must stay alive until it is
// removed.
CListDStack gVariableTimerList;
}

namespace {

constexpr const char* kHostVoiceName = "Aur9 Service";
// The host voice mixes before every game voice that may feed from it.
constexpr ac::u32 kHostVoiceOrder = 0;

bool gOptionsDefaulted = false;
// Set from a successful Init until Restore, and null otherwise.
ac::Voice* gpAur9ServiceVoice = nullptr;

}  // namespace

// Fills in the defaults on the first call only, so options set later are not overwritten. Null is
// allowed and then does no more than that.
int SNDSYS_getopts(SNDSYSOPTS* opts) {
    if (!gOptionsDefaulted) {
        gOptionsDefaulted = true;
        sndgs.maxChannels = 255;
        sndgs.current.bankListCount = 16;
        sndgs.current.packetPlayers = 16;
        sndgs.current.stealing = 1;
        sndgs.current.channelCount = 32;
        sndgs.current.mixerQuality = 25;
        sndgs.current.mainSpeakers = 5;
        sndgs.current.lowFrequencySpeakers = 1;
        sndgs.saved = sndgs.current;
    }
    if (opts != nullptr) {
        opts->maxChannels = sndgs.maxChannels;
        opts->set = sndgs.current;
        opts->optionWords[0] = sndgs.optionWords[0];
        opts->optionWords[1] = sndgs.optionWords[1];
    }
    return 0;
}

// Null applies the current options again. Values too high are lowered, not refused: 40 packet
// players become 32. The channel limit is the maxChannels set by SNDSYS_getopts, so that call
// comes first.
int SNDSYS_setopts(const SNDSYSOPTS* opts) {
    if (opts != nullptr) {
        sndgs.current = opts->set;
        sndgs.optionWords[0] = opts->optionWords[0];
        sndgs.optionWords[1] = opts->optionWords[1];
    }
    if (sndgs.current.packetPlayers > 32) {
        sndgs.current.packetPlayers = 32;
    }
    if (sndgs.current.channelCount > sndgs.maxChannels) {
        sndgs.current.channelCount = sndgs.maxChannels;
    }
    sndgs.activeChannels = sndgs.current.channelCount;
    SNDPLATFORM_outputset();
    gVariableTimerPeriod = 10.0f;
    // Saved after SNDPLATFORM_outputset, which while running has already put back everything but
    // the mixer quality. Asking for 8 players and a new quality then saves the new quality with
    // the old player count.
    sndgs.saved = sndgs.current;
    return 0;
}

// Records and wet levels share one block, so freeing sndgs.channels releases both, and wetLevels
// must never be freed alone. SNDSYSI_init calls this with the engine lock held.
int SNDSYSI_chanpubinit() {
    ac::System* system = SndEngine();
    const int channels = sndgs.activeChannels;
    const int buses = gMaxFxBuses > 0 ? gMaxFxBuses : 0;
    const size_t records = sizeof(CHANPUB) * static_cast<size_t>(channels);
    const size_t bytes = records + sizeof(float) * static_cast<size_t>(channels * buses);
    void* block = system->Alloc(static_cast<ac::u32>(bytes), "Common Voice State", 16);
    if (block == nullptr) {
        return kSndErrNoMemory;
    }
    std::memset(block, 0, bytes);
    auto* table = static_cast<CHANPUB*>(block);
    auto* wet = reinterpret_cast<float*>(static_cast<uint8_t*>(block) + records);
    for (int c = 0; c < channels; ++c) {
        new (&table[c]) CHANPUB;
        // Each channel owns a run of one float per bus: with 2 buses, channel 3 starts at float 6.
        table[c].wetLevels = wet + c * buses;
        for (int b = 0; b < buses; ++b) {
            table[c].wetLevels[b] = 1.0f;
        }
    }
    sndgs.channels = table;
    return 0;
}

// Builds the tables in order of need: channel records, bank list, platform gains, speaker table,
// and the mixer last. A failure on the way undoes the earlier steps; a second call while running
// returns 0 and changes nothing.
int SNDSYSI_init() {
    ac::System* system = SndEngine();
    if (sndgs.initialised) {
        return 0;
    }
    if (system == nullptr) {
        return kSndErrNoMemory;
    }
    // No channel count means that no options were applied yet, so the defaults are.
    if (sndgs.activeChannels == 0) {
        SNDSYSOPTS opts;
        SNDSYS_getopts(&opts);
        SNDSYS_setopts(&opts);
    }
    SNDI_randomseed(sndgs.current.seed);
    // Set before the tables exist, so each failure after this point must clear it again.
    sndgs.initialised = 1;

    system->Lock();
    int result = SNDSYSI_chanpubinit();
    if (result == 0) {
        // Eight bytes per bank entry; an empty list still allocates 8 so that the null test below
        // means failure.
        const size_t bytes = 8u * sndgs.current.bankListCount;
        sndgs.bankList = static_cast<uint8_t*>(
            system->Alloc(static_cast<ac::u32>(bytes > 0 ? bytes : 8), "Bank List Array", 16));
        if (sndgs.bankList == nullptr) {
            result = kSndErrNoMemory;
        } else {
            std::memset(sndgs.bankList, 0, bytes);
        }
    }
    system->Unlock();

    sndgs.ticks = 0;
    gMasterVol = 1.0f;
    sndgs.cleared = 0;
    sndgs.serverCount = 0;
    sndgs.serviceCount = 0;

    if (result == 0) {
        result = SNDPLATFORM_init();
    }
    if (result == 0) {
        gTotalOutputChannels =
            static_cast<uint8_t>(sndgs.current.mainSpeakers + sndgs.current.lowFrequencySpeakers);
        // The positions come first because the table is computed from them.
        SNDI_spkrconfig();
        result = SNDI_precalcaztospkrvol();
    }
    if (result != 0) {
        // Without its tables the library cannot play: it stays stopped.
        SNDI_freespkrtable();
        SNDPLATFORM_restore();
        system->Lock();
        system->Free(sndgs.channels);
        system->Free(sndgs.bankList);
        system->Unlock();
        sndgs.channels = nullptr;
        sndgs.bankList = nullptr;
        sndgs.initialised = 0;
        return result;
    }

    MIXCONFIG config;
    // A negative rate is raised to 0 before the cast, which would otherwise make it huge.
    config.sampleRate = static_cast<uint32_t>(std::max(ac::FToI::Round(system->mSampleRate), 0));
    // Lets the mixer give a voice back through the same function that SNDPLATFORM_stop uses.
    config.voiceFree = &SNDVOICEI_free;
    config.mixedVoices = sndgs.current.channelCount;
    config.outputBuffers = gTotalOutputChannels;
    config.flags = 0;
    MIX_create(&config);
    return 0;
}

// The shutdown hooks and the mixer go before the platform gains and channel records are freed.
// Returns an error if the library is not running, so a second call does no harm.
int SNDSYS_restore() {
    ac::System* system = SndEngine();
    if (sndgs.initialised != 1 || system == nullptr) {
        return kSndErrNotInitialised;
    }
    if (sndgs.shutdownSecond != nullptr) {
        sndgs.shutdownSecond(&sndgs);
    }
    SNDI_freespkrtable();
    if (sndgs.shutdownFirst != nullptr) {
        sndgs.shutdownFirst(-1);
    }
    MIX_destroy();
    SNDPLATFORM_restore();
    system->Lock();
    system->Free(sndgs.channels);
    system->Free(sndgs.bankList);
    system->Unlock();
    sndgs.channels = nullptr;
    sndgs.bankList = nullptr;
    sndgs.initialised = 0;
    return 0;
}

// The loop is bound by the slot count as well as by the counter, so a counter beyond the array
// cannot read past it. Empty slots are skipped.
void SNDSYS_service() {
    if (!sndgs.initialised) {
        return;
    }
    for (int i = 0; i < sndgs.serviceCount && i < kSndCallbackSlots; ++i) {
        if (sndgs.services[i] != nullptr) {
            sndgs.services[i]();
        }
    }
}

void SNDSYSI_100hzserver() {
    if (!sndgs.initialised) {
        return;
    }
    ++sndgs.ticks;
    for (int i = 0; i < sndgs.serverCount && i < kSndCallbackSlots; ++i) {
        if (sndgs.servers[i] != nullptr) {
            sndgs.servers[i]();
        }
    }
    // The record test matters because initialised is already 1 before SNDSYSI_init has allocated
    // the records.
    for (int c = 0; c < sndgs.activeChannels && sndgs.channels != nullptr; ++c) {
        if (sndgs.channels[c].state == 1) {
            SNDCHANI_housekeeping(c);
        }
    }
}

// Since the next node is already held during a callback, a client may remove itself there but not
// the client that follows it.
void SNDSYSI_variabletimerservice() {
    CListDNode* node = Aur9::gVariableTimerList.head;
    while (node != nullptr) {
        // Read before the call: a client may remove itself.
        CListDNode* next = node->next;
        auto* client = static_cast<Aur9::VariableTimerClient*>(node);
        if (client->callback != nullptr) {
            client->callback(client->context);
        }
        node = next;
    }
}

namespace Aur9 {

// Several codes may share a result, as -9 and -6 do, and any code not listed becomes -6, so the
// mapping cannot be reversed.
int SndErrToResult(int code) {
    switch (code) {
        case 0:
            return 0;
        case -19:
            return -1;
        case -18:
            return -7;
        case -15:
            return -8;
        case -14:
            return -4;
        case -10:
            return -9;
        case -9:
        case -6:
            return -2;
        case -8:
            return -10;
        case -7:
            return -11;
        default:
            return -6;
    }
}

namespace Util {

void AddVariableTimerClient(VariableTimerClient* client) {
    gVariableTimerList.Push(client);
}

// Closes the gap from both sides; a head client also moves the head. The client's own links keep
// their old values, so it must not be removed twice.
void RemoveVariableTimerClient(VariableTimerClient* client) {
    if (gVariableTimerList.head == client) {
        gVariableTimerList.head = client->next;
    }
    if (client->previous != nullptr) {
        client->previous->next = client->next;
    }
    if (client->next != nullptr) {
        client->next->previous = client->previous;
    }
}

void MemCpy(void* destination, const void* source, int bytes) {
    // A negative count would turn into a huge size in the cast, so it copies nothing, like zero.
    if (bytes > 0) {
        std::memcpy(destination, source, static_cast<size_t>(bytes));
    }
}

}  // namespace Util

namespace System {

// Waits for the audio thread, starts the library, then builds the voice that hosts its service
// plug-in. A call while it is running returns 0 at once.
int Init(ac::PlugIn* subMix) {
    ac::System* system = SndEngine();
    if (sndgs.initialised) {
        return 0;
    }
    if (system == nullptr) {
        return kSndErrNoMemory;
    }
    // One whole command pass proves that the audio thread runs and that the
    // output's rate has been set.
    system->Lock();
    const ac::u32 pass = system->GetCommandPass();
    system->Unlock();
    // There is no time limit: the call blocks until the pass completes. The lock is dropped before
    // each sleep so that other threads can take it meanwhile.
    for (;;) {
        system->Lock();
        const bool complete = system->IsCommandComplete(pass);
        system->Unlock();
        if (complete) {
            break;
        }
        OSSleepMilliseconds(1);
    }

    SNDSYSOPTS opts;
    SNDSYS_getopts(&opts);
    SNDSYS_setopts(&opts);
    if (SNDSYSI_init() != 0) {
        return kSndErrNoMemory;
    }

    system->Lock();
    if (system->GetPlugInRegistry() == nullptr) {
        system->CreatePlugInRegistry();
    }
    // Plug-in 0 is the service and plug-in 1 the send that passes its output on; both must have
    // the same channel count.
    ac::PlugInConfig1 chain[2];
    chain[0].mpDesc = ac::Aur9Service::GetPlugInDescRunTime();
    chain[0].mChannels = ac::Aur9Service::kChannels;
    chain[1].mpDesc = ac::Send::GetPlugInDescRunTime();
    chain[1].mChannels = ac::Aur9Service::kChannels;
    // Registration returns the description to use from then on. Without a registry the chain keeps
    // the ones set above.
    if (ac::PlugInRegistry* registry = system->GetPlugInRegistry()) {
        chain[1].mpDesc = registry->RegisterPlugInRunTime(chain[1].mpDesc);
        chain[0].mpDesc = registry->RegisterPlugInRunTime(chain[0].mpDesc);
    }
    ac::PlugIn* target = subMix != nullptr ? subMix : system->GetMasteringSubMix();
    ac::Voice* voice = ac::Voice::CreateInstanceBody(system, kHostVoiceOrder, 2, chain, false);
    if (voice == nullptr) {
        // Released here because SNDSYS_restore takes the lock itself.
        system->Unlock();
        // Without its host voice nothing would ever serve the library.
        SNDSYS_restore();
        return kSndErrNoMemory;
    }
    voice->mpName = kHostVoiceName;
    ac::Param connect = ac::Param::FromPointer(target);
    // Index 1 is the send in the chain above; the event hands it the submix to feed.
    voice->GetPlugIn(1)->Event1(0, &connect);
    gpAur9ServiceVoice = voice;
    system->Unlock();
    return 0;
}

// Releases the host voice alone. The library's tables are not freed here, so IsRunning can still
// be true afterwards.
int Restore() {
    ac::System* system = SndEngine();
    if (gpAur9ServiceVoice == nullptr || system == nullptr) {
        return 0;
    }
    system->Lock();
    gpAur9ServiceVoice->Release();
    system->Unlock();
    gpAur9ServiceVoice = nullptr;
    return 0;
}

bool IsRunning() {
    return sndgs.initialised != 0;
}

ac::Voice* GetServiceVoice() {
    return gpAur9ServiceVoice;
}

}  // namespace System

namespace GlobalFxProcessor {

void SetMaxBuses(int buses) {
    // Ignored while running, because the wet levels were laid out for the old count.
    if (sndgs.initialised) {
        return;
    }
    gMaxFxBuses = buses;
}

int GetMaxBuses() {
    return gMaxFxBuses;
}

}  // namespace GlobalFxProcessor

}  // namespace Aur9
