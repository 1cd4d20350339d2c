#include "host/motion_sensor.h"

#include <algorithm>

#include "host/input.h"

namespace host::input {
namespace {

KPADVec3 Mix(KPADVec3 a, KPADVec3 b, double weight) {
    auto blend = [weight](float from, float to) {
        return static_cast<float>(static_cast<double>(from) +
                                  (static_cast<double>(to) - static_cast<double>(from)) * weight);
    };
    return KPADVec3{blend(a.x, b.x), blend(a.y, b.y), blend(a.z, b.z)};
}

}  // namespace

KPADVec3 RemoteAcceleration(float x, float y, float z) {
    // Every axis of the remote points the other way from the controller's:
    // left, down, forwards against right, up, towards the player.
    auto scale = [](float value) {
        return static_cast<float>(-static_cast<double>(value) / kStandardGravity);
    };
    return KPADVec3{scale(x), scale(y), scale(z)};
}

void SensorResampler::Add(const SensorReading& reading) {
    OSTime time = readings_.empty() ? reading.time : std::max(reading.time, LastTime());
    readings_.push_back({time, RemoteAcceleration(reading.x, reading.y, reading.z)});
    if (readings_.size() > kKeptReadings) {
        readings_.pop_front();
    }
}

int64_t SensorResampler::LastSettledSample() const {
    if (readings_.empty()) {
        return -1;
    }
    return (LastTime() + delay_) / kTicksPerSample;
}

KPADVec3 SensorResampler::At(int64_t sample) const {
    if (readings_.empty()) {
        return KPADVec3{0.0f, -1.0f, 0.0f};
    }
    OSTime time = sample * kTicksPerSample - delay_;
    if (time < readings_.front().time) {
        return readings_.front().value;
    }
    // The first reading after the point's time, and the last one at or
    // before it.
    auto after = std::upper_bound(readings_.begin(), readings_.end(), time,
                                  [](OSTime t, const Kept& kept) { return t < kept.time; });
    const Kept& before = *(after - 1);
    if (after == readings_.end() || before.time == time) {
        return before.value;
    }
    double weight =
        static_cast<double>(time - before.time) / static_cast<double>(after->time - before.time);
    return Mix(before.value, after->value, weight);
}

std::vector<KPADVec3> ResampleReadings(const std::vector<SensorReading>& readings,
                                       int64_t firstSample, size_t count) {
    std::vector<KPADVec3> samples;
    samples.reserve(count);
    SensorResampler resampler;
    size_t next = 0;
    for (size_t i = 0; i < count; ++i) {
        int64_t sample = firstSample + static_cast<int64_t>(i);
        OSTime time = sample * kTicksPerSample;
        // Every reading up to the point's time, and the first one after it,
        // so that the point lies between the two newest.
        while (next < readings.size() &&
               (resampler.Empty() || resampler.LastTime() < time ||
                std::max(readings[next].time, resampler.LastTime()) <= time)) {
            resampler.Add(readings[next++]);
        }
        samples.push_back(resampler.At(sample));
    }
    return samples;
}

}  // namespace host::input
