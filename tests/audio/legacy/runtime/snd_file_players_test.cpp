// The dormant file players, driven directly: chunk search, the decoder each
// 8-bit format takes, where MPEG audio frames start (after an ID3 tag,
// inside RIFF), frame lengths, and sounds the players refuse.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/snd_file_players.h"
#include "graph_fixture.h"
#include "support/legacy_sound/legacy_sound_rig.h"

namespace {

using namespace qz::audio::core;
using support::LegacySoundRig;

void Put(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}
void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    // The highest byte goes first: 18 in 4 bytes is 00 00 00 12 in hex. Bits above the given width
    // are dropped.
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// An AIFF of 8-bit mono samples at 16000 Hz.
std::vector<uint8_t> Aiff8(const std::vector<uint8_t>& samples) {
    // Other tests patch this image by offset, so the layout must stay fixed: the COMM id is at 12,
    // the channel count at 20, the frame count at 22, the bit depth at 26, the rate at 28 and the
    // SSND id at 38.
    std::vector<uint8_t> out;
    Put(out, "FORM");
    PutBig(out, 0, 4);
    Put(out, "AIFF");
    Put(out, "COMM");
    // 18 is the size of the fields that follow: 2 for channels, 4 for frames, 2 for bits and 10
    // for the rate.
    PutBig(out, 18, 4);
    PutBig(out, 1, 2);
    PutBig(out, static_cast<uint32_t>(samples.size()), 4);
    PutBig(out, 8, 2);
    // 16000 as an 80-bit float: exponent 16383 + 13, mantissa 0xFA00...
    const uint8_t rate[10] = {0x40, 0x0C, 0xFA, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), rate, rate + 10);
    Put(out, "SSND");
    PutBig(out, static_cast<uint32_t>(samples.size() + 8), 4);
    PutBig(out, 0, 4);  // offset
    PutBig(out, 0, 4);  // block size
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// A WAVE of 8-bit mono samples at 16000 Hz, with a placeholder "data" id of
// size 0 in a chunk before the real one.
std::vector<uint8_t> Wave8(const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    Put(out, "RIFF");
    PutLittle(out, 0, 4);
    Put(out, "WAVE");
    Put(out, "fmt ");
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);
    PutLittle(out, 1, 2);
    PutLittle(out, 16000, 4);
    PutLittle(out, 16000, 4);
    PutLittle(out, 1, 2);
    PutLittle(out, 8, 2);
    Put(out, "LIST");
    // The 8 bytes are exactly the inner id and its zero size. A walk by chunk sizes would step
    // over them, but a plain search for the id meets them first.
    PutLittle(out, 8, 4);
    Put(out, "data");
    PutLittle(out, 0, 4);
    Put(out, "data");
    PutLittle(out, static_cast<uint32_t>(samples.size()), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

TEST(LegacyFilePlayers, ChunkSearchPassesOverAnEmptyDataChunk) {
    const std::vector<uint8_t> wave = Wave8({1, 2, 3});
    const uint8_t* found = Aur9::findchunk(wave.data(), "data", static_cast<uint32_t>(wave.size()));
    ASSERT_NE(found, nullptr);
    // Byte 4 is the lowest byte of the chunk's size: 3 for the real chunk, 0 for the placeholder.
    EXPECT_EQ(found[4], 3) << "the chunk with the samples";
    EXPECT_EQ(Aur9::findchunk(wave.data(), "SSND", static_cast<uint32_t>(wave.size())), nullptr);
    // The id fills bytes 8 to 11 and needs a size of 12; with 11 its last letter falls outside.
    EXPECT_EQ(Aur9::findchunk(wave.data(), "WAVE", 11), nullptr) << "not within the size";
}

TEST(LegacyFilePlayers, ExtendedFloatsAndBigEndianFields) {
    // The exponent 0x400E less the bias 16383 is 15, and the mantissa's top 16 bits, 0xAC44, are
    // 44100 as an integer, so the value is exact. The top bit of the first byte is the sign, which
    // makes 0xC0 the negative case.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Aur9::ConvertFromIeeeExtended(rate), 44100.0);
    const uint8_t zero[10] = {};
    EXPECT_EQ(Aur9::ConvertFromIeeeExtended(zero), 0.0);
    const uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Aur9::ConvertFromIeeeExtended(negative), -44100.0);
    // Narrow fields are sign-extended: 0x8001 in two bytes is -32767, and 0xFFFE80 in three is
    // -384. Four bytes fill the result, so that check compares the bits as unsigned.
    const uint8_t bytes[4] = {0xFF, 0xFE, 0x80, 0x01};
    EXPECT_EQ(SNDI_getb(bytes, 1), -1);
    EXPECT_EQ(SNDI_getb(bytes, 2), -2);
    EXPECT_EQ(SNDI_getb(bytes + 2, 2), -32767);
    EXPECT_EQ(SNDI_getb(bytes, 3), -384);
    EXPECT_EQ(static_cast<uint32_t>(SNDI_getb(bytes, 4)), 0xFFFE8001u);
}

TEST(LegacyFilePlayers, EightBitAiffIsSignedAndEightBitWaveUnsigned) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        // The same bytes go into both files. AIFF takes 0x7F as 127, which times 256 is 32512;
        // WAVE subtracts 128 first, so 0x7F is -1 and gives -256, and 0x80 is silence.
        const std::vector<uint8_t> samples = {0x00, 0x7F, 0x80, 0xFF};
        struct Case {
            const char* name;
            const Aur9::FormatDriver* driver;
            std::vector<uint8_t> file;
            std::vector<int16_t> expected;
        };
        const Case cases[] = {
            {"AIFF", &Aur9::aiffdriver, Aiff8(samples), {0, 32512, -32768, -256}},
            {"WAVE", &Aur9::wavedriver, Wave8(samples), {-32768, -256, 0, 32512}},
        };
        for (const Case& c : cases) {
            Aur9::PlayerState settings;
            void* player =
                c.driver->PlayMem(&settings, c.file.data(), static_cast<uint32_t>(c.file.size()));
            ASSERT_NE(player, nullptr) << c.name;
            const auto* state = static_cast<Aur9::PcmFileState*>(player);
            EXPECT_EQ(state->bytesPerSample, 1) << c.name;
            EXPECT_EQ(state->format.sampleRate, 16000) << c.name;
            EXPECT_EQ(state->framesHanded, 4u) << c.name << ": a short sound is handed over";
            int16_t decoded[4];
            std::memcpy(decoded, state->decodeBuffers[0], sizeof(decoded));
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(decoded[i], c.expected[static_cast<size_t>(i)]) << c.name << " " << i;
            }
            float seconds = 0.0f;
            c.driver->GetLengthInTime(player, &seconds);
            EXPECT_FLOAT_EQ(seconds, 4.0f / 16000.0f) << c.name;
            rig.Serve(2);
            // The status starts as playing, so a call that wrote nothing would fail the check. The
            // sound has finished by now, but the player can still be asked and stopped, so its
            // state must last until Stop.
            Aur9::Status status = Aur9::kStatusPlaying;
            c.driver->GetStatus(player, &status);
            EXPECT_EQ(status, Aur9::kStatusFinished) << c.name << ": played and released";
            EXPECT_EQ(c.driver->Stop(player), 0);
        }
    });
}

TEST(LegacyFilePlayers, PcmSoundsThePlayersCannotTakePlayNothing) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        std::vector<uint8_t> noComm = Aiff8({1, 2});
        // Offset 12 holds the COMM id; the chunk's contents stay, under a name the search does not
        // look for.
        std::memcpy(noComm.data() + 12, "XXXX", 4);
        std::vector<uint8_t> sevenChannels = Wave8({1, 2});
        sevenChannels[22] = 7;
        std::vector<uint8_t> cutShort = Aiff8({1, 2});
        // Thirty bytes end 2 bytes into the 10-byte rate at offset 28, so the id is found but the
        // chunk is not whole.
        cutShort.resize(30);
        std::vector<uint8_t> thirtyTwoBits = Aiff8({1, 2, 3, 4});
        thirtyTwoBits[27] = 32;
        struct Case {
            const char* name;
            const Aur9::FormatDriver* driver;
            std::vector<uint8_t> file;
        };
        const Case cases[] = {
            {"AIFF without COMM", &Aur9::aiffdriver, noComm},
            {"WAVE of seven channels", &Aur9::wavedriver, sevenChannels},
            {"AIFF cut inside COMM", &Aur9::aiffdriver, cutShort},
            {"AIFF of 32-bit samples", &Aur9::aiffdriver, thirtyTwoBits},
        };
        for (const Case& c : cases) {
            Aur9::PlayerState settings;
            // These drivers refuse a sound by giving back no player, unlike mp3Driver below, which
            // returns a player that already counts as finished.
            EXPECT_EQ(
                c.driver->PlayMem(&settings, c.file.data(), static_cast<uint32_t>(c.file.size())),
                nullptr)
                << c.name;
        }
    });
}

// MPEG audio frame headers: layer III, no CRC, mono.
uint32_t FrameHeader(int version, int bitRateIndex, int rateIndex, int padding) {
    // The word begins with 11 sync bits. Version 0 is MPEG-2.5, 2 is MPEG-2 and 3 is MPEG-1; the
    // layer bits 01 mean layer III, and a mode of 3 means mono. For example, (3, 9, 0, 0) gives
    // 0xFFFB90C0.
    return 0xFFE00000u | static_cast<uint32_t>(version) << 19 | 1u << 17 | 1u << 16 |
           static_cast<uint32_t>(bitRateIndex) << 12 | static_cast<uint32_t>(rateIndex) << 10 |
           static_cast<uint32_t>(padding) << 9 | 3u << 6;
}

std::vector<uint8_t> Frames(int count, uint32_t header, int size) {
    std::vector<uint8_t> out;
    for (int f = 0; f < count; ++f) {
        PutBig(out, header, 4);
        // The size counts the 4 header bytes. The filler 0x11 contains no 0xFF, so no false sync
        // turns up inside a frame's body.
        out.resize(out.size() + static_cast<size_t>(size - 4), 0x11);
    }
    return out;
}

TEST(LegacyFilePlayers, FrameHeadersAndTags) {
    Aur9::MP3STATE state;
    const uint32_t mpeg1 = FrameHeader(3, 9, 0, 0);  // 128 kbit/s at 44100 Hz
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(mpeg1 >> (24 - 8 * i));
    }
    // For 1152 samples the size is 144 times the bit rate over the sample rate: 144 * 128000 /
    // 44100 = 417.96, cut to 417.
    EXPECT_EQ(Aur9::parseLayer3(bytes, 4, &state), 417);
    EXPECT_EQ(state.samplesPerFrame, 1152);
    EXPECT_EQ(state.channels, 1);
    EXPECT_EQ(Aur9::parseLayer3(bytes, 3, &state), 0) << "four bytes needed";
    struct Case {
        uint32_t word;
        // A valid header starts with 0xFFE and would be negative in 32 signed bits; 64 bits keep
        // it apart from the negative codes for tags.
        int64_t result;
    };
    const Case cases[] = {
        {0x54414700, -1},  // "TAG"
        {0x49443303, -2},  // "ID3"
        {0x52494646, -3},  // "RIFF"
        {0xFFE0F000, 0},   // bit-rate index 15
        {0xFFE00C00, 0},   // sample-rate index 3
        {0x7FE09000, 0},   // no sync
        {FrameHeader(0, 8, 0, 0), FrameHeader(0, 8, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Aur9::ValidateChunkHeader(c.word), c.result) << std::hex << c.word;
    }
    // Tag sizes use 7 bits of each byte, so 0x02 0x01 is 2 * 128 + 1 = 257. The 10-byte header is
    // not part of that size and is added.
    const uint8_t tag[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x02, 0x01};
    EXPECT_EQ(Aur9::skipID3Tag(tag), 10u + 257u);
    const uint8_t noise[8] = {1, 2, 0xFF, 0xFB, 0x90, 0x00, 5, 6};
    EXPECT_EQ(Aur9::FindSyncHeader(noise, 8), noise + 2);
    // The header at offset 2 needs bytes 2 to 5, so a buffer of 5 cuts it short.
    EXPECT_EQ(Aur9::FindSyncHeader(noise, 5), nullptr);
}

TEST(LegacyFilePlayers, MpegAudioStartsAfterAnId3TagOrAtTheRiffDataChunk) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        const uint32_t header = FrameHeader(3, 9, 0, 0);
        const std::vector<uint8_t> frames = Frames(12, header, 417);

        std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 40};
        tagged.resize(tagged.size() + 40, 0xFF);  // sync-like bytes inside the tag
        tagged.insert(tagged.end(), frames.begin(), frames.end());

        std::vector<uint8_t> riff;
        Put(riff, "RIFF");
        PutLittle(riff, 0, 4);
        Put(riff, "WAVE");
        Put(riff, "fmt ");
        PutLittle(riff, 30, 4);
        PutLittle(riff, 0x55, 2);
        riff.resize(riff.size() + 28, 0);
        Put(riff, "data");
        PutLittle(riff, static_cast<uint32_t>(frames.size()), 4);
        const size_t riffStart = riff.size();
        riff.insert(riff.end(), frames.begin(), frames.end());

        std::vector<uint8_t> pcmRiff = riff;
        pcmRiff[20] = 1;  // format tag 1: not MPEG audio

        struct Case {
            const char* name;
            const std::vector<uint8_t>* file;
            long start;  // -1: refused
        };
        // The tag takes 10 + 40 bytes, hence the start at 50. In the RIFF the frames begin at 58,
        // after 12 bytes of RIFF header, 38 of fmt chunk and 8 of data header.
        const Case cases[] = {
            {"ID3 version 2", &tagged, 50},
            {"RIFF with tag 0x55", &riff, static_cast<long>(riffStart)},
            {"RIFF of PCM", &pcmRiff, -1},
            {"plain frames", &frames, 0},
        };
        for (const Case& c : cases) {
            Aur9::PlayerState settings;
            void* player = Aur9::mp3Driver.PlayMem(&settings, c.file->data(),
                                                   static_cast<uint32_t>(c.file->size()));
            ASSERT_NE(player, nullptr) << c.name;
            const auto* state = static_cast<Aur9::MP3STATE*>(player);
            Aur9::Status status = Aur9::kStatusPlaying;
            Aur9::mp3Driver.GetStatus(player, &status);
            if (c.start < 0) {
                EXPECT_EQ(status, Aur9::kStatusFinished) << c.name;
            } else {
                EXPECT_EQ(status, Aur9::kStatusPlaying) << c.name;
                // The stream base points into the caller's file, not at a copy, so the vector must
                // live until the player is stopped.
                EXPECT_EQ(state->streamBase - c.file->data(), c.start) << c.name;
                EXPECT_EQ(state->framesSubmitted, 10u) << c.name << ": ten frames ahead";
                EXPECT_EQ(state->format.codec, 16) << c.name;
            }
            Aur9::mp3Driver.Stop(player);
        }
    });
}

TEST(LegacyFilePlayers, Mpeg25LengthsCount576SamplesAFrame) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        struct Case {
            const char* name;
            int version;
            int bitRateIndex;
            int rate;
            int frameSize;
            int samples;
        };
        // At 64 kbit/s a frame of 576 samples is 72 * 64000 / 11025 = 417 bytes, and 208 at 22050
        // Hz. The first and last cases share the size 417 but not the samples a frame, so the size
        // alone does not tell the length.
        const Case cases[] = {
            {"MPEG-2.5 at 11025 Hz", 0, 8, 11025, 417, 576},  // 64 kbit/s
            {"MPEG-2 at 22050 Hz", 2, 8, 22050, 208, 576},
            {"MPEG-1 at 44100 Hz", 3, 9, 44100, 417, 1152},
        };
        for (const Case& c : cases) {
            const std::vector<uint8_t> frames =
                Frames(20, FrameHeader(c.version, c.bitRateIndex, 0, 0), c.frameSize);
            Aur9::PlayerState settings;
            void* player = Aur9::mp3Driver.PlayMem(&settings, frames.data(),
                                                   static_cast<uint32_t>(frames.size()));
            ASSERT_NE(player, nullptr) << c.name;
            EXPECT_EQ(static_cast<Aur9::MP3STATE*>(player)->frameSize, c.frameSize) << c.name;
            float seconds = 0.0f;
            EXPECT_EQ(Aur9::mp3Driver.GetLengthInTime(player, &seconds), 0);
            EXPECT_FLOAT_EQ(seconds,
                            20.0f * static_cast<float>(c.samples) / static_cast<float>(c.rate))
                << c.name;
            Aur9::mp3Driver.Stop(player);
        }
    });
}

TEST(LegacyFilePlayers, StreamedChunksAreCutAtThePacketSize) {
    Aur9::PcmFileState state;
    state.packetBytes = 4096;
    state.bytesLeft = 10000;
    uint32_t consumed = 0;
    // 4000 bytes do not fill a packet and more are due, so the result is 0 and nothing is taken
    // from bytesLeft.
    EXPECT_EQ(Aur9::aiffdriver.ParseStreamerChunk(nullptr, 4000, 0, &state, &consumed), 0);
    EXPECT_EQ(Aur9::aiffdriver.ParseStreamerChunk(nullptr, 5000, 0, &state, &consumed), 1);
    EXPECT_EQ(consumed, 4096u);
    EXPECT_EQ(Aur9::aiffdriver.ParseStreamerChunk(nullptr, 5000, 0, &state, &consumed), 1);
    // After two cuts of 4096, 1808 of the 10000 bytes are left. That is less than a packet but the
    // end of the sound, so it goes out short and the result is 2 instead of 1.
    EXPECT_EQ(Aur9::aiffdriver.ParseStreamerChunk(nullptr, 5000, 0, &state, &consumed), 2);
    EXPECT_EQ(consumed, 10000u - 8192u);
    EXPECT_EQ(state.bytesLeft, 0u);
}

}  // namespace
