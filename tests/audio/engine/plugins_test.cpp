// The voice-shaping plug-ins: Gain, GainFader and its curves, Pause,
// MapChannels, Rechannel and Resample.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/engine/Gain.h"
#include "audio/engine/GainFader.h"
#include "audio/engine/GainVectors.h"
#include "audio/engine/MapChannels.h"
#include "audio/engine/Pause.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;
using graphtest::CaptureLog;
using graphtest::Element;
using graphtest::MixBlock;
using graphtest::Pass;
using graphtest::Pointer;
using graphtest::SignalScript;

// A voice of a source, one plug-in under test and a recorder.
struct Chain {
    SignalScript script;
    CaptureLog log;
    Voice* voice = nullptr;
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();

    void Create(System* system, PlugInDescRunTime* desc, u8 inChannels, u8 outChannels,
                std::vector<Param> params = {}) {
        script.channels = inChannels;
        voice = graphtest::BuildVoice(system, 0,
                                      {{graphtest::SignalDesc(), inChannels, Pointer(&script)},
                                       {desc, outChannels, std::move(params)},
                                       {graphtest::CaptureDesc(), outChannels, Pointer(&log)}});
        ASSERT_NE(voice, nullptr);
        Pass(system);
    }
    PlugIn* Tested() const { return voice->GetPlugIn(1); }
    void Mix(System* system, int blocks = 1) {
        for (int b = 0; b < blocks; ++b) {
            MixBlock(*mixer, system);
        }
    }
    const std::vector<float>& Row(u32 channel = 0) const { return log.rows[channel]; }
};

float One(u32, u64) {
    return 1.0f;
}

std::vector<Param> Fade(double start, float duration, float target, GainFaderCurve curve) {
    return {Param::FromDouble(start), Param::FromFloat(duration), Param::FromFloat(target),
            Param::FromFloat(static_cast<float>(curve))};
}

// ---------------------------------------------------------------------------
// Gain

TEST(AudioGain, ChangeRampsOverSixtyFourSamplesThenHolds) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.Create(system, Gain::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system);
        graphtest::SetAttribute(system, chain.Tested(), 0, 0.5f);
        Pass(system);
        chain.Mix(system, 2);
        EXPECT_EQ(chain.Row()[255], 1.0f);
        for (u32 i = 0; i < 64; ++i) {
            ASSERT_NEAR(chain.Row()[256 + i], 1.0f - static_cast<float>(i) * 0.5f / 64.0f, 1e-6f)
                << i;
        }
        for (u32 i = 64; i < 512; ++i) {
            ASSERT_NEAR(chain.Row()[256 + i], 0.5f, 1e-6f) << i;
        }
    });
}

// ---------------------------------------------------------------------------
// GainFader

TEST(AudioGainFader, JumpWithoutStartOrDurationTakesEffectAtTheNextPass) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.Create(system, GainFader::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system);
        graphtest::PostEvent(system, chain.Tested(), 0,
                             Fade(0.0, 0.0f, 0.25f, kCurveLinearAmplitude));
        Pass(system);
        chain.Mix(system);
        for (u32 i = 256; i < 512; ++i) {
            ASSERT_EQ(chain.Row()[i], 0.25f) << i;
        }
        float reported = 0.0f;
        chain.Tested()->GetAttribute(0, &reported);
        EXPECT_EQ(reported, 0.25f);
    });
}

TEST(AudioGainFader, LinearFadeToSilenceTakesExactlyOneSecond) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.Create(system, GainFader::GetPlugInDescRunTime(), 1, 1);
        graphtest::PostEvent(system, chain.Tested(), 0,
                             Fade(0.0, 1.0f, 0.0f, kCurveLinearAmplitude));
        Pass(system);
        std::vector<float> reported;
        for (int block = 0; block < 126; ++block) {
            chain.Mix(system);
            float gain = -1.0f;
            chain.Tested()->GetAttribute(0, &gain);
            reported.push_back(gain);
        }
        const std::vector<float>& out = chain.Row();
        EXPECT_FLOAT_EQ(out[0], 1.0f - 1.0f / 32000.0f);
        EXPECT_FLOAT_EQ(out[15999], 0.5f);
        EXPECT_GT(out[31998], 0.0f);
        EXPECT_EQ(out[31999], 0.0f) << "the fade ends on its last sample";
        EXPECT_EQ(out[32000], 0.0f);
        for (int block = 0; block < 126; ++block) {
            ASSERT_EQ(reported[static_cast<size_t>(block)],
                      out[static_cast<size_t>(block) * 256 + 255])
                << "the attribute reports the gain of block " << block;
        }
    });
}

TEST(AudioGainFader, StartHalfABlockAheadHoldsThenFades) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.Create(system, GainFader::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system);
        const double start = system->mMixTime + 128.0 / 32000.0;
        graphtest::PostEvent(system, chain.Tested(), 0,
                             Fade(start, 256.0f / 32000.0f, 0.0f, kCurveLinearAmplitude));
        Pass(system);
        chain.Mix(system, 2);
        for (u32 i = 0; i < 128; ++i) {
            ASSERT_EQ(chain.Row()[256 + i], 1.0f) << "waiting at " << i;
        }
        EXPECT_FLOAT_EQ(chain.Row()[256 + 128], 1.0f - 1.0f / 256.0f);
        EXPECT_EQ(chain.Row()[512 + 127], 0.0f) << "256 samples after its start";
    });
}

TEST(AudioGainFader, FadeWhollyInThePastIsDropped) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.Create(system, GainFader::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system, 4);
        // Started 3 blocks ago, 1 block long.
        graphtest::PostEvent(system, chain.Tested(), 0,
                             Fade(system->mMixTime - 768.0 / 32000.0, 256.0f / 32000.0f, 0.0f,
                                  kCurveLinearAmplitude));
        Pass(system);
        chain.Mix(system);
        EXPECT_EQ(chain.Row()[1024], 1.0f);
        EXPECT_EQ(static_cast<GainFader*>(chain.Tested())->mState, kFadeIdle);
    });
}

TEST(AudioGainFader, SineFadeUpOverFourSamples) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.Create(system, GainFader::GetPlugInDescRunTime(), 1, 1);
        graphtest::PostEvent(system, chain.Tested(), 0,
                             Fade(0.0, 0.0f, 0.0f, kCurveLinearAmplitude));
        graphtest::PostEvent(system, chain.Tested(), 0,
                             Fade(0.0, 4.0f / 32000.0f, 1.0f, kCurveSine));
        Pass(system);
        chain.Mix(system);
        EXPECT_EQ(static_cast<GainFader*>(chain.Tested())->mFadeLength, 4);
        const float pi = std::numbers::pi_v<float>;
        EXPECT_NEAR(chain.Row()[0], std::sin(pi / 8), 1e-6f);
        EXPECT_NEAR(chain.Row()[1], std::sin(pi / 4), 1e-6f);
        EXPECT_NEAR(chain.Row()[2], std::sin(3 * pi / 8), 1e-6f);
        EXPECT_EQ(chain.Row()[3], 1.0f);
        EXPECT_EQ(chain.Row()[255], 1.0f);
    });
}

TEST(AudioGainVectors, CurvesOverFourSamples) {
    struct Case {
        const char* name;
        void (*kernel)(float*, int, float, float, s32, s32);
        float start, end;
        s32 position;
        float expected[6];
    };
    const float r2 = std::sqrt(2.0f) / 2, r3 = std::sqrt(3.0f) / 2;
    const Case cases[] = {
        {"linear up", GainVectorLinearAmplitude, 0, 1, 0, {0.25f, 0.5f, 0.75f, 1, 1, 1}},
        {"linear down, waiting",
         GainVectorLinearAmplitude,
         1,
         0,
         -2,
         {1, 1, 0.75f, 0.5f, 0.25f, 0}},
        {"power up", GainVectorLinearPower, 0, 1, 0, {0.5f, r2, r3, 1, 1, 1}},
        {"power down", GainVectorLinearPower, 1, 0, 0, {r3, r2, 0.5f, 0, 0, 0}},
        {"sine down",
         GainVectorSine,
         1,
         0,
         0,
         {std::sin(3 * std::numbers::pi_v<float> / 8), r2, std::sin(std::numbers::pi_v<float> / 8),
          0, 0, 0}},
        {"past the end", GainVectorSine, 0, 1, 10, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        float vector[6];
        test.kernel(vector, 6, test.start, test.end, test.position, 4);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(vector[i], test.expected[i], 1e-6f) << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Pause

TEST(AudioPause, FadesOutWithinSixtyFourSamplesAndStopsTheSource) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.Create(system, Pause::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system);
        EXPECT_EQ(chain.script.produced, 256u);
        graphtest::SetAttribute(system, chain.Tested(), 0, 1.0f);
        Pass(system);
        chain.script.requests.clear();
        chain.Mix(system);
        EXPECT_EQ(chain.script.requests, (std::vector<int>{64, 0})) << "at most 64, then nothing";
        EXPECT_EQ(chain.script.produced, 256u + 64u);
        for (u32 i = 0; i < 64; ++i) {
            const float value = static_cast<float>(257 + i);
            ASSERT_NEAR(chain.Row()[256 + i], value * (1.0f - static_cast<float>(i) / 64.0f), 1e-3f)
                << i;
        }
        for (u32 i = 64; i < 256; ++i) {
            ASSERT_EQ(chain.Row()[256 + i], 0.0f) << i;
        }
        chain.Mix(system, 2);
        EXPECT_EQ(chain.script.produced, 256u + 64u) << "paused, the source does not advance";
        EXPECT_EQ(chain.Row()[767], 0.0f);

        graphtest::SetAttribute(system, chain.Tested(), 0, 0.0f);
        Pass(system);
        chain.Mix(system);
        const size_t resumed = 1024;
        EXPECT_EQ(chain.Row()[resumed], 0.0f) << "fades back in from silence";
        EXPECT_NEAR(chain.Row()[resumed + 32], static_cast<float>(321 + 32) * 0.5f, 1e-2f);
        EXPECT_EQ(chain.Row()[resumed + 64], static_cast<float>(321 + 64));
    });
}

TEST(AudioPause, PausedFromTheStartResumesWithoutAFade) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.sample = One;
        chain.script.channels = 1;
        Voice*& voice = chain.voice;
        voice = graphtest::BuildVoice(system, 0,
                                      {{graphtest::SignalDesc(), 1, Pointer(&chain.script)},
                                       {Pause::GetPlugInDescRunTime(), 1},
                                       {graphtest::CaptureDesc(), 1, Pointer(&chain.log)}});
        ASSERT_NE(voice, nullptr);
        graphtest::SetAttribute(system, chain.Tested(), 0, 1.0f);
        Pass(system);
        chain.Mix(system, 2);
        EXPECT_EQ(chain.script.produced, 0u);
        EXPECT_EQ(chain.Row()[0], 0.0f);
        graphtest::SetAttribute(system, chain.Tested(), 0, 0.0f);
        Pass(system);
        chain.Mix(system);
        EXPECT_EQ(chain.Row()[512], 1.0f) << "the snap resumes at full level";
    });
}

// ---------------------------------------------------------------------------
// MapChannels and Rechannel

TEST(AudioMapChannels, SelectsReordersAndSilences) {
    struct Case {
        const char* name;
        std::vector<float> map;
        std::vector<float> expected;  // per output channel; input channel c holds c + 1
    };
    const Case cases[] = {
        {"swap", {1, 0}, {2, 1}},
        {"identity with silent extras", {0, 1, -1, -1}, {1, 2, 0, 0}},
        {"out of range", {5, 0}, {0, 1}},
        {"duplicate", {1, 1, 0}, {2, 2, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        graphtest::WithGraph([&](System* system) {
            Chain chain;
            chain.script.sample = [](u32 channel, u64) { return static_cast<float>(channel + 1); };
            std::vector<Param> params;
            for (float entry : test.map) {
                params.push_back(Param::FromFloat(entry));
            }
            while (params.size() < MapChannels::kMaxMapEntries) {
                params.push_back(Param::FromFloat(static_cast<float>(params.size())));
            }
            const auto outputs = static_cast<u8>(test.map.size());
            chain.Create(system, MapChannels::GetPlugInDescRunTime(), 2, outputs, params);
            chain.Mix(system);
            for (u8 c = 0; c < outputs; ++c) {
                EXPECT_EQ(chain.Row(c)[100], test.expected[c]) << "output " << int{c};
            }
        });
    }
}

TEST(AudioRechannel, ConvertsWithTheFoldDownTables) {
    struct Case {
        u8 in, out;
        std::vector<float> expected;  // input channel c holds c + 1
    };
    const Case cases[] = {
        {2, 1, {3}},
        {1, 2, {0.707f, 0.707f}},
        {2, 2, {1, 2}},
        {4, 2, {4, 6}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << int{test.in} << " to " << int{test.out});
        graphtest::WithGraph([&](System* system) {
            Chain chain;
            chain.script.sample = [](u32 channel, u64) { return static_cast<float>(channel + 1); };
            chain.Create(system, Rechannel::GetPlugInDescRunTime(), test.in, test.out);
            chain.Mix(system);
            for (u8 c = 0; c < test.out; ++c) {
                EXPECT_FLOAT_EQ(chain.Row(c)[0], test.expected[c]) << int{c};
            }
        });
    }
}

// ---------------------------------------------------------------------------
// Resample

TEST(AudioResample, UnitRatioPassesSamplesWithTheSourceTwoAhead) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.Create(system, Resample::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system);
        const auto* resample = static_cast<Resample*>(chain.Tested());
        EXPECT_EQ(resample->mIncrement, 65536u);
        EXPECT_EQ(chain.script.requests, (std::vector<int>{256, 2}))
            << "254 outputs from the first pull, 2 from the second";
        EXPECT_EQ(chain.script.produced, 258u);
        EXPECT_EQ(resample->mHistoryCount, 2u);
        chain.Mix(system, 2);
        EXPECT_EQ(chain.script.produced, 258u + 512u);
        for (u32 i = 0; i < 768; ++i) {
            ASSERT_EQ(chain.Row()[i], static_cast<float>(i + 1)) << i;
        }
        EXPECT_EQ(resample->mLatency, 6.0f);
        EXPECT_EQ(chain.voice->mDecay, 6.0f);
    });
}

TEST(AudioResample, DoubleRatioFillsABlockWithSeveralPulls) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.Create(system, Resample::GetPlugInDescRunTime(), 1, 1);
        graphtest::SetAttribute(system, chain.Tested(), 0, 2.0f);
        Pass(system);
        chain.Mix(system, 2);
        ASSERT_GE(chain.script.requests.size(), 3u);
        EXPECT_EQ(chain.script.requests[0], 256) << "about 512 asked, limited to a block";
        for (u32 i = 0; i < 512; ++i) {
            ASSERT_EQ(chain.Row()[i], static_cast<float>(2 * i + 1)) << i;
        }
    });
}

TEST(AudioResample, IncrementIsLimitedToFour) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.Create(system, Resample::GetPlugInDescRunTime(), 1, 1);
        auto* resample = static_cast<Resample*>(chain.Tested());
        const struct {
            float ratio;
            u32 increment;
            float effective;
        } cases[] = {{1.0f, 0x10000, 1.0f}, {4.0f, 0x40000, 4.0f}, {8.0f, 0x40000, 4.0f},
                     {0.5f, 0x8000, 0.5f},  {0.0f, 0, 0.0f},       {-1.0f, 0, -1.0f}};
        for (const auto& test : cases) {
            resample->SetResampleIncrement(test.ratio);
            EXPECT_EQ(resample->mIncrement, test.increment) << test.ratio;
            EXPECT_EQ(resample->mEffectiveRatio, test.effective) << test.ratio;
        }
    });
}

TEST(AudioResample, InputRateChangePassesOnePullThenConverts) {
    graphtest::WithGraph([](System* system) {
        Chain chain;
        chain.script.rate = 16000.0f;
        chain.Create(system, Resample::GetPlugInDescRunTime(), 1, 1);
        chain.Mix(system);
        for (u32 i = 0; i < 256; ++i) {
            ASSERT_EQ(chain.Row()[i], static_cast<float>(i + 1)) << "unconverted at " << i;
        }
        chain.Mix(system);
        EXPECT_EQ(chain.Row()[256], 257.0f);
        EXPECT_NEAR(chain.Row()[257], 257.5f, 1e-3f);
        EXPECT_EQ(chain.Row()[258], 258.0f);
        EXPECT_EQ(chain.script.produced, 256u + 130u) << "half as many inputs per block";
    });
}

}  // namespace
