// The mixer and its decoder nodes on a bare engine: the gain ramp, the
// declick of a stopped voice, ended and starved chains, the filter setters,
// the output count, and the 16-bit nodes' pulls.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/sfilter/sfilter_fir8.h"
#include "audio/legacy/sfilter/sfilter_lpfrc.h"
#include "audio/legacy/sfilter/sfilter_rsf.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_unpack.h"
#include "graph_fixture.h"

namespace {

using namespace qz::audio::core;

// Big-endian 16-bit samples, as memory voices store them.
std::vector<uint8_t> BigEndian(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (const int16_t s : samples) {
        // The unsigned cast comes before the shift so that the bit pattern is split: -2 is 0xFFFE
        // and is stored as FF FE.
        const auto u = static_cast<uint16_t>(s);
        bytes.push_back(static_cast<uint8_t>(u >> 8));
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    }
    return bytes;
}

// Collects the voices reported as ended. It is a global because the mixer takes a plain function
// pointer, and a lambda converts to one only if it captures nothing.
std::vector<int> gEnded;

// A mixer of four voices and `outputs` outputs on the running engine.
class MixerRig {
public:
    explicit MixerRig(int outputs = 6) {
        // The list outlives each rig, so entries from an earlier test must be dropped here.
        gEnded.clear();
        MIXCONFIG config;
        config.sampleRate = 32000;
        config.voiceFree = [](int voice) { gEnded.push_back(voice); };
        config.mixedVoices = 4;
        config.outputBuffers = static_cast<uint8_t>(outputs);
        // A constructor can't return the result, so it is kept for the tests to assert before they
        // touch a voice.
        created = MIX_create(&config) == 0;
        for (auto& channel : out) {
            // -7 is a value the mixer would not write in these tests, so a buffer that still holds
            // it was left alone.
            channel.assign(2048, -7.0f);
        }
    }
    ~MixerRig() { MIX_destroy(); }
    // A looping memory voice over `data` (loop 0 .. frames - 1).
    void Loop(int voice, const std::vector<uint8_t>& data, float gain) {
        // Two bytes make one mono frame, so 32 bytes are 16 frames.
        const int frames = static_cast<int>(data.size() / 2);
        // The same bytes serve as the start and as the loop data. The loop end is inclusive, hence
        // frames - 1: 16 frames loop over 0 to 15.
        ASSERT_EQ(MIX_playinit(voice, 7, kMixPlayMemory, data.data(), static_cast<int>(data.size()),
                               data.data(), static_cast<int>(data.size()), nullptr, 0, 1, frames, 0,
                               frames - 1, 0, 0),
                  0);
        // The gain is set before the voice plays, so the first slice mixes at the full gain
        // instead of ramping up to it.
        SNDMIX_setdrygain(voice, 0, gain);
        MIX_play(voice);
    }
    // Passes all six buffers whatever the mixer's output count is. A call may ask for at most 2048
    // frames, the length of each buffer.
    void Mix(int frames) {
        void* pointers[6];
        for (int c = 0; c < 6; ++c) {
            pointers[c] = out[c].data();
        }
        MIX_audio(pointers, frames);
    }
    bool created = false;
    std::vector<float> out[6];
};

TEST(LegacyMixer, AGainChangeRampsOver16FramesThenMixesAtTheTarget) {
    graphtest::WithGraph([](System*) {
        MixerRig rig;
        ASSERT_TRUE(rig.created);
        // Every sample is 1000, so any change within the output comes from the gain alone.
        const std::vector<uint8_t> data = BigEndian(std::vector<int16_t>(16, 1000));
        rig.Loop(0, data, 1.0f);
        rig.Mix(64);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(rig.out[0][static_cast<size_t>(i)], 1000.0f * kMixOutputScale) << i;
        }
        SNDMIX_setdrygain(0, 0, 2.0f);
        rig.Mix(64);
        for (int i = 0; i < 16; ++i) {
            // The ramp divides the change into 17 steps and spends 16 frames on it. Frame 0 has 1
            // + 1/17, about 1.059, frame 15 has 1 + 16/17, about 1.941, and frame 16 takes the
            // last step to 2. The comparison is exact, so the order of these float operations
            // matters.
            const float weight = 1.0f + static_cast<float>(i + 1) * ((2.0f - 1.0f) / 17.0f);
            EXPECT_EQ(rig.out[0][static_cast<size_t>(i)], 1000.0f * weight * kMixOutputScale) << i;
        }
        for (int i = 16; i < 64; ++i) {
            ASSERT_EQ(rig.out[0][static_cast<size_t>(i)], 2000.0f * kMixOutputScale) << i;
        }
        // Continuous: the step into the target is no larger than a ramp step.
        const float step = rig.out[0][16] - rig.out[0][15];
        EXPECT_GT(step, 0.0f);
        // One step is 1000/17, about 58.8 before the output scale. The factor 1.0001 leaves room
        // for rounding in the subtraction.
        EXPECT_LE(step, 1000.0f / 17.0f * kMixOutputScale * 1.0001f);
        EXPECT_EQ(rig.out[1][0], 0.0f) << "no gain on output 1";
    });
}

TEST(LegacyMixer, AStoppedVoiceFadesItsLastSampleOverTheNextSliceOnly) {
    graphtest::WithGraph([](System*) {
        MixerRig rig;
        ASSERT_TRUE(rig.created);
        const std::vector<uint8_t> data = BigEndian(std::vector<int16_t>(16, 1000));
        rig.Loop(1, data, 0.5f);
        rig.Mix(32);
        MIX_stop(1);
        // The voice is released inside the stop call, before anything more is mixed. The fade
        // below can therefore not pull from the decoder and works from the last mixed sample.
        EXPECT_EQ(sndmix.voices[1].state, 0);
        EXPECT_EQ(sndmix.voices[1].head, nullptr);
        rig.Mix(32);
        for (int i = 0; i < 32; ++i) {
            // The last sample was 1000 at gain 0.5, so 500. It falls from 500 * 16/17, about
            // 470.6, at frame 0 to 500 * 1/17, about 29.4, at frame 15 and is zero from frame 16
            // on.
            const float expected =
                i < 16 ? 1000.0f * 0.5f * static_cast<float>(16 - i) / 17.0f * kMixOutputScale
                       : 0.0f;
            EXPECT_EQ(rig.out[0][static_cast<size_t>(i)], expected) << i;
        }
        // A further slice must be silent, which shows that the remembered sample is used up by one
        // fade and not played again.
        rig.Mix(32);
        for (int i = 0; i < 32; ++i) {
            ASSERT_EQ(rig.out[0][static_cast<size_t>(i)], 0.0f) << i;
        }
        EXPECT_TRUE(gEnded.empty()) << "a stop by the caller tells nobody";
    });
}

TEST(LegacyMixer, AnEndedChainStopsItsVoiceBeforeTheNextVoiceAndAStarvedOneKeepsPlaying) {
    graphtest::WithGraph([](System*) {
        MixerRig rig;
        ASSERT_TRUE(rig.created);
        const std::vector<uint8_t> shortSample = BigEndian(std::vector<int16_t>(10, 500));
        // Ten frames in 20 bytes, with -1 for both loop bounds, make a one-shot voice.
        ASSERT_EQ(MIX_playinit(0, 7, kMixPlayMemory, shortSample.data(), 20, nullptr, 0, nullptr, 0,
                               1, 10, -1, -1, 0, 0),
                  0);
        SNDMIX_setdrygain(0, 0, 1.0f);
        MIX_play(0);
        // The loop has 50 frames, so its position after two slices of 32 shows the wrap. The low
        // value 7 keeps its share of the sum easy to tell from the one-shot's 500.
        const std::vector<uint8_t> loop = BigEndian(std::vector<int16_t>(50, 7));
        rig.Loop(1, loop, 1.0f);
        // A packet-fed voice without a packet player: every pull starves.
        ASSERT_EQ(MIX_playinit(2, 7, kMixPlayPacket, nullptr, 0, nullptr, 0, nullptr, 0, 1, 0, -1,
                               -1, 0, 0),
                  0);
        SNDMIX_setdrygain(2, 0, 1.0f);
        MIX_play(2);

        // Static, because the callback below can't capture a local. It is reset by an assignment,
        // since a static initializer would run only once.
        static int positionWhenEnded;
        positionWhenEnded = -1;
        // Replaces the rig's callback in the mixer itself. When voice 0 ends, it also reads how
        // far voice 1 has got, which reveals the order of the two.
        sndmix.voiceFree = [](int voice) {
            gEnded.push_back(voice);
            if (voice == 0) {
                positionWhenEnded = sndmix.voices[1].framePosition(sndmix.voices[1].decoder);
            }
        };
        // The one-shot delivers its 10 frames and 22 zeros in this slice. A partly filled block
        // still counts as data, so nothing ends yet.
        rig.Mix(32);
        EXPECT_TRUE(gEnded.empty());
        EXPECT_EQ(rig.out[0][9], (500.0f + 7.0f) * kMixOutputScale);
        EXPECT_EQ(rig.out[0][10], 7.0f * kMixOutputScale) << "the one-shot padded with zeros";
        // Now voice 0 has no frame left and is stopped. Voice 1 still stands at 32 from the first
        // slice when the callback runs, so the mixer finishes with one voice before it pulls the
        // next.
        rig.Mix(32);
        EXPECT_EQ(gEnded, std::vector<int>{0});
        EXPECT_EQ(positionWhenEnded, 32) << "voice 1 had not been pulled in this slice";
        EXPECT_EQ(sndmix.voices[0].state, 0);
        // A chain with no data for the moment is treated differently from one that has ended: the
        // voice stays in state 2 and can go on once packets arrive.
        EXPECT_EQ(sndmix.voices[2].state, 2) << "starved, still playing";
        // Two slices are 64 frames, and 64 - 50 = 14 in the second round of the loop.
        EXPECT_EQ(sndmix.voices[1].framePosition(sndmix.voices[1].decoder), 14);
    });
}

TEST(LegacyMixer, FilterSettersAddRemoveAndReuseTheirNodes) {
    graphtest::WithGraph([](System*) {
        MixerRig rig;
        ASSERT_TRUE(rig.created);
        const std::vector<uint8_t> data = BigEndian(std::vector<int16_t>(16, 1000));
        rig.Loop(0, data, 1.0f);
        // A reference into the mixer's voice table, so it can still be read after the stop to see
        // which nodes are gone.
        SNDMIXVOICE& voice = sndmix.voices[0];
        MIX_setlowpass(0, 0.25f);
        LPFRCSTATE* lowpass = voice.lowpass;
        ASSERT_NE(lowpass, nullptr);
        EXPECT_EQ(voice.head, lowpass) << "the low-pass is furthest downstream";
        // Setting a new value on an existing filter must keep the node, as the pointer comparison
        // checks. A value of 1.0 takes the node out of the chain.
        MIX_setlowpass(0, 0.5f);
        EXPECT_EQ(voice.lowpass, lowpass) << "reused";
        MIX_setlowpass(0, 1.0f);
        EXPECT_EQ(voice.lowpass, nullptr);

        // For the high-pass it is 0 that removes the node, not the upper end of the range as with
        // the low-pass.
        MIX_sethighpass(0, 200);
        FIR8STATE* highpass = voice.highpass;
        ASSERT_NE(highpass, nullptr);
        MIX_sethighpass(0, 400);
        EXPECT_EQ(voice.highpass, highpass);
        MIX_sethighpass(0, 0);
        EXPECT_EQ(voice.highpass, nullptr);
        // With both filters gone the chain has shrunk back to the decoder, so the head must point
        // to it again and not to a removed node.
        EXPECT_EQ(voice.head, voice.decoder);

        MIX_setpitch(0, 0x50000);
        ASSERT_NE(voice.resampler, nullptr);
        // The pitch is limited to 0x40000: a request for 0x50000 is cut down to it, while 0x8000
        // is stored unchanged.
        EXPECT_EQ(voice.resampler->pitch, 0x40000u);
        MIX_setpitch(0, 0x8000);
        EXPECT_EQ(voice.resampler->pitch, 0x8000u);
        rig.Mix(64);

        // After a stop the setters find no nodes to write to.
        MIX_setlowpass(0, 0.25f);
        // The stop clears the head and the node pointers. The four setters that follow must notice
        // this and leave them null, neither writing through them nor building new nodes.
        MIX_stop(0);
        MIX_setlowpass(0, 0.3f);
        MIX_sethighpass(0, 100);
        MIX_setpitch(0, 0x20000);
        MIX_settimemult(0, 4096);
        EXPECT_EQ(voice.lowpass, nullptr);
        EXPECT_EQ(voice.resampler, nullptr);
        EXPECT_EQ(voice.head, nullptr);
        // Mixes once more after those calls, so that a leftover node in the chain would be pulled
        // here.
        rig.Mix(64);
    });
}

TEST(LegacyMixer, CodecsWithoutADecoderNodeAreRefused) {
    graphtest::WithGraph([](System*) {
        MixerRig rig;
        ASSERT_TRUE(rig.created);
        const uint8_t bytes[64] = {};
        // Each number is refused with -1 and leaves the voice in state 0, including 0 and 99 at
        // the two ends of the list.
        for (const int codec : {16, 23, 0, 99}) {
            EXPECT_EQ(MIX_playinit(0, codec, kMixPlayMemory, bytes, 64, nullptr, 0, nullptr, 0, 1,
                                   16, -1, -1, 0, 0),
                      -1)
                << codec;
            EXPECT_EQ(sndmix.voices[0].state, 0);
            // Play must check that the voice was prepared; otherwise a refused voice would be
            // mixed with no decoder.
            MIX_play(0);
            EXPECT_EQ(sndmix.voices[0].state, 0) << "an unprepared voice does not play";
        }
        rig.Mix(32);
    });
}

TEST(LegacyMixer, TwoOutputChannelsWriteTwoBuffers) {
    graphtest::WithGraph([](System*) {
        MixerRig rig(2);
        ASSERT_TRUE(rig.created);
        const std::vector<uint8_t> data = BigEndian(std::vector<int16_t>(16, 1000));
        rig.Loop(0, data, 1.0f);
        SNDMIX_setdrygain(0, 1, 1.0f);
        // Gain 2 belongs to an output this mixer does not have. It must neither add to buffer 1,
        // which stays at exactly 1000, nor write to buffer 2.
        SNDMIX_setdrygain(0, 2, 1.0f);
        MIX_play(0);
        rig.Mix(32);
        // Frame 20 lies behind a 16-frame gain ramp, so the value holds whether or not one has
        // run.
        EXPECT_EQ(rig.out[0][20], 1000.0f * kMixOutputScale);
        EXPECT_EQ(rig.out[1][20], 1000.0f * kMixOutputScale);
        for (int c = 2; c < 6; ++c) {
            EXPECT_EQ(rig.out[c][0], -7.0f) << c << " untouched";
        }
    });
}

// The 16-bit nodes pulled directly.
struct NodeOut {
    // 80 floats hold a block of 64 with 8 spare on each side. The fill of -1 shows where a node
    // has not written.
    std::vector<float> buffer = std::vector<float>(80, -1.0f);
    // The block starts 8 floats in, so a write just before it stays inside the vector.
    float* Data() { return buffer.data() + 8; }
};

TEST(LegacyDecoderNodes, SixteenBitOneShotPadsItsLastBlockThenEnds) {
    std::vector<int16_t> samples(100);
    for (int i = 0; i < 100; ++i) {
        // The values rise from -150 to 147 in steps of 3. No two are alike, so a shifted or
        // repeated frame shows up, and both signs are covered.
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 3 - 150);
    }
    const std::vector<uint8_t> data = BigEndian(samples);
    UNPACKFSTATE node;
    UNPACKINITPARAMS params;
    params.data = data.data();
    params.dataBytes = static_cast<int>(data.size());
    params.frameCount = 100;
    // The init function returns the query for the frame position, which takes the node as its
    // argument and is used further down.
    const MIXFRAMEQUERY position = SFILTER_unpackfinit(&node, &params);
    ASSERT_NE(position, nullptr);
    NodeOut out;
    // A pull returns 1 for a block of data, 0 when nothing is there yet and -1 at the end; the
    // tests of this group check all three.
    EXPECT_EQ(node.process(&node, 64, nullptr, out.Data(), 0), 1);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(out.Data()[i], static_cast<float>(samples[static_cast<size_t>(i)])) << i;
    }
    EXPECT_EQ(node.process(&node, 64, nullptr, out.Data(), 0), 1);
    for (int i = 0; i < 64; ++i) {
        // The first pull took 64 of the 100 frames, so 36 are left and the other 28 places of the
        // block are zero.
        const float expected =
            i < 36 ? static_cast<float>(samples[static_cast<size_t>(64 + i)]) : 0.0f;
        ASSERT_EQ(out.Data()[i], expected) << i;
    }
    // The position counts whole blocks, padding included: 128 after two pulls, although the sample
    // has 100 frames.
    EXPECT_EQ(position(&node), 128);
    EXPECT_EQ(node.process(&node, 64, nullptr, out.Data(), 0), -1);
}

TEST(LegacyDecoderNodes, MemoryNodesReadNoFurtherThanTheirBytes) {
    const std::vector<uint8_t> data = BigEndian(std::vector<int16_t>(10, 77));
    UNPACKFSTATE oneShot;
    UNPACKINITPARAMS params;
    params.data = data.data();
    params.dataBytes = static_cast<int>(data.size());
    params.frameCount = 100;  // more than the 20 bytes hold
    SFILTER_unpackfinit(&oneShot, &params);
    NodeOut out;
    // The 20 bytes hold 10 frames, and this limit wins over the count of 100. Frame 9 is the last
    // real one and frame 10 is padding.
    EXPECT_EQ(oneShot.process(&oneShot, 64, nullptr, out.Data(), 0), 1);
    EXPECT_EQ(out.Data()[9], 77.0f);
    EXPECT_EQ(out.Data()[10], 0.0f);
    EXPECT_EQ(oneShot.process(&oneShot, 64, nullptr, out.Data(), 0), -1);

    UNPACKLFSTATE loop;
    params.loopStart = 4;
    params.loopEnd = 50;  // past the data: the loop ends at its last frame
    SFILTER_unpacklfinit(&loop, &params);
    // The end is inclusive, so with 10 frames the highest index is 9. The loop then runs over
    // frames 4 to 9.
    EXPECT_EQ(loop.loopEnd, 9);
    EXPECT_EQ(loop.process(&loop, 64, nullptr, out.Data(), 0), 1);
    // All samples are 77, so a nonzero value in frame 63 shows that the loop went on and did not
    // pad like the one-shot.
    EXPECT_EQ(out.Data()[63], 77.0f);
}

TEST(LegacyDecoderNodes, SixteenBitLoopWrapsFromTheEndToTheLoopStart) {
    std::vector<int16_t> samples(20);
    for (int i = 0; i < 20; ++i) {
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    }
    const std::vector<uint8_t> data = BigEndian(samples);
    UNPACKLFSTATE node;
    UNPACKINITPARAMS params;
    params.data = data.data();
    params.dataBytes = static_cast<int>(data.size());
    params.loopStart = 10;
    params.loopEnd = 19;
    SFILTER_unpacklfinit(&node, &params);
    // Starts in the middle of the loop: 5 frames reach the inclusive end at 19, then two full
    // rounds of 10 make up the 25.
    node.position = 15;
    NodeOut out;
    EXPECT_EQ(node.process(&node, 25, nullptr, out.Data(), 0), 1);
    const std::vector<float> expected = {15, 16, 17, 18, 19, 10, 11, 12, 13, 14, 15, 16, 17,
                                         18, 19, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    EXPECT_EQ(std::vector<float>(out.Data(), out.Data() + 25), expected);
    // The pull ends exactly on frame 19. The position is already wrapped to 10, so it always names
    // the next frame to read.
    EXPECT_EQ(node.position, 10);
    // The place after the 25 requested frames keeps its fill value, so the wrap does not write
    // past the request.
    EXPECT_EQ(out.Data()[25], -1.0f);

    // Bounds the other way round are put in order rather than spinning.
    UNPACKLFSTATE odd;
    params.loopStart = 30;
    params.loopEnd = 5;
    SFILTER_unpacklfinit(&odd, &params);
    // Both bounds are odd here: the start is past the 20 frames and the end lies before it. The
    // pull must return with a block; which frames it holds is not checked.
    EXPECT_EQ(odd.process(&odd, 25, nullptr, out.Data(), 0), 1);
}

TEST(LegacyDecoderNodes, APacketNodeWithoutAPacketGivesZeroAndWritesNothing) {
    UNPACKPFSTATE node;
    UNPACKINITPARAMS params;
    params.voice = 3;
    SFILTER_unpackpfinit(&node, &params);
    // No packet player belongs to this voice, and -1 marks that in the node.
    EXPECT_EQ(node.handle, -1);
    NodeOut out;
    EXPECT_EQ(node.process(&node, 64, nullptr, out.Data(), 0), 0);
    // Walks the whole buffer, margins included, since a starved pull must not even write zeros.
    for (const float value : out.buffer) {
        ASSERT_EQ(value, -1.0f);
    }
}

}  // namespace
