#include <algorithm>
#include <cmath>
#include <numbers>

#include "host/mic_latency.h"
#include "rvl/mic.h"

namespace host::microphone {
namespace {

constexpr double kClickSeconds = 0.010;
constexpr double kLeadInSeconds = 0.25;
constexpr double kClickAmplitude = 16000.0;
// A click is heard when its best match has at least this normalised
// correlation with the captured window: most of the window is the click.
constexpr double kHeardCorrelation = 0.5;
constexpr int kCalibrationClicks = 8;
constexpr double kAgreementMilliseconds = 3.0;
constexpr double kCalibrationSpacing = 0.5;

double Latency(bool set, double value) {
    static double milliseconds = 0.0;
    if (set) {
        milliseconds = value;
    }
    return milliseconds;
}

}  // namespace

ClickTrain MakeClickTrain(uint32_t sampleRate, int clicks, double spacingSeconds) {
    ClickTrain train;
    train.sampleRate = sampleRate;
    if (sampleRate == 0 || clicks <= 0 || !(spacingSeconds > kClickSeconds)) {
        return train;
    }
    train.clickLength = static_cast<size_t>(std::lround(kClickSeconds * sampleRate));
    const auto spacing = static_cast<size_t>(std::lround(spacingSeconds * sampleRate));
    const auto leadIn = static_cast<size_t>(std::lround(kLeadInSeconds * sampleRate));
    train.samples.assign(leadIn + spacing * static_cast<size_t>(clicks), 0);
    // Each click its own noise (from a fixed seed), so that a click heard
    // later than the spacing is not taken for the one after it.
    uint32_t state = 0x2545f491u;
    for (int k = 0; k < clicks; ++k) {
        size_t start = leadIn + spacing * static_cast<size_t>(k);
        train.clickStarts.push_back(start);
        for (size_t i = 0; i < train.clickLength; ++i) {
            state = state * 1664525u + 1013904223u;
            double noise =
                static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
            double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                 static_cast<double>(train.clickLength - 1));
            train.samples[start + i] =
                static_cast<int16_t>(std::lround(kClickAmplitude * noise * window));
        }
    }
    return train;
}

RoundTrip MeasureRoundTrip(const ClickTrain& train, const std::vector<int16_t>& captured,
                           double maxDelaySeconds) {
    RoundTrip result;
    result.clicks = static_cast<int>(train.clickStarts.size());
    const size_t length = train.clickLength;
    if (train.sampleRate == 0 || length == 0 || train.clickStarts.empty()) {
        result.error = "no clicks to look for";
        return result;
    }
    const auto maxLag =
        static_cast<size_t>(std::max(0.0, maxDelaySeconds) * static_cast<double>(train.sampleRate));
    std::vector<double> delays;
    for (size_t start : train.clickStarts) {
        if (start + length > train.samples.size()) {
            continue;
        }
        const int16_t* click = train.samples.data() + start;
        double clickEnergy = 0.0;
        for (size_t i = 0; i < length; ++i) {
            clickEnergy += static_cast<double>(click[i]) * click[i];
        }
        if (start + length > captured.size() || clickEnergy <= 0.0) {
            continue;
        }
        const size_t lastLag = std::min(maxLag, captured.size() - length - start);
        // The captured window's energy, slid along with the lag.
        double windowEnergy = 0.0;
        for (size_t i = 0; i < length; ++i) {
            double value = captured[start + i];
            windowEnergy += value * value;
        }
        double best = 0.0;
        size_t bestLag = 0;
        for (size_t lag = 0; lag <= lastLag; ++lag) {
            if (lag > 0) {
                double leaving = captured[start + lag - 1];
                double entering = captured[start + lag + length - 1];
                windowEnergy =
                    std::max(0.0, windowEnergy - leaving * leaving + entering * entering);
            }
            if (windowEnergy < 1.0) {
                continue;  // silence: nothing to match
            }
            double sum = 0.0;
            const int16_t* window = captured.data() + start + lag;
            for (size_t i = 0; i < length; ++i) {
                sum += static_cast<double>(click[i]) * window[i];
            }
            double correlation = sum / std::sqrt(clickEnergy * windowEnergy);
            if (correlation > best) {
                best = correlation;
                bestLag = lag;
            }
        }
        if (best >= kHeardCorrelation) {
            delays.push_back(static_cast<double>(bestLag) * 1000.0 /
                             static_cast<double>(train.sampleRate));
        }
    }
    result.clicksHeard = static_cast<int>(delays.size());
    if (delays.empty() || result.clicksHeard * 2 < result.clicks) {
        result.error = "the microphone heard " + std::to_string(result.clicksHeard) + " of " +
                       std::to_string(result.clicks) + " clicks";
        return result;
    }
    std::sort(delays.begin(), delays.end());
    const size_t middle = delays.size() / 2;
    const double median =
        delays.size() % 2 == 1 ? delays[middle] : 0.5 * (delays[middle - 1] + delays[middle]);
    // The clicks must agree: half of them within a few milliseconds of the
    // median, or what was heard was not the clicks' round trip.
    int agreeing = 0;
    for (double delay : delays) {
        agreeing += std::fabs(delay - median) <= kAgreementMilliseconds ? 1 : 0;
    }
    if (agreeing * 2 < result.clicks) {
        result.error = "the clicks heard disagree about the delay (" + std::to_string(agreeing) +
                       " of " + std::to_string(result.clicks) + " agree)";
        return result;
    }
    result.milliseconds = median;
    result.ok = true;
    return result;
}

RoundTrip Calibrate(AudioLoop& loop) {
    const ClickTrain train =
        MakeClickTrain(MIC_SAMPLE_RATE, kCalibrationClicks, kCalibrationSpacing);
    const double seconds = static_cast<double>(train.samples.size()) / MIC_SAMPLE_RATE +
                           kMaxLatencyMilliseconds / 1000.0;
    std::vector<int16_t> captured;
    RoundTrip result;
    if (!loop.PlayAndCapture(train.samples, MIC_SAMPLE_RATE, seconds, &captured, &result.error)) {
        result.clicks = kCalibrationClicks;
        return result;
    }
    return MeasureRoundTrip(train, captured, kMaxLatencyMilliseconds / 1000.0);
}

void SetLatencyMilliseconds(double milliseconds) {
    Latency(true, std::clamp(milliseconds, 0.0, kMaxLatencyMilliseconds));
}

double LatencyMilliseconds() {
    return Latency(false, 0.0);
}

}  // namespace host::microphone
