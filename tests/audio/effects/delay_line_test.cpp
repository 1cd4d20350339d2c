// The delay line and the filters it drives: sizing, the constant-time reset,
// echoes shorter and longer than a block, cross-fades, growth that keeps the
// history, failures, and the all-pass and comb recurrences.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/engine/DelayFilters.h"
#include "audio/engine/DelayLine.h"
#include "audio/engine/SampleBuffer.h"
#include "effects_fixture.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using effectstest::EchoModel;
using effectstest::Noise;
using enginetest::TestAllocator;
using enginetest::WithSystem;

// NaN compares unequal even to itself and survives arithmetic, so a single stray read of it breaks
// an exact comparison.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A line with its filter, scratch and one block of planar input and output.
// The scratch is filled with NaN before every block, so a read of anything
// the line did not load shows in the output.
template <class Filter>
struct Rig {
    DelayLine line;
    Filter filter;
    std::vector<float> local = std::vector<float>(768);
    std::vector<float> inData;
    std::vector<float> outData;
    SampleBuffer in;
    SampleBuffer out;
    int channels = 1;
    IFilter::FilterOutputMode mode = IFilter::kOutputWrite;

    // The sample buffers keep raw pointers into the two vectors, so a Rig must not be copied, or
    // its vectors resized, after this. The tap extent comes from the filter, since it takes part
    // in the size of the ring. Returns what the line's Init does: 1 on success, 0 on failure in
    // these tests.
    int Init(int channelCount, int maximumDelay) {
        channels = channelCount;
        inData.assign(static_cast<size_t>(channels) * kBlockSamples, 0.0f);
        outData.assign(inData.size(), 0.0f);
        in.mpData = inData.data();
        out.mpData = outData.data();
        return line.Init(channels, maximumDelay, filter.mTapExtent);
    }
    // Only declared here: each filter has function names of its own, so the specialisations below
    // fill it in, and a filter without one does not link.
    void Install();
    // One block; `input[c]` holds channel c's 256 samples.
    std::vector<std::vector<float>> Block(const std::vector<std::vector<float>>& input) {
        // The functions, scratch and filter are handed over anew for each block. outData is not
        // cleared: in the adding mode what the caller put there is part of the result.
        Install();
        std::fill(local.begin(), local.end(), kNaN);
        line.SetFilter(&filter);
        line.SetLocalBuffer(local.data(), static_cast<int>(local.size()));
        for (int c = 0; c < channels; ++c) {
            std::copy(input[static_cast<size_t>(c)].begin(), input[static_cast<size_t>(c)].end(),
                      inData.begin() + c * kBlockSamples);
        }
        line.ApplyFilter(kBlockSamples, &in, &out, mode);
        std::vector<std::vector<float>> result;
        for (int c = 0; c < channels; ++c) {
            result.emplace_back(outData.begin() + c * kBlockSamples,
                                outData.begin() + (c + 1) * kBlockSamples);
        }
        return result;
    }
    std::vector<float> Mono(const std::vector<float>& input) { return Block({input})[0]; }
    // Fills the whole ring with a loud value that must never be heard.
    void Dirty() { std::fill(line.mpBuffer, line.mpBuffer + line.mStride * channels, 1000.0f); }
};

// These must stand before the tests: a member has to be specialised before the first use that
// would instantiate it.
template <>
void Rig<DelayFilter>::Install() {
    filter.mApply = &DelayFilter::DelayFilterApplyFunc;
    filter.mReset = &DelayFilter::DelayFilterResetFunc;
}
template <>
void Rig<AllPassFilter>::Install() {
    filter.mApply = &AllPassFilter::AllPassFilterApplyFunc;
    filter.mReset = &AllPassFilter::AllPassFilterResetFunc;
}
template <>
void Rig<CombFilter>::Install() {
    filter.mApply = &CombFilter::CombFilterApplyFunc;
    filter.mReset = &CombFilter::CombFilterResetFunc;
}

std::vector<float> Impulse(size_t at = 0) {
    std::vector<float> block(kBlockSamples, 0.0f);
    block[at] = 1.0f;
    return block;
}

std::vector<float> Silence() {
    return std::vector<float>(kBlockSamples, 0.0f);
}

// `block` counts blocks, not samples: block 2 is samples 512 to 767, and the source must reach
// that far.
std::vector<float> Slice(const std::vector<float>& samples, size_t block) {
    return std::vector<float>(samples.begin() + static_cast<long>(block * kBlockSamples),
                              samples.begin() + static_cast<long>((block + 1) * kBlockSamples));
}

// ---------------------------------------------------------------------------
// Sizing

TEST(AudioDelayLine, InitSizesTheRingWithRoomForAlignedReads) {
    struct Case {
        int channels, maximumDelay, extent;
        int expectMaximum, expectStride;
    };
    const Case cases[] = {
        {1, 0, 1, 256, 288},  // at least a block and the tap extent
        {2, 1000, 1, 1000, 1024},
        {1, 1024, 1, 1024, 1056},  // a multiple of 32 still gets the extra run
        {1, 1000, 2, 1000, 1056},  // the comb reads one further
        {3, 31999, 1, 31999, 32000},
    };
    // A failed ASSERT leaves only the lambda, so the remaining cases still run. For an extent of 1
    // the expected strides are the next multiple of 32 above the maximum: 1000 gives 1024, 1024
    // gives 1056 and 31999 gives 32000.
    for (const Case& c : cases) {
        WithSystem([&](System*, TestAllocator& allocator) {
            DelayLine line;
            ASSERT_EQ(line.Init(c.channels, c.maximumDelay, c.extent), 1);
            EXPECT_EQ(line.mMaximumDelay, c.expectMaximum) << c.maximumDelay;
            EXPECT_EQ(line.mStride, c.expectStride) << c.maximumDelay;
            EXPECT_EQ(line.GetValidDelaySamples(), c.expectMaximum);
            // The ring has to be the latest allocation in the log. Its size is stride times
            // channels times 4 bytes, so the two-channel row asks for 1024 * 2 * 4 = 8192.
            const TestAllocator::Record& record = allocator.mLog.back();
            EXPECT_EQ(record.name, "qz::audio::core::DelayLine::DelayBuffer");
            EXPECT_EQ(record.alignment, 128u);
            EXPECT_EQ(record.size, static_cast<unsigned long>(c.expectStride) *
                                       static_cast<unsigned long>(c.channels) * 4u);
            EXPECT_EQ(line.ResizeNeeded(c.expectStride - 32), false);
            EXPECT_EQ(line.ResizeNeeded(c.expectStride), true);
        });
    }
}

TEST(AudioDelayLine, FailedAllocationsLeaveTheLineAsItWas) {
    WithSystem([](System*, TestAllocator& allocator) {
        DelayLine line;
        // Makes the allocation of that name fail. Init must report 0 and leave no pointer or
        // stride that later calls could take for a ring.
        allocator.mFailName = DelayLine::kBufferName;
        EXPECT_EQ(line.Init(2, 1000, 1), 0);
        EXPECT_EQ(line.mpBuffer, nullptr);
        EXPECT_EQ(line.mStride, 0);
        allocator.mFailName.clear();
        // A capacity whose ring does not fit 32 bits fails rather than wrap
        // into a small ring.
        EXPECT_EQ(line.Init(2, INT_MAX, 1), 0);
        EXPECT_EQ(line.Init(2, INT_MAX - 40, 2), 0);
        EXPECT_EQ(line.mpBuffer, nullptr);
    });

    // A refused growth in the middle of a running echo: the ring, its stride and its maximum must
    // survive, and the blocks after it must still match the model sample for sample. At a delay of
    // 300, block 3 reads samples written in blocks 1 and 2, before the attempt.
    WithSystem([](System*, TestAllocator& allocator) {
        Rig<DelayFilter> rig;
        ASSERT_EQ(rig.Init(1, 1000), 1);
        rig.filter.SetFeedback(0.5f);
        rig.line.Reset(300);
        EchoModel model;
        model.Reset(300, 0.5f);
        const std::vector<float> noise = Noise(6 * kBlockSamples, 7);
        for (size_t b = 0; b < 6; ++b) {
            if (b == 3) {
                allocator.mFailName = DelayLine::kBufferName;
                float* before = rig.line.mpBuffer;
                EXPECT_EQ(rig.line.Resize(20000), 0);
                EXPECT_EQ(rig.line.mpBuffer, before);
                EXPECT_EQ(rig.line.mStride, 1024);
                EXPECT_EQ(rig.line.GetMaximumDelay(), 1000);
                EXPECT_EQ(rig.line.Resize(INT_MAX), 0);
            }
            // SetFeedback also moves the old value into mPreviousFeedback, so repeating it before
            // each block tells the filter that nothing changed: both values are then 0.5.
            rig.filter.SetFeedback(0.5f);
            model.Set(300, 0.5f);
            ASSERT_EQ(rig.Mono(Slice(noise, b)), model.Block(Slice(noise, b))) << "block " << b;
        }
    });
}

// ---------------------------------------------------------------------------
// Reset and short delays

TEST(AudioDelayLine, ResetHidesOldHistoryWithoutClearingTheRing) {
    // The delays sit on and beside 32 and the block of 256, plus the two ends, 1 and the capacity
    // 4000.
    for (int delay : {1, 31, 32, 100, 255, 256, 257, 700, 3999, 4000}) {
        WithSystem([&](System*, TestAllocator&) {
            Rig<DelayFilter> rig;
            ASSERT_EQ(rig.Init(1, 4000), 1);
            // Some history at another delay first, then a ring full of noise.
            rig.line.Reset(50);
            // Runs a block first so that the reset under test starts from a used line rather than
            // a fresh one; the 1000s from Dirty would show at once if old history were heard.
            rig.Mono(Noise(kBlockSamples, 3));
            rig.Dirty();
            rig.filter.DelayFilterResetFunc(&rig.filter);
            rig.line.Reset(delay);
            std::vector<float> out = rig.Mono(Impulse());
            // Long enough to pass the echo by 300 samples: a delay of 4000 runs to 4352, which is
            // 17 blocks. No feedback has been set, so a single 1 is expected and zeros elsewhere.
            while (out.size() < static_cast<size_t>(delay) + 300) {
                const std::vector<float> more = rig.Mono(Silence());
                out.insert(out.end(), more.begin(), more.end());
            }
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], i == static_cast<size_t>(delay) ? 1.0f : 0.0f)
                    << "delay " << delay << " sample " << i;
            }
        });
    }
}

TEST(AudioDelayLine, DelayShorterThanABlockEchoesWithinTheBlock) {
    WithSystem([](System*, TestAllocator&) {
        Rig<DelayFilter> rig;
        ASSERT_EQ(rig.Init(1, 1000), 1);
        rig.filter.SetFeedback(0.5f);
        rig.line.Reset(100);
        std::vector<float> out = rig.Mono(Impulse());
        EXPECT_EQ(out[100], 1.0f);
        EXPECT_EQ(out[200], 0.5f) << "the second echo, in the same block";
        for (int b = 0; b < 3; ++b) {
            rig.filter.SetFeedback(0.5f);
            const std::vector<float> more = rig.Mono(Silence());
            out.insert(out.end(), more.begin(), more.end());
        }
        // Echo k falls at sample 100k with the height 2^-(k-1): 1 at 100, 0.5 at 200, 0.25 at 300.
        // Powers of two are exact in a float, so the comparison needs no tolerance.
        for (size_t i = 0; i < out.size(); ++i) {
            const float expected =
                i >= 100 && i % 100 == 0 ? std::ldexp(1.0f, -static_cast<int>(i / 100 - 1)) : 0.0f;
            ASSERT_EQ(out[i], expected) << i;
        }
    });
}

// ---------------------------------------------------------------------------
// Against the model

TEST(AudioDelayLine, EchoMatchesTheModelThroughChangesOfDelay) {
    struct Step {
        size_t block;
        int delay;
        float feedback;
    };
    struct Case {
        const char* name;
        int channels;
        int start;
        std::vector<Step> steps;
    };
    // The long changes come at block 20, after 5120 samples, so that both taps of the fade read
    // noise and not the silence after the reset.
    const Case cases[] = {
        {"steady long", 1, 4000, {{0, 4000, 0.3f}}},
        {"shrink 4000 to 2000", 1, 4000, {{0, 4000, 0.3f}, {20, 2000, 0.6f}}},
        {"grow 2000 to 4000", 2, 2000, {{0, 2000, 0.6f}, {20, 4000, 0.3f}}},
        {"short to shorter", 1, 100, {{0, 100, 0.5f}, {3, 50, 0.5f}}},
        {"short to long", 1, 50, {{0, 50, -0.7f}, {4, 300, 0.2f}, {9, 40, 0.9f}}},
        {"every block",
         2,
         300,
         {{0, 300, 0.5f},
          {1, 700, 0.5f},
          {2, 100, 0.4f},
          {3, 5, 0.3f},
          {4, 1000, 0.2f},
          {5, 1, 0.1f},
          {6, 4999, 0.8f}}},
        {"block boundaries", 1, 256, {{0, 256, 0.5f}, {5, 288, 0.5f}, {10, 32, 0.5f}}},
    };
    for (const Case& c : cases) {
        WithSystem([&](System*, TestAllocator&) {
            Rig<DelayFilter> rig;
            ASSERT_EQ(rig.Init(c.channels, 5000), 1);
            rig.Dirty();
            rig.line.Reset(c.start);
            std::vector<EchoModel> models(static_cast<size_t>(c.channels));
            for (EchoModel& model : models) {
                model.Reset(c.start, 0.0f);
            }
            std::vector<std::vector<float>> noise;
            for (int ch = 0; ch < c.channels; ++ch) {
                noise.push_back(Noise(30 * kBlockSamples, 11u + static_cast<unsigned>(ch)));
            }
            Step current = c.steps.front();
            size_t nextStep = 0;
            for (size_t b = 0; b < 30; ++b) {
                // Steps must be in ascending order with at most one for a block and none past 29.
                // A step is taken only when its block comes up exactly, so one that is missed
                // would also hold back those after it.
                if (nextStep < c.steps.size() && c.steps[nextStep].block == b) {
                    current = c.steps[nextStep++];
                }
                rig.filter.SetFeedback(current.feedback);
                rig.line.SetDelay(current.delay);
                std::vector<std::vector<float>> input;
                for (int ch = 0; ch < c.channels; ++ch) {
                    input.push_back(Slice(noise[static_cast<size_t>(ch)], b));
                }
                const std::vector<std::vector<float>> out = rig.Block(input);
                for (int ch = 0; ch < c.channels; ++ch) {
                    EchoModel& model = models[static_cast<size_t>(ch)];
                    model.Set(current.delay, current.feedback);
                    ASSERT_EQ(out[static_cast<size_t>(ch)],
                              model.Block(input[static_cast<size_t>(ch)]))
                        << c.name << ", block " << b << ", channel " << ch;
                }
            }
        });
    }
}

TEST(AudioDelayLine, ChangeOfDelayCrossFadesWithThePreviousFeedbackOnTheOldTap) {
    WithSystem([](System*, TestAllocator&) {
        Rig<DelayFilter> rig;
        ASSERT_EQ(rig.Init(1, 5000), 1);
        rig.filter.SetFeedback(0.25f);
        rig.line.Reset(4000);
        // One impulse the old tap meets at sample 10 of block 20, one the new
        // tap meets at sample 20.
        const size_t start = 20 * kBlockSamples;
        std::vector<float> input(21 * kBlockSamples, 0.0f);
        // Block 20 starts at sample 5120, so the impulses go in at 5120 - 4000 + 10 = 1130 and
        // 5120 - 2000 + 20 = 3140. Neither is heard earlier: the first comes back at 5130 by the
        // old delay, and the second would only do so at 7140.
        input[start - 4000 + 10] = 1.0f;
        input[start - 2000 + 20] = 1.0f;
        for (size_t b = 0; b < 20; ++b) {
            rig.filter.SetFeedback(0.25f);
            rig.Mono(Slice(input, b));
        }
        // One call only: it makes 0.25 the previous feedback, which the old tap must use for this
        // block.
        rig.filter.SetFeedback(0.5f);
        rig.line.SetDelay(2000);
        const std::vector<float> out = rig.Mono(Silence());
        for (size_t i = 0; i < kBlockSamples; ++i) {
            // The numbers fit a fade over 128 samples in which the old tap weighs (127 - i) / 128,
            // so 117/128 at sample 10, and the new one (i + 1) / 128, so 21/128 at sample 20; the
            // two weights add up to 1.
            const float expected = i == 10 ? 117.0f / 128.0f : i == 20 ? 21.0f / 128.0f : 0.0f;
            ASSERT_EQ(out[i], expected) << i;
        }
        // What entered the line comes back 2000 samples on: the old tap with
        // its weight and the feedback before the change, the new with the new.
        std::vector<float> later;
        for (int b = 0; b < 9; ++b) {
            rig.filter.SetFeedback(0.5f);
            const std::vector<float> more = rig.Mono(Silence());
            later.insert(later.end(), more.begin(), more.end());
        }
        // `later` begins one block after the start of the fade, hence the 256 taken off: 2000 -
        // 256 + 10 = 1754 and then 1764, both inside the nine blocks of 2304 samples.
        EXPECT_EQ(later[2000 - 256 + 10], 0.25f * (117.0f / 128.0f));
        EXPECT_EQ(later[2000 - 256 + 20], 0.5f * (21.0f / 128.0f));
    });
}

// ---------------------------------------------------------------------------
// Growth

TEST(AudioDelayLine, GrowingKeepsTheEchoAndValidHistoryCatchesUpABlockAtATime) {
    WithSystem([](System*, TestAllocator&) {
        Rig<DelayFilter> rig;
        ASSERT_EQ(rig.Init(1, 1000), 1);
        rig.filter.SetFeedback(0.5f);
        rig.line.Reset(800);
        std::vector<float> out = rig.Mono(Impulse());
        // Five blocks, so the write position is mid-ring when it grows.
        for (int b = 1; b < 5; ++b) {
            rig.filter.SetFeedback(0.5f);
            const std::vector<float> more = rig.Mono(Silence());
            out.insert(out.end(), more.begin(), more.end());
        }
        // 1280 samples have gone through a ring with a stride of 1024, so it has wrapped and the
        // growth has to keep the history in order. The echo at 800 is out already; those from 1600
        // on depend on what was carried over.
        EXPECT_EQ(rig.line.GetValidDelaySamples(), 1000);
        ASSERT_EQ(rig.line.Resize(5000), 1);
        EXPECT_EQ(rig.line.mStride, 5024);
        EXPECT_EQ(rig.line.GetValidDelaySamples(), 1024) << "the old stride";
        std::vector<int> valid;
        for (int b = 5; b < 26; ++b) {
            rig.filter.SetFeedback(0.5f);
            rig.line.SetDelay(800);
            const std::vector<float> more = rig.Mono(Silence());
            out.insert(out.end(), more.begin(), more.end());
            valid.push_back(rig.line.GetValidDelaySamples());
        }
        // One block of 256 is added each time: 1024 + 256 = 1280, then 1536. After sixteen blocks
        // the sum would be 5120, so the cap of 5000 applies well before the last of the 21.
        EXPECT_EQ(valid[0], 1280);
        EXPECT_EQ(valid[1], 1536);
        EXPECT_EQ(valid.back(), 5000) << "capped by the new maximum";
        for (size_t i = 0; i < out.size(); ++i) {
            const float expected =
                i >= 800 && i % 800 == 0 ? std::ldexp(1.0f, -static_cast<int>(i / 800 - 1)) : 0.0f;
            ASSERT_EQ(out[i], expected) << i;
        }
    });
}

TEST(AudioDelayLine, GrowingWithoutARingIsAnInit) {
    WithSystem([](System*, TestAllocator&) {
        DelayLine line;
        ASSERT_EQ(line.Init(2, 300, 1), 1);
        // Release drops the ring and the maximum, but the channel count stays, and Resize takes
        // the 2 from there.
        line.Release();
        EXPECT_EQ(line.mpBuffer, nullptr);
        EXPECT_EQ(line.GetMaximumDelay(), 0);
        ASSERT_EQ(line.Resize(2000), 1);
        EXPECT_EQ(line.mStride, 2016);
        EXPECT_EQ(line.mChannels, 2);
        // A capacity the stride already holds is only recorded.
        ASSERT_EQ(line.Resize(1500), 1);
        EXPECT_EQ(line.mStride, 2016);
        EXPECT_EQ(line.GetMaximumDelay(), 1500);
    });
}

// ---------------------------------------------------------------------------
// Filters

TEST(AudioDelayFilter, FeedbackIsLimitedToPlusMinus0_99) {
    // Values beyond the limit are clamped with their sign. NaN becomes 0, since as feedback it
    // would turn all that re-enters the line into NaN.
    const std::pair<float, float> cases[] = {
        {1.5f, 0.99f},    {-3.0f, -0.99f}, {0.995f, 0.99f}, {0.5f, 0.5f},
        {-0.99f, -0.99f}, {0.0f, 0.0f},    {kNaN, 0.0f},
    };
    for (const auto& [asked, stored] : cases) {
        DelayFilter filter;
        filter.SetFeedback(0.25f);
        filter.SetFeedback(asked);
        EXPECT_EQ(filter.mFeedback, stored) << asked;
        EXPECT_EQ(filter.mPreviousFeedback, 0.25f);
    }
}

TEST(AudioFlushDenormal, FlushesTinyValuesAndKeepsOrdinaryOnes) {
    // 1e-40 and -1e-39 are subnormal floats, but 1e-30 is an ordinary one, so the limit lies above
    // the subnormal range, which ends near 1.2e-38.
    const std::pair<float, float> cases[] = {
        {1.0e-40f, 0.0f}, {-1.0e-39f, 0.0f}, {1.0e-30f, 0.0f}, {0.25f, 0.25f}, {-1.0f, -1.0f},
    };
    for (const auto& [value, expected] : cases) {
        float x = value;
        EXPECT_EQ(FlushDenormal(x), expected) << value;
        EXPECT_EQ(x, expected);
    }
}

TEST(AudioAllPassFilter, ImpulseResponseIsTheSchroederAllPass) {
    for (int delay : {50, 300}) {
        WithSystem([&](System*, TestAllocator&) {
            Rig<AllPassFilter> rig;
            ASSERT_EQ(rig.Init(1, 1000), 1);
            rig.Dirty();
            const float g = 0.5f;
            const float outputGain = 0.8f;
            rig.filter.SetGains(g, outputGain);
            rig.line.Reset(delay);
            std::vector<float> out = rig.Mono(Impulse());
            for (int b = 0; b < 12; ++b) {
                const std::vector<float> more = rig.Mono(Silence());
                out.insert(out.end(), more.begin(), more.end());
            }
            // outputGain * (g + z^-D) / (1 + g z^-D): g, then (1 - g^2)(-g)^(k-1).
            double energy = 0.0;
            // With g = 0.5 and a gain of 0.8 the samples are 0.4 at 0, then 0.6, -0.3 and 0.15 at
            // one, two and three delays.
            for (size_t i = 0; i < out.size(); ++i) {
                double expected = 0.0;
                if (i == 0) {
                    expected = outputGain * g;
                } else if (i % static_cast<size_t>(delay) == 0) {
                    const int k = static_cast<int>(i / static_cast<size_t>(delay));
                    expected = outputGain * (1.0 - g * g) * std::pow(-g, k - 1);
                }
                ASSERT_NEAR(out[i], expected, 1e-7) << "delay " << delay << " sample " << i;
                energy += static_cast<double>(out[i]) * out[i];
            }
            // The squares sum to 0.8 * 0.8 = 0.64. Thirteen blocks are 3328 samples, which at a
            // delay of 300 leaves out the echoes from the twelfth on; together they hold about
            // 1e-7, inside the tolerance.
            EXPECT_NEAR(energy, outputGain * outputGain, 1e-6) << "an all-pass keeps the energy";

            // A change of delay is not cross-faded: the faded part is silent
            // and silence enters the line.
            rig.line.SetDelay(delay + 10);
            // Ones rather than silence, since an input passed straight through would then show as
            // 0.4 in the first half.
            const std::vector<float> changed = rig.Mono(std::vector<float>(kBlockSamples, 1.0f));
            for (size_t i = 0; i < 128; ++i) {
                ASSERT_EQ(changed[i], 0.0f) << i;
            }
            for (size_t i = 128; i < kBlockSamples; ++i) {
                ASSERT_FALSE(std::isnan(changed[i])) << i;
            }
        });
    }
}

TEST(AudioCombFilter, ReverbSettingIsACombWithALowPassInItsFeedback) {
    // g0 = g2 = -G1, g1 = -G2, g3 = 1/6 on a line of delay M + 1:
    // w[n] = x[n] + G1 w[n-1] + G2 w[n-M], y[n] = (w[n-M] - G1 w[n-M-1]) / 6.
    for (int m : {50, 700}) {
        for (IFilter::FilterOutputMode mode : {IFilter::kOutputWrite, IFilter::kOutputAdd}) {
            WithSystem([&](System*, TestAllocator&) {
                Rig<CombFilter> rig;
                ASSERT_EQ(rig.Init(1, 1000), 1);
                rig.Dirty();
                rig.mode = mode;
                // G1 + G2 is 0.9, below 1, so the recursion is stable and rounding differences
                // between float and double stay small.
                const double g1 = 0.3;
                const double g2 = 0.6;
                rig.filter.SetGains(static_cast<float>(-g1), static_cast<float>(-g2),
                                    static_cast<float>(-g1), 1.0f / 6.0f);
                rig.filter.CombFilterResetFunc(&rig.filter);
                // The oldest value needed is w[n-M-1], hence M + 1.
                rig.line.Reset(m + 1);
                const std::vector<float> x = Noise(10 * kBlockSamples, 5);
                std::vector<double> w;
                // Before the start w reads as 0, like the line after its reset, even though the
                // ring was dirtied.
                auto at = [&](long long n) { return n < 0 ? 0.0 : w[static_cast<size_t>(n)]; };
                for (size_t b = 0; b < 10; ++b) {
                    // Block does not clear the output, so the 0.25 must vanish when writing and be
                    // added to when adding.
                    std::fill(rig.outData.begin(), rig.outData.end(), 0.25f);
                    const std::vector<float> out = rig.Mono(Slice(x, b));
                    for (size_t i = 0; i < kBlockSamples; ++i) {
                        const long long n = static_cast<long long>(b * kBlockSamples + i);
                        w.push_back(x[static_cast<size_t>(n)] + g1 * at(n - 1) + g2 * at(n - m));
                        double y = (at(n - m) - g1 * at(n - m - 1)) / 6.0;
                        if (mode == IFilter::kOutputAdd) {
                            y += 0.25;
                        }
                        ASSERT_NEAR(out[i], y, 1e-5) << "M " << m << " sample " << n;
                    }
                }
                // mState carries w[n-1] across the block boundary, which the low-pass term of the
                // next block needs.
                EXPECT_NEAR(rig.filter.mState, w.back(), 1e-4) << "the last value written";
            });
        }
    }
}

}  // namespace
