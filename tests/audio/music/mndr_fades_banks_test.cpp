// Fades along their curves, setters called only on a change, clamped
// targets; sub-banks loaded within their budget with the eviction rules,
// readiness over the platform's load, and the stream's bytes per ms.

#include <gtest/gtest.h>

#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"
#include "music_fakes.h"
#include "music_maps.h"
#include "support/machine.h"

namespace {

using namespace musictest;
using support::RunOnMachine;

// Each case fills a fade record by hand, moves the clock and asks MNDRI_calcfade for the level, so
// neither a track nor a service pass is involved. A finished fade answers its target and also
// closes its own record by writing -1 to curve and to.
TEST(MusicEngineFades, CurvesEndOnTheirTarget) {
    struct Case {
        int from;
        int to;
        uint32_t duration;
        int curve;
        uint32_t elapsed;
        // Read just for cases that are still running, where -1 means there is no level to send
        // yet. For ended cases the result is compared with the target instead.
        int value;
        bool ended;
    };
    // Curve 1 is the straight line: halfway from 100 to 20 gives 60. Curve 2 gives 80 at halfway
    // in both directions, so it stays above the line whether the fade rises or falls. The length
    // wraps at 16 bits: 70000 - 65536 = 4464, so that fade is over at 4464 ms and halfway at 2232
    // ms.
    const Case cases[] = {
        {100, 20, 1000, 1, 500, 60, false},
        {100, 20, 1000, 2, 500, 80, false},  // 20 + 80 x 0.75
        {100, 20, 1000, 3, 500, 26, false},  // 20 + 80 x 0.08
        {20, 100, 1000, 2, 500, 80, false},
        {20, 100, 1000, 1, 250, 40, false},
        {100, 20, 1000, 0, 500, -1, false},  // no curve: nothing until the end
        {100, 20, 1000, 1, 1000, 20, true},
        {100, 20, 70000, 1, 2232, 60, false},  // only 16 bits: halfway at 2,232 ms
        {100, 20, 70000, 1, 4464, 20, true},
        {100, 20, 0, 1, 0, 20, true},  // no length: the target at once
    };
    EXPECT_EQ(0, RunOnMachine([&] {
                  for (const Case& c : cases) {
                      Mndr::MNDRFADESTATS fade;
                      // A start other than zero makes the result depend on the difference between
                      // clock and start. A calculation that took the clock itself as elapsed time
                      // would find every case with a length but the wrapped ones long finished.
                      fade.start = 5000;
                      fade.duration = c.duration;
                      fade.from = static_cast<int16_t>(c.from);
                      fade.to = static_cast<int16_t>(c.to);
                      fade.curve = static_cast<int16_t>(c.curve);
                      Mndr::milliseconds = 5000 + c.elapsed;
                      const int value = MNDRI_calcfade(fade);
                      if (c.ended) {
                          EXPECT_EQ(value, c.to);
                          EXPECT_EQ(fade.curve, -1) << "the fade is over";
                          EXPECT_EQ(fade.to, -1);
                      } else {
                          EXPECT_EQ(value, c.value)
                              << c.from << "->" << c.to << " curve " << c.curve;
                      }
                  }
              }));
}

TEST(MusicEngineFades, ServiceSetsLevelsOnlyWhenTheyChange) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0));
                  ASSERT_NE(fake, nullptr);
                  Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                  // The track is put on node 0 by hand, without a Play request, so that the passes
                  // find a track with a position. The 5000 ms set as remaining outlast the
                  // one-second fade.
                  track->currentNode = 0;
                  track->sectionNode = 0;
                  fake->remaining = {5000};
                  // The fade begins at the level the track reports, not at one passed in. With 100
                  // stored and 20 as the target, the halfway value is 60.
                  fake->SetStoredVolume(100);
                  // MNDRI_fade is called here outside any pass, so the engine's clock is first
                  // brought level with the platform's. Fade progress is measured against
                  // Mndr::milliseconds, and a stale value would shift the halfway point.
                  Mndr::milliseconds = engine.kiln->now;
                  MNDRI_fade(track, 20, 1000, 1);
                  // The track's own volume field takes the target at once, while the level sent to
                  // the stream is still on its way there.
                  EXPECT_EQ(track->volume, 20);
                  EXPECT_EQ(MNDRI_trackstatus(track), 6) << "a volume fade runs";
                  fake->TakeCalls();
                  engine.kiln->now += 500;
                  engine.TaskPass();
                  // A second pass at the same clock value works out 60 again. As that equals the
                  // level already sent, no further SetVolume may appear in the list below.
                  engine.TimerPass();
                  std::vector<std::string> sets;
                  for (const std::string& call : fake->TakeCalls()) {
                      // rfind with position 0 tests for a prefix: it matches calls that begin with
                      // SetVolume, whatever level follows.
                      if (call.rfind("SetVolume", 0) == 0) {
                          sets.push_back(call);
                      }
                  }
                  EXPECT_EQ(sets, std::vector<std::string>{"SetVolume 60"}) << "once, not again";
                  engine.kiln->now += 500;
                  engine.TaskPass();
                  EXPECT_TRUE(fake->Called("SetVolume 20"));
                  EXPECT_EQ(track->fades[Mndr::kFadeVolume].curve, -1);

                  // All three targets are out of range on purpose. Pitch 20000 is held at 16384
                  // and stretch 1000 is raised to 2048, while the effect send 0x17F is cut to its
                  // low byte, 0x7F, which is 127. The limits are applied when the fade is set up,
                  // before any pass runs.
                  MNDRI_pitchfade(track, 20000, 100, 1);
                  MNDRI_stretchfade(track, 1000, 100, 1);
                  MNDRI_sfxfade(track, 0x17F, 100, 1);
                  EXPECT_EQ(track->fades[Mndr::kFadePitch].to, 16384);
                  EXPECT_EQ(track->fades[Mndr::kFadeStretch].to, 2048);
                  EXPECT_EQ(track->fades[Mndr::kFadeEffectSend].to, 127) << "the low byte";
                  // This is exactly the fades' length, so a single pass has to send the final
                  // targets and may not stop one step short of them.
                  engine.kiln->now += 100;
                  engine.TaskPass();
                  EXPECT_TRUE(fake->Called("SetPitchMult 16384"));
                  EXPECT_TRUE(fake->Called("SetStretchMult 2048"));
              }));
}

// The volume a fade sends is the curve's value at the track's volume
// percent: a track at 40 % faded 100 -> 20 sends 40 % of 60 halfway and
// 40 % of 20 at the end.
TEST(MusicEngineFades, AVolumeFadeSendsItsValueAtTheTracksVolumePercent) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0));
                  ASSERT_NE(fake, nullptr);
                  Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                  track->currentNode = 0;
                  track->sectionNode = 0;
                  track->volumePercent = 40;
                  fake->remaining = {5000};
                  // The stored level is the unscaled start of the curve. The percentage is applied
                  // to the curve's result when it is sent, so the fade itself still runs from 100
                  // to 20.
                  fake->SetStoredVolume(100);
                  Mndr::milliseconds = engine.kiln->now;
                  MNDRI_fade(track, 20, 1000, 1);
                  fake->TakeCalls();
                  // TakeCalls empties the fake's record, so each use returns the volume calls made
                  // since the previous one. That is why the second check sees SetVolume 8 alone,
                  // without the earlier 24.
                  auto volumeSets = [&] {
                      std::vector<std::string> sets;
                      for (const std::string& call : fake->TakeCalls()) {
                          if (call.rfind("SetVolume", 0) == 0) {
                              sets.push_back(call);
                          }
                      }
                      return sets;
                  };
                  engine.kiln->now += 500;
                  engine.TaskPass();
                  engine.TimerPass();
                  EXPECT_EQ(volumeSets(), std::vector<std::string>{"SetVolume 24"});
                  engine.kiln->now += 500;
                  engine.TaskPass();
                  EXPECT_EQ(volumeSets(), std::vector<std::string>{"SetVolume 8"});
                  EXPECT_EQ(track->fades[Mndr::kFadeVolume].curve, -1);
              }));
}

// Sub-banks are addressed from 0 in the order listed. The last two numbers of a line add up to its
// size in KB: 10 + 10 makes sub-bank 3 a load of 20480 bytes. With a budget of 100, two banks of
// 40 fit and a third would make 120, which forces the rule to act.
std::string BankMap(int rule) {
    return R"(
project 0
build 1
track 0 file "music/song.mus" lead 100 bank budget 100 rule )" +
           std::to_string(rule) + R"(
subbank 1 40 0
subbank 2 40 0
subbank 3 40 0
subbank 1 10 10
region 0 1000
region 65536 1000
node a region 1 track 0
node b region 2 track 0
)";
}

// Sub-banks 0 and 1 fill 80 of the 100, then loading sub-bank 2 needs room. Rule 1 drops the bank
// with the lower age value, rule 2 the one with the lower priority, and rule 0 drops nothing and
// lets the load pass the budget.
TEST(MusicEngineBanks, BudgetAndEvictionRules) {
    struct Case {
        int rule;
        int evicted;  // -1: none
    };
    // Bank 0 carries age 5, bank 1 age 2; bank 0 has the lower priority.
    const Case cases[] = {{1, 1}, {2, 0}, {0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      MusicEngine engine;
                      ASSERT_EQ(engine.AddMap(BankMap(c.rule)), 0);
                      FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0), "music/song.mus");
                      ASSERT_NE(fake, nullptr);
                      Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                      track->bank = 1;
                      EXPECT_EQ(fake->GetNumSubBanks(), 4);
                      WithProject(0xFFFFFFFFu, [&] {
                          EXPECT_EQ(MNDRI_loadbank(track, 0), 0);
                          EXPECT_EQ(MNDRI_loadbank(track, 1), 0);
                          // The two refusals differ: -188 for a bank that is already in memory, -8
                          // for an index outside the four sub-banks. Neither starts a file read,
                          // which the count of three loads further down confirms.
                          EXPECT_EQ(MNDRI_loadbank(track, 1), -188) << "already loaded";
                          EXPECT_EQ(MNDRI_loadbank(track, 9), -8);
                          // Ages can be set only after both loads, because GetSubBankPtr gives
                          // null for a sub-bank that is not loaded. Rule 1 needs them to differ
                          // before the third load.
                          fake->GetSubBankPtr(0)->age = 5;
                          fake->GetSubBankPtr(1)->age = 2;
                          EXPECT_EQ(track->bankMemoryUsed[0], 80u);
                          EXPECT_EQ(MNDRI_loadbank(track, 2), 0) << "rule " << c.rule;
                      });
                      for (int bank = 0; bank < 2; ++bank) {
                          EXPECT_EQ(fake->GetSubBankPtr(bank) == nullptr, bank == c.evicted)
                              << "rule " << c.rule << " bank " << bank;
                      }
                      // An eviction gives back 40 before the new 40 is added, so the sum returns
                      // to 80. Without one it grows to 120.
                      EXPECT_EQ(track->bankMemoryUsed[0], c.evicted < 0 ? 120u : 80u);
                      ASSERT_NE(fake->GetSubBankPtr(2), nullptr);
                      EXPECT_EQ(fake->GetSubBankPtr(2)->ready, 1);
                      EXPECT_EQ(fake->GetSubBankPtr(2)->entry[1], 3u) << "the entry is copied";
                      ASSERT_EQ(engine.kiln->loads.size(), 3u);
                      EXPECT_EQ(engine.kiln->loads[2], "music/song2.mus 40960");
                  }));
    }
}

TEST(MusicEngineBanks, LoadsWaitForThePlatformAndTheTrack) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BankMap(1)), 0);
                  FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0), "music/song.mus");
                  ASSERT_NE(fake, nullptr);
                  Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                  // Holds the platform's loads open. A result of 0 from MNDRI_loadbank then means
                  // the load has started, and loadingBank names the bank still under way.
                  engine.kiln->loadsDone = 0;
                  WithProject(0xFFFFFFFFu, [&] {
                      EXPECT_EQ(MNDRI_loadbank(track, 3), 0);
                      EXPECT_EQ(track->loadingBank, 3);
                      EXPECT_EQ(MNDRI_readyfornewrequest(track), 0) << "not while a bank loads";
                      // While the load is open, both calls answer -9999, the "not yet" result,
                      // which differs from the -8 given for a bank that does not exist.
                      EXPECT_EQ(MNDRI_loadbankdata(track, 3, 100), -9999);
                      EXPECT_EQ(MNDRI_subbankready(track, 3), -9999);
                  });
                  EXPECT_EQ(engine.kiln->loads.back(), "music/song3.mus 20480");
                  engine.kiln->loadsDone = 1;
                  // Loading ends in two stages. Once the file is in memory a task pass hands it
                  // over with AddSubBank, but loadingBank is kept until the track reports it has
                  // taken the bank. Only then is the header detached and the bank marked ready.
                  fake->subBanksDone = 0;
                  engine.TaskPass();
                  EXPECT_TRUE(fake->Called("AddSubBank 3"));
                  EXPECT_EQ(track->loadingBank, 3) << "the track has not taken it yet";
                  fake->subBanksDone = 1;
                  engine.TaskPass();
                  EXPECT_TRUE(fake->Called("DetachSubBankHeader 3 77"));
                  EXPECT_EQ(track->loadingBank, -1);
                  EXPECT_EQ(fake->GetSubBankPtr(3)->ready, 1);

                  // A bank whose region plays stops the track when it goes.
                  track->currentNode = 1;
                  WithProject(0xFFFFFFFFu, [&] {
                      // A failed load must leave no record behind. Otherwise the retry two lines
                      // on would be refused with -188 as already loaded instead of succeeding.
                      engine.kiln->failLoads = true;
                      EXPECT_EQ(MNDRI_loadbank(track, 1), -39);
                      EXPECT_EQ(fake->GetSubBankPtr(1), nullptr) << "the record stays free";
                      engine.kiln->failLoads = false;
                      EXPECT_EQ(MNDRI_loadbank(track, 1), 0);
                      EXPECT_EQ(MNDRI_unloadbank(track, 1), 0);
                      EXPECT_EQ(MNDRI_unloadbank(track, 1), -8);
                  });
                  EXPECT_TRUE(fake->Called("Stop"));
                  EXPECT_EQ(track->currentNode, -1);
              }));
}

// The higher of the two region rates decides: 25.6 is reported as 26, where an average of the two
// would give about 19. Zero stands for "no rate known", both with a single region and with no
// record for the index.
TEST(MusicEngineBanks, BytesPerMillisecondFromTheRegions) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  WithProject(0xFFFFFFFFu, [] {
                      EXPECT_EQ(MNDRI_bytesperms(0), 26) << "12.8 and 25.6";
                      EXPECT_EQ(MNDRI_bytesperms(1), 0) << "one region";
                      EXPECT_EQ(MNDRI_bytesperms(5), 0) << "no record";
                  });
              }));
}

TEST(MusicMapFiles, SubBankNamesAndBoundedLookups) {
    EXPECT_EQ(Mndr::Map::SubBankFileName("music/song.mus", 3), "music/song3.mus");
    // A name shorter than a four-character extension contributes nothing, so the result is just
    // the number and the new extension.
    EXPECT_EQ(Mndr::Map::SubBankFileName("a.m", 12), "12.mus");

    // A head: 8 bytes, then entries of (unused, head offset, file offset).
    std::vector<uint8_t> head(8 + 3 * 12);
    // The head is 44 bytes long: 8 plus three entries of 12. Head offsets 20 and 30 lie inside it,
    // while 900 points far beyond its end and makes the third entry unusable.
    const uint32_t entries[3][3] = {{0, 20, 0}, {0, 30, 25600}, {0, 900, 51200}};
    for (int i = 0; i < 3; ++i) {
        for (int w = 0; w < 3; ++w) {
            Mndr::Map::SetWord(head.data() + 8 + 12 * i + 4 * w, entries[i][w]);
        }
    }
    struct Case {
        uint32_t locator;
        int result;
        int32_t fileOffset;
    };
    const Case cases[] = {
        {0, 0, 0},       {100, 0, 25600},
        {150, 0, 25600}, {300, -8, 0},  // its sample header lies outside the head
        {1000, -8, 0},                  // past the entries
    };
    for (const Case& c : cases) {
        Mndr::Map::SeekEntry entry{};
        EXPECT_EQ(Mndr::Map::FindSeekEntry(head.data(), static_cast<uint32_t>(head.size()),
                                           c.locator, &entry),
                  c.result)
            << c.locator;
        if (c.result == 0) {
            EXPECT_EQ(entry.fileOffset, c.fileOffset);
        }
    }
    // Entries cut by the data's end are not read.
    Mndr::Map::SeekEntry entry{};
    // Locator 100 belongs to the second entry, which fills bytes 20 to 31. A length of 31 cuts off
    // its last byte, so the lookup has to fail rather than read on.
    EXPECT_EQ(Mndr::Map::FindSeekEntry(head.data(), 8 + 12 + 11, 100, &entry), -8);
    EXPECT_EQ(
        Mndr::Map::FindSubBankEntry(head.data(), static_cast<uint32_t>(head.size()), 0, 0, &entry),
        0);
    EXPECT_EQ(
        Mndr::Map::FindSubBankEntry(head.data(), static_cast<uint32_t>(head.size()), 0, 1, &entry),
        -8);

    // An event-name file with no track handles.
    std::vector<uint8_t> names(12 + 4 + 3);
    // The layout is 12 bytes of head, one word for the single event, then the name. The vector
    // starts zeroed, so the byte after "Go" already ends the string, and the total is 19 bytes.
    Mndr::Map::SetWord(names.data() + 4, 1);
    Mndr::Map::SetWord(names.data() + 12, 0x01000005);
    names[16] = 'G';
    names[17] = 'o';
    Mndr::Map::EventNames read;
    ASSERT_TRUE(
        Mndr::Map::ReadEventNames(names.data(), static_cast<uint32_t>(names.size()), &read));
    EXPECT_TRUE(read.trackHandles.empty());
    ASSERT_EQ(read.names.size(), 1u);
    EXPECT_EQ(read.names[0], "Go");
    // With 18 bytes the closing zero is cut off. The whole read fails instead of returning a name
    // of unknown length.
    EXPECT_FALSE(Mndr::Map::ReadEventNames(names.data(), 18, &read)) << "name without its end";
}

}  // namespace
