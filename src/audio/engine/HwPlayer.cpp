/*
 * Plays queued samples on AX hardware voices and gives the software mix only silent blocks. Play
 * and stop events become commands whose handlers fill or clear a ring of requests. The timer
 * callback takes the request at mCurrent, prepares its voices, and removes it once finished;
 * Process starts the prepared voices, pushes attribute changes and notices the end of the sample.
 * A request passes from queued to set up, playing, finished and free, or to dropped when AX takes
 * a voice back. mHwVoiceIndices is shared through the voice with plug-ins such as HwPan2D.
 */
#include "audio/engine/HwPlayer.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/FToI.h"
#include "audio/engine/HwSampleLayout.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/engine/WiiHal.h"
#include "host/machine.h"
#include "rvl/ax.h"

namespace qz::audio::core {

// The columns are left, centre, right, rear left and rear right. The centre column stays 0, so
// centre sound goes to left and right at 0.707 each, which keeps the power near 1 (0.5 + 0.5).
const float HwPlayer::sDolbyPL2BalancesLeft[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
const float HwPlayer::sDolbyPL2BalancesCentre[5] = {0.707f, 0.0f, 0.707f, 0.0f, 0.0f};
const float HwPlayer::sDolbyPL2BalancesRight[5] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
const float HwPlayer::sDolbyPL2BalancesRearLeft[5] = {0.0f, 0.0f, 0.0f, 0.87f, 0.492f};
const float HwPlayer::sDolbyPL2BalancesRearRight[5] = {0.0f, 0.0f, 0.0f, 0.492f, 0.87f};

namespace {

constexpr double kPositionLimit = 2251799813685248.0;  // 2^51

// Channels a request plays: no more than the player was made for, and a
// six-channel sample without its low-frequency channel.
u32 UsedChannels(u32 requestChannels, u32 configured) {
    // The limits apply before the test for six: a six-channel sample in a four-channel player
    // gives 4, and in a six-channel one 5.
    const u32 channels = std::min(requestChannels, std::min(configured, HwPlayer::kMaxChannels));
    return channels == 6 ? 5u : channels;
}

// The speaker balance of each hardware voice by the channel count. Three
// channels play as left, centre and right.
const float* const* BalancesFor(u32 channels) {
    using P = HwPlayer;
    static const float* const kMono[] = {P::sDolbyPL2BalancesCentre};
    static const float* const kStereo[] = {P::sDolbyPL2BalancesLeft, P::sDolbyPL2BalancesRight};
    static const float* const kThree[] = {P::sDolbyPL2BalancesLeft, P::sDolbyPL2BalancesCentre,
                                          P::sDolbyPL2BalancesRight};
    static const float* const kFour[] = {P::sDolbyPL2BalancesLeft, P::sDolbyPL2BalancesRight,
                                         P::sDolbyPL2BalancesRearLeft,
                                         P::sDolbyPL2BalancesRearRight};
    static const float* const kFive[] = {P::sDolbyPL2BalancesLeft, P::sDolbyPL2BalancesCentre,
                                         P::sDolbyPL2BalancesRight, P::sDolbyPL2BalancesRearLeft,
                                         P::sDolbyPL2BalancesRearRight};
    switch (channels) {
        case 1:
            return kMono;
        case 2:
            return kStereo;
        case 3:
            return kThree;
        case 4:
            return kFour;
        case 5:
            return kFive;
        default:
            return nullptr;
    }
}

u32 RatioFixed(double ratio) {
    const double scaled = ratio * 65536.0;
    // The test is negated so that NaN also gives 0, as zero and negative ratios do.
    if (!(scaled > 0.0)) {
        return 0;
    }
    return scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(scaled);
}

}  // namespace

PlugInDescRunTime* HwPlayer::GetPlugInDescRunTime() {
    // The rows are read by position: one constructor parameter, then the attributes from 0 (pause)
    // to 17 (duration), then the parameters of the events. Inserting a row shifts the meaning of
    // those after it.
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamWhole, 1.0, 1.0, 255.0),  // create: request slots
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0),    // pause
        MakeParameter(kParamWhole, 1.0, 0.0, 32.0),   // pitch
        MakeParameter(kParamWhole, 1.0, 0.0, 2.0),    // gain
        MakeParameter(kParamWhole, 1.0, 0.0, 2.0),    // dry level
        MakeParameter(kParamWhole, 0.0, 0.0, 2.0),    // sends
        MakeParameter(kParamWhole, 0.0, 0.0, 2.0), MakeParameter(kParamWhole, 0.0, 0.0, 2.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 2.0), MakeParameter(kParamWhole, 0.0, 0.0, 2.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 2.0), MakeParameter(kParamWhole, 0.0, 0.0, 2.0),
        MakeParameter(kParamWhole, 0.0, 0.0, 2.0),
        // Attributes 12-14 are declared with their ranges and do nothing.
        MakeParameter(kParamFloat, 0.0, 0.0, 3.0), MakeParameter(kParamWhole, 0.0, 0.0, 96000.0),
        MakeParameter(kParamWhole, 192000.0, 0.0, 192000.0),
        MakeParameter(kParamWhole, 0.0, 0.0, kMaxRequestId, kParameterOut),    // current id
        MakeParameter(kParamDouble, 0.0, 0.0, kPositionLimit, kParameterOut),  // position
        MakeParameter(kParamDouble, 0.0, 0.0, kPositionLimit, kParameterOut),  // duration
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),                           // play: sample
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0),                             // play: expel
        MakeParameter(kParamWhole, 0.0, 0.0, kMaxRequestId, kParameterOut),    // play: id
        MakeParameter(kParamWhole, 0.0, 0.0, kMaxRequestId),                   // done: id
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0, kParameterOut),              // done
    };
    static const PlugInEventDesc events[] = {{3, 0}, {0, 0}, {2, 0}};
    static const s8 channelMaps[] = {0, kChannelsSet, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "HwPlayer";
        d.mGetSize = &HwPlayer::GetSize;
        d.mCreateInstance = &HwPlayer::CreateInstance;
        d.mPreProcess = &HwPlayer::PreProcess;
        d.mProcess = &HwPlayer::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('H', 'P', 'l', '0');
        d.mClass = kPlugInClassPlayer;
        d.mConstructorParamCount = 1;
        d.mAttributeCount = kAttributeCount;
        d.mEventCount = 3;
        d.mPlayer = 1;
        return d;
    }();
    return &desc;
}

namespace {

u32 SlotsFrom(const Param* constructorParams) {
    if (constructorParams == nullptr) {
        return 1;
    }
    const s32 slots = FToI::Round(constructorParams[0].GetFloat());
    // At least one slot is kept because ring positions are taken modulo the slot count; a request
    // for 0 gives 1 and one for 300 gives 255.
    return static_cast<u32>(std::clamp(slots, 1, 255));
}

u32 RequestsOffset() {
    // The request slots lie behind the object in the same block of memory, at the next multiple of
    // 8: an object of 500 bytes would put them at 504.
    return AlignUp(static_cast<u32>(sizeof(HwPlayer)), 8u);
}

}  // namespace

u32 HwPlayer::GetSize(const PlugInConfig1* config) {
    // GetSize and CreateInstance both use SlotsFrom and RequestsOffset, so the memory asked for
    // matches the slots built later. Changing one side alone would let the slots run past the
    // block.
    const u32 slots = SlotsFrom(config != nullptr ? config->mpParams : nullptr);
    return RequestsOffset() + slots * static_cast<u32>(sizeof(Request));
}

int HwPlayer::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    HwPlayer* self = PlugIn::Construct<HwPlayer>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mRequestCount = SlotsFrom(constructorParams);
    auto* base = reinterpret_cast<u8*>(self);
    self->mpRequests = reinterpret_cast<Request*>(base + RequestsOffset());
    for (u32 i = 0; i < self->mRequestCount; ++i) {
        new (&self->mpRequests[i]) Request{};
    }
    // Process changes mChannels to follow each sample, so the count the player was made with is
    // kept apart as the limit for UsedChannels.
    self->mConfiguredChannels = self->mChannels;
    self->mCurrentRate = self->mpSystem->mSampleRate;
    self->mRunning = 1;
    self->RememberAppliedAttributes();
    if (self->mpSystem->mTimerManager.AddTimer(&self->mTimer, &HwPlayer::QzacTimerClient, self,
                                               "HwPlayer", kTimerStageAfterCommands,
                                               kTimerVisible) != 0) {
        return 0;
    }
    self->mTimerRegistered = 1;
    if (WiiHal::spInstance == nullptr) {
        return 0;
    }
    // HwPan2D reads the indices through this pointer. It points into the player itself, which is
    // why ReleaseEvent must take it back.
    self->mpVoice->mpHardwareVoices = self->mHwVoiceIndices;
    return 1;
}

void HwPlayer::ReleaseEvent() {
    // The pointer is cleared only while it still names this player's array, since another player
    // may have set its own.
    if (mpVoice->mpHardwareVoices == mHwVoiceIndices) {
        mpVoice->mpHardwareVoices = nullptr;
    }
    if (mTimerRegistered != 0) {
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
    // The voice is going away already: free the hardware, expel nothing.
    HwVoicesCleanup();
    if (mpRequests != nullptr) {
        Current() = Request{};
    }
}

void HwPlayer::EventEvent(unsigned event, Param* params) {
    switch (event) {
        case kEventPlay: {
            // After kMaxRequestId the ids start again at 1 and not at 0. The id is taken before
            // the command is posted, so the caller gets one back even when PostCommand returns
            // null.
            mLastIssuedId += 1.0f;
            if (mLastIssuedId > kMaxRequestId) {
                mLastIssuedId = 1.0f;
            }
            PlayCommand* command = mpSystem->PostCommand<PlayCommand>(&HwPlayer::PlayHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
                command->mpSample = params != nullptr ? params[0].GetPointer() : nullptr;
                command->mSize = static_cast<u16>(CommandBytes<PlayCommand>());
                const float expel = params != nullptr ? params[1].GetFloat() : 0.0f;
                command->mExpel = expel >= 1.0f ? u8{1} : u8{0};
                command->mId = mLastIssuedId;
            }
            if (params != nullptr) {
                params[2].SetFloat(mLastIssuedId);
            }
            break;
        }
        case kEventStop: {
            StopCommand* command = mpSystem->PostCommand<StopCommand>(&HwPlayer::StopHandler);
            if (command != nullptr) {
                command->mpPlayer = this;
            }
            break;
        }
        case kEventRequestDone: {
            if (params == nullptr) {
                return;
            }
            const float id = params[0].GetFloat();
            const float current = Attribute(kCurrentId);
            // The timer sets the duration to 0 when the ring runs empty, so 0 is read as the end
            // of playback. If the current id is 3, id 2 is done at once and id 3 only when the
            // duration is 0.
            const bool ended = mAttributeValues[kDuration].GetDouble() == 0.0;
            bool done = false;
            if (id < current) {
                done = true;
            } else if (id == current) {
                done = ended;
            } else {
                // A later id is done only when its command was dropped.
                done = id <= mLastHandledId && id > mLastAcceptedId && ended;
            }
            params[1].SetFloat(done ? 1.0f : 0.0f);
            break;
        }
        default:
            break;
    }
}

u32 HwPlayer::PlayHandler(const Command* command) {
    const auto* play = static_cast<const PlayCommand*>(command);
    HwPlayer* self = play->mpPlayer;
    // Noted before the tests below, so that a dropped play leaves mLastHandledId ahead of
    // mLastAcceptedId, the gap that the done query looks for.
    self->mLastHandledId = play->mId;
    Request& slot = self->mpRequests[self->mTail];
    HwSampleLayout layout;
    if (slot.mState == kRequestFree && play->mpSample != nullptr &&
        ReadHwSampleLayout(play->mpSample, BitGetter::kUnbounded, &layout)) {
        slot = Request{};
        slot.mId = play->mId;
        slot.mExpel = play->mExpel;
        slot.mState = kRequestQueued;
        slot.mChannels = layout.mHeader.mChannels;
        slot.mSampleRate = static_cast<float>(layout.mHeader.mSampleRate);
        slot.mSampleCount = static_cast<s32>(layout.mHeader.mSampleCount);
        // -1 stands for no loop because 0 is a valid loop start; SetupRequest tests for 0 or more.
        slot.mLoopStart = layout.mHeader.mLoop != 0 ? layout.mHeader.mLoopStart : -1;
        // Only the pointer is kept and the hardware reads the data itself, so the sample must stay
        // in memory until the request has ended.
        slot.mpSample = static_cast<const u8*>(play->mpSample);
        self->mTail = (self->mTail + 1) % self->mRequestCount;
        self->mLastAcceptedId = play->mId;
    }
    return CommandBytes<PlayCommand>();
}

u32 HwPlayer::StopHandler(const Command* command) {
    HwPlayer* self = static_cast<const StopCommand*>(command)->mpPlayer;
    Request& current = self->Current();
    if (current.mState == kRequestSetUp || current.mState == kRequestPlaying) {
        // The voices are stopped while their pointers are still there, as RemoveRequest frees them
        // and clears the array. It also expels the voice if the request asked for that.
        for (AXVoice* voice : self->mpAxVoices) {
            if (voice != nullptr) {
                AXSetVoiceState(voice, AX_VOICE_STOP);
            }
        }
        self->RemoveRequest(current);
    }
    self->HwVoicesCleanup();
    for (u32 i = 0; i < self->mRequestCount; ++i) {
        self->mpRequests[i] = Request{};
    }
    // Both ends of the ring go back to the same slot, so the next accepted play lands where
    // Current() will look for it.
    self->mCurrent = 0;
    self->mTail = 0;
    self->mSamplesPlayed = 0;
    self->mSampleCount = 0;
    self->mAttributeValues[kCurrentId].SetFloat(self->mLastIssuedId);
    return CommandBytes<StopCommand>();
}

// CreateInstance and SetupRequest call this so that PushChanges later sends only what differs from
// the values the voices started with.
void HwPlayer::RememberAppliedAttributes() {
    mPitchApplied = Attribute(kPitch);
    mGainApplied = Attribute(kGain);
    mDryApplied = Attribute(kDry);
    for (int s = 0; s < kSendCount; ++s) {
        mSendsApplied[s] = Attribute(kFirstSend + s);
    }
}

void HwPlayer::HwVoicesCleanup() {
    for (u32 c = 0; c < kMaxChannels; ++c) {
        if (mpAxVoices[c] == nullptr) {
            continue;
        }
        // Setup can fail after a voice is acquired and before it is added to WiiHal; its index is
        // then -1 and only the AX voice has to be freed.
        if (WiiHal::spInstance != nullptr && mHwVoiceIndices[c] >= 0) {
            WiiHal::spInstance->RemoveVoice(mHwVoiceIndices[c]);
        }
        AXFreeVoice(mpAxVoices[c]);
        mHwVoiceIndices[c] = -1;
        mpAxVoices[c] = nullptr;
    }
}

void HwPlayer::RemoveRequest(Request& request) {
    HwVoicesCleanup();
    // The flag is read before the slot is wiped below. With the current id set to the last one
    // issued, the done query counts lower ids as done.
    if (request.mExpel == 1) {
        mpVoice->ExpelAfterDecay();
        mAttributeValues[kCurrentId].SetFloat(mLastIssuedId);
    }
    request = Request{};
}

void HwPlayer::WiiDropVoiceCallback(AXVoice* voice) {
    if (voice == nullptr) {
        return;
    }
    HwPlayer* self = static_cast<HwPlayer*>(voice->userContext);
    if (self == nullptr) {
        return;
    }
    for (u32 c = 0; c < kMaxChannels; ++c) {
        if (self->mpAxVoices[c] != voice) {
            continue;
        }
        if (WiiHal::spInstance != nullptr && self->mHwVoiceIndices[c] >= 0) {
            WiiHal::spInstance->RemoveVoice(self->mHwVoiceIndices[c]);
        }
        // AX has taken this voice back, so it is forgotten here and not freed. The dropped state
        // tells the timer to free the other channels' voices and expel the whole voice.
        self->mHwVoiceIndices[c] = -1;
        self->mpAxVoices[c] = nullptr;
        self->Current().mState = kRequestDropped;
    }
}

bool HwPlayer::SetupRequest(Request& request) {
    // Taken first because the gain, dry level, sends and pitch used below are these saved values.
    RememberAppliedAttributes();
    WiiHal* hal = WiiHal::spInstance;
    HwSampleLayout layout;
    if (hal == nullptr || request.mpSample == nullptr ||
        !ReadHwSampleLayout(request.mpSample, BitGetter::kUnbounded, &layout)) {
        return false;
    }
    const u32 channels = UsedChannels(request.mChannels, mConfiguredChannels);
    const float* const* balances = BalancesFor(channels);
    if (balances == nullptr) {
        return false;
    }
    const float priority = mpVoice->mPriority;
    // Priorities below 100 are scaled to 30 steps with a floor of 1: 50 gives 15 and 0 gives 1.
    // From 100 up the highest AX priority is used.
    const u32 axPriority =
        priority >= 100.0f ? AX_PRIORITY_HIGHEST
                           : static_cast<u32>(std::max(FToI::Round(priority * 30.0f / 100.0f), 1));

    // All voices are acquired before the first is set up, so a sample plays with all its used
    // channels or not at all; a failure gives back those already taken.
    for (u32 c = 0; c < channels; ++c) {
        mpAxVoices[c] = AXAcquireVoice(axPriority, &HwPlayer::WiiDropVoiceCallback, this);
        if (mpAxVoices[c] == nullptr) {
            HwVoicesCleanup();
            return false;
        }
    }
    // The DSP reads the data by its console address: a sample outside both
    // memory arenas cannot play.
    u32 physical = 0;
    if (!host::ToPhysical(layout.ChannelData(0), &physical)) {
        HwVoicesCleanup();
        return false;
    }
    float sends[kSendCount];
    for (int s = 0; s < kSendCount; ++s) {
        sends[s] = mSendsApplied[s];
    }
    for (u32 c = 0; c < channels; ++c) {
        mHwVoiceIndices[c] =
            hal->AddVoice(mpAxVoices[c], balances[c], mGainApplied, mDryApplied, sends);
        if (mHwVoiceIndices[c] < 0) {
            HwVoicesCleanup();
            return false;
        }
    }
    const bool loop = request.mLoopStart >= 0;
    // This is the step through the sample for each output sample: at pitch 1, 32000 Hz data on a
    // 48000 Hz system gives about 0.667, which RatioFixed turns into 43690 in 16.16 fixed point.
    const double ratio = static_cast<double>(mPitchApplied) * request.mSampleRate /
                         static_cast<double>(mpSystem->mSampleRate);
    for (u32 c = 0; c < channels; ++c) {
        AXVoice* voice = mpAxVoices[c];
        // AX addresses ADPCM data in nibbles, hence the factor 2. With physical at 0x1000 and a
        // stride of 0x200, channel 1 starts at 0x2400.
        const u32 start = (physical + c * layout.mChannelStride) * 2u;
        hal->SetSampleStartAddr(mHwVoiceIndices[c], static_cast<int>(start));
        AXSetVoiceSrcType(voice, AX_SRC_TYPE_4TAP);
        AXVoiceSrc src{};
        src.ratio = RatioFixed(ratio);
        AXSetVoiceSrc(voice, &src);
        const HwChannelRecord record = layout.ReadChannelRecord(c);
        AXVoiceAdpcm adpcm{};
        std::copy(std::begin(record.mCoefficients), std::end(record.mCoefficients),
                  adpcm.coefficients);
        adpcm.predictorScale = record.mPredictorScale;
        AXSetVoiceAdpcm(voice, &adpcm);
        AXVoiceAdpcmLoop adpcmLoop{};
        if (loop) {
            // The loop point needs its own decoder state, since an ADPCM sample is decoded from
            // the two samples before it.
            adpcmLoop = {record.mLoopPredictorScale, record.mLoopHistory1, record.mLoopHistory2};
        }
        AXSetVoiceAdpcmLoop(voice, &adpcmLoop);
        AXVoiceAddr addr{};
        addr.looping = loop ? 1 : 0;
        addr.format = AX_FORMAT_ADPCM;
        addr.loopAddress = loop ? start + layout.mLoopNibble : start + 2u;
        addr.endAddress = start + layout.mEndNibble;
        // The first two nibbles of an ADPCM frame are its header byte, so playback begins behind
        // it; AX gets the starting predictor and scale through predictorScale above.
        addr.currentAddress = start + 2u;
        AXSetVoiceAddr(voice, &addr);
        AXSetVoiceType(voice, AX_VOICE_TYPE_NORMAL);
        AXSetVoiceRmtOn(voice, 0);
    }
    return true;
}

void HwPlayer::StartRequest() {
    // Process calls this once the channel count fits. The channels are set running in the same
    // call so that they start together.
    for (AXVoice* voice : mpAxVoices) {
        if (voice != nullptr) {
            AXSetVoiceState(voice, AX_VOICE_RUN);
        }
    }
}

void HwPlayer::AdvanceCurrent() {
    mCurrent = (mCurrent + 1) % mRequestCount;
    mAttributeValues[kPosition].SetDouble(0.0);
    mAttributeValues[kDuration].SetDouble(0.0);
    mSamplesPlayed = 0;
    mSampleCount = 0;
}

void HwPlayer::QzacTimerClient(void* context, float /*seconds*/) {
    HwPlayer* self = static_cast<HwPlayer*>(context);
    // Unless the voice is active the requests stay as they are, so no queued one is started while
    // it is on its way out.
    if (self->mpVoice->mExpelState != kExpelStateActive) {
        return;
    }
    Request& current = self->Current();
    if (current.mState == kRequestFree) {
        self->mCurrentId = self->mLastIssuedId;
        self->mAttributeValues[kCurrentId].SetFloat(self->mCurrentId);
        self->mAttributeValues[kPosition].SetDouble(0.0);
        self->mAttributeValues[kDuration].SetDouble(0.0);
        return;
    }
    // A rate of 0 is replaced by 1 to keep the divisions below defined; 48000 samples at 32000 Hz
    // read as 1.5 seconds.
    const double rate = self->mCurrentRate > 0.0f ? self->mCurrentRate : 1.0;
    self->mAttributeValues[kCurrentId].SetFloat(self->mCurrentId);
    self->mAttributeValues[kDuration].SetDouble(self->mSampleCount / rate);
    self->mAttributeValues[kPosition].SetDouble(self->mSamplesPlayed / rate);
    if (current.mState == kRequestQueued) {
        self->mCurrentId = current.mId;
        self->mCurrentRate = current.mSampleRate;
        self->mSampleCount = static_cast<u32>(std::max(current.mSampleCount, 0));
        // A request that cannot be set up goes straight to finished, and the loop below removes it
        // in the same call.
        current.mState = self->SetupRequest(current) ? kRequestSetUp : kRequestFinished;
    } else if (current.mState == kRequestDropped) {
        self->HwVoicesCleanup();
        current.mState = kRequestFree;
        self->mpVoice->ExpelImmediate(kExpelReasonHardwareLost);
        return;
    }
    // Removes ended requests and sets up the next one, repeating when that fails too. The guard
    // limits the passes to one more than the slot count. With a single slot the ring returns to
    // the slot just cleared, which is free, and the loop ends.
    for (u32 guard = 0; guard <= self->mRequestCount && self->Current().mState == kRequestFinished;
         ++guard) {
        self->RemoveRequest(self->Current());
        self->AdvanceCurrent();
        Request& next = self->Current();
        if (next.mState == kRequestQueued) {
            self->mCurrentId = next.mId;
            self->mCurrentRate = next.mSampleRate;
            self->mSampleCount = static_cast<u32>(std::max(next.mSampleCount, 0));
            next.mState = self->SetupRequest(next) ? kRequestSetUp : kRequestFinished;
        }
    }
    if (self->Current().mState == kRequestFree) {
        // Nothing left to play: say so now rather than a tick later, so a
        // request that could not start reads as done at once.
        self->mCurrentId = self->mLastIssuedId;
        self->mAttributeValues[kCurrentId].SetFloat(self->mCurrentId);
        self->mAttributeValues[kPosition].SetDouble(0.0);
        self->mAttributeValues[kDuration].SetDouble(0.0);
    }
}

int HwPlayer::PreProcess(PlugIn* /*plugIn*/, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    return outputSamples;
}

void HwPlayer::PushChanges(float outputRate, float sampleRate) {
    WiiHal* hal = WiiHal::spInstance;
    const float pitch = Attribute(kPitch);
    if (pitch != mPitchApplied) {
        mPitchApplied = pitch;
        const float ratio = outputRate > 0.0f ? pitch * sampleRate / outputRate : 0.0f;
        for (s32 index : mHwVoiceIndices) {
            hal->SetPitch(index, ratio);
        }
    }
    const float gain = Attribute(kGain);
    if (gain != mGainApplied) {
        mGainApplied = gain;
        for (s32 index : mHwVoiceIndices) {
            hal->SetGain(index, gain);
        }
    }
    const float dry = Attribute(kDry);
    if (dry != mDryApplied) {
        mDryApplied = dry;
        for (s32 index : mHwVoiceIndices) {
            hal->SetDry(index, dry);
        }
    }
    for (int s = 0; s < kSendCount; ++s) {
        const float send = Attribute(kFirstSend + s);
        if (send != mSendsApplied[s]) {
            mSendsApplied[s] = send;
            for (s32 index : mHwVoiceIndices) {
                hal->SetWet(index, send, static_cast<unsigned>(s));
            }
        }
    }
}

BufferStatus HwPlayer::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    HwPlayer* self = static_cast<HwPlayer*>(plugIn);
    WiiHal* hal = WiiHal::spInstance;
    if (hal == nullptr || !hal->ProcessHwPlugIns()) {
        // In a block that the hardware layer does not select, no request changes state and the
        // mixer is left as it was.
        return kBufferUnavailable;
    }
    const float outputRate =
        mixer->mpParams != nullptr ? mixer->mpParams->mOutputRate : self->mpSystem->mSampleRate;
    u32 samples = kBlockSamples;
    Request& current = self->Current();
    if (current.mState == kRequestSetUp || current.mState == kRequestPlaying) {
        // The attribute must be exactly 1 to pause and exactly 0 to resume; a value between them
        // leaves the state alone.
        if (self->mRunning != 0 && self->Attribute(kPause) == 1.0f) {
            self->mRunning = 0;
            // The attributes keep their values. Noting 0 as applied makes PushChanges find a
            // difference after the pause and send the real gain and pitch again.
            self->mGainApplied = 0.0f;
            self->mPitchApplied = 0.0f;
            for (s32 index : self->mHwVoiceIndices) {
                hal->SetGain(index, 0.0f);
                hal->SetPitch(index, 0.0f);
            }
        } else if (self->mRunning == 0 && self->Attribute(kPause) == 0.0f) {
            self->mRunning = 1;
        }
    }
    if (current.mState == kRequestSetUp) {
        const u8 channels =
            static_cast<u8>(UsedChannels(current.mChannels, self->mConfiguredChannels));
        if (channels != self->mChannels) {
            // The voice's channel count follows the sample: this block
            // carries none, the next starts the voices.
            self->mChannels = channels;
            samples = 0;
        } else {
            self->StartRequest();
            current.mState = kRequestPlaying;
        }
    } else if (current.mState == kRequestPlaying) {
        if (self->mRunning != 0) {
            self->PushChanges(outputRate, current.mSampleRate);
        }
        bool stopped = false;
        // The first channel's voice stands for all of them: its position is reported and its end
        // finishes the request, which the timer then removes.
        self->mSamplesPlayed = hal->SamplesPlayed(self->mHwVoiceIndices[0], &stopped);
        if (stopped) {
            current.mState = kRequestFinished;
        }
    }
    mixer->mSampleCount = samples;
    mixer->mSampleRate = outputRate;
    mixer->mChannelCount = self->mChannels;
    for (u32 c = 0; c < std::min<u32>(self->mChannels, Mixer::kChannels); ++c) {
        float* row = mixer->mpInput->LockChannel(c);
        // The sound comes from the hardware, so the software channels are zeroed; the whole block
        // is cleared even when the sample count is 0.
        std::fill(row, row + kBlockSamples, 0.0f);
    }
    if (current.mState != kRequestFree) {
        self->mCurrentId = current.mId;
        self->mCurrentRate = current.mSampleRate;
        self->mSampleCount = static_cast<u32>(std::max(current.mSampleCount, 0));
    }
    return kBufferAvailable;
}

}  // namespace qz::audio::core
