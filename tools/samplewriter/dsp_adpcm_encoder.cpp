/*
 * Turns 16-bit PCM into DSP-ADPCM and lays it out as one sample image in memory. Each channel is
 * reduced to per-frame correlation sums, from which a clustering loop designs eight coefficient
 * pairs; the pairs then stay fixed while each frame is tried with them at scales 0 to 12. Frames
 * are encoded in order, because each starts from the last two decoded samples of the one before.
 * The writer checks its arguments first, then appends header, records and data, so the offsets it
 * stores must agree with the bytes it pushes.
 */
#include "dsp_adpcm_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "audio/engine/HwSampleLayout.h"
#include "ax/adpcm.h"
#include "sample_writer.h"

namespace samplewriter {

namespace {

constexpr int kPredictors = 8;
// One nibble step is worth 2^scale, so 12 gives steps of 4096 and a reach of -32768 to 28672
// around the prediction.
constexpr uint32_t kMaxScale = 12;
constexpr int kDesignRounds = 12;

// The normal equations of one frame's two-tap prediction x[n] ~ c1 x[n-1] +
// c2 x[n-2]: sums of products of the sample and its two predecessors.
struct Stats {
    double r11 = 0.0;
    double r12 = 0.0;
    double r22 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double e = 0.0;

    // The sums are additive, so the total over several frames lets Solve fit them all without
    // another pass over the signal.
    void Add(const Stats& other) {
        r11 += other.r11;
        r12 += other.r12;
        r22 += other.r22;
        p1 += other.p1;
        p2 += other.p2;
        e += other.e;
    }
    // Expands the sum of (x - c1 x1 - c2 x2)^2. It uses the true past samples and unrounded
    // coefficients, so it ranks pairs but is not the error of the encoded frame.
    double Error(double c1, double c2) const {
        return e - 2.0 * (c1 * p1 + c2 * p2) + c1 * c1 * r11 + 2.0 * c1 * c2 * r12 + c2 * c2 * r22;
    }
};

struct Pair {
    double c1 = 0.0;
    double c2 = 0.0;
};

// The least-squares pair, held where 11-bit fixed point can carry it and a
// two-tap predictor stays well behaved.
Pair Solve(const Stats& s) {
    Pair pair;
    const double det = s.r11 * s.r22 - s.r12 * s.r12;
    const double scale = (s.r11 + s.r22) * (s.r11 + s.r22);
    // The determinant is measured against the squared trace, which keeps the test independent of
    // loudness. A constant signal gives r11 = r12 = r22 and a zero determinant, so it takes the
    // one-tap fit p1 / r11 = 1. If r11 is zero as well, the pair stays (0, 0).
    if (scale > 0.0 && std::fabs(det) > 1e-9 * scale) {
        pair.c1 = (s.r22 * s.p1 - s.r12 * s.p2) / det;
        pair.c2 = (s.r11 * s.p2 - s.r12 * s.p1) / det;
    } else if (s.r11 > 0.0) {
        pair.c1 = s.p1 / s.r11;
    }
    // Each tap is clamped on its own after the solve. In fixed point the limits become -2048 to
    // 2047 for c2 and -4096 to 4094 for c1.
    pair.c2 = std::clamp(pair.c2, -1.0, 0.9995);
    pair.c1 = std::clamp(pair.c1, -2.0, 1.999);
    return pair;
}

// Keeps 11 fraction bits: 0.5 becomes 1024 and -0.6 becomes -1229. The clamp comes before the cast
// because an out-of-range conversion from double is undefined.
int16_t ToFixed(double coefficient) {
    const double scaled = std::nearbyint(coefficient * 2048.0);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

// Reads zero outside the signal, which supplies both the history before the first sample and the
// padding of a short last frame.
int16_t SampleAt(const std::vector<int16_t>& samples, int64_t index) {
    return index >= 0 && static_cast<size_t>(index) < samples.size()
               ? samples[static_cast<size_t>(index)]
               : int16_t{0};
}

struct FrameResult {
    uint8_t header = 0;
    uint8_t nibbles[kDspAdpcmFrameSamples] = {};
    int16_t decoded[kDspAdpcmFrameSamples] = {};
    int64_t error = std::numeric_limits<int64_t>::max();
};

// One frame with one predictor and scale, each nibble the one whose decode
// (by the DSP's own arithmetic) lands nearest the input. Gives up once the
// error passes `bound`.
void TryFrame(const int16_t* input, int32_t c1, int32_t c2, uint32_t scale, int32_t history1,
              int32_t history2, int64_t bound, FrameResult* result) {
    int64_t error = 0;
    for (uint32_t i = 0; i < kDspAdpcmFrameSamples; ++i) {
        // This prediction only aims the search; the decoder call below settles the actual output.
        const int64_t prediction = (int64_t{c1} * history1 + int64_t{c2} * history2) >> 11;
        const double residual = static_cast<double>(input[i] - prediction);
        const int32_t guess = static_cast<int32_t>(
            std::nearbyint(residual / static_cast<double>(int64_t{1} << scale)));
        int64_t bestError = std::numeric_limits<int64_t>::max();
        // Rounding and saturation in the decoder can make a neighbour of the guess the better
        // choice. A residual of 100 at scale 4 gives 6.25, so 5, 6 and 7 are tried; a guess of 20
        // clamps to 7 all three times.
        for (int32_t candidate = guess - 1; candidate <= guess + 1; ++candidate) {
            const int32_t nibble = std::clamp(candidate, -8, 7);
            const int16_t out = host::ax::DecodeAdpcmSample(static_cast<uint32_t>(nibble) & 15u,
                                                            scale, c1, c2, history1, history2);
            const int64_t difference = int64_t{out} - input[i];
            if (difference * difference < bestError) {
                bestError = difference * difference;
                result->nibbles[i] = static_cast<uint8_t>(nibble & 15);
                result->decoded[i] = out;
            }
        }
        error += bestError;
        // A result abandoned here is only partly filled. Its error is not below the bound, so the
        // caller's strict comparison discards it.
        if (error >= bound) {
            result->error = error;
            return;
        }
        // The history follows the decoded output, not the input, so the encoder predicts from the
        // same values a decoder will hold.
        history2 = history1;
        history1 = result->decoded[i];
    }
    result->error = error;
}

}  // namespace

void DesignDspAdpcmCoefficients(const std::vector<int16_t>& samples, int16_t coefficients[16]) {
    std::vector<Stats> frames;
    for (size_t start = 0; start < samples.size(); start += kDspAdpcmFrameSamples) {
        Stats s;
        for (size_t n = start; n < std::min(samples.size(), start + kDspAdpcmFrameSamples); ++n) {
            const double x = samples[n];
            // The predecessors may lie in the previous frame, just as the decoder's history
            // carries across frame boundaries.
            const double x1 = SampleAt(samples, static_cast<int64_t>(n) - 1);
            const double x2 = SampleAt(samples, static_cast<int64_t>(n) - 2);
            s.r11 += x1 * x1;
            s.r12 += x1 * x2;
            s.r22 += x2 * x2;
            s.p1 += x * x1;
            s.p2 += x * x2;
            s.e += x * x;
        }
        // All-zero frames are left out, as every pair would fit them no worse than their
        // predecessors' sums allow and they give no direction to a class.
        if (s.e > 0.0) {
            frames.push_back(s);
        }
    }
    // Starting points that cover silence-like, smooth and resonant frames;
    // the rounds move them to the least-squares predictor of their class.
    Pair pairs[kPredictors] = {{0.0, 0.0},   {1.0, 0.0},   {0.5, 0.0},  {1.5, -0.6},
                               {1.9, -0.95}, {1.7, -0.75}, {-0.5, 0.0}, {1.0, -0.5}};
    Stats total;
    for (const Stats& s : frames) {
        total.Add(s);
    }
    // The last starting pair is replaced by the best single predictor for the whole signal. With
    // no frames left, the table above is used unchanged.
    if (!frames.empty()) {
        pairs[7] = Solve(total);
    }
    std::vector<int> classOf(frames.size(), 0);
    // Each round assigns every frame to its lowest-error pair, then refits each pair to its
    // frames. The number of rounds is fixed; there is no convergence test.
    for (int round = 0; round < kDesignRounds; ++round) {
        for (size_t f = 0; f < frames.size(); ++f) {
            double best = std::numeric_limits<double>::max();
            for (int p = 0; p < kPredictors; ++p) {
                const double error = frames[f].Error(pairs[p].c1, pairs[p].c2);
                // On a tie the lower index wins.
                if (error < best) {
                    best = error;
                    classOf[f] = p;
                }
            }
        }
        Stats sums[kPredictors];
        bool used[kPredictors] = {};
        for (size_t f = 0; f < frames.size(); ++f) {
            sums[classOf[f]].Add(frames[f]);
            used[classOf[f]] = true;
        }
        for (int p = 0; p < kPredictors; ++p) {
            // A pair that attracted no frames keeps its value and can still win some in a later
            // round.
            if (used[p]) {
                pairs[p] = Solve(sums[p]);
            }
        }
    }
    for (int p = 0; p < kPredictors; ++p) {
        coefficients[2 * p] = ToFixed(pairs[p].c1);
        coefficients[2 * p + 1] = ToFixed(pairs[p].c2);
    }
}

DspAdpcmChannel EncodeDspAdpcmChannel(const std::vector<int16_t>& samples, bool loop,
                                      uint32_t loopStart) {
    DspAdpcmChannel channel;
    DesignDspAdpcmCoefficients(samples, channel.coefficients);
    // Rounds up to whole frames: 15 samples take 2 frames, or 16 data bytes.
    const size_t frames = (samples.size() + kDspAdpcmFrameSamples - 1) / kDspAdpcmFrameSamples;
    channel.data.reserve(frames * kDspAdpcmFrameBytes);
    channel.decoded.reserve(frames * kDspAdpcmFrameSamples);
    int32_t history1 = 0;
    int32_t history2 = 0;
    for (size_t f = 0; f < frames; ++f) {
        int16_t input[kDspAdpcmFrameSamples] = {};
        for (uint32_t i = 0; i < kDspAdpcmFrameSamples; ++i) {
            input[i] = SampleAt(samples, static_cast<int64_t>(f * kDspAdpcmFrameSamples + i));
        }
        FrameResult best;
        for (int p = 0; p < kPredictors; ++p) {
            const int32_t c1 = channel.coefficients[2 * p];
            const int32_t c2 = channel.coefficients[2 * p + 1];
            // Up to 104 trials per frame, 8 pairs by 13 scales. Passing the best error so far as
            // the bound cuts most of the losing ones short.
            for (uint32_t scale = 0; scale <= kMaxScale; ++scale) {
                FrameResult trial;
                TryFrame(input, c1, c2, scale, history1, history2, best.error, &trial);
                if (trial.error < best.error) {
                    best = trial;
                    // The predictor goes in the high nibble and the scale in the low one: pair 3
                    // at scale 5 gives 0x35.
                    best.header = static_cast<uint8_t>((p << 4) | scale);
                }
            }
        }
        channel.data.push_back(best.header);
        // The earlier sample takes the high nibble, so 14 samples fill the 7 bytes after the
        // header.
        for (uint32_t i = 0; i < kDspAdpcmFrameSamples; i += 2) {
            channel.data.push_back(
                static_cast<uint8_t>((best.nibbles[i] << 4) | best.nibbles[i + 1]));
        }
        channel.decoded.insert(channel.decoded.end(), best.decoded,
                               best.decoded + kDspAdpcmFrameSamples);
        history1 = best.decoded[kDspAdpcmFrameSamples - 1];
        history2 = best.decoded[kDspAdpcmFrameSamples - 2];
    }
    // Drops the decoded padding of the last frame, leaving one value per input sample.
    channel.decoded.resize(samples.size());
    if (!channel.data.empty()) {
        channel.predictorScale = channel.data[0];
    }
    // The header comes from the frame holding the loop start: sample 30 is in frame 2, at byte 16.
    // A loop start of 0 reads both history values as zero.
    if (loop && loopStart < samples.size()) {
        channel.loopPredictorScale =
            channel.data[loopStart / kDspAdpcmFrameSamples * kDspAdpcmFrameBytes];
        channel.loopHistory1 = SampleAt(channel.decoded, static_cast<int64_t>(loopStart) - 1);
        channel.loopHistory2 = SampleAt(channel.decoded, static_cast<int64_t>(loopStart) - 2);
    }
    return channel;
}

bool WriteDspAdpcmSample(const std::vector<std::vector<int16_t>>& channels, uint32_t sampleRate,
                         bool loop, uint32_t loopStart, DspAdpcmSample* sample,
                         std::string* error) {
    // This check must come first, since channels[0] is read next. The failure paths leave *sample
    // untouched.
    if (channels.empty() || channels.size() > kDspAdpcmMaxChannels) {
        *error = "a DSP-ADPCM sample holds 1 to 6 channels, not " + std::to_string(channels.size());
        return false;
    }
    const size_t count = channels[0].size();
    for (const auto& channel : channels) {
        if (channel.size() != count) {
            *error = "the channels differ in length";
            return false;
        }
    }
    if (count == 0 || count >= (1u << 29)) {
        *error = "the sample count must lie between 1 and 2^29 - 1";
        return false;
    }
    if (sampleRate == 0 || sampleRate >= (1u << 18)) {
        *error = "the sample rate does not fit the header";
        return false;
    }
    if (loop && loopStart >= count) {
        *error = "the loop starts past the last sample";
        return false;
    }
    HeaderFields fields;
    fields.version = 0;
    fields.codec = qz::audio::core::kCodecNumberDspAdpcm;
    fields.channels = static_cast<uint8_t>(channels.size());
    fields.sampleRate = sampleRate;
    fields.playType = 0;
    fields.loop = loop;
    fields.sampleCount = static_cast<uint32_t>(count);
    fields.loopStart = loop ? loopStart : 0;
    DspAdpcmSample out;
    out.bytes = WriteSampleHeader(fields);
    out.headerBytes = static_cast<uint32_t>(out.bytes.size());
    for (const auto& input : channels) {
        out.channels.push_back(EncodeDspAdpcmChannel(input, loop, loopStart));
    }
    const uint32_t records =
        qz::audio::core::kHwPayloadFixedBytes +
        qz::audio::core::kHwChannelRecordBytes * static_cast<uint32_t>(channels.size());
    // Rounds the data start up to a multiple of 8, so a sum of 100 becomes 104. Channel data is
    // whole 8-byte frames, so the later channels stay aligned too.
    const uint32_t dataStart = (out.headerBytes + records + 7u) & ~7u;
    out.dataOffset = dataStart - out.headerBytes - 8u;
    // One stride serves all channels because their equal lengths were checked above.
    out.channelStride = static_cast<uint32_t>(out.channels[0].data.size());
    out.loopNibble = loop ? DspAdpcmNibble(loopStart) : 0u;
    // Names the last sample itself, not the position after it: 15 samples give index 14, which is
    // nibble 18.
    out.endNibble = DspAdpcmNibble(static_cast<uint32_t>(count) - 1u);

    // Multi-byte values are stored high byte first, whatever the host's byte order.
    auto put16 = [&](uint32_t value) {
        out.bytes.push_back(static_cast<uint8_t>(value >> 8));
        out.bytes.push_back(static_cast<uint8_t>(value));
    };
    auto put32 = [&](uint32_t value) {
        put16(value >> 16);
        put16(value & 0xFFFFu);
    };
    // These eight zero bytes are the reason dataOffset subtracts 8: it counts from the byte after
    // them.
    out.bytes.insert(out.bytes.end(), 8, 0);
    put32(out.dataOffset);
    put32(out.loopNibble);
    put32(out.endNibble);
    put32(out.channelStride);
    for (const DspAdpcmChannel& channel : out.channels) {
        for (int16_t coefficient : channel.coefficients) {
            put16(static_cast<uint16_t>(coefficient));
        }
        put16(channel.predictorScale);
        put16(channel.loopPredictorScale);
        put16(static_cast<uint16_t>(channel.loopHistory1));
        put16(static_cast<uint16_t>(channel.loopHistory2));
    }
    // Pads up to dataStart. The pushes above write 24 fixed bytes and 40 per channel, so the
    // layout constants must cover at least that, or this resize would cut records off.
    out.bytes.resize(dataStart, 0);
    for (const DspAdpcmChannel& channel : out.channels) {
        out.bytes.insert(out.bytes.end(), channel.data.begin(), channel.data.end());
    }
    *sample = std::move(out);
    return true;
}

}  // namespace samplewriter
