#include "audio/legacy/xa/XaBlock.h"

namespace Snd {

namespace {

int16_t BigS16(const uint8_t* bytes) {
    return static_cast<int16_t>(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
}

// A block the input cannot hold: silence, and nothing more is read.
void SilentBlock(MXAPACKETF* packet) {
    for (int i = 0; i < kXaBlockSamples; ++i) {
        packet->mpOutput[i] = 0.0f;
    }
    packet->mpOutput += kXaBlockSamples;
    packet->mpInput = packet->mpInputEnd;
    packet->mHistory1 = 0.0f;
    packet->mHistory2 = 0.0f;
}

}  // namespace

void process_raw_block(MXAPACKETF* packet) {
    const uint8_t* in = packet->mpInput;
    if (packet->mpInputEnd - in < kXaRawBlockBytes) {
        SilentBlock(packet);
        return;
    }
    packet->mHistory1 = BigS16(in + 1);
    packet->mHistory2 = BigS16(in + 3);
    for (int i = 0; i < kXaBlockSamples; ++i) {
        packet->mpOutput[i] = static_cast<float>(BigS16(in + 5 + 2 * i));
    }
    packet->mpInput = in + kXaRawBlockBytes;
    packet->mpOutput += kXaBlockSamples;
}

void decodexac(MXAPACKETF* packet) {
    float* out = packet->mpOutput;
    out[-2] = packet->mHistory2;
    out[-1] = packet->mHistory1;
    // A raw block's own history takes effect from the next call on; within
    // this one the next block predicts from the samples just written.
    while (packet->mSamples > 0) {
        packet->mSamples -= kXaBlockSamples;
        const uint8_t* in = packet->mpInput;
        if (in >= packet->mpInputEnd) {
            SilentBlock(packet);
        } else if (*in == kXaRawMarker) {
            process_raw_block(packet);
        } else if (packet->mpInputEnd - in < kXaAdpcmBlockBytes) {
            SilentBlock(packet);
        } else {
            // Predictors beyond the table's four decode as predictor 0.
            const int filter = (in[0] >> 4) < 4 ? in[0] >> 4 : 0;
            const float c1 = xafilterf[filter];
            const float c2 = xafilterf[4 + filter];
            const auto& row = xatablef[in[0] & 15];
            out = packet->mpOutput;
            for (int i = 0; i < 14; ++i) {
                const uint8_t codes = in[1 + i];
                out[0] = row[codes >> 4] + c1 * out[-1] + c2 * out[-2];
                out[1] = row[codes & 15] + c1 * out[0] + c2 * out[-1];
                out += 2;
            }
            packet->mpInput = in + kXaAdpcmBlockBytes;
            packet->mpOutput = out;
            packet->mHistory2 = out[-2];
            packet->mHistory1 = out[-1];
        }
    }
}

}  // namespace Snd
