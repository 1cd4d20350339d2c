// The movie's XA audio decoder over sound from the movie writer, streamed
// through an audio file's taps: interleaved output, passes of 1/16 s, the
// chunks it cannot use, saturation, and the switch to a looping replay.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chunk_writer.h"
#include "core/files/stream/Stream.h"
#include "core/thread/ThreadTypes.h"
#include "movie/AudioDecoder_JXXA.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie_mux.h"
#include "support/engine/engine_machine.h"
#include "support/machine.h"
#include "support/temp_folder_test.h"
#include "test_allocator.h"

namespace audio_decoder_test {
namespace {

using moviewriter::XaChannelEncoder;
using qz::core::filesys::Stream;
using qz::movie::AudioDecoder_JXXA;
using qz::movie::AudioRenderable;
using qz::movie::ContainerParser_JXChunk;
using Bytes = std::vector<uint8_t>;
using Planar = std::vector<std::vector<int16_t>>;

// A separate movie sound file of raw blocks, which decode exactly.
Bytes RawSoundFile(const Planar& channels, uint32_t rate, uint32_t chunkSamples) {
    // The contents describe sound only, and separateAudio makes the muxer put it in a file of its
    // own, the audio member returned below.
    moviewriter::MovieContents contents;
    contents.hasAudio = true;
    contents.separateAudio = true;
    contents.audio.sampleRate = rate;
    contents.audio.channels = channels;
    contents.audio.kind = XaChannelEncoder::BlockKind::kRaw;
    contents.audio.samplesPerChunk = chunkSamples;
    return moviewriter::MuxMovie(contents).audio;
}

// Each sample steps by 37 and each channel is offset by 1,000, kept within -30,000 to 29,999:
// channel 1, frame 2 is 74 + 1,000 - 30,000 = -28,926. Since 37 and 60,000 share no factor, a
// channel repeats only after 60,000 frames, so a skipped, repeated or swapped sample shows up in
// the comparisons.
Planar Ramp(uint32_t channels, uint32_t frames) {
    Planar planar(channels, std::vector<int16_t>(frames));
    for (uint32_t c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < frames; ++i) {
            // The subtraction is unsigned and wraps below zero; the cast to 16 bits brings back
            // the negative value, so 0 - 30,000 gives -30,000.
            planar[c][i] = static_cast<int16_t>((i * 37 + c * 1000) % 60000 - 30000);
        }
    }
    return planar;
}

// Builds the expected output frame by frame, one sample from each channel in channel order. With
// two channels, frame 2,000 becomes planar[0][2000], planar[1][2000]. The range from `from` to
// `from + count` must lie within every channel, as nothing is checked here.
std::vector<int16_t> Interleaved(const Planar& planar, uint32_t from, uint32_t count) {
    std::vector<int16_t> out;
    for (uint32_t i = from; i < from + count; ++i) {
        for (const auto& channel : planar) {
            out.push_back(channel[i]);
        }
    }
    return out;
}

// Reads samples low byte first whatever the host's byte order, so `bytes` must hold at least 2 *
// count bytes.
std::vector<int16_t> FromLittle(const Bytes& bytes, size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        // The bytes are widened to int before the shift, and the step through uint16_t keeps the
        // sign bit: 0x00, 0x80 becomes 0x8000, which is -32,768.
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
    return out;
}

class AudioDecoder : public support::TempFolderTest {
protected:
    AudioDecoder() : TempFolderTest("movie-audio") {}

    // Streams each file as its own request of an audio file's stream (taps:
    // audio, null) until all are buffered, then runs `body` with the stream,
    // the audio tap and the request ids.
    void Run(const std::vector<Bytes>& files,
             const std::function<void(Stream* audioTap, const std::vector<int>& requests)>& body) {
        // A failed ASSERT in this lambda leaves only the lambda, not the test that called Run.
        const int code = support::RunWithEngineFiles(mFolder.string(), [&] {
            // The ring outlives the stream that uses it. It must hold a test's files whole,
            // because the wait below releases no chunks: the largest sound, 9,000 stereo frames,
            // has 36,000 bytes of samples.
            Bytes ring(512 * 1024);
            Stream* audioTap = Stream::Create(
                6, ring.data(), static_cast<unsigned int>(ring.size()), 0, nullptr, nullptr, 2);
            ASSERT_NE(audioTap, nullptr);
            Stream* nullTap = audioTap->CreateTap();
            qz::movie::IContainerParser::FilterContext filters;
            audioTap->SetFilter(1, &ContainerParser_JXChunk::AudioFilterFunc, &filters);
            audioTap->SetFilter(nullTap->TapNum(), &ContainerParser_JXChunk::NULLFilterFunc,
                                &filters);
            // Both vectors get their full size before the loop, because the stream is handed
            // pointers to their elements and growing them later would move those elements.
            std::vector<qz::movie::IContainerParser::ContainerHeader> headers(files.size());
            std::vector<qz::movie::StreamerContext> contexts(files.size());
            std::vector<int> requests;
            for (size_t i = 0; i < files.size(); ++i) {
                contexts[i].mTotalBytes = files[i].size();
                contexts[i].mAudioFileMode = 1;
                contexts[i].mpHeader = &headers[i];
                requests.push_back(
                    audioTap->QueueMem(files[i].data(), static_cast<unsigned int>(files[i].size()),
                                       &ContainerParser_JXChunk::ParseFunction, &contexts[i]));
                ASSERT_NE(requests.back(), 0);
            }
            // Requests are queued in order, so only the last one is watched, and a state of 2 or
            // less counts as still under way. The step limit keeps a stuck stream from hanging the
            // test. `files` must not be empty, or there is no last request.
            for (int step = 0; step < 2000 && audioTap->GetRequestState(requests.back()) <= 2;
                 ++step) {
                JX::Thread::ThreadSleep(1);
            }
            // The decoder reads only the audio tap, so whatever went to the null tap is given back
            // here.
            while (Stream::ChunkInfo* chunk = nullTap->GetChunk()) {
                nullTap->ReleaseChunk(chunk);
            }
            // The body runs before Destroy, so decoders local to it are gone before the stream
            // they read from.
            body(audioTap, requests);
            audioTap->Destroy();
        });
        EXPECT_EQ(code, 0);
    }
};

// Asks the decoder for `frames` frames into a fresh block; `flags` gets the
// block's flags.
std::vector<int16_t> Pull(AudioDecoder_JXXA& decoder, uint32_t frames, uint32_t channels,
                          uint32_t* produced, uint32_t* flags = nullptr) {
    // The 0xCD fill makes samples the decoder counts but does not write differ from silence.
    Bytes data(size_t{frames} * channels * 2, 0xCD);
    AudioRenderable block;
    block.mpData = data.data();
    block.mSampleFrameCount = frames;
    block.mFlags = 0;
    AudioRenderable* pointer = &block;
    // mSampleFrameCount goes in as the frames wanted and comes back as the frames produced, so it
    // has to be read again after this call.
    decoder.Decode(&pointer);
    *produced = block.mSampleFrameCount;
    if (flags != nullptr) {
        *flags = block.mFlags;
    }
    // Only the frames produced are converted: asking for 3,000 stereo frames and getting 2,000
    // returns 4,000 values, and a dry decoder returns an empty vector.
    return FromLittle(data, size_t{block.mSampleFrameCount} * channels);
}

TEST_F(AudioDecoder, StereoAt32kHzFillsPassesOf2000InterleavedFrames) {
    // The pulls below add up to the whole sound: 2,000 + 5,000 + 2,000 = 9,000 frames. The first
    // one takes all 1,036 samples of chunk one and 964 of chunk two, which is 34 blocks of 28 and
    // 12 samples of the next, so the second pull has to carry on inside a block.
    const Planar sound = Ramp(2, 9000);
    // Chunks of 1,036 samples: every pass spans chunk and block boundaries.
    Run({RawSoundFile(sound, 32000, 1036)}, [&](Stream* tap, const std::vector<int>& requests) {
        movietest::TestAllocator allocator;
        AudioDecoder_JXXA decoder(&allocator);
        ASSERT_TRUE(decoder.Init(&allocator, 32000, 2, 16, 9000));
        // 32,000 Hz / 16 = 2,000 frames.
        EXPECT_EQ(decoder.GetPassLength(), 2000u);
        decoder.SetStreamTapHandle(tap, requests[0]);
        uint32_t produced = 0;
        EXPECT_EQ(Pull(decoder, 2000, 2, &produced), Interleaved(sound, 0, 2000));
        EXPECT_EQ(produced, 2000u);
        // A block of 5,000 frames is filled in passes of 2,000.
        EXPECT_EQ(Pull(decoder, 5000, 2, &produced), Interleaved(sound, 2000, 5000));
        // Only 2,000 are left: fewer than asked, then nothing.
        EXPECT_EQ(Pull(decoder, 3000, 2, &produced), Interleaved(sound, 7000, 2000));
        EXPECT_EQ(produced, 2000u);
        Pull(decoder, 100, 2, &produced);
        EXPECT_EQ(produced, 0u);
        EXPECT_EQ(decoder.GetTotalProduced(), 9000u);
        // Shutdown is called by hand so that the allocator can be checked while the decoder object
        // still exists.
        decoder.Shutdown();
        EXPECT_EQ(allocator.live, 0);
    });
}

TEST_F(AudioDecoder, SixChannelsKeepTheirOrderInEachFrame) {
    const Planar sound = Ramp(6, 700);
    // A pass at 16 kHz is 1,000 frames, so all 700 come from one pass that crosses three chunks of
    // 280, 280 and 140. Channels differ by 1,000 within a frame, so any swapped pair would fail
    // the comparison.
    Run({RawSoundFile(sound, 16000, 280)}, [&](Stream* tap, const std::vector<int>& requests) {
        movietest::TestAllocator allocator;
        AudioDecoder_JXXA decoder(&allocator);
        ASSERT_TRUE(decoder.Init(&allocator, 16000, 6, 16, 700));
        decoder.SetStreamTapHandle(tap, requests[0]);
        uint32_t produced = 0;
        EXPECT_EQ(Pull(decoder, 700, 6, &produced), Interleaved(sound, 0, 700));
    });
}

TEST_F(AudioDecoder, AChunkWhoseOffsetsDoNotFitItsPayloadIsSkipped) {
    const Planar good = Ramp(1, 56);
    Bytes file = RawSoundFile(good, 32000, 56);
    // Insert two bad data chunks right after the sound header.
    const uint32_t headerSize = file[4] | file[5] << 8;
    // This chunk claims 28 samples at offset 1,000, but its payload is only 4 + 4 + 61 = 69 bytes
    // long.
    Bytes offsetPastEnd;
    moviewriter::PutBig(&offsetPastEnd, 28, 4);
    moviewriter::PutBig(&offsetPastEnd, 1000, 4);
    offsetPastEnd.resize(offsetPastEnd.size() + 61, 0x11);
    const Bytes bad = moviewriter::MakeChunk("SCDl", offsetPastEnd);
    // This one claims 28 samples and ends where its offset table should begin.
    const Bytes noTable = moviewriter::MakeChunk("SCDl", Bytes{0, 0, 0, 28});
    // Both insertions go to the same place, so the later one ends up first: header, bad offset,
    // missing table, good data. The position is worked out anew each time because inserting
    // invalidates iterators.
    file.insert(file.begin() + headerSize, noTable.begin(), noTable.end());
    file.insert(file.begin() + headerSize, bad.begin(), bad.end());
    Run({file}, [&](Stream* tap, const std::vector<int>& requests) {
        movietest::TestAllocator allocator;
        AudioDecoder_JXXA decoder(&allocator);
        ASSERT_TRUE(decoder.Init(&allocator, 32000, 1, 16, 56));
        decoder.SetStreamTapHandle(tap, requests[0]);
        uint32_t produced = 0;
        // Mono sound is its own interleaving, so the channel is compared directly. The 28 samples
        // each bad chunk claims must not appear, not even as silence.
        EXPECT_EQ(Pull(decoder, 2000, 1, &produced), good[0]);
        EXPECT_EQ(produced, 56u);
    });
}

TEST_F(AudioDecoder, ValuesBeyondSixteenBitsSaturate) {
    // Filter 1, shift 0: code 7 adds 28,672 to 0.9375 of the last sample,
    // climbing past the top; code 8 (-32,768) then dives past the bottom.
    Bytes blocks = {0x10, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                    0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
    // The chunks are put together by hand so that the decoder meets exactly the codes above.
    Bytes file =
        moviewriter::MakeChunk("SCHl", moviewriter::AudioHeaderPayload({1, 32000, 28, 10}));
    moviewriter::AppendChunk(&file, "SCDl", moviewriter::AudioDataPayload(28, {blocks}));
    Run({file}, [&](Stream* tap, const std::vector<int>& requests) {
        movietest::TestAllocator allocator;
        AudioDecoder_JXXA decoder(&allocator);
        ASSERT_TRUE(decoder.Init(&allocator, 32000, 1, 16, 28));
        decoder.SetStreamTapHandle(tap, requests[0]);
        uint32_t produced = 0;
        const std::vector<int16_t> out = Pull(decoder, 28, 1, &produced);
        ASSERT_EQ(produced, 28u);
        // There is no earlier sample for the filter to add, so the first output is the code alone:
        // 7 * 4,096 = 28,672.
        EXPECT_EQ(out[0], 28672);
        EXPECT_EQ(out[1], 32767) << "28,672 + 26,880 saturates";
        // Seven bytes of 0x77 give samples 0 to 13 and seven of 0x88 give samples 14 to 27, so
        // this and the next check look at the last sample of each run.
        EXPECT_EQ(out[13], 32767);
        EXPECT_EQ(out[27], -32768);
    });
}

TEST_F(AudioDecoder, AQueuedReplayIsTakenUpWhenTheCurrentRequestRunsDry) {
    const Planar sound = Ramp(1, 1000);
    const Bytes file = RawSoundFile(sound, 32000, 280);
    Run({file, file}, [&](Stream* tap, const std::vector<int>& requests) {
        movietest::TestAllocator allocator;
        {
            // The inner scope ends the decoder without a Shutdown call, so the check after it
            // covers the destructor alone.
            AudioDecoder_JXXA decoder(&allocator);
            ASSERT_TRUE(decoder.Init(&allocator, 32000, 1, 16, 1000));
            decoder.SetStreamTapHandle(tap, requests[0]);
            // A second handle queues behind the first instead of replacing it. The single pass of
            // 2,000 frames then has to switch requests halfway, after frame 1,000.
            decoder.SetStreamTapHandle(tap, requests[1]);
            uint32_t produced = 0;
            std::vector<int16_t> both = Interleaved(sound, 0, 1000);
            both.insert(both.end(), both.begin(), both.end());
            const std::vector<int16_t> out = Pull(decoder, 2000, 1, &produced);
            EXPECT_EQ(produced, 2000u);
            EXPECT_EQ(out, both) << "seamless across the loop";
        }
        EXPECT_EQ(allocator.live, 0) << "the destructor gives everything back";
    });
    // The same two requests, but the decoder is told only of the first, so it must stop at 1,000
    // although more chunks wait on the tap.
    Run({file, file}, [&](Stream* tap, const std::vector<int>& requests) {
        movietest::TestAllocator allocator;
        AudioDecoder_JXXA decoder(&allocator);
        ASSERT_TRUE(decoder.Init(&allocator, 32000, 1, 16, 1000));
        decoder.SetStreamTapHandle(tap, requests[0]);
        uint32_t produced = 0;
        Pull(decoder, 2000, 1, &produced);
        EXPECT_EQ(produced, 1000u) << "without a replay the other request's chunks are not taken";
    });
}

TEST_F(AudioDecoder, TheBlockThatRunsDryIsMarkedAsTheEndOnlyWhenNoMoreSoundCanCome) {
    const Planar sound = Ramp(1, 1000);
    const Bytes file = RawSoundFile(sound, 32000, 280);
    // One call to Pull: the frames asked for, the frames expected, and whether the block must
    // carry the end flag.
    struct Pulled {
        uint32_t asked;
        uint32_t produced;
        bool ended;
    };
    struct Case {
        const char* name;
        bool replayQueued;
        std::vector<Pulled> pulls;
    };
    // The sound has 1,000 frames. Without a replay the pulls give 600, then 400 with the end, then
    // nothing with the end still set. With a replay there are 2,000, so 1,500 passes the first end
    // unmarked and the last 500 carry the flag.
    const Case cases[] = {
        // Both requests are read; the second's chunks wait on the tap but
        // are not this sound's.
        {"read to its end", false, {{600, 600, false}, {600, 400, true}, {100, 0, true}}},
        {"a replay queued behind it", true, {{1500, 1500, false}, {1000, 500, true}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Run({file, file}, [&](Stream* tap, const std::vector<int>& requests) {
            movietest::TestAllocator allocator;
            AudioDecoder_JXXA decoder(&allocator);
            ASSERT_TRUE(decoder.Init(&allocator, 32000, 1, 16, 1000));
            decoder.SetStreamTapHandle(tap, requests[0]);
            if (test.replayQueued) {
                decoder.SetStreamTapHandle(tap, requests[1]);
            }
            for (const Pulled& pull : test.pulls) {
                uint32_t produced = 0;
                uint32_t flags = 0;
                Pull(decoder, pull.asked, 1, &produced, &flags);
                EXPECT_EQ(produced, pull.produced) << "asked " << pull.asked;
                // Only the end bit is looked at, so other flags may be set without failing the
                // test.
                EXPECT_EQ((flags & AudioRenderable::kFlagSoundEnded) != 0, pull.ended)
                    << "asked " << pull.asked;
            }
        });
    }
}

TEST(AudioDecoderSetUp, InitRefusesWhatItCannotDecode) {
    // The decoder's mutex is an OS mutex: the checks run on a booted machine.
    ASSERT_EQ(support::RunOnMachine([] {
                  struct Case {
                      const char* name;
                      uint32_t rate;
                      uint32_t channels;
                      // How many allocations succeed before they start to fail: 0 refuses the
                      // first, 1 lets one through and refuses the second, and -1 is used where
                      // none should fail.
                      long failAfter;
                      bool ok;
                  };
                  // Passes last 1/16 s, so a rate of 15 Hz would give 15 / 16 = 0 frames in whole
                  // numbers.
                  const Case cases[] = {
                      {"mono", 32000, 1, -1, true},
                      {"six channels", 48000, 6, -1, true},
                      {"no channels", 32000, 0, -1, false},
                      {"seven channels", 32000, 7, -1, false},
                      {"a rate under 16 Hz", 15, 1, -1, false},
                      {"no memory for the buffer", 32000, 2, 1, false},
                      {"no memory at all", 32000, 2, 0, false},
                  };
                  for (const Case& c : cases) {
                      movietest::TestAllocator allocator;
                      allocator.failAfter = c.failAfter;
                      {
                          AudioDecoder_JXXA decoder(&allocator);
                          EXPECT_EQ(decoder.Init(&allocator, c.rate, c.channels, 16, 0), c.ok)
                              << c.name;
                          if (c.ok) {
                              // A successful Init holds two blocks; the case that fails after one
                              // allocation therefore stops between them.
                              EXPECT_EQ(allocator.live, 2) << c.name;
                          }
                      }
                      // This holds for refused cases too: a block obtained before a failed Init
                      // has to be given back.
                      EXPECT_EQ(allocator.live, 0) << c.name;
                  }

                  const qz::movie::AudioDecoderDesc* desc = AudioDecoder_JXXA::GetDecoderDesc();
                  EXPECT_TRUE(desc->IsFormatSupported(qz::movie::AUDIO_FORMAT_GUID_JXXA_BLK));
                  EXPECT_FALSE(desc->IsFormatSupported(qz::movie::AUDIO_FORMAT_GUID_PCM));
                  EXPECT_EQ(desc->GetSize(), sizeof(AudioDecoder_JXXA));
                  movietest::TestAllocator allocator;
                  // CreateInstance builds the decoder in memory the caller provides, which must
                  // have the decoder's size and alignment.
                  alignas(AudioDecoder_JXXA) unsigned char memory[sizeof(AudioDecoder_JXXA)];
                  qz::movie::AudioDecoderInitParams params{&allocator, 32000, 2, 16, 100};
                  ASSERT_TRUE(desc->CreateInstance(memory, &params));
                  // The object was created inside a byte array, so launder is needed to get a
                  // valid pointer to it.
                  auto* decoder = std::launder(reinterpret_cast<AudioDecoder_JXXA*>(memory));
                  EXPECT_EQ(decoder->GetPassLength(), 2000u);
                  EXPECT_EQ(allocator.names.size(), 2u);
                  // The array is not heap memory, so the destructor is called directly instead of
                  // through delete.
                  decoder->~AudioDecoder_JXXA();
                  EXPECT_EQ(allocator.live, 0);
              }),
              0);
}

}  // namespace
}  // namespace audio_decoder_test
