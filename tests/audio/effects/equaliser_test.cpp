// The pass and shelf plug-ins in a voice: when they switch off (the block
// passes bit for bit), the limits they design at, clearing on the way off,
// recomputing only on a change, and their registration.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/engine/Butterworth.h"
#include "audio/engine/HighPassButterworth.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/PlugInRegistry.h"
#include "effects_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::EffectVoice;
using effectstest::Noise;
using effectstest::WithEffects;
using graphtest::SetAttribute;

// A noise signal at 32 kHz; channel c has its own seed.
void UseNoise(EffectVoice& voice, size_t blocks) {
    // The lambda below is stored in the voice's script and called after this function has
    // returned, so it holds the rows through a shared pointer. A plain local vector captured by
    // reference would be gone by the first block.
    auto noise = std::make_shared<std::vector<std::vector<float>>>();
    // Six rows serve channels 0 to 5. The lambda indexes the rows without a check, so a voice that
    // uses this signal may have six channels at most.
    for (u32 c = 0; c < 6; ++c) {
        // Seeds 100 to 105 give every channel different noise, so a plug-in that mixed up two
        // channels or shared one state between them would not match its reference.
        noise->push_back(Noise(blocks * kBlockSamples, 100 + c));
    }
    voice.script.sample = [noise](u32 channel, u64 index) {
        const std::vector<float>& row = (*noise)[channel];
        // Past the generated length the signal is silence, so a voice may run more blocks than
        // were asked for here without reading outside the row.
        return index < row.size() ? row[index] : 0.0f;
    };
}

// Runs a fresh section with `coefficients` over `in` from cleared state.
std::vector<float> FreshSection(const Iir2::FilterCoefficients& coefficients,
                                const std::vector<float>& in) {
    // One state serves the whole run. Its history must carry over from block to block, as it does
    // for one channel of the voice.
    Iir2 state;
    std::vector<float> out(in.size());
    // Only whole blocks are filtered, because Filter handles kBlockSamples samples per call. A
    // remainder at the end of `in` would stay zero in the result.
    for (size_t b = 0; b < in.size() / kBlockSamples; ++b) {
        state.Filter(out.data() + b * kBlockSamples, in.data() + b * kBlockSamples, &coefficients);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Off and on

TEST(AudioEqualiser, SwitchOffPointsAt32kHz) {
    // The descriptor is held as a function and fetched inside the running system. `off` says
    // whether the output must equal the input exactly.
    struct Case {
        const char* name;
        PlugInDescRunTime* (*desc)();
        float frequency;
        float gain;  // attribute 1 of the shelves
        bool off;
    };
    // At 32 kHz the pass and shelf sections are off up to 16 Hz and from 15984 Hz, which is 16000
    // - 16. The pairs sit close on both sides: 16 and 16.1 Hz, 15984 and 15970 Hz. The Butterworth
    // has a higher lower limit, with 159 Hz off and 160 Hz on. A shelf is also off at a gain of
    // exactly 1, whatever its corner, while 0.999 already filters.
    const Case cases[] = {
        {"high-pass at 0", &HighPassIir2::GetPlugInDescRunTime, 0.0f, 0.0f, true},
        {"high-pass at 16", &HighPassIir2::GetPlugInDescRunTime, 16.0f, 0.0f, true},
        {"high-pass at 16.1", &HighPassIir2::GetPlugInDescRunTime, 16.1f, 0.0f, false},
        {"low-pass at its default", &LowPassIir2::GetPlugInDescRunTime, 96000.0f, 0.0f, true},
        {"low-pass at 15984", &LowPassIir2::GetPlugInDescRunTime, 15984.0f, 0.0f, true},
        {"low-pass at 15970", &LowPassIir2::GetPlugInDescRunTime, 15970.0f, 0.0f, false},
        {"high shelf, gain 1", &HighShelfIir2::GetPlugInDescRunTime, 3000.0f, 1.0f, true},
        {"high shelf, gain 1, low corner", &HighShelfIir2::GetPlugInDescRunTime, 5.0f, 1.0f, true},
        {"high shelf, gain 0.999", &HighShelfIir2::GetPlugInDescRunTime, 3000.0f, 0.999f, false},
        {"high shelf at 15984", &HighShelfIir2::GetPlugInDescRunTime, 15984.0f, 4.0f, true},
        {"low shelf, gain 1", &LowShelfIir2::GetPlugInDescRunTime, 300.0f, 1.0f, true},
        {"low shelf at 16", &LowShelfIir2::GetPlugInDescRunTime, 16.0f, 4.0f, true},
        {"low shelf, gain 2", &LowShelfIir2::GetPlugInDescRunTime, 300.0f, 2.0f, false},
        {"Butterworth at 159", &HighPassButterworth::GetPlugInDescRunTime, 159.0f, 4.0f, true},
        {"Butterworth at 160", &HighPassButterworth::GetPlugInDescRunTime, 160.0f, 4.0f, false},
    };
    for (const Case& c : cases) {
        // Each case gets a system of its own, so no attribute or filter state from one case can
        // reach the next.
        WithEffects([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            UseNoise(voice, 4);
            ASSERT_TRUE(voice.Create(system, c.desc(), 2));
            SetAttribute(system, voice.Effect(), 0, c.frequency);
            // Attribute 1 is the gain of a shelf but the order of the Butterworth, so the 4.0 in
            // its rows asks for order 4. Descriptors with a single attribute skip this, and their
            // gain column has no effect.
            if (c.desc()->mAttributeCount > 1) {
                SetAttribute(system, voice.Effect(), 1, c.gain);
            }
            // Run makes a command pass before it mixes, so the attributes set above already count
            // for block 0 and the comparison can start there.
            voice.Run(system, 3);
            for (u32 ch = 0; ch < 2; ++ch) {
                if (c.off) {
                    // The vectors are compared with exact equality. A section that ran with
                    // near-neutral coefficients would fail here, since rounding and the small
                    // offset change the samples.
                    EXPECT_EQ(voice.Out(ch, 0, 3), voice.In(ch, 0, 3)) << c.name;
                } else {
                    // One differing sample anywhere in the three blocks is enough to show that the
                    // section ran.
                    EXPECT_NE(voice.Out(ch, 0, 3), voice.In(ch, 0, 3)) << c.name;
                }
            }
        });
    }
}

TEST(AudioEqualiser, DefaultsAreAllOff) {
    for (auto desc : {&HighPassButterworth::GetPlugInDescRunTime,
                      &HighPassIir2::GetPlugInDescRunTime, &LowPassIir2::GetPlugInDescRunTime,
                      &HighShelfIir2::GetPlugInDescRunTime, &LowShelfIir2::GetPlugInDescRunTime}) {
        WithEffects([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            UseNoise(voice, 2);
            // No attribute is set after this, so the plug-in runs on the defaults in its
            // descriptor. Each of them has to fall in the off range at 32 kHz, as the low-pass
            // default of 96000 Hz does by lying above half the rate.
            ASSERT_TRUE(voice.Create(system, desc(), 1));
            voice.Run(system, 2);
            EXPECT_EQ(voice.Out(0, 0, 2), voice.In(0, 0, 2)) << desc()->mpName;
        });
    }
}

TEST(AudioEqualiser, SectionsFilterEachChannelWithTheCookbookCoefficients) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 3);
        ASSERT_TRUE(voice.Create(system, LowShelfIir2::GetPlugInDescRunTime(), 3));
        SetAttribute(system, voice.Effect(), 0, 400.0f);
        SetAttribute(system, voice.Effect(), 1, 3.0f);
        voice.Run(system, 3);
        // The reference is built on an empty base and belongs to no voice. It only supplies
        // coefficients, and the filtering is done by FreshSection.
        LowShelfIir2 reference{PlugInBase{}};
        // The angle is 2 pi * 400 / 32000, about 0.0785 radians per sample. It is worked out in
        // float, because the outputs are compared exactly and a differently rounded angle could
        // change the coefficients.
        reference.CalculateFilterCoefficients(6.2831855f * 400.0f / 32000.0f, 3.0f);
        for (u32 ch = 0; ch < 3; ++ch) {
            // Each channel is checked against a section of its own that starts from zero, so this
            // holds only if the plug-in keeps a separate history per channel.
            EXPECT_EQ(voice.Out(ch, 0, 3),
                      FreshSection(reference.mCoefficients, voice.In(ch, 0, 3)))
                << "channel " << ch;
        }
    });
}

TEST(AudioEqualiser, LoweringTheLowPassStartsFromClearedStates) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 6);
        ASSERT_TRUE(voice.Create(system, LowPassIir2::GetPlugInDescRunTime(), 1));
        // With the default corner the section is off for blocks 0 and 1, so real noise goes by
        // before the filter is first needed.
        voice.Run(system, 2);
        EXPECT_EQ(voice.Out(0, 0, 2), voice.In(0, 0, 2)) << "off at 96000 Hz";
        SetAttribute(system, voice.Effect(), 0, 8000.0f);
        voice.Run(system, 2);
        LowPassIir2 reference{PlugInBase{}};
        reference.CalculateFilterCoefficients(6.2831855f * 8000.0f / 32000.0f);
        // The reference sees the input from block 2 on and nothing earlier. If the plug-in had
        // recorded history while it was off, the first samples of block 2 would differ.
        EXPECT_EQ(voice.Out(0, 2, 2), FreshSection(reference.mCoefficients, voice.In(0, 2, 2)));
    });
}

TEST(AudioEqualiser, SwitchingOffClearsTheMemorySoSwitchingOnStartsFromSilence) {
    struct Case {
        const char* name;
        PlugInDescRunTime* (*desc)();
        float on, off;
        float gain;
    };
    // 1000 Hz is inside the working range of all four sections. The off values lie beyond the
    // limits, 10 Hz below 16 Hz and 20000 Hz above 15984 Hz. The shelves keep a gain of 3
    // throughout, so it is the corner alone that turns them off.
    const Case cases[] = {
        {"high-pass", &HighPassIir2::GetPlugInDescRunTime, 1000.0f, 10.0f, 0.0f},
        {"low-pass", &LowPassIir2::GetPlugInDescRunTime, 1000.0f, 20000.0f, 0.0f},
        {"high shelf", &HighShelfIir2::GetPlugInDescRunTime, 1000.0f, 20000.0f, 3.0f},
        {"low shelf", &LowShelfIir2::GetPlugInDescRunTime, 1000.0f, 10.0f, 3.0f},
    };
    for (const Case& c : cases) {
        WithEffects([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            UseNoise(voice, 6);
            ASSERT_TRUE(voice.Create(system, c.desc(), 2));
            if (c.desc()->mAttributeCount > 1) {
                // The gain is set once, before the first run, and stays in force while the corner
                // is moved off and back on.
                SetAttribute(system, voice.Effect(), 1, c.gain);
            }
            SetAttribute(system, voice.Effect(), 0, c.on);
            voice.Run(system, 2);
            SetAttribute(system, voice.Effect(), 0, c.off);
            // The blocks are laid out as 0 and 1 on, 2 off, 3 and 4 on again. The off block is
            // where the memory has to be cleared, since the one after it already filters.
            voice.Run(system);
            EXPECT_EQ(voice.Out(0, 2, 1), voice.In(0, 2, 1)) << c.name << " passes while off";
            SetAttribute(system, voice.Effect(), 0, c.on);
            voice.Run(system, 2);
            // The same filter from silence: a fresh voice of the same setting.
            EffectVoice fresh;
            // The fresh voice plays the same noise three blocks ahead: its sample 0 is sample 3 *
            // kBlockSamples of the first voice. The lambda refers to `voice`, which is declared
            // earlier in the same scope and so outlives `fresh`.
            fresh.script.sample = [&voice](u32 ch, u64 i) {
                return voice.script.sample(ch, i + 3 * kBlockSamples);
            };
            ASSERT_TRUE(fresh.Create(system, c.desc(), 2));
            if (c.desc()->mAttributeCount > 1) {
                SetAttribute(system, fresh.Effect(), 1, c.gain);
            }
            SetAttribute(system, fresh.Effect(), 0, c.on);
            fresh.Run(system, 2);
            for (u32 ch = 0; ch < 2; ++ch) {
                // Block 3 of the first voice lines up with block 0 of the fresh one. Any history
                // left over from blocks 0 and 1 would show in the first samples.
                EXPECT_EQ(voice.Out(ch, 3, 2), fresh.Out(ch, 0, 2)) << c.name << " channel " << ch;
            }
        });
    }
}

TEST(AudioEqualiser, ReportTheirTailsAndRefuseMoreChannelsThanTheyHoldStatesFor) {
    struct Case {
        PlugInDescRunTime* (*desc)();
        float decay;
    };
    const Case cases[] = {
        {&HighPassButterworth::GetPlugInDescRunTime, 450.0f},
        {&HighPassIir2::GetPlugInDescRunTime, 450.0f},
        {&LowPassIir2::GetPlugInDescRunTime, 450.0f},
        {&HighShelfIir2::GetPlugInDescRunTime, 700.0f},
        {&LowShelfIir2::GetPlugInDescRunTime, 700.0f},
    };
    for (const Case& c : cases) {
        WithEffects([&](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            ASSERT_TRUE(voice.Create(system, c.desc(), 6));
            EXPECT_EQ(voice.Effect()->mDecay, c.decay) << c.desc()->mpName;
            // The voice reports the same decay as its effect, so the signal and recorder on either
            // side must add nothing to it.
            EXPECT_EQ(voice.voice->mDecay, c.decay) << c.desc()->mpName;
            EXPECT_EQ(voice.Effect()->mLatency, 0.0f);
            EffectVoice wide;
            // Eight channels are more than the six the sections accept. Create must return false
            // for them, and only the Butterworth may succeed.
            const bool created = wide.Create(system, c.desc(), 8);
            // The Butterworth keeps its histories per channel behind itself.
            EXPECT_EQ(created, c.desc == &HighPassButterworth::GetPlugInDescRunTime)
                << c.desc()->mpName;
        });
    }
}

// ---------------------------------------------------------------------------
// HighPassButterworth

// The Butterworth kernel run directly with one design, block by block.
struct ButterworthReference {
    // The filter is constructed inside this buffer, so the buffer has to live as long as `filter`
    // is used. Members are initialised in the order they are declared, so `memory` must also stay
    // above `filter`, or CreateInstance would be handed a pointer that is not set yet.
    std::unique_ptr<unsigned char[]> memory;
    Butterworth* filter;
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();

    explicit ButterworthReference(u32 channels)
        : memory(std::make_unique<unsigned char[]>(Butterworth::GetSize(channels))),
          filter(Butterworth::CreateInstance(nullptr, channels, memory.get())) {}
    // Only the coefficients are replaced. The instance and its histories stay, so calling Design
    // between two Run calls models a change of order in mid-signal.
    void Design(float cutoff, unsigned order) {
        filter->CalculateFilterCoefficients(cutoff, order, 32000.0f, Butterworth::kHighPass);
    }
    std::vector<float> Run(const std::vector<float>& in) {
        std::vector<float> out;
        for (size_t b = 0; b < in.size() / kBlockSamples; ++b) {
            // The block is written to the mixer's input, where the filter reads it. The cast
            // matches the signed offset that iterators take.
            std::copy_n(in.begin() + static_cast<long>(b * kBlockSamples), kBlockSamples,
                        mixer->mpInput->LockChannel(0));
            filter->Filter(mixer.get());
            // Filter swaps the mixer's two buffers, so the result is found under mpInput again.
            // The channel has to be locked anew, as a pointer taken before the call would refer to
            // the other buffer.
            const float* row = mixer->mpInput->LockChannel(0);
            out.insert(out.end(), row, row + kBlockSamples);
        }
        return out;
    }
};

TEST(AudioHighPassButterworth, CutoffAboveTheLimitIsDesignedJustBelowNyquist) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 2);
        ASSERT_TRUE(voice.Create(system, HighPassButterworth::GetPlugInDescRunTime(), 1));
        SetAttribute(system, voice.Effect(), 0, 20000.0f);
        voice.Run(system, 2);
        ButterworthReference reference(1);
        // 20000 Hz is above Nyquist, 16000 Hz at this rate. The design is held at 15840 Hz, which
        // is 0.495 * 32000 and as far below Nyquist as the lower limit of 160 Hz is above zero.
        // The order attribute was not set, so this also pins its default to 4.
        reference.Design(15840.0f, 4);
        EXPECT_EQ(voice.Out(0, 0, 2), reference.Run(voice.In(0, 0, 2)));
    });
}

TEST(AudioHighPassButterworth, ChangingTheOrderRedesignsAndKeepsTheHistories) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 4);
        ASSERT_TRUE(voice.Create(system, HighPassButterworth::GetPlugInDescRunTime(), 1));
        SetAttribute(system, voice.Effect(), 0, 2000.0f);
        voice.Run(system, 2);
        // Only the order changes here, from the default 4 to 2, and the cutoff stays. The plug-in
        // has to redesign for this attribute on its own.
        SetAttribute(system, voice.Effect(), 1, 2.0f);
        voice.Run(system, 2);
        ButterworthReference reference(1);
        reference.Design(2000.0f, 4);
        std::vector<float> expected = reference.Run(voice.In(0, 0, 2));
        // The same reference instance goes on with the new design, so blocks 2 and 3 start from
        // the histories that order 4 left behind.
        reference.Design(2000.0f, 2);
        const std::vector<float> after = reference.Run(voice.In(0, 2, 2));
        expected.insert(expected.end(), after.begin(), after.end());
        EXPECT_EQ(voice.Out(0, 0, 4), expected);

        ButterworthReference cleared(1);
        cleared.Design(2000.0f, 2);
        // This guards the comparison above. If a filter started from zero gave the same blocks,
        // the test could not tell kept histories from cleared ones.
        EXPECT_NE(voice.Out(0, 2, 2), cleared.Run(voice.In(0, 2, 2)))
            << "a cleared filter would sound different";
    });
}

TEST(AudioHighPassButterworth, OrderAttributeOutsideItsRangeActsAsTheNearestOrder) {
    // The attribute is a float, rounded to the nearest whole order and held between 1 and 4. So 9
    // becomes 4, 0 and -3 become 1, and 1.49 becomes 1. The half in 2.5 goes up to 3, which rules
    // out both truncation and rounding halves to even.
    for (const auto& [asked, used] :
         {std::pair{9.0f, 4u}, std::pair{0.0f, 1u}, std::pair{-3.0f, 1u}, std::pair{2.5f, 3u},
          std::pair{1.49f, 1u}}) {
        // Copied into the lambda: clang 14 cannot capture a structured binding.
        WithEffects([&, asked = asked, used = used](System* system, enginetest::TestAllocator&) {
            EffectVoice voice;
            UseNoise(voice, 2);
            ASSERT_TRUE(voice.Create(system, HighPassButterworth::GetPlugInDescRunTime(), 1));
            SetAttribute(system, voice.Effect(), 0, 1000.0f);
            SetAttribute(system, voice.Effect(), 1, asked);
            voice.Run(system, 2);
            ButterworthReference reference(1);
            reference.Design(1000.0f, used);
            EXPECT_EQ(voice.Out(0, 0, 2), reference.Run(voice.In(0, 0, 2))) << asked;
        });
    }
}

TEST(AudioHighPassButterworth, DroppingBelowTheLimitClearsTheHistories) {
    WithEffects([](System* system, enginetest::TestAllocator&) {
        EffectVoice voice;
        UseNoise(voice, 6);
        ASSERT_TRUE(voice.Create(system, HighPassButterworth::GetPlugInDescRunTime(), 1));
        SetAttribute(system, voice.Effect(), 0, 1000.0f);
        voice.Run(system, 2);
        // 100 Hz is under the 160 Hz limit, so block 2 passes unchanged, and that is the block in
        // which the histories must be cleared.
        SetAttribute(system, voice.Effect(), 0, 100.0f);
        voice.Run(system);
        EXPECT_EQ(voice.Out(0, 2, 1), voice.In(0, 2, 1));
        SetAttribute(system, voice.Effect(), 0, 1000.0f);
        voice.Run(system, 2);
        ButterworthReference reference(1);
        reference.Design(1000.0f, 4);
        // The reference starts from zero at block 3. Compare the order change above, where the
        // histories must survive: only switching off clears them.
        EXPECT_EQ(voice.Out(0, 3, 2), reference.Run(voice.In(0, 3, 2)));
    });
}

// ---------------------------------------------------------------------------
// Registration

TEST(AudioEqualiser, PassSectionsJoinTheStandardSetAfterGain) {
    // WithGraph is used here because WithEffects would register the game's effects too, and the
    // last loop expects to find those missing.
    graphtest::WithGraph([](System* system) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        const PlugInDescRunTime* gain = registry->GetPlugInHandle(MakePlugInId('G', 'a', 'i', '0'));
        const PlugInDescRunTime* high = registry->GetPlugInHandle(MakePlugInId('H', 'I', '2', '0'));
        const PlugInDescRunTime* low = registry->GetPlugInHandle(MakePlugInId('L', 'I', '2', '0'));
        const PlugInDescRunTime* pan = registry->GetPlugInHandle(MakePlugInId('P', 'n', '2', '1'));
        const PlugInDescRunTime* rechannel =
            registry->GetPlugInHandle(MakePlugInId('R', 'c', 'h', '0'));
        // The pointers are asserted before the indices are read, so a missing plug-in ends the
        // test instead of dereferencing null.
        ASSERT_NE(gain, nullptr);
        ASSERT_NE(pan, nullptr);
        ASSERT_EQ(high, HighPassIir2::GetPlugInDescRunTime());
        ASSERT_EQ(low, LowPassIir2::GetPlugInDescRunTime());
        ASSERT_NE(rechannel, nullptr);
        // The five must be registered one after another: with gain at index g, the high-pass is g
        // + 1, the low-pass g + 2, pan g + 3 and the rechannel plug-in g + 4. Inserting a plug-in
        // between them breaks these checks.
        EXPECT_EQ(high->mRegistrationIndex, gain->mRegistrationIndex + 1);
        EXPECT_EQ(low->mRegistrationIndex, gain->mRegistrationIndex + 2);
        EXPECT_EQ(pan->mRegistrationIndex, gain->mRegistrationIndex + 3);
        EXPECT_EQ(rechannel->mRegistrationIndex, gain->mRegistrationIndex + 4);
        // The defaults are read in their typed form, which depends on registration. Both values
        // leave their section off at 32 kHz.
        EXPECT_EQ(high->mpParameters[0].mDefault.GetFloat(), 0.0f);
        EXPECT_EQ(low->mpParameters[0].mDefault.GetFloat(), 96000.0f);
        // The others are the game's to register.
        for (u32 id : {MakePlugInId('H', 'P', 'B', '0'), MakePlugInId('H', 'S', '2', '0'),
                       MakePlugInId('L', 'S', '2', '0'), MakePlugInId('D', 'e', 'l', '0')}) {
            EXPECT_EQ(registry->GetPlugInHandle(id), nullptr) << id;
        }
    });
}

}  // namespace
