#include "audio/engine/Route.h"

#include <algorithm>
#include <iterator>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr u32 kConnectParams = 4;

}  // namespace

SubMix* SubMixFromParam(const Param& param) {
    auto* plugIn = static_cast<PlugIn*>(param.GetPointer());
    if (plugIn == nullptr || plugIn->mpDesc != SubMix::GetPlugInDescRunTime()) {
        return nullptr;
    }
    return static_cast<SubMix*>(plugIn);
}

PlugInDescRunTime* Route::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamPointer, 0.0, 0.0, 0.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 63.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 5.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 6.0),
    };
    static const PlugInEventDesc events[] = {{kConnectParams, 0}};
    static const s8 channelMaps[] = {kChannelsSet, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Route";
        d.mGetSize = &Route::GetSize;
        d.mCreateInstance = &Route::CreateInstance;
        d.mProcess = &Route::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('R', 'o', 'u', '0');
        d.mClass = kPlugInClassOther;
        d.mEventCount = 1;
        return d;
    }();
    return &desc;
}

u32 Route::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Route);
}

int Route::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    PlugIn::Construct<Route>(plugIn);
    return 1;
}

void Route::EventEvent(unsigned /*event*/, Param* params) {
    if (params != nullptr) {
        mpSystem->SetParamHandler(&Route::ConnectHandler, this, kConnectParams, params);
    }
}

u32 Route::ConnectHandler(const Command* command) {
    const auto* record = static_cast<const ParamCommand*>(command);
    Route* route = static_cast<Route*>(static_cast<PlugIn*>(record->mpTarget));
    const Param* params = record->Params();
    route->DisconnectImmediate();
    if (SubMix* target = SubMixFromParam(params[0])) {
        const s32 source = FToI::Round(params[1].GetFloat());
        const s32 destination = FToI::Round(params[2].GetFloat());
        const s32 count = FToI::Round(params[3].GetFloat());
        route->mConnector.Connect(route->mpVoice, target);
        // The rows a route touches must exist on both sides: a range that
        // reaches past the voice's 64 rows or the bus's channels is cut
        // short, and one that starts outside them delivers nothing.
        s32 usable = 0;
        if (source >= 0 && destination >= 0 && count > 0) {
            const s32 busRows = std::min<s32>(route->mConnector.mChannels,
                                              static_cast<s32>(SubMix::kMaxDeClickChannels));
            usable = std::min(
                {count, static_cast<s32>(Mixer::kChannels) - source, busRows - destination});
        }
        route->mSourceChannel = static_cast<u8>(usable > 0 ? source : 0);
        route->mDestinationChannel = static_cast<u8>(usable > 0 ? destination : 0);
        route->mChannelCount = static_cast<u8>(std::max<s32>(usable, 0));
    }
    return ParamCommand::Bytes(kConnectParams);
}

void Route::DisconnectImmediate() {
    mConnector.Disconnect(mLastSamples);
    std::fill(std::begin(mLastSamples), std::end(mLastSamples), 0.0f);
}

BufferStatus Route::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    Route* route = static_cast<Route*>(plugIn);
    if (!route->mConnector.IsConnected()) {
        return kBufferAvailable;
    }
    for (u32 i = 0; i < route->mChannelCount; ++i) {
        const u32 destination = route->mDestinationChannel + i;
        const float* source = mixer->mpInput->LockChannel(route->mSourceChannel + i);
        MixWithGain(route->mConnector.mpBus + destination * kBlockSamples, source, 1.0f,
                    static_cast<int>(kBlockSamples));
        route->mLastSamples[destination] = source[kBlockSamples - 1];
    }
    return kBufferAvailable;
}

}  // namespace qz::audio::core
