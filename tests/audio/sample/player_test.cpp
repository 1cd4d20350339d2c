// SndPlayer1 end to end: memory, streamed and part-streamed samples through
// the PCM and XAS codecs, loops, start times, seeks, stops, the request ring
// and the stream pool, pulled the way the mixer pulls.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/engine/StreamPool.h"
#include "audio/engine/Voice.h"
#include "core/files/stream/StreamRecords.h"
#include "graph_fixture.h"
#include "sample_fixture.h"
#include "xas_encoder.h"

namespace {

using namespace qz::audio::core;
using sampletest::PlayerRig;
using sampletest::WithEngine;
using samplewriter::Codec;
using samplewriter::SampleFiles;
using samplewriter::SampleOptions;

constexpr u32 kMusic = MakePlugInId('M', 'u', 's', 'c');

using Channels = std::vector<std::vector<int16_t>>;

// What the game must play for `channels` written in chunks of `chunk`
// samples (chunk boundaries at multiples of `chunk` and at `loopStart`).
std::vector<std::vector<float>> Expected(const Channels& channels, Codec codec, size_t chunk,
                                         size_t loopStart = 0) {
    // Needs at least one channel, and all of them as long as the first, whose length drives the
    // cutting.
    std::vector<std::vector<float>> out(channels.size());
    const size_t length = channels[0].size();
    for (size_t start = 0; start < length;) {
        size_t end = std::min(length, start + chunk);
        // Cuts a chunk short so that the loop starts on a chunk of its own. With chunks of 1024
        // and a loop start of 1500 the pieces are 0 to 1024, 1024 to 1500, then 1500 to 2524.
        if (start < loopStart && end > loopStart) {
            end = loopStart;
        }
        Channels piece;
        for (const auto& channel : channels) {
            piece.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(start),
                               channel.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // Each piece is encoded and decoded alone, so the reference has its cuts at the same
        // samples as the chunks in the file. That lets the tests compare floats for equality.
        if (codec == Codec::kXas1) {
            const auto decoded = samplewriter::DecodeXas1Reference(
                samplewriter::EncodeXas1(piece), static_cast<uint32_t>(channels.size()),
                static_cast<uint32_t>(end - start));
            for (size_t c = 0; c < channels.size(); ++c) {
                out[c].insert(out[c].end(), decoded[c].begin(), decoded[c].end());
            }
        } else {
            for (size_t c = 0; c < channels.size(); ++c) {
                for (int16_t sample : piece[c]) {
                    // Dividing a 16-bit value by 32768 is exact in a float, so PCM output can be
                    // compared without a tolerance.
                    out[c].push_back(static_cast<float>(sample) / 32768.0f);
                }
            }
        }
        start = end;
    }
    return out;
}

// Index of the first differing sample of `got` against `want` from
// `offset`, or -1 when all of `want` matches.
long FirstDifference(const std::vector<float>& got, size_t offset, const std::vector<float>& want) {
    for (size_t i = 0; i < want.size(); ++i) {
        // Output that ends too early counts as a difference at the first missing sample, while
        // samples beyond the end of `want` are ignored.
        if (offset + i >= got.size() || got[offset + i] != want[i]) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Requests the stream holds that are queued, being read or read through.
int LiveStreamRequests(const StreamPool* pool) {
    // Looks at the first stream of the pool alone, which is enough for the pools that MakePool
    // creates. The pool must exist.
    const qz::core::filesys::StreamStruct* stream = pool->mpDescs[0].mpStream->mpStream;
    int live = 0;
    for (int i = 0; i < stream->mRequestCount; ++i) {
        const int state = stream->mpRequests[i].mState;
        live += state >= 1 && state <= 3 ? 1 : 0;
    }
    return live;
}

// Runs passes until the player has fed its first two chunks (the memory
// chunk of play type 2 is not enough), without recording.
void WaitUntilFed(PlayerRig& rig) {
    // The number of passes is bounded, so a player that never gets data fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 200 && rig.Player()->FeedSlots()[1].mState == SndPlayer1::kFeedFree; ++i) {
        rig.Pass();
        PlayerRig::WaitForDisc();
    }
    // A failed ASSERT leaves just this helper; the calling test goes on and reports its own
    // failures as well.
    ASSERT_NE(rig.Player()->FeedSlots()[1].mState, SndPlayer1::kFeedFree);
}

// The pool is created under the system's lock. EXPECT is used because ASSERT cannot return from a
// function that has a result.
StreamPool* MakePool(System* system) {
    system->Lock();
    StreamPool* pool = StreamPool::CreateInstance(kMusic, 1, 65536, 4, system, nullptr, 0);
    system->Unlock();
    EXPECT_NE(pool, nullptr);
    return pool;
}

// Release does not have to remove the pool at once, so passes run until its id is no longer found,
// at most 100. Callers end the scope of their PlayerRig first, so that no player is left when the
// pool goes, and the next case can create a pool under the same id.
void ReleasePool(System* system, StreamPool* pool) {
    system->Lock();
    pool->Release();
    system->Unlock();
    for (int i = 0; i < 100 && StreamPool::GetInstance(kMusic) != nullptr; ++i) {
        graphtest::Pass(system);
        PlayerRig::WaitForDisc();
    }
    EXPECT_EQ(StreamPool::GetInstance(kMusic), nullptr);
}

TEST(SndPlayer1, PlaysEveryPlayTypeExactlyAsTheEncoderDecodes) {
    struct Case {
        Codec codec;
        uint8_t playType;
        uint8_t version;
        uint8_t channels;
    };
    const std::vector<Case> cases = {
        {Codec::kPcm16Big, 0, 1, 2}, {Codec::kXas1, 0, 1, 2}, {Codec::kXas1, 0, 0, 1},
        {Codec::kXas1, 1, 1, 2},     {Codec::kXas1, 1, 0, 3}, {Codec::kXas1, 2, 1, 2},
        {Codec::kPcm16Big, 2, 0, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "play type " << int{test.playType} << " version "
                                        << int{test.version} << " codec " << int(test.codec));
        // Every channel gets its own frequency, 220, 440 and 660 Hz, so exchanged channels cannot
        // pass as correct.
        Channels channels;
        for (uint8_t c = 0; c < test.channels; ++c) {
            channels.push_back(sampletest::Sine(10000, 220.0 * (c + 1), 0.5));
        }
        SampleOptions options;
        options.codec = test.codec;
        options.playType = test.playType;
        options.version = test.version;
        // 10000 samples make nine full chunks and a last one of 784, so the end of the sample also
        // tests a short chunk.
        options.chunkSamples = 1024;
        const SampleFiles files = sampletest::Write(channels, options);
        const auto expected = Expected(channels, test.codec, 1024);
        filestest::DiscDirectory disc;
        disc.Write("song.sns", files.sns);
        WithEngine(
            [&](System* system) {
                // Play type 0 lies wholly in memory and plays without a pool or a file name.
                StreamPool* pool = test.playType != 0 ? MakePool(system) : nullptr;
                {
                    PlayerRig rig(system, test.channels);
                    const float id = rig.Play(files.snr.data(),
                                              test.playType != 0 ? "song.sns" : nullptr, kMusic);
                    EXPECT_EQ(id, 1.0f);
                    // Passes here record nothing, so the time the disc takes does not show up as
                    // leading silence and the output can be compared from index 0.
                    WaitUntilFed(rig);
                    const auto [bytes, loaded] = rig.QueryBufferStatus(id);
                    if (test.playType == 0) {
                        EXPECT_EQ(bytes, 0.0f);
                        EXPECT_EQ(loaded, 1.0f);
                    } else {
                        // The fed chunks and what the reader holds ready.
                        EXPECT_GT(bytes, 0.0f);
                    }
                    // An id that no play has returned yields zeros instead of the status of the
                    // current request.
                    EXPECT_EQ(rig.QueryBufferStatus(id + 7.0f), std::make_pair(0.0f, 0.0f));
                    // 40 blocks of 256 samples, 240 samples more than the sample has, which must
                    // come out as silence.
                    rig.Run(10240);
                    for (uint8_t c = 0; c < test.channels; ++c) {
                        EXPECT_EQ(FirstDifference(rig.Output(c), 0, expected[c]), -1)
                            << "channel " << int{c};
                        for (size_t i = 10000; i < 10240; ++i) {
                            ASSERT_EQ(rig.Output(c)[i], 0.0f) << "silent after the end";
                        }
                    }
                    // One more block gives the player the chance to report the end before the
                    // request is asked about.
                    rig.Block();
                    EXPECT_EQ(rig.RequestDone(id), 1.0f);
                }
                if (pool != nullptr) {
                    ReleasePool(system, pool);
                }
            },
            &disc);
    }
}

TEST(SndPlayer1, LoopsRepeatExactlyWithTwoLoopSectionsQueuedAhead) {
    struct Case {
        uint8_t playType;
        uint32_t loopStart;
    };
    // Loop starts inside the memory chunk (0) and in the streamed part.
    const std::vector<Case> cases = {{0, 2048}, {1, 2048}, {1, 0}, {2, 0}, {2, 3072}};
    // The sample has 5000 samples, so a loop start of 2048 leaves a loop of 2952 samples. Its last
    // chunk is a short one, which puts the jump back right after a partly filled chunk.
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << "play type " << int{test.playType} << " loop " << test.loopStart);
        const Channels channels = {sampletest::Sine(5000, 440.0, 0.4)};
        SampleOptions options;
        options.playType = test.playType;
        options.loop = true;
        options.loopStart = test.loopStart;
        options.chunkSamples = 1024;
        const SampleFiles files = sampletest::Write(channels, options);
        const auto whole = Expected(channels, Codec::kXas1, 1024, test.loopStart)[0];
        // Every repeat must equal the first time through the loop bit for bit, so nothing decoded
        // before the jump may leak into the chunk after it.
        const std::vector<float> loop(whole.begin() + test.loopStart, whole.end());
        filestest::DiscDirectory disc;
        disc.Write("loop.sns", files.sns);
        WithEngine(
            [&](System* system) {
                StreamPool* pool = test.playType != 0 ? MakePool(system) : nullptr;
                {
                    PlayerRig rig(system, 1);
                    rig.Play(files.snr.data(), test.playType != 0 ? "loop.sns" : nullptr, kMusic);
                    rig.Pass();
                    // The count is taken after a single pass, so the requests must be queued when
                    // the play starts and not when the first end comes near.
                    if (test.playType == 1) {
                        EXPECT_EQ(LiveStreamRequests(pool), 3) << "initial section and two loops";
                    }
                    // The memory chunk already covers the start, and the loop section begins at
                    // sample 0 of the same data, so no separate request for the first time through
                    // is needed.
                    if (test.playType == 2 && test.loopStart == 0) {
                        EXPECT_EQ(LiveStreamRequests(pool), 2) << "two loop sections, no initial";
                    }
                    WaitUntilFed(rig);
                    // Plays the sample once and then the loop three times: for a loop start of
                    // 2048 that is 5000 + 3 * 2952 = 13856 samples.
                    rig.Run(whole.size() + 3 * loop.size());
                    const std::vector<float>& out = rig.Output(0);
                    EXPECT_EQ(FirstDifference(out, 0, whole), -1);
                    for (size_t pass = 0; pass < 3; ++pass) {
                        EXPECT_EQ(FirstDifference(out, whole.size() + pass * loop.size(), loop), -1)
                            << "loop pass " << pass << " play type " << int{test.playType}
                            << " loop start " << test.loopStart << " got "
                            << out[whole.size() + pass * loop.size()] << " want " << loop[0];
                    }
                    if (test.playType == 1) {
                        // Each end fed queued one more section.
                        EXPECT_GE(LiveStreamRequests(pool), 2);
                    }
                    // The length in seconds is that of the sample played once, however often the
                    // loop has repeated.
                    EXPECT_EQ(rig.Attribute(2), 5000.0 / 32000.0);
                }
                if (pool != nullptr) {
                    ReleasePool(system, pool);
                }
            },
            &disc);
    }
}

// A mono "P6B0" memory sample of `length` samples of value base + index.
SampleFiles PcmSample(size_t length, int16_t base, uint32_t rate = 32000, uint8_t channels = 1) {
    // All channels get the same ramp. As each value is the base plus the index, an output value
    // tells which sample it came from: with base 1000, 1999 / 32768 is sample 999. The base plus
    // the length must stay within 16 bits.
    Channels data(channels, sampletest::Ramp(length, base, 1));
    SampleOptions options;
    options.codec = Codec::kPcm16Big;
    options.sampleRate = rate;
    options.chunkSamples = 512;
    return sampletest::Write(data, options);
}

TEST(SndPlayer1, AStartTimeAheadGivesSilenceToTheExactSample) {
    const SampleFiles files = PcmSample(1000, 1000);
    struct Case {
        double startTime;
        double modifiedTo;  // 0: not modified
        size_t firstSample;
    };
    // 1.5 s falls inside block 187 (47,872): 128 zeros there. A later start
    // moved earlier before it has come counts from the new time.
    const std::vector<Case> cases = {{1.5, 0.0, 48000}, {2.0, 0.75, 24000}};
    // Times become samples at 32000 Hz: 1.5 s is 48000, and 0.75 s is 24000, in block 93 (23808)
    // after 192 zeros.
    for (const Case& test : cases) {
        WithEngine([&](System* system) {
            PlayerRig rig(system, 1);
            const float id = rig.Play(files.snr.data(), nullptr, 0, test.startTime);
            // The change is made before the first block is pulled, while the request is still
            // waiting for its old start time.
            if (test.modifiedTo != 0.0) {
                rig.ModifyStartTime(id, test.modifiedTo);
            }
            const size_t startBlock = test.firstSample / 256;
            size_t silentBlocks = 0;
            while (rig.Output(0).size() < test.firstSample + 1000) {
                const BufferStatus status = rig.Block();
                // Counts just the blocks that lie wholly before the start. They must be reported
                // as unavailable, which differs from a block delivered with zeros in it, yet the
                // output still grows by 256 for each.
                if (rig.Output(0).size() <= startBlock * 256) {
                    silentBlocks += status == kBufferUnavailable ? 1 : 0;
                }
            }
            // Nothing until the start's block; then zeros to the exact sample.
            EXPECT_EQ(silentBlocks, startBlock);
            const std::vector<float>& out = rig.Output(0);
            for (size_t i = 0; i < test.firstSample; ++i) {
                ASSERT_EQ(out[i], 0.0f) << i;
            }
            EXPECT_EQ(out[test.firstSample], 1000.0f / 32768.0f);
            EXPECT_EQ(out[test.firstSample + 999], 1999.0f / 32768.0f);
        });
    }
}

TEST(SndPlayer1, AOneSlotPlayerDropsPlaysWhileBusyAndReportsThemDoneWhenIdle) {
    const SampleFiles files = PcmSample(1000, 100);
    WithEngine([&](System* system) {
        // The last argument gives the player a single request slot, which the first play occupies.
        PlayerRig rig(system, 1, 1);
        const float first = rig.Play(files.snr.data());
        const float second = rig.Play(files.snr.data());
        const float third = rig.Play(files.snr.data());
        // Dropped plays still get ids of their own, so a caller cannot tell from the id that the
        // play will not be heard.
        EXPECT_EQ(second, 2.0f);
        EXPECT_EQ(third, 3.0f);
        rig.Block();
        // The dropped ids must not count as done while the first sample still plays, although
        // nothing is stored for them.
        for (float id : {first, second, third}) {
            EXPECT_EQ(rig.RequestDone(id), 0.0f) << id;
        }
        rig.Pass();
        for (float id : {first, second, third}) {
            EXPECT_EQ(rig.RequestDone(id), 0.0f) << id;
        }
        EXPECT_EQ(rig.Attribute(0), 1.0);
        // One block of 256 samples has been pulled, so the play position is 0.008 s.
        EXPECT_EQ(rig.Attribute(1), 256.0 / 32000.0);
        rig.Run(1024 + 256);
        for (float id : {first, second, third}) {
            EXPECT_EQ(rig.RequestDone(id), 1.0f) << id;
        }
        // One play only: the rest is silence.
        EXPECT_EQ(rig.Output(0)[999], 1099.0f / 32768.0f);
        EXPECT_EQ(rig.Output(0)[1000], 0.0f);
        EXPECT_EQ(rig.Output(0)[1100], 0.0f);
    });
}

TEST(SndPlayer1, StopFadesTheLastValuesOverSixtyFourSamplesAcrossCalls) {
    const SampleFiles files = PcmSample(5000, 16384);
    WithEngine([&](System* system) {
        PlayerRig rig(system, 1);
        // A stop with nothing played has nothing to fade from.
        rig.Stop();
        rig.Pass();
        const float id = rig.Play(files.snr.data());
        // Requests take effect in a pass, so one is needed after Play and again after Stop before
        // the next pull shows the result.
        rig.Pass();
        sampletest::Pull pull = rig.PullOnce(100);
        ASSERT_EQ(pull.count, 100u);
        EXPECT_EQ(pull.samples[0][0], 0.5f);
        // The fade starts from the last value delivered, 16483 / 32768, and not from the next
        // sample of the data.
        const float last = pull.samples[0][99];
        rig.Stop();
        rig.Pass();
        pull = rig.PullOnce(40);
        ASSERT_EQ(pull.count, 40u);
        const float step = last / 64.0f;
        float value = last;
        for (int i = 0; i < 40; ++i) {
            // Subtracts step by step, because last - i * step would round differently and the
            // comparison is exact.
            value -= step;
            EXPECT_EQ(pull.samples[0][i], value) << i;
        }
        pull = rig.PullOnce(40);
        // 40 samples of the fade are already out, so 24 of the 64 remain and the pull returns
        // fewer than asked for. Repeated subtraction may leave a tiny rest, hence the tolerance at
        // the end.
        ASSERT_EQ(pull.count, 24u);
        EXPECT_NEAR(pull.samples[0][23], 0.0f, 1e-6f);
        pull = rig.PullOnce(10);
        EXPECT_EQ(pull.status, kBufferUnavailable);
        rig.Block();
        EXPECT_EQ(rig.RequestDone(id), 1.0f);
    });
}

TEST(SndPlayer1, ANewFormatIsAnnouncedByOneEmptyPull) {
    const SampleFiles mono = PcmSample(300, 10, 32000, 1);
    const SampleFiles stereo = PcmSample(300, 10, 22050, 2);
    WithEngine([&](System* system) {
        // The rig is set up for two channels, so the mono sample already counts as a new format.
        PlayerRig rig(system, 2);
        rig.Play(mono.snr.data());
        rig.Play(stereo.snr.data());
        rig.Pass();
        sampletest::Pull pull = rig.PullOnce(256);
        // The empty pull reports kBufferAvailable: a count of 0 here announces the format and must
        // not be taken for the end of the sound.
        EXPECT_EQ(pull.status, kBufferAvailable);
        EXPECT_EQ(pull.count, 0u);
        EXPECT_EQ(pull.channels, 1);
        EXPECT_EQ(pull.rate, 32000.0f);
        pull = rig.PullOnce(256);
        EXPECT_EQ(pull.count, 256u);
        pull = rig.PullOnce(256);
        // The mono sample has 300 - 256 = 44 samples left. The pull stops there, since one buffer
        // cannot hold two formats, and the next pulls ask for the remaining 212 of the 256.
        EXPECT_EQ(pull.count, 44u);
        pull = rig.PullOnce(212);
        EXPECT_EQ(pull.count, 0u);
        EXPECT_EQ(pull.channels, 2);
        EXPECT_EQ(pull.rate, 22050.0f);
        pull = rig.PullOnce(212);
        EXPECT_EQ(pull.count, 212u);
        // The first stereo sample arrives in the pull after the announcement, so the change of
        // format loses nothing.
        EXPECT_EQ(pull.samples[1][0], 10.0f / 32768.0f);
    });
}

TEST(SndPlayer1, ASoughtStartBeginsExactlyAtTheRequestedSample) {
    const Channels channels = {sampletest::Ramp(40000, -20000, 1)};
    SampleOptions options;
    options.codec = Codec::kPcm16Big;
    options.playType = 1;
    options.chunkSamples = 4096;
    SampleFiles files = sampletest::Write(channels, options);
    // The start at 0.5 s is sample 16000, in the chunk that covers 12288 to 16383. Without preroll
    // 3712 samples are skipped; with 1000 it is 2712 plus the preroll. Either way the output has
    // to begin at the same sample.
    for (uint16_t preroll : {uint16_t{0}, uint16_t{1000}}) {
        SCOPED_TRACE(testing::Message() << "preroll " << preroll);
        // The same records with a preroll: decoded and dropped.
        samplewriter::SeekTableFields seek;
        seek.version = 1;
        seek.sectionType = 1;
        seek.preroll = preroll;
        seek.headerData = samplewriter::WriteSampleHeader(files.header);
        for (uint32_t samples : files.chunkSamples) {
            // A mono 16-bit chunk takes 8 bytes of header and 2 for each sample, 8200 for a full
            // one. These sizes add up to the file offset that the stream is opened at, so they
            // must match the file exactly.
            seek.records.push_back(
                {static_cast<int32_t>(8 + samples * 2), 0, static_cast<int32_t>(samples), 1});
        }
        const samplewriter::Bytes table = samplewriter::WriteSeekTable(seek);
        filestest::DiscDirectory disc;
        disc.Write("seek.sns", files.sns);
        WithEngine(
            [&](System* system) {
                StreamPool* pool = MakePool(system);
                {
                    PlayerRig rig(system, 1);
                    // No header given: the seek table's header data is used.
                    rig.Play(nullptr, "seek.sns", kMusic, 0.0, 0.5, table.data());
                    WaitUntilFed(rig);
                    rig.Run(2048);
                    EXPECT_EQ(rig.Output(0)[0], static_cast<float>(-20000 + 16000) / 32768.0f);
                    EXPECT_EQ(rig.Output(0)[2047], static_cast<float>(-20000 + 18047) / 32768.0f);
                    rig.Pass();
                    // The position counts from the start of the sample, so the part that was
                    // sought over is included.
                    EXPECT_EQ(rig.Attribute(1), (16000.0 + 2048.0) / 32000.0);
                }
                ReleasePool(system, pool);
            },
            &disc);
    }
}

TEST(SndPlayer1, AMemorySampleSeeksFromItsDataAndIgnoresOffsetsOffItsChunks) {
    const SampleFiles files = PcmSample(4096, 200);  // chunks of 512 samples, 1032 bytes
    struct Case {
        int32_t chunkBytes;  // what the table says each chunk takes
        size_t firstSample;
    };
    // Offsets that fall between chunks are not followed: play from the start.
    const std::vector<Case> cases = {{1032, 1000}, {1000, 0}};
    for (const Case& test : cases) {
        samplewriter::SeekTableFields seek;
        for (int i = 0; i < 8; ++i) {
            seek.records.push_back({test.chunkBytes, 0, 512, 1});
        }
        const samplewriter::Bytes table = samplewriter::WriteSeekTable(seek);
        WithEngine([&](System* system) {
            PlayerRig rig(system, 1);
            // 1000 / 32000 is 1 / 32, which a double holds exactly, so the seek target does not
            // depend on rounding.
            rig.Play(files.snr.data(), nullptr, 0, 0.0, 1000.0 / 32000.0, table.data());
            rig.Run(512);
            EXPECT_EQ(rig.Output(0)[0], static_cast<float>(200 + test.firstSample) / 32768.0f)
                << test.chunkBytes;
            EXPECT_EQ(rig.Output(0)[300], static_cast<float>(500 + test.firstSample) / 32768.0f)
                << test.chunkBytes;
        });
    }
}

TEST(SndPlayer1, UnreadableOrCutStreamsEndTheirRequestAndTheNextPlays) {
    const SampleFiles next = PcmSample(600, 7);
    SampleOptions options;
    options.codec = Codec::kPcm16Big;
    options.playType = 1;
    options.chunkSamples = 1000;
    const std::vector<int16_t> ramp = sampletest::Ramp(5000, 100, 1);
    const SampleFiles streamed = sampletest::Write({ramp}, options);
    struct Case {
        const char* file;
        size_t keptBytes;  // of the stream file; 0: no file at all
        size_t playable;   // samples the cut file still holds
    };
    // Two whole chunks of 2008 bytes, then half of the third.
    const std::vector<Case> cases = {{"missing.sns", 0, 0}, {"cut.sns", 2 * 2008 + 1004, 2498}};
    for (const Case& test : cases) {
        filestest::DiscDirectory disc;
        if (test.keptBytes > 0) {
            disc.Write(test.file,
                       std::vector<uint8_t>(
                           streamed.sns.begin(),
                           streamed.sns.begin() + static_cast<std::ptrdiff_t>(test.keptBytes)));
        }
        WithEngine(
            [&](System* system) {
                StreamPool* pool = MakePool(system);
                {
                    PlayerRig rig(system, 1);
                    const float first = rig.Play(streamed.snr.data(), test.file, kMusic);
                    // Queued behind the failing stream; it can be heard only if the player gives
                    // up the broken request and moves on.
                    rig.Play(next.snr.data());
                    for (int i = 0; i < 60 && rig.Output(0).size() < 5 * 2048; ++i) {
                        rig.Block();
                    }
                    EXPECT_EQ(rig.RequestDone(first), 1.0f) << test.file;
                    const std::vector<float>& out = rig.Output(0);
                    size_t start = 0;
                    // The delay of the disc varies, so the leading silence is skipped instead of
                    // counted. This works because neither ramp contains a 0: they start at 100 and
                    // at 7.
                    while (start < out.size() && out[start] == 0.0f) {
                        ++start;
                    }
                    ASSERT_LT(start, out.size()) << test.file;
                    // What the cut file holds, then the next sample.
                    for (size_t i = 0; i < test.playable; ++i) {
                        ASSERT_EQ(out[start + i], ramp[i] / 32768.0f) << test.file << " " << i;
                    }
                    // For the missing file nothing is playable, so this is still the first sound,
                    // and it must already belong to the next sample.
                    size_t after = start + test.playable;
                    while (after < out.size() && out[after] == 0.0f) {
                        ++after;
                    }
                    ASSERT_LT(after, out.size()) << test.file;
                    EXPECT_EQ(out[after], 7.0f / 32768.0f) << test.file;
                }
                ReleasePool(system, pool);
            },
            &disc);
    }
}

TEST(SndPlayer1, AStolenStreamRemovesEveryRequestOfItsPlayer) {
    SampleOptions options;
    options.codec = Codec::kPcm16Big;
    options.playType = 1;
    const SampleFiles files = sampletest::Write({sampletest::Ramp(20000, 5, 1)}, options);
    filestest::DiscDirectory disc;
    disc.Write("a.sns", files.sns);
    WithEngine(
        [&](System* system) {
            StreamPool* pool = MakePool(system);
            {
                PlayerRig low(system, 1);
                PlayerRig high(system, 1);
                // The pool has one stream, so the second player can get it only by taking it from
                // the player with the lower priority.
                low.Player()->mpVoice->mPriority = 10.0f;
                high.Player()->mpVoice->mPriority = 50.0f;
                const float first = low.Play(files.snr.data(), "a.sns", kMusic);
                // A second request waits behind the playing one, to show that the theft removes
                // the whole queue and not just the current sound.
                const float second = low.Play(files.snr.data(), "a.sns", kMusic);
                WaitUntilFed(low);
                low.Run(1024);
                EXPECT_EQ(low.RequestDone(first), 0.0f);
                high.Play(files.snr.data(), "a.sns", kMusic);
                high.Pass();
                // Checked straight after the other player's pass, before the robbed player is
                // pulled again: its slots must be free by then.
                for (const SndPlayer1::Request* r = low.Player()->Requests();
                     r != low.Player()->Requests() + low.Player()->mRequestSlots; ++r) {
                    EXPECT_EQ(r->mState, SndPlayer1::kRequestFree);
                }
                // The ids are reported as done once the robbed player has run through another
                // block.
                low.Block();
                EXPECT_EQ(low.RequestDone(first), 1.0f);
                EXPECT_EQ(low.RequestDone(second), 1.0f);
                EXPECT_EQ(pool->mpDescs[0].mpOwner, high.Player());
            }
            ReleasePool(system, pool);
        },
        &disc);
}

// The tests above compare the player with this encoder and reference decoder, and would not notice
// if both spoiled the sound alike. Here the result is held against the original sine, without a
// player.
TEST(SndPlayer1, XasOfAQuietSineKeepsThirtyDecibelsOfSignalToNoise) {
    const std::vector<int16_t> sine = sampletest::Sine(32000, 440.0, 0.5);
    const auto decoded =
        samplewriter::DecodeXas1Reference(samplewriter::EncodeXas1({sine}), 1, 32000);
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < sine.size(); ++i) {
        const double x = sine[i] / 32768.0;
        signal += x * x;
        noise += (decoded[0][i] - x) * (decoded[0][i] - x);
    }
    // 30 dB means that the power of the signal is at least 1000 times that of the error.
    EXPECT_GE(10.0 * std::log10(signal / noise), 30.0);
}

}  // namespace
