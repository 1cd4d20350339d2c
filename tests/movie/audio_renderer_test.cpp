// The movie's audio renderer on an audio engine whose passes and mixing the
// test runs by hand: the voice and its packet ring, the end-of-sound signal,
// pause and resume, volume, the sound that reaches the master mix, and a
// teardown that frees packets only once the voice is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/GainFader.h"
#include "audio/engine/PacketPlayer.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "core/thread/ThreadTypes.h"
#include "engine_fixture.h"
#include "graph_fixture.h"
#include "movie/AudioRenderer_Qzac.h"
#include "movie/FormatIds.h"
#include "support/machine.h"
#include "test_allocator.h"

namespace audio_renderer_test {
namespace {

namespace ac = qz::audio::core;
using qz::movie::AudioRenderable;
using qz::movie::AudioRenderer_Qzac;

// A decoder standing in for the movie's: sample n of every channel is
// Value(n), until `available` frames have been handed out.
class RampDecoder final : public qz::movie::IAudioDecoder {
public:
    // Values run from -9,000 to 10,999. Value(0) is -9,000, not zero, which lets a test find the
    // first sample after silence. The sum is unsigned and may wrap; the cast brings back the sign.
    static int16_t Value(uint64_t n) {
        return static_cast<int16_t>(1000 + (n * 97) % 20000 - 10000);
    }

    // Only the channel count matters to the ramp. Rig calls this itself, since the renderer sees
    // the decoder only through its callback.
    bool Init(qz::movie::ICoreAllocator*, uint32_t, uint32_t channels, uint32_t,
              uint32_t) override {
        mChannels = channels;
        return true;
    }
    void Shutdown() override {}
    void SetStreamTapHandle(qz::core::filesys::Stream*, int32_t) override {}
    void Decode(AudioRenderable** renderable) override {
        AudioRenderable* block = *renderable;
        // A block gets at most what is left, down to zero frames. `available` may be raised during
        // a test but must not fall below `produced`, or this unsigned difference wraps to a huge
        // count.
        const uint64_t frames = std::min<uint64_t>(block->mSampleFrameCount, available - produced);
        auto* out = static_cast<uint8_t*>(block->mpData);
        for (uint64_t i = 0; i < frames; ++i) {
            const auto value = static_cast<uint16_t>(Value(produced + i));
            for (uint32_t c = 0; c < mChannels; ++c) {
                // Samples are stored low byte first on any host: -9,000 is 0xDCD8 and goes out as
                // 0xD8, 0xDC.
                out[(i * mChannels + c) * 2] = static_cast<uint8_t>(value & 0xFF);
                out[(i * mChannels + c) * 2 + 1] = static_cast<uint8_t>(value >> 8);
            }
        }
        produced += frames;
        block->mSampleFrameCount = static_cast<uint32_t>(frames);
        // Once the ramp is used up this stays true, so later empty blocks are marked as well.
        if (endsWhenDry && produced == available) {
            block->mFlags |= AudioRenderable::kFlagSoundEnded;
        }
        ++calls;
    }

    // The default is the largest count there is, so the ramp does not run out unless a test sets a
    // limit.
    uint64_t available = ~uint64_t{0};
    // Marks the block that hands out the last of `available` as the end.
    bool endsWhenDry = false;
    // Both the position in the ramp and the total the tests check.
    uint64_t produced = 0;
    // Counts dry calls too, which is how a test sees the call that ended a pass.
    int calls = 0;

private:
    uint32_t mChannels = 1;
};

// The renderer takes a plain function and a decoder pointer, and this joins the two.
void DecodeThrough(AudioRenderable** renderable, qz::movie::IAudioDecoder* decoder) {
    decoder->Decode(renderable);
}

// The master mix for the test: a SubMix and a recorder, after every voice.
struct MasterBus {
    // The recorder in the voice keeps a pointer to this log, so the log must live as long as the
    // voice.
    graphtest::CaptureLog log;
    ac::Voice* voice = nullptr;

    void Create(ac::System* system, ac::u8 channels) {
        voice = graphtest::BuildVoice(
            system, 10,
            {{ac::SubMix::GetPlugInDescRunTime(), channels, {ac::Param::FromPointer("Master")}},
             {graphtest::CaptureDesc(), channels, graphtest::Pointer(&log)}});
        ASSERT_NE(voice, nullptr);
        // Plug-in 0 is the SubMix and plug-in 1 the recorder behind it, so the log holds the mixed
        // sound.
        system->SetMasteringSubMix(voice->GetPlugIn(0));
    }
};

// One engine pass (timers and commands) and one mixed block.
void Step(ac::System* system, ac::Mixer& mixer) {
    // The pass comes first, so packets and commands from its timers already count for the block
    // mixed after it.
    graphtest::Pass(system);
    graphtest::MixBlock(mixer, system);
}

// The pointer is compared but not followed, so a voice that has already been freed may be asked
// about.
bool VoiceListed(const ac::System* system, const ac::Voice* voice) {
    for (ac::u32 i = 0; i < system->mNumVoices; ++i) {
        if (system->mpVoiceListNodes[i].mpVoice == voice) {
            return true;
        }
    }
    return false;
}

// Destroys the renderer on a thread of its own while this thread runs the
// engine's passes, as the audio thread would.
void DestroyWhilePassing(ac::System* system, AudioRenderer_Qzac* renderer) {
    // The renderer's teardown waits for its voice to leave the engine, which takes passes.
    // Deleting it on this thread would leave nobody to run them.
    bool done = false;
    auto thread = support::CreateTestThread(17, [&] {
        delete renderer;
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) {
        graphtest::Pass(system);
        JX::Thread::ThreadSleep(1);
    }
    // The join makes sure the thread has finished before its captured locals go out of scope.
    OSJoinThread(&thread->thread, nullptr);
    EXPECT_TRUE(done);
}

// A renderer on a master bus with the ramp decoder attached.
struct Rig {
    movietest::TestAllocator allocator;
    MasterBus master;
    RampDecoder decoder;
    AudioRenderer_Qzac* renderer = nullptr;
    ac::Mixer mixer;
    std::vector<float> endSignals;

    bool Create(ac::System* system, uint32_t channels, float length) {
        // The master bus has to be in place before the renderer's Init builds the voice that plays
        // into it. The decoder callback is also set before Init.
        master.Create(system, static_cast<ac::u8>(channels));
        renderer = new AudioRenderer_Qzac(system);
        decoder.Init(nullptr, 32000, channels, 16, 0);
        renderer->SetAudioDecodeCallback(&DecodeThrough, &decoder);
        return renderer->Init(&allocator, 32000, channels, length);
    }
    // Records the rendering position at each end signal in `endSignals`.
    void RecordEndSignals() {
        // The callback is a plain function pointer, so the lambda captures nothing and the Rig
        // travels as the user pointer.
        renderer->SetAudioFinishedCallback(
            [](void* user) {
                auto* rig = static_cast<Rig*>(user);
                rig->endSignals.push_back(rig->renderer->GetRenderingPosition());
            },
            this);
    }
    void Finish(ac::System* system) {
        // The order matters: stop, destroy the renderer while passes run, check that its memory is
        // back, and only then release the master voice it played into. The last pass lets the
        // engine carry out that release.
        renderer->Stop();
        DestroyWhilePassing(system, renderer);
        EXPECT_EQ(allocator.live, 0);
        graphtest::ReleaseVoice(system, master.voice);
        graphtest::Pass(system);
    }
};

TEST(AudioRenderer, MonoAt32kHzBuildsTheVoiceAndARingOf32PacketsOf2000Frames) {
    graphtest::WithGraph([](ac::System* system) {
        Rig rig;
        // This one never gets Init, so it has no voice and can be destroyed at the end of the
        // scope without engine passes.
        AudioRenderer_Qzac probe(system);
        EXPECT_FLOAT_EQ(probe.GetRenderingPosition(), -1.0f) << "no PacketPlayer before Init";
        ASSERT_TRUE(rig.Create(system, 1, 10.0f));
        AudioRenderer_Qzac& renderer = *rig.renderer;
        ac::PlugInRegistry* registry = system->GetPlugInRegistry();
        EXPECT_NE(registry->GetPlugInHandle(ac::PacketPlayer::GetPlugInDescRunTime()->mId),
                  nullptr);
        EXPECT_NE(system->GetDecoderRegistry()->GetDecoderHandle(
                      ac::Pcm16LittleDec::GetDecoderDesc()->mCodecId),
                  nullptr);
        const auto& packets = renderer.GetPacketManager();
        EXPECT_EQ(packets.GetPacketCount(), 32u);
        EXPECT_EQ(packets.GetFramesPerPacket(), 2000u);
        int buffers = 0;
        for (const auto& [block, name] : rig.allocator.names) {
            buffers += name == "PacketManager packet data" ? 1 : 0;
        }
        EXPECT_EQ(buffers, 33) << "32 buffers of 4,000 bytes and their table";
        ASSERT_NE(renderer.GetVoice(), nullptr);
        EXPECT_STREQ(renderer.GetVoice()->mpName, "QZMovie Voice");
        // The voice's plug-ins in order. The getters checked after the loop must match positions
        // 0, 2 and 3 of this list.
        const char* ids[5] = {"PPl0", "Rch0", "Rsp0", "GaF0", "Sen0"};
        for (int i = 0; i < 5; ++i) {
            const ac::u32 id = renderer.GetVoice()->GetPlugIn(static_cast<ac::u32>(i))->mpDesc->mId;
            EXPECT_EQ(id, ac::MakePlugInId(ids[i][0], ids[i][1], ids[i][2], ids[i][3])) << ids[i];
        }
        EXPECT_EQ(renderer.GetPacketPlayer(), renderer.GetVoice()->GetPlugIn(0));
        EXPECT_EQ(renderer.GetResample(), renderer.GetVoice()->GetPlugIn(2));
        EXPECT_EQ(renderer.GetGainFader(), renderer.GetVoice()->GetPlugIn(3));
        EXPECT_FLOAT_EQ(renderer.GetRenderingDelay(), 0.0f);

        // Playing: each pass submits at most six packets of 2,000 frames.
        renderer.Begin();
        EXPECT_TRUE(renderer.IsTimerRegistered());
        // No block is mixed in this test, so nothing plays and packets only pile up: 6 * 2,000 =
        // 12,000 frames after one pass.
        graphtest::Pass(system);
        EXPECT_EQ(packets.GetPacketsInUse(), 6u);
        EXPECT_EQ(rig.decoder.produced, 12000u);
        // Five passes bring the ring to 30 packets, the sixth can add only 2, and the rest find it
        // full.
        for (int i = 0; i < 10; ++i) {
            graphtest::Pass(system);
        }
        EXPECT_EQ(packets.GetPacketsInUse(), 32u) << "a full ring waits for the player";
        rig.Finish(system);
    });
}

TEST(AudioRenderer, TheEndIsSignalledOncePerLength) {
    graphtest::WithGraph([](ac::System* system) {
        Rig rig;
        ASSERT_TRUE(rig.Create(system, 1, 10.0f));
        rig.RecordEndSignals();
        const std::vector<float>& signals = rig.endSignals;
        rig.renderer->Begin();
        // The timer tests the position the pass starts with; `previous` is
        // what the pass before saw.
        float previous = -1.0f;
        std::vector<float> previousAtSignal;
        // At 8 ms a block, 10 s take 1,250 blocks, so the two ends come at about 2,500 and the
        // limit leaves a small margin.
        for (int block = 0; block < 2600 && signals.size() < 2; ++block) {
            // Read before the step, because this is the position the step's pass will test.
            const float now = rig.renderer->GetRenderingPosition();
            const size_t count = signals.size();
            Step(system, rig.mixer);
            if (signals.size() > count) {
                previousAtSignal.push_back(previous);
                if (signals.size() == 1) {
                    // Signalled once: the next passes only test the end again.
                    const int calls = rig.decoder.calls;
                    // Packets already submitted go on playing here, so the position stays past the
                    // end and a repeated signal would show.
                    for (int i = 0; i < 20; ++i) {
                        Step(system, rig.mixer);
                    }
                    EXPECT_EQ(signals.size(), 1u);
                    EXPECT_EQ(rig.decoder.calls, calls) << "no refill after the end";
                    // The length is added to the first 10 s, not to the current position, so the
                    // next end is due at 20 s.
                    rig.renderer->AddAudioLength(10.0f);
                }
            }
            previous = now;
        }
        ASSERT_EQ(signals.size(), 2u);
        // The end counts as reached 1 ms early, at 9,999 ms, which is why 1 is added. The check on
        // the pass before shows that the signal did not come a block late.
        EXPECT_GE(signals[0] + 1.0f, 10000.0f);
        EXPECT_LT(previousAtSignal[0] + 1.0f, 10000.0f) << "the first pass that reaches 9,999 ms";
        EXPECT_GE(signals[1] + 1.0f, 20000.0f);
        EXPECT_LT(previousAtSignal[1] + 1.0f, 20000.0f);
        rig.Finish(system);
    });
}

TEST(AudioRenderer, PauseHoldsTheVoiceAndFadesOutAndResumeFadesBack) {
    graphtest::WithGraph([](ac::System* system) {
        Rig rig;
        rig.renderer = nullptr;
        AudioRenderer_Qzac* early = new AudioRenderer_Qzac(system);
        // SetVolume must remember the value without posting a command, so the buffer's fill level
        // may not change.
        const ac::u32 used = system->mCommandBufferUsed;
        early->SetVolume(0.5f);
        EXPECT_FLOAT_EQ(early->GetVolume(), 0.5f);
        EXPECT_EQ(system->mCommandBufferUsed, used) << "no GainFader yet: nothing posted";
        // Without Init there is no voice to wait for, so a plain delete is enough.
        delete early;

        ASSERT_TRUE(rig.Create(system, 2, 30.0f));
        AudioRenderer_Qzac& renderer = *rig.renderer;
        // A volume other than 1 shows later that Resume fades back to the volume that was set, not
        // to full.
        renderer.SetVolume(0.8f);
        renderer.Begin();
        for (int i = 0; i < 40; ++i) {
            Step(system, rig.mixer);
        }
        auto* fader = static_cast<ac::GainFader*>(renderer.GetGainFader());
        // The start value is neither of the rates expected below, so a GetAttribute that wrote
        // nothing would fail the check.
        float rate = -1.0f;
        renderer.Pause();
        // Pause works through commands, so a pass has to run before the rate and the fader's
        // request can be read.
        graphtest::Pass(system);
        renderer.GetResample()->GetAttribute(0, &rate);
        EXPECT_EQ(rate, 0.0f);
        EXPECT_FLOAT_EQ(fader->mRequestedDuration, 0.02f);
        EXPECT_FLOAT_EQ(fader->mRequestedTarget, 0.0f);
        // Five blocks are 40 ms, longer than the 20 ms fade, so the position is taken once the
        // voice has settled.
        for (int i = 0; i < 5; ++i) {
            Step(system, rig.mixer);
        }
        const float paused = renderer.GetRenderingPosition();
        // Another 160 ms of mixing, in which a running clock would clearly move on.
        for (int i = 0; i < 20; ++i) {
            Step(system, rig.mixer);
        }
        EXPECT_FLOAT_EQ(renderer.GetRenderingPosition(), paused) << "the clock holds while paused";
        renderer.Resume();
        graphtest::Pass(system);
        renderer.GetResample()->GetAttribute(0, &rate);
        EXPECT_EQ(rate, 1.0f);
        EXPECT_FLOAT_EQ(fader->mRequestedDuration, 0.02f);
        EXPECT_FLOAT_EQ(fader->mRequestedTarget, 0.8f);
        for (int i = 0; i < 5; ++i) {
            Step(system, rig.mixer);
        }
        EXPECT_GT(renderer.GetRenderingPosition(), paused);
        rig.Finish(system);
    });
}

TEST(AudioRenderer, TheMasterMixGetsTheDecodersSamplesWithinOneStep) {
    graphtest::WithGraph([](ac::System* system) {
        Rig rig;
        ASSERT_TRUE(rig.Create(system, 1, 30.0f));
        rig.renderer->Begin();
        // 200 blocks of 256 frames are 51,200 frames, enough for the 20,000 compared below and the
        // silence before them.
        for (int i = 0; i < 200; ++i) {
            Step(system, rig.mixer);
        }
        const std::vector<float>& heard = rig.master.log.rows.at(0);
        const auto first =
            std::find_if(heard.begin(), heard.end(), [](float v) { return v != 0.0f; });
        ASSERT_NE(first, heard.end());
        // The voice starts with some silence. The ramp's first value is not zero, so the first
        // non-zero sample heard is sample 0 of the decoder.
        const size_t start = static_cast<size_t>(first - heard.begin());
        ASSERT_GT(heard.size(), start + 20000);
        int worst = 0;
        for (size_t n = 0; n < 20000; ++n) {
            // The mix holds floats with full scale at 1.0; multiplying by 32,768 returns to 16-bit
            // steps.
            const int value = static_cast<int>(std::lround(heard[start + n] * 32768.0f));
            worst = std::max(worst, std::abs(value - RampDecoder::Value(n)));
        }
        EXPECT_LE(worst, 1);
        rig.Finish(system);
    });
}

TEST(AudioRenderer, DestroyingAPlayingRendererFreesItsPacketsOnlyOnceTheVoiceIsGone) {
    graphtest::WithGraph([](ac::System* system) {
        Rig rig;
        ASSERT_TRUE(rig.Create(system, 2, 30.0f));
        rig.renderer->Begin();
        for (int i = 0; i < 10; ++i) {
            Step(system, rig.mixer);
        }
        // Packets must still be in use, or freeing them too early could not be told from freeing
        // them on time.
        ASSERT_GT(rig.renderer->GetPacketManager().GetPacketsInUse(), 0u);
        const ac::Voice* voice = rig.renderer->GetVoice();
        int freedWhileListed = 0;
        int freed = 0;
        // The allocator reports each block it frees by name. At that moment the voice is looked up
        // in the engine's list, which shows the order of the two events.
        rig.allocator.onFree = [&](const std::string& name) {
            if (name == "PacketManager packet data") {
                ++freed;
                freedWhileListed += VoiceListed(system, voice) ? 1 : 0;
            }
        };
        rig.renderer->Stop();
        DestroyWhilePassing(system, rig.renderer);
        // The ring's 32 buffers and their table, so nothing is left out of the order check.
        EXPECT_EQ(freed, 33);
        EXPECT_EQ(freedWhileListed, 0);
        EXPECT_EQ(rig.allocator.live, 0);
        graphtest::ReleaseVoice(system, rig.master.voice);
        graphtest::Pass(system);
    });
}

TEST(AudioRenderer, AStarvedDecoderEndsThePassAndPlayingCarriesOnWhenDataReturns) {
    graphtest::WithGraph([](ac::System* system) {
        Rig rig;
        // 3,000 frames fill one packet of 2,000 and half of the next.
        rig.decoder.available = 3000;
        ASSERT_TRUE(rig.Create(system, 1, 30.0f));
        rig.renderer->Begin();
        graphtest::Pass(system);
        EXPECT_EQ(rig.decoder.produced, 3000u);
        EXPECT_EQ(rig.decoder.calls, 3) << "2,000, 1,000, then nothing ends the pass";
        for (int i = 0; i < 60; ++i) {
            Step(system, rig.mixer);
        }
        const float stalled = rig.renderer->GetRenderingPosition();
        EXPECT_NEAR(stalled, 3000.0f / 32.0f, 10.0f) << "the clock stops where the sound ran out";
        // This adds 37,000 frames, over 1,100 ms of sound, while the 60 blocks below play at most
        // 480 ms, so the ramp does not run dry again.
        rig.decoder.available = 40000;
        for (int i = 0; i < 60; ++i) {
            Step(system, rig.mixer);
        }
        EXPECT_GT(rig.renderer->GetRenderingPosition(), stalled + 100.0f);
        rig.Finish(system);
    });
}

TEST(AudioRenderer, ASoundThatEndsShortOfItsLengthEndsOnceAllOfItHasPlayed) {
    for (const bool endsWhenDry : {true, false}) {
        SCOPED_TRACE(endsWhenDry ? "the decoder says its sound has ended" : "the decoder starves");
        graphtest::WithGraph([&](ac::System* system) {
            Rig rig;
            // The sound lasts 93.75 ms of a stated 30 s. The 120 blocks mixed below are 960 ms, so
            // the length cannot cause the signal; only the decoder's end flag can.
            rig.decoder.available = 3000;
            rig.decoder.endsWhenDry = endsWhenDry;
            ASSERT_TRUE(rig.Create(system, 1, 30.0f));
            rig.RecordEndSignals();
            const std::vector<float>& signals = rig.endSignals;
            rig.renderer->Begin();
            for (int i = 0; i < 120; ++i) {
                Step(system, rig.mixer);
            }
            // 3,000 frames at 32 kHz: 93.75 ms. The position a pass sees is
            // the one of the block mixed before it (8 ms of 256 frames), so
            // the pass after the last frame's block sees at most 8 ms less.
            if (endsWhenDry) {
                ASSERT_EQ(signals.size(), 1u) << "once";
                EXPECT_GT(signals[0], 93.75f - 8.0f) << "not before the last block";
                EXPECT_LE(signals[0], 93.75f);
            } else {
                EXPECT_TRUE(signals.empty()) << "the sound may yet come";
            }
            EXPECT_NEAR(rig.renderer->GetRenderingPosition(), 93.75f, 1.0f);
            rig.Finish(system);
        });
    }
}

TEST(AudioRenderer, TheDescriptorBuildsAnInitialisedRenderer) {
    graphtest::WithGraph([](ac::System* system) {
        const qz::movie::AudioRendererDesc* desc = AudioRenderer_Qzac::GetRendererDesc();
        for (uint32_t format :
             {qz::movie::AUDIO_FORMAT_GUID_JXXA_BLK, qz::movie::AUDIO_FORMAT_GUID_PCM,
              qz::movie::AUDIO_FORMAT_GUID_JXLAYER3, qz::movie::AUDIO_FORMAT_GUID_MSIMAADPCM,
              qz::movie::AUDIO_FORMAT_GUID_FLVIMAADPCM}) {
            EXPECT_TRUE(desc->IsFormatSupported(format));
        }
        EXPECT_FALSE(desc->IsFormatSupported(qz::movie::AUDIO_FORMAT_GUID_UNKNOWNFORMAT));
        EXPECT_EQ(desc->GetSize(), sizeof(AudioRenderer_Qzac));
        MasterBus master;
        master.Create(system, 2);
        movietest::TestAllocator allocator;
        // The descriptor builds into memory from the caller, and the aligned form of new must be
        // matched by the aligned delete at the end.
        void* memory =
            ::operator new (desc->GetSize(), std::align_val_t{alignof(AudioRenderer_Qzac)});
        qz::movie::AudioRendererInitParams params{&allocator, system, 48000, 2, 4.0f};
        ASSERT_TRUE(desc->CreateInstance(memory, &params));
        auto* renderer = static_cast<AudioRenderer_Qzac*>(memory);
        // 48,000 Hz / 16 = 3,000 frames, the same 1/16 s that gives 2,000 at 32 kHz.
        EXPECT_EQ(renderer->GetPacketManager().GetFramesPerPacket(), 3000u);
        bool done = false;
        // DestroyWhilePassing would use delete, but this object sits in memory obtained
        // separately. So only the destructor runs on the thread, with passes going on here, and
        // the memory is released after the join.
        auto thread = support::CreateTestThread(17, [&] {
            renderer->~AudioRenderer_Qzac();
            done = true;
        });
        for (int i = 0; i < 1000 && !done; ++i) {
            graphtest::Pass(system);
            JX::Thread::ThreadSleep(1);
        }
        OSJoinThread(&thread->thread, nullptr);
        ::operator delete (memory, std::align_val_t{alignof(AudioRenderer_Qzac)});
        EXPECT_EQ(allocator.live, 0);
        graphtest::ReleaseVoice(system, master.voice);
        graphtest::Pass(system);
    });
}

}  // namespace
}  // namespace audio_renderer_test
