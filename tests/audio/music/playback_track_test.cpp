// The music engine's playback tracks on the audio engine, with a stand-in
// player whose status the tests set: the request queue and status times,
// levels, pause, sends, stream pools and the bank variant's sub-banks.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/engine/StreamPool.h"
#include "audio/engine/Voice.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/binding/MndrToROVuvodIdaz.h"
#include "audio/music/binding/MndrTrackROVuvodIdaz.h"
#include "track_fixture.h"

namespace {

using Mndr::MndrTrackROVuvodIdaz;
using Mndr::MndrTrackROVuvodIdazBank;
using Mndr::MndrTrackROVuvodIdazStream;
using tracktest::Player;
using tracktest::RunCommands;
using tracktest::SetPlaying;
namespace ac = qz::audio::core;

constexpr int kGamePool = static_cast<int>(ac::MakePlugInId('M', 'N', 'D', '0'));

// Length 0.0 and rate 0 give a track without a stream pool of its own. The cast holds because
// CreateStreamTrack makes the stream variant, and the caller deletes the track.
MndrTrackROVuvodIdazStream* MakeStreamTrack(int queueLength) {
    Mndr::IMndrTrack* track = nullptr;
    EXPECT_EQ(Mndr::IMndrToSnd::sndimp->CreateStreamTrack(&track, queueLength, 0.0f, 0), 0);
    return static_cast<MndrTrackROVuvodIdazStream*>(track);
}

// Looks into the first voice record, so a piece must have been played before; until then there is
// no voice whose plug-ins could be returned.
ac::PlugIn* PlugInOf(const MndrTrackROVuvodIdaz& track, int position) {
    return track.Records()[0].plugIns[position];
}

// Queues three pieces (ids 4, 5, 6 from the player) on a stream track with a
// head of three seek entries.
void QueueThree(MndrTrackROVuvodIdazStream& track, std::vector<char>& head) {
    // Each entry pairs a position in the head with a byte offset in the file. A locator counts
    // steps of 128 bytes, so locators 0, 1 and 2 below find the offsets 0, 128 and 256. The caller
    // owns the vector because the track goes on pointing into it after this function returns.
    head = tracktest::StreamHead({{64, 0}, {96, 128}, {128, 256}}, 512);
    track.StreamCache(head.data(), static_cast<int>(head.size()));
    Player().nextId = 4.0f;
    track.Play(10, 0, 1, 0, 7000);
    track.Play(11, 1, 1, 0, 3000);
    track.Play(12, 2, 1, 0, 2000);
}

TEST(PlaybackTrack, StatusCountsNewestPlayingAndEmptiesFinished) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        std::vector<char> head;
        QueueThree(*track, head);
        // The player reports piece 5 at 1.25 s of 2.75 s. Its own length is used for the piece
        // that plays, not the 3000 ms given to Play: 2.75 - 1.25 leaves 1500 ms, where the queued
        // length would give 1750.
        SetPlaying(PlugInOf(*track, MndrTrackROVuvodIdaz::kPlayer), 5.0f, 1.25, 2.75);
        track->CheckStatus();

        // Newest first: 6 has not started (its length), 5 plays (1.5 s of
        // its 2.75 s left), 4 has finished and is emptied.
        EXPECT_EQ(track->TimeRemaining(0), 2000);
        EXPECT_EQ(track->TimeRemaining(1), 1500);
        EXPECT_EQ(track->TimeRemaining(2), Mndr::kNothingSelected);
        // An id of -1 marks an empty queue entry.
        EXPECT_EQ(track->Queue()[2].id, -1.0f);
        // Position -1 asks for the sum over the queue: 2000 for the waiting piece and 1500 for the
        // playing one.
        EXPECT_EQ(track->TimeRemaining(-1), 3500);
        Mndr::MNDRSTATUS status;
        EXPECT_EQ(track->GetMndrStatus(&status), 1);
        EXPECT_EQ(status.word[Mndr::kStatusPlayingNode], 11);
        EXPECT_EQ(status.word[Mndr::kStatusNewestNode], 12);
        EXPECT_EQ(status.word[Mndr::kStatusNewestId], 6);
        EXPECT_EQ(status.word[Mndr::kStatusNewestLength], 2000);
        EXPECT_EQ(status.word[Mndr::kStatusTimeLeft], 1500);
        EXPECT_EQ(status.word[Mndr::kStatusTotalLeft], 3500);
        // Two of four entries live: another piece may be queued.
        EXPECT_EQ(track->ReadyForNewRequest(), 1);
        delete track;
    });
}

TEST(PlaybackTrack, FullQueueIsNotReady) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        // Two entries for three pieces: the oldest, 4, has lost its place, and 5 and 6 fill the
        // queue. While 5 plays and 6 waits, both are live and nothing more fits.
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(2);
        std::vector<char> head;
        QueueThree(*track, head);
        SetPlaying(PlugInOf(*track, MndrTrackROVuvodIdaz::kPlayer), 5.0f, 0.0, 3.0);
        track->UpdateStatus();
        EXPECT_EQ(track->ReadyForNewRequest(), 0);
        // Once the playing piece has ended only the newest is left.
        SetPlaying(PlugInOf(*track, MndrTrackROVuvodIdaz::kPlayer), 6.0f, 0.5, 2.0);
        track->UpdateStatus();
        EXPECT_EQ(track->ReadyForNewRequest(), 1);
        // Piece 5 no longer counts, so the total is that of piece 6 alone: 2.0 - 0.5 s.
        EXPECT_EQ(track->TimeRemaining(-1), 1500);
        delete track;
    });
}

TEST(PlaybackTrack, PitchAndStretchRescaleEveryStatusTime) {
    struct Case {
        int pitch;
        int stretch;
        double factor;  // 0: times unknown
    };
    // 4096 is normal for both values. Times grow with the stretch and shrink with the pitch: 8192
    // and 2048 give 4096 / 8192 * 2048 / 4096 = 0.25. Pitch 0 stands still, so no end can be
    // foretold; the factor 0.0 marks that case and is not multiplied.
    const Case cases[] = {{2048, 4096, 2.0}, {4096, 8192, 2.0}, {8192, 2048, 0.25}, {0, 4096, 0.0}};
    for (const Case& c : cases) {
        tracktest::WithMusicAudio([&](ac::System*, enginetest::TestAllocator&) {
            MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
            std::vector<char> head;
            QueueThree(*track, head);
            SetPlaying(PlugInOf(*track, MndrTrackROVuvodIdaz::kPlayer), 5.0f, 1.25, 2.75);
            Mndr::MNDRSTATUS plain;
            // Taken before the setters as the yardstick. The player's report stays the same in
            // between, so any difference comes from pitch and stretch alone.
            track->GetMndrStatus(&plain);
            track->SetPitchMult(c.pitch);
            track->SetStretchMult(c.stretch);
            Mndr::MNDRSTATUS scaled;
            track->GetMndrStatus(&scaled);
            // Words 6 to 13 are the ones that hold times. An unknown time is given as the largest
            // 32-bit value, and a scaled one is cut to a whole number by the cast.
            for (int word = 6; word <= 13; ++word) {
                const int32_t expected = c.factor == 0.0
                                             ? 0x7FFFFFFF
                                             : static_cast<int32_t>(plain.word[word] * c.factor);
                EXPECT_EQ(scaled.word[word], expected)
                    << "pitch " << c.pitch << " stretch " << c.stretch << " word " << word;
            }
            // The beat and the nodes are not times.
            EXPECT_EQ(scaled.word[Mndr::kStatusPlayingNode], plain.word[Mndr::kStatusPlayingNode]);
            delete track;
        });
    }
}

TEST(PlaybackTrack, PlayHandsThePlayerTheSeekEntryAndPool) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        char path[] = "data/audio/Music/Fe_music/a/track.mus";
        track->SetFilePath(path);
        // The test creates no pool under this id; what matters here is that the id reaches the
        // player, as checked in play.pool below.
        EXPECT_EQ(track->AttachStreamInstance(kGamePool, nullptr), 0);
        std::vector<char> head = tracktest::StreamHead({{44, 0}, {200, 1280}, {300, 2560}}, 512);
        track->StreamCache(head.data(), static_cast<int>(head.size()));
        Player().nextId = 9.0f;
        // Locator 10 is byte 1,280: the second entry.
        const int id = track->Play(3, 10, 1, 0, 7500);
        float asFloat = 0.0f;
        // Play returns the bits of the player's float id in an int, so they are copied back and
        // not converted; a conversion would turn the bit pattern itself into a large number.
        std::memcpy(&asFloat, &id, sizeof asFloat);
        EXPECT_EQ(asFloat, 9.0f);
        ASSERT_EQ(Player().plays.size(), 1u);
        const tracktest::PlayRecord& play = Player().plays[0];
        EXPECT_EQ(play.startTime, 0.001);
        EXPECT_EQ(play.fileOffset, 1280.0);
        EXPECT_EQ(play.name, path);
        // Entry two is {200, 1280}: the player gets the address 200 bytes into the cached head
        // itself, not a copy, together with the file offset 1280.
        EXPECT_EQ(play.header, head.data() + 200);
        EXPECT_EQ(play.pool, static_cast<uint32_t>(kGamePool));
        EXPECT_EQ(play.expel, 0.0f);
        EXPECT_EQ(Player().slots, 4.0f);
        EXPECT_EQ(track->Queue()[0].length, 7500);
        EXPECT_EQ(track->Queue()[0].node, 3);
        // A locator beyond every entry is refused and queues nothing.
        EXPECT_EQ(track->Play(4, 100, 1, 0, 7500), Mndr::kNothingSelected);
        EXPECT_EQ(Player().plays.size(), 1u);

        track->Stop();
        EXPECT_EQ(Player().stops, 1);
        EXPECT_EQ(track->Queue()[0].id, -1.0f);
        // The variable starts out non-null so that the null afterwards shows that the detach wrote
        // to it.
        char* out = head.data();
        EXPECT_EQ(track->DetachStreamInstance(out), kGamePool);
        EXPECT_EQ(out, nullptr);
        delete track;
    });
}

TEST(PlaybackTrack, PauseHoldsTheResamplerAtZero) {
    tracktest::WithMusicAudio([](ac::System* system, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        std::vector<char> head;
        QueueThree(*track, head);
        ac::PlugIn* resample = PlugInOf(*track, MndrTrackROVuvodIdaz::kResample);
        RunCommands(system);
        EXPECT_EQ(tracktest::FloatAttribute(resample, 0), 1.0f);
        // Pausing works through the pitch: the resampler goes to ratio 0 and GetPitchMult reports
        // 0, and resuming brings back the earlier 4096, which is ratio 1.0. RunCommands has to
        // come before each look at the attribute, as the setter alone does not show there yet.
        track->Pause(1);
        RunCommands(system);
        EXPECT_EQ(tracktest::FloatAttribute(resample, 0), 0.0f);
        EXPECT_EQ(track->GetPitchMult(), 0);
        track->Pause(0);
        RunCommands(system);
        EXPECT_EQ(tracktest::FloatAttribute(resample, 0), 1.0f);
        EXPECT_EQ(track->GetPitchMult(), 4096);
        delete track;
    });
}

TEST(PlaybackTrack, LevelSetters) {
    tracktest::WithMusicAudio([](ac::System* system, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        std::vector<char> head;
        QueueThree(*track, head);
        EXPECT_EQ(track->SetVolume(127), 0);
        EXPECT_EQ(track->SetDryLevel(64), 0);
        RunCommands(system);
        // The volume is at its full 127, so the dry send shows the dry level alone, 64 of 127.
        EXPECT_FLOAT_EQ(
            tracktest::FloatAttribute(PlugInOf(*track, MndrTrackROVuvodIdaz::kDrySend), 0),
            64.0f / 127.0f);
        struct Case {
            const char* what;
            int result;
            int expected;
        };
        // The setters run while the table is being built, from top to bottom, so the order of the
        // rows matters: the refused 16,385 must leave the pitch at 4096 for the "unchanged pitch"
        // row to hold. An unchanged pitch is reported as kRefused, whereas an unchanged volume
        // returns 0.
        const Case cases[] = {
            {"volume above 127", track->SetVolume(128), Mndr::kNothingSelected},
            {"dry level below 0", track->SetDryLevel(-1), Mndr::kNothingSelected},
            {"pitch above 16,384", track->SetPitchMult(16385), Mndr::kNothingSelected},
            {"stretch below 2,048", track->SetStretchMult(2047), Mndr::kNothingSelected},
            {"unchanged pitch", track->SetPitchMult(4096), Mndr::kRefused},
            {"unchanged volume", track->SetVolume(127), 0},
            {"new stretch", track->SetStretchMult(6144), 0},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(c.result, c.expected) << c.what;
        }
        RunCommands(system);
        // Shows that the last row took effect and the refused 2,047 did not: 6144 / 4096 = 1.5.
        EXPECT_EQ(
            tracktest::FloatAttribute(PlugInOf(*track, MndrTrackROVuvodIdaz::kTimeStretch), 0),
            1.5f);
        delete track;
    });
}

TEST(PlaybackTrack, EffectSendWithoutSubmixTakesAFreeSlotUnconnected) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        std::vector<char> head;
        QueueThree(*track, head);
        EXPECT_EQ(track->SetFXSendLevel(2, 90), 0);
        // The send for bus 2 lands in slot 0, the first free one, so slots are not indexed by bus
        // number. With no submix to connect to, the slot's bus stays -1, but the level is kept and
        // can be read back.
        const MndrTrackROVuvodIdaz::SendSlot& slot = track->Records()[0].sends[0];
        EXPECT_EQ(slot.level, 90);
        EXPECT_EQ(slot.bus, -1);
        EXPECT_EQ(track->GetFXSendLevel(2), 90);
        delete track;
    });
}

TEST(PlaybackTrack, NewVoiceTakesTheCurrentSettings) {
    tracktest::WithMusicAudio([](ac::System* system, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        // Set before any voice exists: stored, pushed when the first piece
        // makes the voice.
        track->SetVolume(100);
        track->SetPitchMult(2048);
        std::vector<char> head;
        QueueThree(*track, head);
        RunCommands(system);
        // Volume and dry level both end up in the dry send. The dry level is untouched here, so
        // the volume alone gives 100 / 127; the pitch gives 2048 / 4096 = 0.5.
        EXPECT_FLOAT_EQ(
            tracktest::FloatAttribute(PlugInOf(*track, MndrTrackROVuvodIdaz::kDrySend), 0),
            100.0f / 127.0f);
        EXPECT_EQ(tracktest::FloatAttribute(PlugInOf(*track, MndrTrackROVuvodIdaz::kResample), 0),
                  0.5f);
        delete track;
    });
}

TEST(PlaybackTrack, ExpelledVoiceIsReleasedAndReplaced) {
    tracktest::WithMusicAudio([](ac::System* system, enginetest::TestAllocator&) {
        MndrTrackROVuvodIdazStream* track = MakeStreamTrack(4);
        std::vector<char> head;
        QueueThree(*track, head);
        RunCommands(system);
        ac::Voice* first = track->Records()[0].voice;
        ASSERT_NE(first, nullptr);
        // The state is set by hand to stand for an expulsion by the audio engine. The track learns
        // of it only in CheckStatus, which lets go of the voice and empties the record; the next
        // Play then builds a new one.
        first->mExpelState = ac::kExpelStateExpelled;
        track->CheckStatus();
        EXPECT_EQ(track->Records()[0].voice, nullptr);
        RunCommands(system);
        // A positive float has a clear sign bit, so the bits of a valid id read as an int are
        // never negative.
        EXPECT_GE(track->Play(13, 0, 1, 0, 1000), 0);
        EXPECT_NE(track->Records()[0].voice, nullptr);
        delete track;
    });
}

TEST(PlaybackTrack, OwnPoolSizeAndSharedPool) {
    tracktest::WithMusicAudio([](ac::System* system, enginetest::TestAllocator& allocator) {
        // A reference pool of exactly 52,000 bytes, for its allocation size.
        system->Lock();
        ac::StreamPool* reference = ac::StreamPool::CreateInstance(
            ac::MakePlugInId('R', 'E', 'F', '0'), 1, 52000, 2, system, nullptr, 0);
        system->Unlock();
        ASSERT_NE(reference, nullptr);
        // Must be read right after the pool is made, while its allocation is still the newest in
        // the log.
        const unsigned long referenceBytes = allocator.mLog.back().size;

        Mndr::IMndrTrack* created = nullptr;
        // 2.0 at rate 26 needs 2.0 * 26 * 1000 = 52,000 bytes, the size of the reference pool. A
        // rate of 0 is taken as 48, which gives the 48,000 checked further down.
        Mndr::IMndrToSnd::sndimp->CreateStreamTrack(&created, 2, 2.0f, 26);
        auto* own = static_cast<MndrTrackROVuvodIdazStream*>(created);
        ASSERT_NE(own->GetStreamPool(), nullptr);
        // The last character is the letter O, while the game's pool id ends in the digit 0, so the
        // two ids differ.
        EXPECT_EQ(own->GetHandle(), static_cast<int>(ac::MakePlugInId('M', 'N', 'D', 'O')));
        unsigned long poolBytes = 0;
        // The loop runs to the end of the log, so the newest pool entry wins over any earlier one.
        for (const auto& record : allocator.mLog) {
            if (record.name == "qz::audio::core::StreamPool") {
                poolBytes = record.size;
            }
        }
        EXPECT_EQ(poolBytes, referenceBytes);
        EXPECT_EQ(Mndr::MndrToROVuvodIdaz::StreamPoolBytes(1.0f, 0), 48000);

        // The game's track: no pool of its own until the shared one is
        // attached; a second attach is refused.
        system->Lock();
        // The shared pool has to exist before the attach, because the track is given only its id
        // and must find the pool by it. Pools are made and released with the system locked.
        ac::StreamPool* shared = ac::StreamPool::CreateInstance(static_cast<ac::u32>(kGamePool), 1,
                                                                8192, 4, system, nullptr, 0);
        system->Unlock();
        MndrTrackROVuvodIdazStream* game = MakeStreamTrack(4);
        EXPECT_EQ(game->GetStreamPool(), nullptr);
        EXPECT_EQ(game->GetHandle(), -1);
        EXPECT_EQ(game->AttachStreamInstance(kGamePool, nullptr), 0);
        EXPECT_EQ(game->GetStreamPool(), shared);
        EXPECT_EQ(game->AttachStreamInstance(kGamePool, nullptr), Mndr::kAlreadyThere);
        // The first detach returns the id that was attached; the second finds nothing and returns
        // kNoStream.
        char* out = nullptr;
        EXPECT_EQ(game->DetachStreamInstance(out), kGamePool);
        EXPECT_EQ(game->DetachStreamInstance(out), Mndr::kNoStream);
        delete game;
        delete own;
        // Both tracks are gone before the pools are released, and the passes that follow let the
        // audio system finish the clean-up while it is still running.
        system->Lock();
        shared->Release();
        reference->Release();
        system->Unlock();
        for (int pass = 0; pass < 4; ++pass) {
            RunCommands(system);
        }
    });
}

TEST(PlaybackTrack, BankTrackPlaysFromAttachedSubBank) {
    tracktest::WithMusicAudio([](ac::System*, enginetest::TestAllocator&) {
        Mndr::IMndrTrack* created = nullptr;
        Mndr::IMndrToSnd::sndimp->CreateBankTrack(&created, 2);
        auto* track = static_cast<MndrTrackROVuvodIdazBank*>(created);
        // Two entries share the number 7 and differ in their second value; the third is the
        // position of the sound in the data.
        std::vector<char> data = tracktest::SubBankData({{7, 0, 40}, {7, 2, 80}}, 256);
        // Attached banks carry their memory figures in KB; the look-up stays
        // inside them.
        EXPECT_EQ(track->AttachSubBank(3, data.data()), 0);
        EXPECT_EQ(track->AttachSubBank(3, data.data()), Mndr::kAlreadyThere);
        track->GetSubBankPtr(3)->entry[2] = 1;
        // No bank 4: refused.
        EXPECT_EQ(track->Play(0, (4u << 16) | 7u, 1, 0, 500), Mndr::kRefused);
        Player().nextId = 2.0f;
        // Bank 3, sound 7. With 3 as the third argument, Play chooses {7, 2, 80} and not {7, 0,
        // 40}, so the header is found at byte 80.
        EXPECT_GE(track->Play(0, (3u << 16) | 7u, 3, 0, 500), 0);
        ASSERT_EQ(Player().plays.size(), 1u);
        EXPECT_EQ(Player().plays[0].header, data.data() + 80);
        // A bank piece plays from memory: it has no pool and no file name, and its expel value is
        // 1, where a stream piece gets 0.
        EXPECT_EQ(Player().plays[0].expel, 1.0f);
        EXPECT_EQ(Player().plays[0].pool, 0u);
        EXPECT_EQ(Player().plays[0].name, "");
        // Detaching returns the bank's number and clears its place, so a second detach has nothing
        // to select. The data stays with the test's own vector.
        EXPECT_EQ(track->DetachSubBank(3), 3);
        EXPECT_EQ(track->GetSubBankPtr(3), nullptr);
        EXPECT_EQ(track->DetachSubBank(3), Mndr::kNothingSelected);
        delete track;
    });
}

}  // namespace
