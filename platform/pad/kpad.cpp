// Remote samples at 200 per second of virtual time, produced when the game
// reads them: sample k belongs to time k * kTicksPerSample, and a read takes
// every sample since the previous read, at most KPAD_MAX_READ_BUFS.

#include "rvl/kpad.h"

#include <algorithm>

#include "host/machine.h"
#include "pad/remote_machine.h"
#include "rvl/pad.h"

namespace {

using host::input::kTicksPerSample;
using host::input::RemoteChannel;
using host::input::Remotes;
using host::input::SchedulingPoint;
using host::input::ValidChannel;

host::input::RemoteSampler* Sampler(int32_t channel) {
    if (!ValidChannel(channel)) {
        return nullptr;
    }
    return &Remotes().channels[channel].sampler;
}

void SetSmoothing(host::input::SmoothingParams host::input::RemoteSampler::*member, int32_t channel,
                  float playRadius, float sensitivity) {
    SchedulingPoint();
    if (host::input::RemoteSampler* sampler = Sampler(channel)) {
        (sampler->*member).playRadius = playRadius;
        (sampler->*member).sensitivity = sensitivity;
    }
}

}  // namespace

void PADInit() {
    SchedulingPoint();
    Remotes();
}

void KPADInit() {
    SchedulingPoint();
    for (RemoteChannel& remote : Remotes().channels) {
        remote.sampler = host::input::RemoteSampler();
    }
}

void KPADReset() {
    SchedulingPoint();
    int64_t current = host::Now() / kTicksPerSample;
    for (RemoteChannel& remote : Remotes().channels) {
        remote.lastSample = std::max(remote.lastSample, current);
        remote.sampler.Restart();
    }
}

int32_t KPADRead(int32_t channel, KPADStatus* samples, uint32_t count) {
    SchedulingPoint();
    if (!ValidChannel(channel)) {
        return 0;
    }
    RemoteChannel& remote = Remotes().channels[channel];
    int64_t current = host::Now() / kTicksPerSample;
    if (current <= remote.lastSample) {
        return 0;
    }
    // Only the newest samples are kept; the one before them is still taken so
    // that the first kept sample's vectors and edges are right.
    int64_t first =
        std::max(remote.lastSample + 1, current - static_cast<int64_t>(KPAD_MAX_READ_BUFS) + 1);
    if (first > remote.lastSample + 1) {
        remote.samples->AdvanceTo((first - 1) * kTicksPerSample);
        remote.sampler.Sample(*remote.samples, (first - 1) * kTicksPerSample);
    }
    KPADStatus produced[KPAD_MAX_READ_BUFS];
    int32_t total = 0;
    for (int64_t index = first; index <= current; ++index) {
        OSTime time = index * kTicksPerSample;
        remote.samples->AdvanceTo(time);
        produced[total++] = remote.sampler.Sample(*remote.samples, time);
    }
    remote.lastSample = current;
    if (channel == 0 && Remotes().live != nullptr) {
        host::input::AfterLiveRead(current);
    }
    if (samples == nullptr) {
        return 0;
    }
    int32_t copied =
        std::min(total, static_cast<int32_t>(std::min<uint32_t>(count, KPAD_MAX_READ_BUFS)));
    for (int32_t i = 0; i < copied; ++i) {
        samples[i] = produced[total - 1 - i];
    }
    return copied;
}

void KPADSetPosParam(int32_t channel, float playRadius, float sensitivity) {
    SetSmoothing(&host::input::RemoteSampler::pos, channel, playRadius, sensitivity);
}

void KPADSetHoriParam(int32_t channel, float playRadius, float sensitivity) {
    SetSmoothing(&host::input::RemoteSampler::horizon, channel, playRadius, sensitivity);
}

void KPADSetDistParam(int32_t channel, float playRadius, float sensitivity) {
    SetSmoothing(&host::input::RemoteSampler::dist, channel, playRadius, sensitivity);
}

void KPADSetAccParam(int32_t channel, float playRadius, float sensitivity) {
    SetSmoothing(&host::input::RemoteSampler::acc, channel, playRadius, sensitivity);
}

void KPADSetBtnRepeat(int32_t channel, float delaySeconds, float pulseSeconds) {
    SchedulingPoint();
    if (host::input::RemoteSampler* sampler = Sampler(channel)) {
        sampler->repeatDelay = delaySeconds;
        sampler->repeatPulse = pulseSeconds;
    }
}

void KPADEnableDPD(int32_t channel) {
    SchedulingPoint();
    if (host::input::RemoteSampler* sampler = Sampler(channel)) {
        sampler->pointerEnabled = true;
    }
}

void KPADDisableDPD(int32_t channel) {
    SchedulingPoint();
    if (host::input::RemoteSampler* sampler = Sampler(channel)) {
        sampler->pointerEnabled = false;
    }
}
