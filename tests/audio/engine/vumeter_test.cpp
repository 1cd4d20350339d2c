// The level meter in a voice: which attributes a channel layout fills, 10 ms
// windows that run across blocks, the reset event, the timer that clears the
// levels of a voice no longer mixed, and voices wider than six channels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/VuMeter.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;

constexpr float kPi = 3.14159265f;

// Signal -> VuMeter -> Capture.
struct MeterVoice {
    graphtest::SignalScript script;
    graphtest::CaptureLog log;
    Voice* voice = nullptr;
    Mixer mixer;

    bool Create(System* system, u8 channels) {
        system->Lock();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(VuMeter::GetPlugInDescRunTime());
        system->Unlock();
        script.channels = channels;
        voice =
            graphtest::BuildVoice(system, 0,
                                  {{graphtest::SignalDesc(), channels, graphtest::Pointer(&script)},
                                   {VuMeter::GetPlugInDescRunTime(), channels},
                                   {graphtest::CaptureDesc(), channels, graphtest::Pointer(&log)}});
        return voice != nullptr;
    }
    PlugIn* Meter() const { return voice->GetPlugIn(1); }
    void Run(System* system, int blocks) {
        for (int b = 0; b < blocks; ++b) {
            graphtest::Pass(system);
            graphtest::MixBlock(mixer, system);
        }
    }
    float Attribute(int index) const {
        float value = -1.0f;
        Meter()->GetAttribute(index, &value);
        return value;
    }
    std::vector<float> Attributes() const {
        std::vector<float> values;
        for (int i = 0; i < VuMeter::kAttributeCount; ++i) {
            values.push_back(Attribute(i));
        }
        return values;
    }
};

// A full-scale sine at 1 kHz: exactly ten periods per 320-sample window.
float Sine(u64 index) {
    return std::sin(2.0f * kPi * static_cast<float>(index % 32) / 32.0f);
}

TEST(AudioVuMeter, SlotsFollowTheChannelLayout) {
    const struct {
        int channels;
        std::vector<int> slots;
    } cases[] = {
        {1, {1}}, {2, {0, 2}}, {3, {0, 1, 2}}, {4, {0, 2, 3, 4}}, {6, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        graphtest::WithGraph([&](System* system) {
            MeterVoice meter;
            meter.script.sample = [](u32, u64) { return -0.5f; };
            ASSERT_TRUE(meter.Create(system, static_cast<u8>(c.channels)));
            meter.Run(system, 3);
            const std::vector<float> values = meter.Attributes();
            for (int slot = 0; slot < 6; ++slot) {
                const bool filled =
                    std::find(c.slots.begin(), c.slots.end(), slot) != c.slots.end();
                const float expected = filled ? 0.5f : 0.0f;
                EXPECT_FLOAT_EQ(values[slot], expected) << c.channels << " rms " << slot;
                EXPECT_FLOAT_EQ(values[6 + slot], expected) << c.channels << " peak " << slot;
                EXPECT_FLOAT_EQ(values[12 + slot], expected) << c.channels << " highest " << slot;
            }
            graphtest::ReleaseVoice(system, meter.voice);
        });
    }
}

TEST(AudioVuMeter, FullScaleSineShowsAfterTheFirstWholeWindow) {
    graphtest::WithGraph([](System* system) {
        MeterVoice meter;
        meter.script.sample = [](u32, u64 index) { return Sine(index); };
        ASSERT_TRUE(meter.Create(system, 2));
        EXPECT_EQ(static_cast<VuMeter*>(meter.Meter())->mWindowSamples, 320);
        meter.Run(system, 1);
        EXPECT_EQ(meter.Attribute(0), 0.0f) << "256 samples complete no window";
        EXPECT_EQ(meter.Attribute(6), 0.0f);
        EXPECT_FLOAT_EQ(meter.Attribute(12), 1.0f) << "the highest peak follows every sample";
        meter.Run(system, 1);
        for (int slot : {0, 2}) {
            EXPECT_NEAR(meter.Attribute(slot), 0.70710678f, 1e-4f) << slot;
            EXPECT_FLOAT_EQ(meter.Attribute(6 + slot), 1.0f) << slot;
        }
        EXPECT_EQ(static_cast<VuMeter*>(meter.Meter())->mWindowCounter, 512 - 320);
        meter.Run(system, 5);
        EXPECT_NEAR(meter.Attribute(2), 0.70710678f, 1e-4f) << "held while the signal lasts";
        EXPECT_FLOAT_EQ(meter.Attribute(8), 1.0f);
        EXPECT_EQ(meter.log.rows[0].size(), 7 * kBlockSamples);
        for (size_t i = 0; i < meter.log.rows[0].size(); ++i) {
            ASSERT_EQ(meter.log.rows[0][i], Sine(i)) << "the meter never changes the samples";
        }
        graphtest::ReleaseVoice(system, meter.voice);
    });
}

TEST(AudioVuMeter, ResetZeroesEverythingAndTheNextWindowRefills) {
    graphtest::WithGraph([](System* system) {
        MeterVoice meter;
        float amplitude = 1.0f;
        meter.script.sample = [&amplitude](u32, u64 index) { return amplitude * Sine(index); };
        ASSERT_TRUE(meter.Create(system, 1));
        meter.Run(system, 3);
        ASSERT_FLOAT_EQ(meter.Attribute(13), 1.0f);
        amplitude = 0.5f;
        graphtest::PostEvent(system, meter.Meter(), VuMeter::kEventReset, {});
        graphtest::Pass(system);
        for (float value : meter.Attributes()) {
            EXPECT_EQ(value, 0.0f);
        }
        // Two more blocks complete at least one window of the quieter signal.
        meter.Run(system, 2);
        EXPECT_NEAR(meter.Attribute(1), 0.5f * 0.70710678f, 1e-4f);
        EXPECT_FLOAT_EQ(meter.Attribute(7), 0.5f);
        EXPECT_FLOAT_EQ(meter.Attribute(13), 0.5f) << "the highest peak restarts";
        graphtest::ReleaseVoice(system, meter.voice);
    });
}

TEST(AudioVuMeter, AVoiceNoLongerMixedDropsToZeroAfterTheNextTick) {
    graphtest::WithGraph([](System* system) {
        MeterVoice meter;
        meter.script.sample = [](u32, u64 index) { return Sine(index); };
        ASSERT_TRUE(meter.Create(system, 1));
        meter.Run(system, 3);
        graphtest::Pass(system);  // the tick after the last block keeps the levels
        EXPECT_NEAR(meter.Attribute(1), 0.70710678f, 1e-4f);
        graphtest::Pass(system);  // no block since the last tick
        EXPECT_EQ(meter.Attribute(1), 0.0f);
        EXPECT_EQ(meter.Attribute(7), 0.0f);
        EXPECT_FLOAT_EQ(meter.Attribute(13), 1.0f) << "the highest peak stays";
        graphtest::ReleaseVoice(system, meter.voice);
    });
}

TEST(AudioVuMeter, AnEightChannelVoiceMeasuresSix) {
    graphtest::WithGraph([](System* system) {
        MeterVoice meter;
        meter.script.sample = [](u32 channel, u64) {
            return 0.1f * static_cast<float>(channel + 1);
        };
        ASSERT_TRUE(meter.Create(system, 8));
        meter.Run(system, 2);
        for (int slot = 0; slot < 6; ++slot) {
            EXPECT_FLOAT_EQ(meter.Attribute(6 + slot), 0.1f * static_cast<float>(slot + 1));
        }
        graphtest::ReleaseVoice(system, meter.voice);
    });
}

}  // namespace
