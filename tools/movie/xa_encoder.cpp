#include "xa_encoder.h"

#include <algorithm>
#include <cmath>

#include "audio/legacy/xa/XaBlock.h"

namespace moviewriter {

namespace {

using Snd::kXaBlockSamples;

uint8_t Nibble(int code) {
    return static_cast<uint8_t>(code & 15);
}

void PutBigS16(std::vector<uint8_t>* out, int value) {
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    out->push_back(static_cast<uint8_t>(bits >> 8));
    out->push_back(static_cast<uint8_t>(bits & 0xFF));
}

}  // namespace

void XaChannelEncoder::Encode(const int16_t* samples, size_t count, std::vector<uint8_t>* out) {
    for (size_t start = 0; start < count; start += kXaBlockSamples) {
        float block[kXaBlockSamples] = {};
        const size_t take = std::min<size_t>(kXaBlockSamples, count - start);
        for (size_t i = 0; i < take; ++i) {
            block[i] = samples[start + i];
        }
        if (mKind == BlockKind::kRaw) {
            EncodeRawBlock(block, out);
        } else {
            EncodeAdpcmBlock(block, out);
        }
    }
}

void XaChannelEncoder::EncodeRawBlock(const float* samples, std::vector<uint8_t>* out) {
    // The block's stored history is its own last two samples, so the next
    // block predicts alike whether or not it is decoded in the same call.
    out->push_back(Snd::kXaRawMarker);
    PutBigS16(out, static_cast<int>(samples[kXaBlockSamples - 1]));
    PutBigS16(out, static_cast<int>(samples[kXaBlockSamples - 2]));
    for (int i = 0; i < kXaBlockSamples; ++i) {
        PutBigS16(out, static_cast<int>(samples[i]));
    }
    mHistory1 = samples[kXaBlockSamples - 1];
    mHistory2 = samples[kXaBlockSamples - 2];
}

void XaChannelEncoder::EncodeAdpcmBlock(const float* samples, std::vector<uint8_t>* out) {
    double bestError = INFINITY;
    uint8_t best[Snd::kXaAdpcmBlockBytes] = {};
    for (int filter = 0; filter < 4; ++filter) {
        const float c1 = Snd::xafilterf[filter];
        const float c2 = Snd::xafilterf[4 + filter];
        for (int shift = 0; shift <= 12; ++shift) {
            const auto& row = Snd::xatablef[shift];
            const float step = static_cast<float>(1 << (12 - shift));
            uint8_t block[Snd::kXaAdpcmBlockBytes] = {};
            block[0] = static_cast<uint8_t>(filter << 4 | shift);
            float previous1 = mHistory1;
            float previous2 = mHistory2;
            double error = 0.0;
            for (int i = 0; i < kXaBlockSamples && error < bestError; ++i) {
                // The decoder's own expression, evaluated in its order.
                const float prediction = c1 * previous1;
                const float prediction2 = c2 * previous2;
                const float guess = std::nearbyint((samples[i] - prediction - prediction2) / step);
                const int centre = static_cast<int>(std::clamp(guess, -8.0f, 7.0f));
                int code = centre;
                float decoded = 0.0f;
                float codeError = INFINITY;
                for (int candidate = std::max(-8, centre - 1); candidate <= std::min(7, centre + 1);
                     ++candidate) {
                    const float value = row[Nibble(candidate)] + prediction + prediction2;
                    const float difference = samples[i] - value;
                    if (difference * difference < codeError) {
                        codeError = difference * difference;
                        code = candidate;
                        decoded = value;
                    }
                }
                error += codeError;
                block[1 + i / 2] |=
                    static_cast<uint8_t>(i % 2 == 0 ? Nibble(code) << 4 : Nibble(code));
                previous2 = previous1;
                previous1 = decoded;
            }
            if (error < bestError) {
                bestError = error;
                std::copy(block, block + Snd::kXaAdpcmBlockBytes, best);
            }
        }
    }
    // The history the decoder will hold comes from decoding the chosen block.
    float decoded[2 + kXaBlockSamples] = {};
    Snd::MXAPACKETF packet;
    packet.mSamples = kXaBlockSamples;
    packet.mHistory1 = mHistory1;
    packet.mHistory2 = mHistory2;
    packet.mpInput = best;
    packet.mpInputEnd = best + Snd::kXaAdpcmBlockBytes;
    packet.mpOutput = decoded + 2;
    Snd::decodexac(&packet);
    mHistory1 = packet.mHistory1;
    mHistory2 = packet.mHistory2;
    out->insert(out->end(), best, best + Snd::kXaAdpcmBlockBytes);
}

}  // namespace moviewriter
