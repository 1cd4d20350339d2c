#include "audio/engine/Send.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "audio/engine/ChannelConversion.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/Route.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr u32 kMaxLast = SubMix::kMaxDeClickChannels;

}  // namespace

struct Send::ConnectCommand : Command {
    Send* mpSend;
    Param mTarget;
};

// Followed by the name and its terminator.
struct Send::ConnectByNameCommand : Command {
    Send* mpSend;
    u32 mSize;

    const char* Name() const { return reinterpret_cast<const char*>(this) + sizeof(*this); }
};

PlugInDescRunTime* Send::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 1.0, -100000.0, 100000.0),
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        MakeParameter(kParamString, 0.0, 0.0, 0.0),
    };
    static const PlugInEventDesc events[] = {{1, 0}, {1, 0}};
    static const s8 channelMaps[] = {kChannelsAny, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Send";
        d.mGetSize = &Send::GetSize;
        d.mCreateInstance = &Send::CreateInstance;
        d.mProcess = &Send::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('S', 'e', 'n', '0');
        d.mClass = kPlugInClassOther;
        d.mAttributeCount = 1;
        d.mEventCount = 2;
        return d;
    }();
    return &desc;
}

u32 Send::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Send);
}

int Send::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Send* send = PlugIn::Construct<Send>(plugIn);
    DefaultAttributes(send->mpDesc, send->mAttributeValues);
    send->mpAttributes = send->mAttributeValues;
    return 1;
}

void Send::EventEvent(unsigned event, Param* params) {
    if (params == nullptr) {
        return;
    }
    if (event == 0) {
        if (ConnectCommand* command = mpSystem->PostCommand<ConnectCommand>(&ConnectHandler)) {
            command->mpSend = this;
            command->mTarget = params[0];
        }
        return;
    }
    if (event == 1) {
        const char* name = params[0].GetString();
        if (name == nullptr) {
            name = "";
        }
        const size_t length = std::strlen(name);
        const size_t bytes = sizeof(ConnectByNameCommand) + length + 1;
        if (bytes > mpSystem->mCommandBufferSize) {
            ++mpSystem->mCommandsDropped;
            return;
        }
        const u32 size = AlignUp(static_cast<u32>(bytes), kCommandAlignment);
        Command* slot = mpSystem->GetCommandSlot(size);
        if (slot == nullptr) {
            return;
        }
        auto* command = new (static_cast<void*>(slot)) ConnectByNameCommand;
        command->mHandler = &ConnectByNameHandler;
        command->mpSend = this;
        command->mSize = size;
        std::memcpy(reinterpret_cast<char*>(command) + sizeof(ConnectByNameCommand), name,
                    length + 1);
    }
}

u32 Send::ConnectHandler(const Command* command) {
    const auto* record = static_cast<const ConnectCommand*>(command);
    Send* send = record->mpSend;
    send->DisconnectImmediate();
    if (SubMix* target = SubMixFromParam(record->mTarget)) {
        send->mConnector.Connect(send->mpVoice, target);
    }
    return CommandBytes<ConnectCommand>();
}

u32 Send::ConnectByNameHandler(const Command* command) {
    const auto* record = static_cast<const ConnectByNameCommand*>(command);
    record->mpSend->ConnectByName(record->Name());
    return record->mSize;
}

void Send::ConnectByName(const char* name) {
    DisconnectImmediate();
    SubMix::ResetEnumeration();
    while (SubMix* subMix = SubMix::EnumerateSubMix()) {
        if (std::strcmp(subMix->GetName(), name) == 0) {
            mConnector.Connect(mpVoice, subMix);
            return;
        }
    }
}

void Send::DisconnectImmediate() {
    if (mConnector.IsConnected()) {
        // The last samples are per source channel: fold them into the bus's
        // layout so that the SubMix fades out what each of its channels got.
        float folded[kMaxLast] = {};
        float* destination[kMaxLast];
        const float* source[kMaxLast];
        for (u32 c = 0; c < kMaxLast; ++c) {
            destination[c] = &folded[c];
            source[c] = &mLastSamples[c];
        }
        const int sourceCount = static_cast<int>(std::min<u32>(mInputChannels, kMaxLast));
        const int destinationCount =
            static_cast<int>(std::min<u32>(mConnector.mChannels, kMaxLast));
        ReChannelGainWrite(destination, source, 1.0f, destinationCount, sourceCount, 1);
        mConnector.Disconnect(folded);
        std::fill(std::begin(mLastSamples), std::end(mLastSamples), 0.0f);
    } else {
        mConnector.Disconnect(nullptr);
    }
}

BufferStatus Send::Process(PlugIn* plugIn, Mixer* mixer, bool first) {
    Send* send = static_cast<Send*>(plugIn);
    const float gain = send->mAttributeValues[0].GetFloat();
    if (first || send->mReset != 0) {
        send->mReset = 0;
        send->mCurrentGain = gain;
    }
    if (!send->mConnector.IsConnected()) {
        send->mReset = 1;
        return kBufferAvailable;
    }
    const u32 sourceCount = std::min<u32>(send->mInputChannels, Mixer::kChannels);
    const u32 busCount = std::min<u32>(send->mConnector.mChannels, Mixer::kChannels);
    const float* source[Mixer::kChannels];
    float* destination[Mixer::kChannels];
    for (u32 c = 0; c < sourceCount; ++c) {
        source[c] = mixer->mpInput->LockChannel(c);
    }
    for (u32 c = 0; c < busCount; ++c) {
        destination[c] = send->mConnector.mpBus + c * kBlockSamples;
    }
    if (send->mCurrentGain == gain) {
        ReChannelGainMix(destination, source, gain, static_cast<int>(busCount),
                         static_cast<int>(sourceCount), static_cast<int>(kBlockSamples));
    } else {
        ReChannelGainMixRamp(destination, source, gain, send->mCurrentGain,
                             static_cast<int>(busCount), static_cast<int>(sourceCount),
                             static_cast<int>(kBlockSamples));
    }
    send->mCurrentGain = gain;
    for (u32 c = 0; c < std::min<u32>(sourceCount, kMaxLast); ++c) {
        send->mLastSamples[c] = source[c][kBlockSamples - 1] * gain;
    }
    return kBufferAvailable;
}

}  // namespace qz::audio::core
