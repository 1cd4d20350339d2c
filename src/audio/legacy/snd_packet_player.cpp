// The packet player: slots, start on a voice, submission, the mixer's fetch
// with release and consumption counting, and the callbacks delivered after
// each mixing slice.

#include "audio/legacy/SndPacketPlayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/System.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_internal.h"
#include "audio/legacy/snd_system.h"

namespace ac = qz::audio::core;

namespace {

constexpr int kChannels = 6;
constexpr int kEmpty = -1;
constexpr int kBaseRecords = 96;

struct PacketSlot {
    uint32_t serial = 0;
    // Frame count shifted left by one, with the continuation flag in bit 0: 2049 means 1024 frames
    // and the flag set.
    uint32_t framesWord = 0;
    uint32_t bytes = 0;
    const void* data[kChannels] = {};
};

// A player's own record; its ring follows it in the same allocation.
struct PacketPlayerState {
    int32_t voice = -1;
    // Running packet counts, reset by a start: serial is submitted, consumed is fetched by every
    // channel, released is given back. They keep released <= consumed <= serial (modulo 2^32), and
    // for each channel in use queued equals serial minus fetched.
    uint32_t serial = 0;
    uint32_t released = 0;
    uint32_t consumed = 0;
    uint32_t fetched[kChannels] = {};
    int16_t readIndex[kChannels] = {};
    int16_t queued[kChannels] = {};
    int16_t capacity = 0;
    uint8_t highChannel = 0;
    int16_t releaseIndex = 0;
    int16_t writeIndex = 0;
    // Frames move from framesQueued to framesInPlay when the last channel fetches their packet,
    // and leave framesInPlay when SNDPKTPLAYI_freeframes reports them freed.
    uint32_t framesQueued = 0;
    uint32_t framesInPlay = 0;
    SNDPKTRELEASE release = nullptr;
    SNDPKTFRAMESFREED framesFreed = nullptr;
    void* context = nullptr;
    SNDSAMPLEFORMAT format;
    // Owned by the player while it has a voice: taken over from the attributes by a start, freed
    // by SNDPKTPLAY_stop.
    const uint8_t* stretchMaps[kChannels] = {};
    // The slot's frames-freed record of this slice, or -1.
    int32_t freedRecord = -1;
    PacketSlot* ring = nullptr;
};

// kind 1: a packet released (value: its first data pointer); kind 0: frames
// freed (value: the count).
struct CallbackRecord {
    uint16_t kind = 0;
    uint16_t slot = 0;
    const void* data = nullptr;
    int32_t frames = 0;
};

struct PacketRegistry {
    int32_t pending = 0;
    // The first 96 records live here; more room comes with each player
    // created, so that every ring slot of every player has a release record
    // and every slot one merged frames-freed record.
    CallbackRecord base[kBaseRecords];
    CallbackRecord* records = base;
    int32_t capacity = kBaseRecords;
    PacketPlayerState* players[kPacketPlayerSlots] = {};
};

PacketRegistry sndpps;

int SlotLimit() {
    return std::clamp<int>(sndgs.current.packetPlayers, 0, kPacketPlayerSlots);
}

PacketPlayerState* Player(int slot) {
    if (slot < 0 || slot >= kPacketPlayerSlots) {
        return nullptr;
    }
    return sndpps.players[slot];
}

// A start stores the format before it checks the channel count, so the count is limited here to
// keep loops inside the per-channel arrays.
int Channels(const PacketPlayerState& player) {
    return std::clamp<int>(player.format.channelCount, 0, kChannels);
}

// Grows the record area (under the engine lock, never on the audio thread
// while it mixes) to hold `needed` records.
bool ReserveRecords(int needed) {
    if (needed <= sndpps.capacity) {
        return true;
    }
    ac::System* system = SndEngine();
    auto* grown = static_cast<CallbackRecord*>(
        system->Alloc(static_cast<ac::u32>(sizeof(CallbackRecord) * static_cast<size_t>(needed)),
                      "Packet Player Callbacks", 16));
    if (grown == nullptr) {
        return false;
    }
    for (int i = 0; i < needed; ++i) {
        new (&grown[i]) CallbackRecord;
    }
    // All of the old area: a flush in progress still reads its records.
    std::copy(sndpps.records, sndpps.records + sndpps.capacity, grown);
    if (sndpps.records != sndpps.base) {
        system->Free(sndpps.records);
    }
    sndpps.records = grown;
    sndpps.capacity = needed;
    return true;
}

// Tells whether packet number `count`, counted from 0, has been fetched by every channel. With
// fetched at 3 and 2, packet 1 passes and packet 2 does not. Without channels the answer is false,
// as an empty loop would otherwise report packets as done.
bool AllFetchedBeyond(const PacketPlayerState& player, uint32_t count) {
    const int channels = Channels(player);
    if (channels == 0) {
        return false;
    }
    for (int k = 0; k < channels; ++k) {
        // Counts wrap after 2^32 packets; compare distances.
        if (static_cast<int32_t>(player.fetched[k] - count) <= 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SND_attrsetdef(SNDSAMPLEATTR* attributes) {
    *attributes = SNDSAMPLEATTR{};
}

void SNDplaysetdef(SNDPLAYOPTS* options) {
    *options = SNDPLAYOPTS{};
}

void SNDI_checkplayopts(SNDPLAYOPTS* options) {
    // Works on the caller's own struct, so a start leaves the limited value there; 0 becomes 2048.
    options->timeMultiplier = std::clamp<uint16_t>(options->timeMultiplier, 2048, 8192);
}

// Takes the first free slot and returns its number. The caller's buffer is only tested for null:
// its size sets the ring length, while the player lives in a block from the engine's allocator.
int SNDPKTPLAY_create(SNDPKTRELEASE release, SNDPKTFRAMESFREED framesFreed, void* context,
                      void* state, int stateBytes) {
    ac::System* system = SndEngine();
    if (system == nullptr || state == nullptr) {
        return kSndErrNoMemory;
    }
    // The 64-bit subtraction lets a size below the header come out negative and end as an empty
    // ring. The upper limit is the largest value the int16_t capacity and indices can hold.
    const int64_t ring = std::clamp<int64_t>(
        (static_cast<int64_t>(stateBytes) - kPacketPlayerHeaderBytes) / kPacketSlotBytes, 0,
        0x7FFF);
    system->Lock();
    int slot = -1;
    for (int s = 0; s < SlotLimit(); ++s) {
        if (sndpps.players[s] == nullptr) {
            slot = s;
            break;
        }
    }
    if (slot < 0) {
        system->Unlock();
        return kSndErrNoChannel;
    }
    const size_t bytes = sizeof(PacketPlayerState) + sizeof(PacketSlot) * static_cast<size_t>(ring);
    void* block = system->Alloc(static_cast<ac::u32>(bytes), "Packet Player State", 16);
    // One frames-freed record for each possible slot and one release record for each ring entry,
    // new and existing: rings of 30 and 50 need kPacketPlayerSlots + 80.
    int needed = kPacketPlayerSlots + static_cast<int>(ring);
    for (const PacketPlayerState* other : sndpps.players) {
        needed += other != nullptr ? other->capacity : 0;
    }
    if (block == nullptr || !ReserveRecords(needed)) {
        system->Free(block);
        system->Unlock();
        return kSndErrNoMemory;
    }
    auto* player = new (block) PacketPlayerState;
    player->ring =
        reinterpret_cast<PacketSlot*>(static_cast<uint8_t*>(block) + sizeof(PacketPlayerState));
    for (int64_t i = 0; i < ring; ++i) {
        new (&player->ring[i]) PacketSlot;
    }
    player->release = release;
    player->framesFreed = framesFreed;
    player->context = context;
    player->capacity = static_cast<int16_t>(ring);
    player->voice = -1;
    // From here Player() finds the slot, so the ring and the fields set above are filled in first.
    sndpps.players[slot] = player;
    system->Unlock();
    return slot;
}

int SNDPKTPLAY_start(int slot, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attributes,
                     SNDPLAYOPTS* options) {
    SNDPLAYOPTS defaults;
    SNDPLAYOPTS& opts = options != nullptr ? *options : defaults;
    SNDI_checkplayopts(&opts);
    PacketPlayerState* player = Player(slot);
    if (player == nullptr) {
        return kEmpty;
    }
    // A start over a running one stops it first: its channels (priority 101,
    // never stolen) would otherwise stay taken for good.
    if (player->voice >= 0) {
        // Has to come before the new stretch maps are stored below, since stopping frees the maps
        // the player holds.
        SNDPKTPLAY_stop(slot);
    }
    const SNDSAMPLEATTR defaultAttributes;
    const SNDSAMPLEATTR& attr = attributes != nullptr ? *attributes : defaultAttributes;
    player->format = format != nullptr ? *format : SNDSAMPLEFORMAT{};
    player->serial = 0;
    player->released = 0;
    player->consumed = 0;
    player->framesQueued = 0;
    player->framesInPlay = 0;
    player->releaseIndex = 0;
    player->writeIndex = 0;
    for (int k = 0; k < kChannels; ++k) {
        player->fetched[k] = 0;
        player->queued[k] = 0;
        player->readIndex[k] = 0;
        player->stretchMaps[k] = attr.stretchMaps[k];
    }

    const int channels = player->format.channelCount;
    int handle = -1;
    // The channel layer knows voices of one to six channels.
    const int master =
        channels >= 1 && channels <= kChannels
            ? SNDVOICEI_alloc(channels, kChannelUnstealable, &handle, 0, sndgs.activeChannels)
            : kSndErrNoChannel;
    if (master < 0) {
        // A negative voice marks the player as not running; stop and the voice lookup test for
        // that.
        player->voice = kSndErrNoChannel;
        return kSndErrNoChannel;
    }
    player->voice = handle;
    CHANPUB* table = sndgs.channels;
    CHANPUB& m = table[master];
    int highest = master;
    player->highChannel = 0;
    for (int k = 0; k < channels; ++k) {
        // Keeps the position in the voice of the channel with the highest table index: with master
        // 12 and a list of 12, 30, 14 it is 1.
        if (m.channelList[k] > highest) {
            highest = m.channelList[k];
            player->highChannel = static_cast<uint8_t>(k);
        }
    }

    m.loop = 0;
    m.sampleRate = player->format.sampleRate;
    m.codec = player->format.codec;
    m.channelCount = static_cast<uint8_t>(channels);
    if (channels == 1) {
        m.azimuth = opts.monoAzimuth;
    } else {
        Aur9::Util::SetDefaultAzimuths(&m);
    }
    m.detune = attr.detune;
    m.pitchMultiplier = opts.pitchMultiplier;
    m.effect = static_cast<uint8_t>(opts.wetLevel);
    if (gMaxFxBuses > 0) {
        m.wetLevels[0] = static_cast<float>(opts.wetLevel) / 127.0f;
    }
    m.patchGroup = 0;
    m.primary = 0;
    m.pitchSequence = nullptr;
    m.level = static_cast<float>(opts.volume) / 127.0f;
    for (int k = 0; k < channels; ++k) {
        CHANPUB& channel = table[m.channelList[k]];
        // Only the difference from the default layout is kept, to be added to the channel's
        // azimuth in the next loop. With a default of 100 and an attribute of 110 the offset is
        // 10, so a channel at 500 ends at 510.
        channel.azimuthOffsets[k] =
            static_cast<int16_t>(attr.azimuths[k] - sndgs.defaultAzimuths[channels - 1][k]);
        channel.dryLevel = static_cast<int8_t>(std::min<int>(opts.dryLevel, 127));
        channel.volume = static_cast<int8_t>(std::min<int>(attr.volume, 127));
        channel.level = m.level;
        channel.volumeCurve = nullptr;
        channel.volumeSequence = nullptr;
        channel.envelope = nullptr;
        channel.rampStep = 0.0f;
        // With no envelope, one segment with a step of 0 and the largest tick count holds the
        // level steady.
        channel.envelopeSegmentCount = 1;
        channel.envelopeSegmentIndex = 0;
        channel.envelopeLevel = 0x7F0000;
        channel.envelopeTicks = 0x7FFFFFFF;
        channel.envelopeStep = 0;
        channel.computedVolume = channel.level;
        channel.lowFrequency = k == 5 ? 1 : 0;
    }
    for (int k = 0; k < channels; ++k) {
        CHANPUB& channel = table[m.channelList[k]];
        channel.azimuth = static_cast<uint16_t>(channel.azimuth + channel.azimuthOffsets[k]);
    }
    m.cachedPitch = 0;
    iSNDcalcpitch(master);
    SNDPLATFORM_packetplay(master, opts.timeMultiplier, opts.lowpass, opts.highpass, &attr);
    return handle;
}

// Queues one packet for all channels at once and returns its serial number. Only the pointers are
// copied, so the data must stay valid until the release callback hands it back.
int SNDPKTPLAY_submit(int slot, const SNDPACKET* packet) {
    PacketPlayerState* player = Player(slot);
    if (player == nullptr || packet == nullptr) {
        return kEmpty;
    }
    const int channels = Channels(*player);
    for (int k = 0; k < channels; ++k) {
        // One ring entry stays unused: a capacity of 8 accepts 7 packets that a channel has yet to
        // fetch.
        if (player->queued[k] >= player->capacity - 1) {
            return kSndErrQueueFull;
        }
    }
    // Ring slots still waiting for their release are not written over.
    if (player->capacity < 1 ||
        static_cast<int64_t>(player->serial - player->released) >= player->capacity) {
        return kSndErrQueueFull;
    }
    PacketSlot& entry = player->ring[player->writeIndex];
    entry.serial = player->serial;
    entry.framesWord = packet->framesWord;
    entry.bytes = packet->bytes;
    for (int k = 0; k < kChannels; ++k) {
        entry.data[k] = k < channels ? packet->data[k] : nullptr;
    }
    for (int k = 0; k < channels; ++k) {
        player->queued[k] += 1;
    }
    player->framesQueued += packet->framesWord >> 1;
    // Masked to 31 bits so that the returned serial is never negative, unlike kEmpty.
    const int serial = static_cast<int>(player->serial & 0x7FFFFFFF);
    player->serial += 1;
    player->writeIndex = static_cast<int16_t>((player->writeIndex + 1) % player->capacity);
    return serial;
}

int SNDPKTPLAY_framesoutstanding(int slot) {
    const PacketPlayerState* player = Player(slot);
    if (player == nullptr) {
        return -1;
    }
    return static_cast<int>(std::min<uint64_t>(
        static_cast<uint64_t>(player->framesQueued) + player->framesInPlay, 0x7FFFFFFF));
}

// Called per channel; each keeps its own read position in the shared ring. A call first releases
// at most one finished packet, then hands out the channel's next one, and returns 0 when nothing
// is queued.
int SNDPKTPLAYI_get(int slot, int channel, SNDPKTFETCH* fetch) {
    PacketPlayerState* player = Player(slot);
    if (player == nullptr || channel < 0 || channel >= Channels(*player) || player->capacity < 1) {
        return 0;
    }
    // Release lags the last fetch by a call: in stereo, once both channels have taken packet 0,
    // the next call by either one releases it. That runs before the empty test, so a drained queue
    // still gives its packets back.
    if (AllFetchedBeyond(*player, player->released)) {
        bool recorded = true;
        if (player->release != nullptr) {
            // The area has a record for every ring slot; should it still be
            // full, the release waits for the next fetch after the flush.
            recorded = sndpps.pending < sndpps.capacity;
            if (recorded) {
                CallbackRecord& record = sndpps.records[sndpps.pending++];
                record.kind = 1;
                record.slot = static_cast<uint16_t>(slot);
                record.data = player->ring[player->releaseIndex].data[0];
                record.frames = 0;
            }
        }
        // Runs without a callback too, because submit counts ring entries as taken until released
        // grows.
        if (recorded) {
            player->releaseIndex =
                static_cast<int16_t>((player->releaseIndex + 1) % player->capacity);
            player->released += 1;
        }
    }
    if (player->queued[channel] <= 0) {
        return 0;
    }
    const PacketSlot& entry = player->ring[player->readIndex[channel]];
    const int frames = static_cast<int>(entry.framesWord >> 1);
    if (fetch != nullptr) {
        fetch->frames = frames;
        fetch->continuation = (entry.framesWord & 1) != 0 ? -1 : 0;
        fetch->data = entry.data[channel];
        fetch->bytes = static_cast<int>(std::min<uint32_t>(entry.bytes, 0x7FFFFFFF));
    }
    player->readIndex[channel] = static_cast<int16_t>(player->readIndex[channel] + 1);
    player->fetched[channel] += 1;
    // True for the slowest channel only, which has just taken packet number consumed, so `frames`
    // is that packet's count. In stereo a 1024-frame packet changes over on the second channel's
    // fetch.
    if (AllFetchedBeyond(*player, player->consumed)) {
        player->consumed += 1;
        player->framesQueued -= static_cast<uint32_t>(frames);
        player->framesInPlay += static_cast<uint32_t>(frames);
    }
    if (player->readIndex[channel] >= player->capacity) {
        player->readIndex[channel] = 0;
    }
    player->queued[channel] -= 1;
    return 1;
}

void SNDPKTPLAYI_freeframes(int slot, int channel, int frames) {
    PacketPlayerState* player = Player(slot);
    // Only one channel of the voice counts; taking the same frames off once per channel would
    // reduce the total several times.
    if (player == nullptr || channel != player->highChannel) {
        return;
    }
    // Done before the callback test, so that the outstanding count also falls for players without
    // one.
    player->framesInPlay -= static_cast<uint32_t>(frames);
    if (player->framesFreed == nullptr) {
        return;
    }
    // One record per slot and slice: later frees add to it.
    if (player->freedRecord >= 0 && player->freedRecord < sndpps.pending) {
        sndpps.records[player->freedRecord].frames += frames;
        return;
    }
    if (sndpps.pending >= sndpps.capacity) {
        return;
    }
    player->freedRecord = sndpps.pending;
    CallbackRecord& record = sndpps.records[sndpps.pending++];
    record.kind = 0;
    record.slot = static_cast<uint16_t>(slot);
    record.data = nullptr;
    record.frames = frames;
}

void SNDPKTPLAYI_flushcallbackdata() {
    // Only the mixer adds records, so none arrive while they are delivered;
    // a callback that stops its player (which flushes too) finds none left.
    const int count = sndpps.pending;
    sndpps.pending = 0;
    for (PacketPlayerState* player : sndpps.players) {
        if (player != nullptr) {
            // These indices pointed into the batch now being delivered; the next freed frames must
            // open a new record.
            player->freedRecord = -1;
        }
    }
    for (int i = 0; i < count; ++i) {
        // Copied, because a callback that creates or destroys a player can replace the record
        // area.
        const CallbackRecord record = sndpps.records[i];
        PacketPlayerState* player = Player(record.slot);
        if (player == nullptr) {
            continue;
        }
        if (record.kind == 1) {
            if (player->release != nullptr) {
                player->release(record.data, player->context);
            }
        } else if (player->framesFreed != nullptr) {
            player->framesFreed(record.slot, record.frames, player->context);
        }
    }
}

int SNDPKTPLAYI_pendingcallbacks() {
    return sndpps.pending;
}

// Stops the voice first and then delivers the pending callbacks, those of other players included.
// It adds no release records itself for packets still in the ring.
int SNDPKTPLAY_stop(int slot) {
    PacketPlayerState* player = Player(slot);
    if (player == nullptr) {
        return kEmpty;
    }
    SNDstop(player->voice);
    SNDPKTPLAYI_flushcallbackdata();
    // Already stopped, either before this call or by a callback during the flush.
    if (player->voice < 0) {
        return 0;
    }
    player->voice = -1;
    ac::System* system = SndEngine();
    for (const uint8_t*& map : player->stretchMaps) {
        if (map != nullptr && system != nullptr) {
            system->Free(const_cast<uint8_t*>(map));
        }
        map = nullptr;
    }
    return 0;
}

// Frees the state and, with it, the ring. It neither stops the voice nor frees the stretch maps,
// so SNDPKTPLAY_stop has to come first.
int SNDPKTPLAY_destroy(int slot) {
    ac::System* system = SndEngine();
    if (slot < 0 || slot >= kPacketPlayerSlots || system == nullptr) {
        return 0;
    }
    system->Lock();
    if (PacketPlayerState* player = sndpps.players[slot]) {
        // Emptied before the block is freed, so that Player() cannot return freed memory.
        sndpps.players[slot] = nullptr;
        system->Free(player);
    }
    // With the last player gone the record area shrinks back to its own 96.
    bool any = false;
    for (const PacketPlayerState* player : sndpps.players) {
        any = any || player != nullptr;
    }
    if (!any && sndpps.records != sndpps.base) {
        system->Free(sndpps.records);
        sndpps.records = sndpps.base;
        sndpps.capacity = kBaseRecords;
        sndpps.pending = std::min(sndpps.pending, kBaseRecords);
    }
    system->Unlock();
    return 0;
}

// Compares with what SNDVOICEI_get returns for the stored handle, not with the handle itself.
// Players without a voice are passed over, and -1 means no match.
int SNDPKTPLAYI_voicetopackethandle(int voice) {
    for (int s = 0; s < kPacketPlayerSlots; ++s) {
        const PacketPlayerState* player = sndpps.players[s];
        if (player != nullptr && player->voice >= 0 && SNDVOICEI_get(player->voice) == voice) {
            return s;
        }
    }
    return -1;
}

// The channel whose frees SNDPKTPLAYI_freeframes counts; -1 for an empty slot.
int SNDPKTPLAYI_gethighchannel(int slot) {
    const PacketPlayerState* player = Player(slot);
    return player != nullptr ? player->highChannel : -1;
}
