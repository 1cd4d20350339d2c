/*
 * Plays music through audio engine voices, each a set of plug-ins with a player, rechannel,
 * resample and time-stretch stage, a dry send and the effect sends. CreateVoice builds a voice
 * from configurations made once per track and then replays the track's volume, pitch, stretch and
 * effect level into it. PushRequest records what was queued, and CheckStatus compares that queue
 * with the player's position to work out the time left. UpdateStatus only marks the status stale;
 * the next GetMndrStatus or ReadyForNewRequest does the work. Plug-ins are touched under the
 * System's lock.
 */
#include "audio/music/binding/MndrTrackROVuvodIdaz.h"

#include <cstring>
#include <new>

#include "audio/engine/Param.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "audio/engine/Send.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"
#include "audio/engine/TimeStretch.h"
#include "audio/engine/Voice.h"
#include "audio/music/IMndrToKiln.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"
#include "audio/music/binding/AudioCoreLock.h"

namespace Mndr {

namespace ac = qz::audio::core;

namespace {

constexpr int32_t kTimeUnknown = 0x7FFFFFFF;
constexpr int kFirstTimeWord = 6;
constexpr int kLastTimeWord = 13;

// The registered descriptor with this id; the engine's own one is
// registered when the registry has none (a test may register its own
// first).
ac::PlugInDescRunTime* Descriptor(ac::PlugInRegistry* registry, ac::u32 id,
                                  ac::PlugInDescRunTime* (*own)()) {
    // Asking the registry first keeps a descriptor from being registered again for each track.
    ac::PlugInDescRunTime* desc = registry->GetPlugInHandle(id);
    if (desc == nullptr && own != nullptr) {
        desc = registry->RegisterPlugInRunTime(own());
    }
    return desc;
}

}  // namespace

MndrTrackROVuvodIdaz::MndrTrackROVuvodIdaz(int queueLength, int maxVoices, int maxSends) {
    mQueueLength = queueLength < 1 ? 1 : queueLength;
    // Taken from the clamped length, so the player is built with at least one request slot.
    mPlayerParameter = static_cast<float>(mQueueLength);
    void* queue = MNDRI_memalloc(static_cast<int>(sizeof(MNDRQUEUEINFO)) * mQueueLength);
    if (queue != nullptr) {
        mpQueue = static_cast<MNDRQUEUEINFO*>(queue);
        for (int i = 0; i < mQueueLength; ++i) {
            // An id below zero marks an entry as empty, which is where CheckStatus stops reading.
            new (&mpQueue[i]) MNDRQUEUEINFO{0, -1.0f, 0, -1, -1};
        }
    } else {
        mQueueLength = 0;
    }
    mHandle = -1;
    if (IMndrToSnd::sndimp != nullptr) {
        IMndrToSnd::sndimp->GetDefaultPlayOpts(&mPlayOpts);
    }
    mMaxVoices = maxVoices < 1 ? 1 : maxVoices;
    mMaxSends = maxSends < 0 ? 0 : maxSends;
    // The records and every record's send slots are one block.
    const int bytes = static_cast<int>(sizeof(VoiceData)) * mMaxVoices +
                      static_cast<int>(sizeof(SendSlot)) * mMaxVoices * mMaxSends;
    void* block = MNDRI_memalloc(bytes);
    if (block == nullptr) {
        // With both counts at 0 the loops over queue and voices do nothing, so a track without
        // memory can still be called and destroyed.
        mQueueLength = 0;
        mMaxVoices = 0;
        return;
    }
    mpVoices = static_cast<VoiceData*>(block);
    auto* slots = reinterpret_cast<SendSlot*>(static_cast<char*>(block) +
                                              sizeof(VoiceData) * static_cast<size_t>(mMaxVoices));
    for (int v = 0; v < mMaxVoices; ++v) {
        new (&mpVoices[v]) VoiceData{};
        // Each record owns a fixed stretch of the slot block: with 2 voices and 3 sends there are
        // 6 slots, and record 1 starts at slot 3.
        mpVoices[v].sends = slots + static_cast<size_t>(v) * static_cast<size_t>(mMaxSends);
        for (int s = 0; s < mMaxSends; ++s) {
            new (&mpVoices[v].sends[s]) SendSlot{};
        }
    }
}

MndrTrackROVuvodIdaz::~MndrTrackROVuvodIdaz() {
    AudioCoreLock lock;
    // Held to the end of the body, so the audio thread cannot run a voice while it is being
    // released.
    lock.Lock();
    MNDRI_memfree(mpQueue);
    mpQueue = nullptr;
    for (int v = 0; v < mMaxVoices && mpVoices != nullptr; ++v) {
        if (mpVoices[v].voice != nullptr) {
            mpVoices[v].voice->Release();
        }
        ResetRecord(mpVoices[v]);
    }
    MNDRI_memfree(mpVoices);
    mpVoices = nullptr;
    MNDRI_memfree(mpConfigs);
    mpConfigs = nullptr;
}

// Empties a record but keeps its sends pointer, which stays valid for the life of the track. The
// voice is not released here; a caller that still holds one must do that first.
void MndrTrackROVuvodIdaz::ResetRecord(VoiceData& record) {
    record.plugIns = nullptr;
    record.voice = nullptr;
    for (int s = 0; s < mMaxSends; ++s) {
        record.sends[s] = SendSlot{};
    }
}

// Releases the voices the audio engine has expelled and closes the gaps, so the voices still in
// use stay at the front in their old order. PlayerPlugIn and the gain, pitch and stretch setters
// look at record 0 alone and depend on this.
void MndrTrackROVuvodIdaz::ReleaseExpelledVoices() {
    AudioCoreLock lock;
    if (lock.Lock() == nullptr || mpVoices == nullptr) {
        return;
    }
    int v = 0;
    while (v < mMaxVoices) {
        ac::Voice* voice = mpVoices[v].voice;
        if (voice == nullptr || voice->mExpelState != ac::kExpelStateExpelled) {
            ++v;
            continue;
        }
        voice->Release();
        // The freed record is kept aside because its sends pointer must survive. With records A,
        // B, C and A expelled, the result is B, C and an emptied A; without the copy, the last two
        // records would share C's send slots. The index is not advanced, since the record moved
        // into this place has not been checked yet.
        VoiceData freed = mpVoices[v];
        for (int later = v + 1; later < mMaxVoices; ++later) {
            mpVoices[later - 1] = mpVoices[later];
        }
        mpVoices[mMaxVoices - 1] = freed;
        ResetRecord(mpVoices[mMaxVoices - 1]);
    }
}

ac::PlugIn* MndrTrackROVuvodIdaz::PlayerPlugIn() const {
    if (mpVoices == nullptr || mpVoices[0].voice == nullptr) {
        return nullptr;
    }
    return mpVoices[0].plugIns[kPlayer];
}

// Builds the plug-in list that voices are created from. It runs once per track: mpConfigs is set
// only when every descriptor was found, so after a failure the next CreateVoice tries again.
void MndrTrackROVuvodIdaz::SetupPluginsConfig() {
    AudioCoreLock lock;
    ac::System* system = lock.Lock();
    if (system == nullptr || mpConfigs != nullptr) {
        return;
    }
    if (system->GetPlugInRegistry() == nullptr) {
        system->CreatePlugInRegistry();
    }
    ac::PlugInRegistry* registry = system->GetPlugInRegistry();
    if (registry == nullptr) {
        return;
    }
    const int count = mMaxSends + kFirstEffectSend;
    void* block =
        MNDRI_memalloc(static_cast<int>(sizeof(ac::PlugInConfig1) + sizeof(ac::Param)) * count);
    if (block == nullptr) {
        return;
    }
    auto* configs = static_cast<ac::PlugInConfig1*>(block);
    // The player's one constructor parameter (its request slots) lives
    // after the configurations, in the same block.
    auto* playerParameter = reinterpret_cast<ac::Param*>(
        static_cast<char*>(block) + sizeof(ac::PlugInConfig1) * static_cast<size_t>(count));
    new (playerParameter) ac::Param(ac::Param::FromFloat(mPlayerParameter));
    ac::PlugInDescRunTime* send =
        Descriptor(registry, ac::MakePlugInId('S', 'e', 'n', '0'), &ac::Send::GetPlugInDescRunTime);
    for (int i = 0; i < count; ++i) {
        // Every entry starts as a send, and the four processing stages are then overwritten. What
        // remains is the dry send and one send for each effect slot.
        new (&configs[i]) ac::PlugInConfig1{nullptr, send, mChannels};
    }
    configs[kPlayer].mpDesc = Descriptor(registry, ac::MakePlugInId('S', 'n', 'P', '1'),
                                         &ac::SndPlayer1::GetPlugInDescRunTime);
    configs[kPlayer].mpParams = playerParameter;
    configs[kRechannel].mpDesc = Descriptor(registry, ac::MakePlugInId('R', 'c', 'h', '0'),
                                            &ac::Rechannel::GetPlugInDescRunTime);
    configs[kResample].mpDesc = Descriptor(registry, ac::MakePlugInId('R', 's', 'p', '0'),
                                           &ac::Resample::GetPlugInDescRunTime);
    configs[kTimeStretch].mpDesc = Descriptor(registry, ac::MakePlugInId('T', 'S', 't', '0'),
                                              &ac::TimeStretch::GetPlugInDescRunTime);
    for (int i = 0; i < count; ++i) {
        if (configs[i].mpDesc == nullptr) {
            // The player's parameter lies in the same block, so this one call frees both.
            MNDRI_memfree(block);
            return;
        }
    }
    mpConfigs = configs;
    mConfigCount = count;
}

// Returns 1 with the record filled, or 0 with it emptied. A voice already in the record would be
// forgotten without being released, so the record passed in must be free.
int MndrTrackROVuvodIdaz::CreateVoice(VoiceData& record) {
    if (mpConfigs == nullptr) {
        SetupPluginsConfig();
    }
    {
        AudioCoreLock lock;
        ac::System* system = lock.Lock();
        ResetRecord(record);
        if (system == nullptr || mpConfigs == nullptr) {
            return 0;
        }
        ac::Voice* voice = ac::Voice::CreateInstanceBody(
            system, 0, static_cast<ac::u32>(mConfigCount), mpConfigs, false);
        if (voice == nullptr) {
            return 0;
        }
        voice->mpName = "Music track";
        record.voice = voice;
        record.plugIns = voice->mppPlugIns;
        ac::PlugIn* subMix =
            IMndrToSnd::sndimp != nullptr ? IMndrToSnd::sndimp->GetDrySubmixPlugin() : nullptr;
        if (subMix == nullptr) {
            subMix = system->GetMasteringSubMix();
        }
        ac::Param target = ac::Param::FromPointer(subMix);
        record.plugIns[kDrySend]->Event1(0, &target);
    }
    // Each setting goes to another value first, so the setter sees a change
    // and pushes it into the new plug-ins.
    const int volume = mVolume;
    // Without the detour SetVolume would take the equal value as nothing to do. A volume of 100 is
    // stored as 0 first, and a volume of 0 as 1. The dry level needs no step of its own, since the
    // gain is worked out from both.
    mVolume = volume <= 0 ? 1 : 0;
    SetVolume(volume);
    const int pitch = mPitchFactor;
    // A pitch of 4096 is stored as 4095 and then set back to 4096; a paused track's 0 goes by way
    // of 1.
    mPitchFactor = pitch > 0 ? pitch - 1 : 1;
    SetPitchMult(pitch);
    const int stretch = mStretchFactor;
    mStretchFactor = stretch > 0 ? stretch - 1 : 1;
    SetStretchMult(stretch);
    SetFXSendLevel(mEffectBus, mFXSendLevel);
    return 1;
}

// Puts a request at the front of the queue, newest first; when the queue is full the oldest entry
// drops off the end. Ids must rise from one request to the next, because CheckStatus tells waiting
// requests from finished ones by comparing them.
void MndrTrackROVuvodIdaz::PushRequest(float id, unsigned lengthMs, int node) {
    if (mpQueue == nullptr || mQueueLength < 1) {
        return;
    }
    const int32_t remaining = mpQueue[0].remaining;
    for (int i = mQueueLength - 1; i > 0; --i) {
        mpQueue[i] = mpQueue[i - 1];
    }
    mpQueue[0] =
        MNDRQUEUEINFO{static_cast<int32_t>(lengthMs & 0x7FFFFFFFu), id, remaining, node, -1};
    // Closed until the next CheckStatus has counted the live entries, so two requests cannot be
    // accepted on one old answer.
    mStatus.word[kStatusAcceptsRequest] = 0;
}

void MndrTrackROVuvodIdaz::UpdateStatus() {
    mStatusStale = 1;
}

// Rebuilds the status from the queue and the player. With id 5 playing at 1.5 s of 4.0 s and id 6
// waiting with 3,000 ms, the time left is 2,500 ms and the total 5,500 ms.
void MndrTrackROVuvodIdaz::CheckStatus() {
    ReleaseExpelledVoices();
    AudioCoreLock lock;
    lock.Lock();
    mStatus = MNDRSTATUS{};
    mStatus.word[kStatusPlayingNode] = -1;
    mStatus.word[kStatusNewestNode] = -1;
    mStatus.word[kStatusNewestId] = -1;
    mStatus.word[kStatusAcceptsRequest] = 1;
    ac::PlugIn* player = PlayerPlugIn();
    if (player == nullptr || mpQueue == nullptr) {
        // A track without a voice reports no node and accepts a request. The stale mark stays as
        // it was, so a status marked stale is worked out again at the next query.
        return;
    }
    float playingId = -1.0f;
    double position = 0.0;
    double duration = 0.0;
    player->GetAttribute(0, &playingId);
    player->GetAttribute(1, &position);
    player->GetAttribute(2, &duration);
    int live = 0;
    int64_t total = 0;
    // Goes from the newest entry to the oldest, so the values written on each turn end up
    // describing the oldest live one.
    for (int i = 0; i < mQueueLength; ++i) {
        MNDRQUEUEINFO& entry = mpQueue[i];
        if (entry.id < 0.0f) {
            break;
        }
        int64_t remaining = 0;
        if (entry.id == playingId) {
            const double left = 1000.0 * (duration - position);
            remaining = left > 2147483647.0 ? 2147483647
                        : left < 0.0        ? 0
                                            : static_cast<int64_t>(left);
        } else if (entry.id > playingId) {
            remaining = entry.length;
        }
        if (remaining <= 0) {
            entry = MNDRQUEUEINFO{0, -1.0f, 0, -1, -1};
            // Anything further back is older still and cannot be live either.
            break;
        }
        ++live;
        entry.remaining = static_cast<int32_t>(remaining);
        total += remaining;
        // The oldest live entry is the one playing.
        mStatus.word[kStatusTimeLeft] = entry.remaining;
        if (entry.node >= 0) {
            mStatus.word[kStatusPlayingNode] = entry.node;
        }
    }
    mStatus.word[kStatusTotalLeft] = static_cast<int32_t>(total > 0x7FFFFFFF ? 0x7FFFFFFF : total);
    mStatus.word[kStatusNewestNode] = mpQueue[0].node;
    mStatus.word[kStatusNewestId] = mpQueue[0].id < 0.0f ? -1 : static_cast<int32_t>(mpQueue[0].id);
    mStatus.word[kStatusNewestLength] = mpQueue[0].length;
    if (live >= mQueueLength) {
        mStatus.word[kStatusAcceptsRequest] = 0;
    }
    mStatusStale = 0;
}

// Adds bar and beat figures to the status and scales a copy of it for the current speed. With a
// single request of 8,000 ms whose node has 4 bars of 4 beats and 2,900 ms left, a bar is 2,000 ms
// and a beat 500 ms. The beat is 5,100 / 500 + 1 = 11, counted from the start of the node, the
// next bar is 901 ms away and the next beat 401 ms.
int MndrTrackROVuvodIdaz::GetMndrStatus(MNDRSTATUS* status) {
    if (mStatusStale) {
        CheckStatus();
    }
    int32_t* word = mStatus.word;
    const int64_t newest = word[kStatusNewestLength];
    const int64_t left = word[kStatusTimeLeft];
    int64_t barLength = newest;
    int64_t beatLength = newest;
    const uint8_t* node = MNDRI_getnode(word[kStatusPlayingNode]);
    const uint32_t bars = node != nullptr ? Map::NodeBars(node) : 0;
    const uint32_t beatsPerBar = node != nullptr ? Map::NodeBeatsPerBar(node) : 0;
    if (bars != 0) {
        barLength = newest / bars;
        word[kStatusBarLength] = static_cast<int32_t>(barLength);
        if (beatsPerBar != 0) {
            beatLength = newest / (int64_t{beatsPerBar} * bars);
            word[kStatusBeatLength] = static_cast<int32_t>(beatLength);
        }
    } else {
        word[kStatusBarLength] = static_cast<int32_t>(newest);
    }
    // Without bar data the beat length is still 0 from CheckStatus, and the beat is then given as
    // 0 instead of dividing by it.
    word[kStatusBeat] = word[kStatusBeatLength] != 0
                            ? static_cast<int32_t>((newest - left) / word[kStatusBeatLength] + 1)
                            : 0;
    word[kStatusToNextBar] = barLength > 0 ? static_cast<int32_t>((left + 1) % barLength) : 0;
    word[kStatusToNextBeat] = beatLength > 0 ? static_cast<int32_t>((left + 1) % beatLength) : 0;
    // Scaling works on a copy because mStatus is kept between calls; scaled in place, it would
    // shrink or grow with each query.
    MNDRSTATUS out = mStatus;
    if (mPitchFactor != kUnity || mStretchFactor != kUnity) {
        // A higher pitch plays the same material faster, a longer stretch
        // slower: the times left scale with both.
        const double pitchPart = mPitchFactor != 0 ? 4096.0 / mPitchFactor : 0.0;
        const double stretchPart = mStretchFactor != 0 ? mStretchFactor / 4096.0 : 0.0;
        // Pitch 8192 with stretch 6144 gives 0.5 x 1.5 = 0.75, so 2,000 ms left become 1,500. At
        // pitch 0 the factor is 0 and the time words read kTimeUnknown, since a paused track does
        // not get nearer to its end.
        const double factor = pitchPart * stretchPart;
        for (int i = kFirstTimeWord; i <= kLastTimeWord; ++i) {
            if (factor == 0.0) {
                out.word[i] = kTimeUnknown;
                continue;
            }
            const double scaled = out.word[i] * factor;
            out.word[i] = scaled >= 2147483647.0    ? kTimeUnknown
                          : scaled <= -2147483648.0 ? INT32_MIN
                                                    : static_cast<int32_t>(scaled);
        }
    }
    if (status != nullptr) {
        *status = out;
    }
    return 1;
}

// Answers 0 after a push until the status has been marked stale and worked out again.
int MndrTrackROVuvodIdaz::ReadyForNewRequest() {
    if (mStatusStale) {
        CheckStatus();
    }
    return mStatus.word[kStatusAcceptsRequest];
}

int MndrTrackROVuvodIdaz::TimeBuffered() {
    return 0;
}

// Volume and dry level multiply: 64 and 64 give about 0.504 x 0.504 = 0.254. Without a voice
// nothing is sent, and CreateVoice applies the stored values later.
void MndrTrackROVuvodIdaz::ApplyDryGain() {
    if (mpVoices == nullptr || mpVoices[0].voice == nullptr) {
        return;
    }
    AudioCoreLock lock;
    lock.Lock();
    const float gain =
        (static_cast<float>(mVolume) / 127.0f) * (static_cast<float>(mDryLevel) / 127.0f);
    mpVoices[0].plugIns[kDrySend]->SetAttribute(0, gain);
}

// Out of range gives kNothingSelected, and a negative stored volume makes the track refuse
// changes. Setting the current value again succeeds without touching the plug-in, unlike
// SetPitchMult, which refuses it.
int MndrTrackROVuvodIdaz::SetVolume(int volume) {
    if (volume < 0 || volume > 127) {
        return kNothingSelected;
    }
    if (mVolume < 0) {
        return kRefused;
    }
    if (volume == mVolume) {
        return 0;
    }
    mVolume = volume;
    ApplyDryGain();
    return 0;
}

int MndrTrackROVuvodIdaz::SetDryLevel(int level) {
    if (level < 0 || level > 127) {
        return kNothingSelected;
    }
    if (mDryLevel < 0) {
        return kRefused;
    }
    if (level == mDryLevel) {
        return 0;
    }
    mDryLevel = level;
    ApplyDryGain();
    return 0;
}

// Sets the level of one effect bus on every voice the track has. The pair is stored before the
// voices are visited, so a voice created later receives it too.
int MndrTrackROVuvodIdaz::SetFXSendLevel(int bus, int level) {
    if (level < 0 || level > 127) {
        return kNothingSelected;
    }
    if (mFXSendLevel < 0) {
        return kRefused;
    }
    mFXSendLevel = level;
    mEffectBus = bus;
    for (int v = 0; v < mMaxVoices && mpVoices != nullptr; ++v) {
        VoiceData* record = &mpVoices[v];
        if (record->voice == nullptr) {
            continue;
        }
        // A slot is taken only for a level above 0; silencing a bus that was never connected
        // should not use one up.
        const int slot = GetFXSendIndex(bus, record, level > 0);
        if (slot < 0) {
            if (level > 0) {
                return kNothingSelected;
            }
            continue;
        }
        // DisconnectFXSubmix takes the lock again while this hold lasts, so the System's lock must
        // allow the same thread to take it more than once.
        AudioCoreLock lock;
        lock.Lock();
        record->sends[slot].level = level;
        record->plugIns[kFirstEffectSend + slot]->SetAttribute(0,
                                                               static_cast<float>(level) / 127.0f);
        // A silent bus gives its slot back, which leaves it free for another bus.
        if (level <= 0) {
            DisconnectFXSubmix(bus, record);
        }
    }
    return 0;
}

int MndrTrackROVuvodIdaz::GetPitchMult() {
    return mPitchFactor;
}

// 4096 plays at normal pitch and 0 is allowed, because Pause relies on it. A value equal to the
// current one is refused, not accepted silently.
int MndrTrackROVuvodIdaz::SetPitchMult(int factor) {
    if (factor < 0 || factor > 4 * kUnity) {
        return kNothingSelected;
    }
    if (mPitchFactor < 0 || factor == mPitchFactor) {
        return kRefused;
    }
    mPitchFactor = factor;
    if (mpVoices != nullptr && mpVoices[0].voice != nullptr) {
        AudioCoreLock lock;
        lock.Lock();
        mpVoices[0].plugIns[kResample]->SetAttribute(0, static_cast<float>(factor) / 4096.0f);
    }
    return 0;
}

int MndrTrackROVuvodIdaz::GetStretchMult() {
    return mStretchFactor;
}

// The range is half to double length; unlike the pitch, a stretch of 0 is rejected.
int MndrTrackROVuvodIdaz::SetStretchMult(int factor) {
    if (factor < kUnity / 2 || factor > 2 * kUnity) {
        return kNothingSelected;
    }
    if (mStretchFactor < 0 || factor == mStretchFactor) {
        return kRefused;
    }
    mStretchFactor = factor;
    if (mpVoices != nullptr && mpVoices[0].voice != nullptr) {
        AudioCoreLock lock;
        lock.Lock();
        mpVoices[0].plugIns[kTimeStretch]->SetAttribute(0, static_cast<float>(factor) / 4096.0f);
    }
    return 0;
}

// A paused track holds its playback at pitch 0: the resampler then takes
// nothing from the player.
void MndrTrackROVuvodIdaz::Pause(int on) {
    // Saved only while the pitch is above 0, so a second pause in a row does not overwrite the
    // value to return to.
    if (mPitchFactor > 0) {
        mSavedPitch = mPitchFactor;
    }
    SetPitchMult(on ? 0 : mSavedPitch);
}

void MndrTrackROVuvodIdaz::SetName(const char* name) {
    std::memset(mName, 0, sizeof(mName));
    if (name != nullptr) {
        // The last byte is left out of the copy and stays 0 from the memset, so a longer name is
        // cut but still terminated.
        std::strncpy(mName, name, sizeof(mName) - 1);
    }
}

void MndrTrackROVuvodIdaz::StreamCache(char*, int) {}

int MndrTrackROVuvodIdaz::ModifyHold(int) {
    return kRefused;
}

void MndrTrackROVuvodIdaz::SetNumChannels(unsigned char channels) {
    // The configurations copy this value when they are built and are built once, so it has to be
    // set before the first voice is created.
    mChannels = channels;
}

int MndrTrackROVuvodIdaz::GetMaxFXSends() {
    return mMaxSends;
}

// Returns the slot that feeds the bus, or -1. With create set, an unconnected bus is given a free
// slot if there is one.
int MndrTrackROVuvodIdaz::GetFXSendIndex(int bus, VoiceData* record, bool create) {
    for (int s = 0; s < mMaxSends; ++s) {
        if (record->sends[s].bus == bus) {
            return s;
        }
    }
    return create ? ConnectFXSubmix(bus, record) : -1;
}

// Slot s belongs to the plug-in at kFirstEffectSend + s, and a bus of -1 marks a slot as free. The
// result is -1 when all slots are taken by other buses.
int MndrTrackROVuvodIdaz::ConnectFXSubmix(int bus, VoiceData* record) {
    for (int s = 0; s < mMaxSends; ++s) {
        if (record->sends[s].bus == bus) {
            return s;
        }
    }
    int slot = -1;
    for (int s = 0; s < mMaxSends; ++s) {
        if (record->sends[s].bus == -1) {
            slot = s;
            break;
        }
    }
    if (slot < 0) {
        return -1;
    }
    ac::PlugIn* subMix =
        IMndrToSnd::sndimp != nullptr ? IMndrToSnd::sndimp->GetFXSubmixPlugin(bus) : nullptr;
    if (subMix != nullptr && record->voice != nullptr) {
        AudioCoreLock lock;
        lock.Lock();
        record->sends[slot].bus = bus;
        if (record->sends[slot].level < 0) {
            record->sends[slot].level = 0;
        }
        ac::PlugIn* send = record->plugIns[kFirstEffectSend + slot];
        ac::Param target = ac::Param::FromPointer(subMix);
        send->Event1(0, &target);
        // The send starts silent; SetFXSendLevel raises it once it has the slot.
        send->SetAttribute(0, 0.0f);
    }
    // Without a registered sub-mix the slot is answered but not taken.
    return slot;
}

void MndrTrackROVuvodIdaz::DisconnectFXSubmix(int bus, VoiceData* record) {
    for (int s = 0; s < mMaxSends; ++s) {
        if (record->sends[s].bus != bus) {
            continue;
        }
        AudioCoreLock lock;
        lock.Lock();
        if (record->voice != nullptr) {
            // A null target detaches the send from its sub-mix; resetting the slot afterwards
            // makes it free for ConnectFXSubmix.
            ac::Param target = ac::Param::FromPointer(nullptr);
            record->plugIns[kFirstEffectSend + s]->Event1(0, &target);
        }
        record->sends[s] = SendSlot{};
        return;
    }
}

}  // namespace Mndr
