#include "xas_encoder.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/XasDec.h"

namespace samplewriter {

namespace ac = qz::audio::core;

namespace {

// A sample as the header stores it: the top 12 bits of a 16-bit value.
uint16_t HeaderSample(int16_t sample) {
    const int32_t rounded = std::clamp((int32_t{sample} + 8) & ~0xF, -32768, 32752);
    return static_cast<uint16_t>(static_cast<uint32_t>(rounded) & 0xFFF0u);
}

float Nibble(int32_t q) {
    return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(q) << 28));
}

struct Trial {
    XasSubBlock block;
    double error = 0.0;
};

// The squared error of sample n against the decoder's value y.
double SquaredError(float y, int16_t sample) {
    const double difference = static_cast<double>(y) - static_cast<double>(sample) / 32768.0;
    return difference * difference;
}

// One filter and shift over the sub-block. `y` runs the decoder's own sums in
// its order (XasDecodeSubBlock), so it is the decoder's output bit for bit and
// the error is summed as it grows. The sum only grows, so once it reaches
// `bound` the trial cannot win and is given up (false): the search keeps
// the first trial of least error, as when every trial runs to the end.
bool TryParameters(const int16_t* samples, uint16_t first, uint16_t second, uint32_t filter,
                   uint32_t shift, const double* bound, Trial* trial) {
    trial->block.firstWord = static_cast<uint16_t>(first | filter);
    trial->block.secondWord = static_cast<uint16_t>(second | shift);
    const float c1 = ac::XasTables::sFilterPairs[filter][0];
    const float c2 = ac::XasTables::sFilterPairs[filter][1];
    const float m = ac::XasTables::sShiftMulLut[shift];
    const double step = std::ldexp(1.0, -static_cast<int>(3 + shift));
    float y[ac::kXasSubBlockSamples];
    y[0] = static_cast<float>(static_cast<int16_t>(first)) / 32768.0f;
    y[1] = static_cast<float>(static_cast<int16_t>(second)) / 32768.0f;
    double error = SquaredError(y[0], samples[0]) + SquaredError(y[1], samples[1]);
    for (uint32_t n = 2; n < ac::kXasSubBlockSamples; ++n) {
        if (bound != nullptr && error >= *bound) {
            return false;
        }
        const float target = static_cast<float>(samples[n]) / 32768.0f;
        const float predicted = c1 * y[n - 1] + c2 * y[n - 2];
        const double wanted = (static_cast<double>(target) - predicted) / step;
        const int32_t q = static_cast<int32_t>(std::clamp(std::lround(wanted), -8L, 7L));
        // The decoder's own sum, in its order.
        y[n] = c1 * y[n - 1] + c2 * y[n - 2] + Nibble(q) * m;
        error += SquaredError(y[n], samples[n]);
        const uint32_t r = (n - 2) / 2;
        if ((n & 1u) == 0) {
            trial->block.nibbles[r] = static_cast<uint8_t>((static_cast<uint32_t>(q) & 0xFu) << 4);
        } else {
            trial->block.nibbles[r] =
                static_cast<uint8_t>(trial->block.nibbles[r] | (static_cast<uint32_t>(q) & 0xFu));
        }
    }
    trial->error = error;
    return bound == nullptr || error < *bound;
}

void PutWord(uint8_t* out, uint16_t word) {
    out[0] = static_cast<uint8_t>(word & 0xFFu);
    out[1] = static_cast<uint8_t>(word >> 8);
}

// 32 samples of a channel starting at `start`, silence past its end.
void Window(const std::vector<int16_t>& channel, size_t start, int16_t* window) {
    for (uint32_t i = 0; i < ac::kXasSubBlockSamples; ++i) {
        window[i] = start + i < channel.size() ? channel[start + i] : 0;
    }
}

size_t Length(const std::vector<std::vector<int16_t>>& channels) {
    return channels.empty() ? 0 : channels[0].size();
}

}  // namespace

XasSubBlock EncodeXasSubBlock(const int16_t* samples) {
    const uint16_t first = HeaderSample(samples[0]);
    const uint16_t second = HeaderSample(samples[1]);
    Trial best;
    bool have = false;
    Trial trial;
    for (uint32_t filter = 0; filter < ac::XasTables::kFilterCount; ++filter) {
        for (uint32_t shift = 0; shift < ac::XasTables::kShiftCount; ++shift) {
            if (TryParameters(samples, first, second, filter, shift, have ? &best.error : nullptr,
                              &trial)) {
                best = trial;
                have = true;
            }
        }
    }
    return best.block;
}

std::vector<uint8_t> EncodeXas1(const std::vector<std::vector<int16_t>>& channels) {
    const size_t length = Length(channels);
    const size_t blocks = (length + kXas1BlockSamples - 1) / kXas1BlockSamples;
    std::vector<uint8_t> out(blocks * kXas1BytesPerChannel * channels.size(), 0);
    size_t offset = 0;
    for (size_t b = 0; b < blocks; ++b) {
        for (const std::vector<int16_t>& channel : channels) {
            uint8_t* bytes = out.data() + offset;
            for (uint32_t k = 0; k < 4; ++k) {
                int16_t window[ac::kXasSubBlockSamples];
                Window(channel, b * kXas1BlockSamples + k * ac::kXasSubBlockSamples, window);
                const XasSubBlock sub = EncodeXasSubBlock(window);
                PutWord(bytes + 4 * k, sub.firstWord);
                PutWord(bytes + 4 * k + 2, sub.secondWord);
                for (uint32_t r = 0; r < ac::kXasNibbleBytes; ++r) {
                    bytes[16 + 4 * r + k] = sub.nibbles[r];
                }
            }
            offset += kXas1BytesPerChannel;
        }
    }
    return out;
}

std::vector<uint8_t> EncodeXas0(const std::vector<std::vector<int16_t>>& channels) {
    const size_t length = Length(channels);
    const size_t count = channels.size();
    const size_t blocks = (length + kXas0BlockSamples - 1) / kXas0BlockSamples;
    std::vector<uint8_t> out(blocks * kXas0BytesPerChannel * count, 0);
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t* block = out.data() + b * kXas0BytesPerChannel * count;
        for (size_t c = 0; c < count; ++c) {
            int16_t window[ac::kXasSubBlockSamples];
            Window(channels[c], b * kXas0BlockSamples, window);
            const XasSubBlock sub = EncodeXasSubBlock(window);
            PutWord(block + 2 * c, sub.firstWord);
            PutWord(block + 2 * count + 2 * c, sub.secondWord);
            for (uint32_t r = 0; r < ac::kXasNibbleBytes; ++r) {
                block[4 * count + r * count + c] = sub.nibbles[r];
            }
        }
    }
    return out;
}

std::vector<std::vector<float>> DecodeXas1Reference(const std::vector<uint8_t>& data,
                                                    uint32_t channels, uint32_t samples) {
    std::vector<std::vector<float>> out(channels, std::vector<float>(samples, 0.0f));
    const size_t groupBytes = size_t{kXas1BytesPerChannel} * channels;
    for (size_t b = 0; b * kXas1BlockSamples < samples; ++b) {
        for (uint32_t c = 0; c < channels; ++c) {
            const size_t offset = b * groupBytes + c * kXas1BytesPerChannel;
            if (offset + kXas1BytesPerChannel > data.size()) {
                break;
            }
            const uint8_t* bytes = data.data() + offset;
            for (uint32_t k = 0; k < 4; ++k) {
                uint8_t nibbles[ac::kXasNibbleBytes];
                for (uint32_t r = 0; r < ac::kXasNibbleBytes; ++r) {
                    nibbles[r] = bytes[16 + 4 * r + k];
                }
                float y[ac::kXasSubBlockSamples];
                ac::XasDecodeSubBlock(
                    uint32_t{bytes[4 * k]} | (uint32_t{bytes[4 * k + 1]} << 8),
                    uint32_t{bytes[4 * k + 2]} | (uint32_t{bytes[4 * k + 3]} << 8), nibbles, y);
                for (uint32_t i = 0; i < ac::kXasSubBlockSamples; ++i) {
                    const size_t index = b * kXas1BlockSamples + k * ac::kXasSubBlockSamples + i;
                    if (index < samples) {
                        out[c][index] = y[i];
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace samplewriter
