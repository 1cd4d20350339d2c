// "MP30" as a codec: one frame per decode call, and the bit reservoir across
// a reset.

#include <gtest/gtest.h>

#include "audio/engine/Layer3Dec.h"
#include "layer3_fixture.h"

namespace {

using namespace layer3test;
namespace ac = qz::audio::core;
using l3repack::StereoMode;

// A frame's main data may start in earlier frames: mainDataBegin says how many bytes back, and
// mainBytes is what this frame itself adds for later ones to draw on.
struct FrameInfo {
    size_t offset;
    int mainDataBegin;
    int mainBytes;
};

// Frame boundaries, main_data_begin and main-data bytes of a stream.
std::vector<FrameInfo> Frames(ac::System* system, const std::vector<uint8_t>& data) {
    std::vector<FrameInfo> out;
    ac::CMpegLayer3Base header(system);
    size_t at = 0;
    while (at + 6 <= data.size()) {
        const uint32_t word = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                              (uint32_t{data[at + 2]} << 8) | data[at + 3];
        // ProcessHeader must run first, since the protection, version, channel and size fields
        // read below come from it. A negative result ends the list at the last good frame.
        if (header.ProcessHeader(word) < 0) {
            break;
        }
        const size_t side = at + 4 + (header.mProtection != 0 ? 2 : 0);
        // MPEG-1 stores this as nine bits, the lower-rate versions as eight. Bytes 0x01 0x80 give
        // (1 << 1) | 1 = 3 in the nine-bit form.
        const int mdb = header.mLsf == 0 ? (data[side] << 1) | (data[side + 1] >> 7) : data[side];
        const int sideBytes =
            header.mLsf == 0 ? (header.mChannels == 1 ? 17 : 32) : (header.mChannels == 1 ? 9 : 17);
        // mFrameBytes leaves out the four header bytes. A 96 kbps stereo frame at 32 kHz without
        // CRC has 428, less 32 of side information: 396 main bytes.
        out.push_back(
            {at, mdb, header.mFrameBytes - sideBytes - (header.mProtection != 0 ? 2 : 0)});
        at += static_cast<size_t>(header.mFrameBytes) + 4;
    }
    return out;
}

// The buffer has room for 1152 samples at both rates, so a return of 576 comes from the stream's
// version and not from the space offered.
TEST(Layer3Dec, EachCallDecodesOneFrameOfItsVersionsLength) {
    struct Case {
        int rate;
        int samples;
    };
    for (const Case c : {Case{22050, 576}, Case{32000, 1152}}) {
        l3repack::EncodeOptions options;
        options.sampleRate = c.rate;
        options.mode = StereoMode::kMono;
        options.kbps = 48;
        const auto frames = Encode(MakeSignal(Signal::kTones, 1, 8000, c.rate), options);
        WithSystem([&](ac::System* system) {
            ac::Decoder* decoder = MakeDecoder(system, ac::Layer3Dec::GetDecoderDesc(), 1);
            decoder->Feed(frames.data(), 8000, ac::kFeedReset, 0, nullptr, 0,
                          static_cast<int>(frames.size()));
            std::vector<float> storage;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(DecodeOnce(decoder, storage, 1, 1152), c.samples) << c.rate;
            }
            decoder->Release();
        });
    }
}

TEST(Layer3Dec, FramesNeedingReservoirDataFromBeforeAResetAreSilent) {
    l3repack::EncodeOptions options;
    options.sampleRate = 32000;
    options.mode = StereoMode::kJointStereo;
    options.kbps = 96;
    const auto frames = Encode(MakeSignal(Signal::kSweep, 2, 32000, 32000), options);
    WithSystem([&](ac::System* system) {
        const auto info = Frames(system, frames);
        ASSERT_GT(info.size(), 20u);
        size_t start = 4;
        // Decoding has to begin at a frame that reaches back, or nothing would be missing after
        // the reset.
        while (start < info.size() && info[start].mainDataBegin == 0) {
            ++start;
        }
        ASSERT_LT(start + 8, info.size());
        ac::Decoder* decoder = MakeDecoder(system, ac::Layer3Dec::GetDecoderDesc(), 2);
        const size_t offset = info[start].offset;
        decoder->Feed(frames.data() + offset, 8 * 1152, ac::kFeedReset, 0, nullptr, 0,
                      static_cast<int>(frames.size() - offset));
        std::vector<float> storage;
        int held = 0;
        int silentSeen = 0;
        int soundSeen = 0;
        for (size_t f = start; f < start + 8; ++f) {
            ASSERT_EQ(DecodeOnce(decoder, storage, 2, 1152), 1152);
            double energy = 0.0;
            for (float v : storage) {
                energy += static_cast<double>(v) * v;
            }
            // With nothing held, a frame reaching back 100 bytes must be silent; once 396 bytes
            // are held, the same reach can be met.
            const bool shouldBeSilent = info[f].mainDataBegin > held;
            if (shouldBeSilent) {
                EXPECT_EQ(energy, 0.0) << "frame " << f;
                ++silentSeen;
            } else {
                EXPECT_GT(energy, 0.0) << "frame " << f;
                ++soundSeen;
            }
            // Silent frames count too: their own main data still enters the reservoir, which is
            // how later frames recover.
            held += info[f].mainBytes;
        }
        EXPECT_GE(silentSeen, 1);
        EXPECT_GE(soundSeen, 1);
        decoder->Release();
    });
}

}  // namespace
