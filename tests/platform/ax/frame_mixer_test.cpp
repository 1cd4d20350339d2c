// One DSP frame: the routing of a voice's levels onto the buses of the
// four-output layout, the aux callbacks and their returns, and the fold to
// stereo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adpcm_fixture.h"
#include "ax/frame_mixer.h"
#include "ax/stereo_fold.h"

namespace {

using host::ax::AuxReturn;
using host::ax::ClearBuses;
using host::ax::CombineOutput;
using host::ax::MixBuses;
using host::ax::MixVoices;
using host::ax::RunAuxCallbacks;
using host::ax::SampleMemory;

// A PCM16 voice whose every sample is 1000, for 200 samples.
struct ConstantVoice {
    ConstantVoice() : bytes(400) {
        for (size_t i = 0; i < bytes.size(); i += 2) {
            bytes[i] = 1000 >> 8;
            bytes[i + 1] = 1000 & 0xFF;
        }
        voice = ax_test::AdpcmVoice(0, 199);
        voice.addr.format = AX_FORMAT_PCM16;
        voice.addr.currentAddress = 0;
    }
    SampleMemory Memory() const {
        return SampleMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0);
    }
    std::vector<uint8_t> bytes;
    AXVoice voice;
};

int32_t (*BusOf(MixBuses& buses, int bus))[AX_SAMPLES_PER_FRAME] {
    return bus == 0 ? buses.main.channels : bus == 1 ? buses.auxA.channels : buses.auxB.channels;
}

TEST(FrameMixer, EachLevelLandsOnItsBusChannel) {
    struct Case {
        AXMixChannel level;
        int bus;  // 0 main, 1 A, 2 B
        int channel;
    };
    const Case cases[] = {
        {AX_MIX_MAIN_LEFT, 0, 0},  {AX_MIX_MAIN_RIGHT, 0, 1}, {AX_MIX_MAIN_SURROUND, 0, 2},
        {AX_MIX_C_LEFT, 0, 3},     {AX_MIX_A_LEFT, 1, 0},     {AX_MIX_A_RIGHT, 1, 1},
        {AX_MIX_A_SURROUND, 1, 2}, {AX_MIX_C_RIGHT, 1, 3},    {AX_MIX_B_LEFT, 2, 0},
        {AX_MIX_B_RIGHT, 2, 1},    {AX_MIX_B_SURROUND, 2, 2}, {AX_MIX_C_SURROUND, 2, 3},
    };
    for (const Case& c : cases) {
        ConstantVoice source;
        source.voice.mix[c.level] = {0x4000, 0};
        source.voice.changes = AX_CHANGE_MIX;
        MixBuses buses;
        ClearBuses(buses);
        MixVoices(&source.voice, 1, source.Memory(), buses);
        for (int bus = 0; bus < 3; ++bus) {
            for (int channel = 0; channel < 4; ++channel) {
                const bool target = bus == c.bus && channel == c.channel;
                for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
                    ASSERT_EQ(BusOf(buses, bus)[channel][i], target ? 500 : 0)
                        << "level " << c.level << " bus " << bus << " channel " << channel;
                }
            }
        }
        EXPECT_EQ(source.voice.changes, 0u);
    }
}

TEST(FrameMixer, VoicesAddUpAndStoppedOnesStaySilent) {
    ConstantVoice first;
    ConstantVoice second;
    ConstantVoice stopped;
    first.voice.mix[AX_MIX_MAIN_LEFT] = {AX_VOLUME_UNITY, 0};
    second.voice.mix[AX_MIX_MAIN_LEFT] = {0x4000, 0};
    stopped.voice.mix[AX_MIX_MAIN_LEFT] = {AX_VOLUME_UNITY, 0};
    stopped.voice.state = AX_VOICE_STOP;
    MixBuses buses;
    ClearBuses(buses);
    // The three share one arena in this test: all read the same bytes.
    AXVoice voices[3] = {first.voice, second.voice, stopped.voice};
    MixVoices(voices, 3, first.Memory(), buses);
    for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
        ASSERT_EQ(buses.main.channels[0][i], 1500);
    }
    EXPECT_EQ(voices[0].addr.currentAddress, 96u);
    EXPECT_EQ(voices[2].addr.currentAddress, 0u);
}

struct CallbackLog {
    std::string order;
    int32_t* seen[2][4] = {};
    int32_t firstSample[2][4] = {};
};

template <int kBus>
void RecordingCallback(void* data, void* context) {
    auto* log = static_cast<CallbackLog*>(context);
    auto** channels = static_cast<int32_t**>(data);
    log->order += kBus == 0 ? "A" : "B";
    for (int c = 0; c < 4; ++c) {
        log->seen[kBus][c] = channels[c];
        log->firstSample[kBus][c] = channels[c][0];
        // Rewrite the bus: channel c becomes (c + 1) × 100 (A) or × 1000 (B).
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
            channels[c][i] = (c + 1) * (kBus == 0 ? 100 : 1000);
        }
    }
}

TEST(FrameMixer, AuxCallbacksRunAThenBAndTheirWritesAreOutput) {
    MixBuses buses;
    ClearBuses(buses);
    for (int c = 0; c < 4; ++c) {
        buses.main.channels[c][0] = 7;
        buses.auxA.channels[c][0] = 10 + c;
        buses.auxB.channels[c][0] = 20 + c;
    }
    CallbackLog log;
    AuxReturn auxA{&RecordingCallback<0>, &log, AX_VOLUME_UNITY};
    AuxReturn auxB{&RecordingCallback<1>, &log, AX_VOLUME_UNITY};
    RunAuxCallbacks(buses, auxA, auxB);
    EXPECT_EQ(log.order, "AB");
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(log.seen[0][c], buses.auxA.channels[c]);
        EXPECT_EQ(log.seen[1][c], buses.auxB.channels[c]);
        EXPECT_EQ(log.firstSample[0][c], 10 + c);
        EXPECT_EQ(log.firstSample[1][c], 20 + c);
    }

    struct Case {
        uint16_t volumeA;
        uint16_t volumeB;
    };
    for (const Case& volumes :
         {Case{AX_VOLUME_UNITY, AX_VOLUME_UNITY}, Case{0x4000, 0}, Case{0, 0x2000}}) {
        auxA.volume = volumes.volumeA;
        auxB.volume = volumes.volumeB;
        int32_t out[4][AX_SAMPLES_PER_FRAME];
        CombineOutput(buses, auxA, auxB, out);
        for (int c = 0; c < 4; ++c) {
            const int32_t returned =
                ((c + 1) * 100 * volumes.volumeA >> 15) + ((c + 1) * 1000 * volumes.volumeB >> 15);
            EXPECT_EQ(out[c][0], 7 + returned) << "channel " << c;
            EXPECT_EQ(out[c][1], returned) << "channel " << c;
        }
    }
}

TEST(FrameMixer, ABusWithoutCallbackReturnsNothing) {
    MixBuses buses;
    ClearBuses(buses);
    buses.main.channels[1][5] = 3;
    buses.auxA.channels[1][5] = 1000;
    buses.auxB.channels[1][5] = 2000;
    CallbackLog log;
    const AuxReturn auxA{};
    const AuxReturn auxB{&RecordingCallback<1>, &log, AX_VOLUME_UNITY};
    RunAuxCallbacks(buses, auxA, auxB);
    int32_t out[4][AX_SAMPLES_PER_FRAME];
    CombineOutput(buses, auxA, auxB, out);
    EXPECT_EQ(log.order, "B");
    EXPECT_EQ(out[1][5], 3 + 2000);
    EXPECT_EQ(out[1][4], 2000);
}

TEST(StereoFold, RearChannelsJoinTheirSideAtMinusThreeDecibels) {
    struct Case {
        int32_t frontLeft, frontRight, rearLeft, rearRight;
        int16_t left, right;
    };
    const Case cases[] = {
        {1000, -1000, 0, 0, 1000, -1000},
        {0, 0, 10000, 0, 7070, 0},       // 10000 × 23170 >> 15
        {0, 0, 0, -10000, 0, -7071},     // rounded down
        {30000, 0, 10000, 0, 32767, 0},  // saturates
        {-40000, 0, 0, 0, -32768, 0},
        {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 32767, -32768},
    };
    for (const Case& c : cases) {
        int32_t channels[4][AX_SAMPLES_PER_FRAME] = {};
        channels[0][3] = c.frontLeft;
        channels[1][3] = c.frontRight;
        channels[2][3] = c.rearLeft;
        channels[3][3] = c.rearRight;
        int16_t stereo[AX_SAMPLES_PER_FRAME * 2];
        host::ax::FoldToStereo(channels, stereo);
        EXPECT_EQ(stereo[6], c.left);
        EXPECT_EQ(stereo[7], c.right);
        EXPECT_EQ(stereo[0], 0);
    }
}

}  // namespace
