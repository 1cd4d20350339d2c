// The engine core: loading maps, projects and instances, track records and
// their names, the public calls' results, destroying and shutting down, the
// lock against service passes, and the random generator.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/memory/AllocatorInterfaces.h"

#include "audio/music/MndrCore.h"
#include "music_fakes.h"
#include "music_maps.h"
#include "support/machine.h"

namespace {

using namespace musictest;
using support::RunOnMachine;

// Counts the slots of mdstates that hold a project. The tests compare it around a call to see
// whether a refused map or a destroy left anything behind. It looks at every slot, so the loaded
// projects need not be packed at the front.
int LoadedProjects() {
    int count = 0;
    for (const Mndr::MNDRFINDERSTATE* project : Mndr::mdstates) {
        count += project != nullptr ? 1 : 0;
    }
    return count;
}

TEST(MusicEngineMaps, FifthMapAndWrongHeadersAreRefusedWithoutTrace) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  for (int i = 0; i < 4; ++i) {
                      EXPECT_EQ(engine.AddMap(BasicMap()), 0) << "instance " << i;
                  }
                  EXPECT_EQ(engine.AddMap(BasicMap()), -1) << "no free slot";
                  EXPECT_EQ(LoadedProjects(), 4);
                  // All bits are set in -1, so it reaches every instance and project. The slots
                  // must be empty before the header cases, or those maps could be refused for lack
                  // of space instead of for their headers.
                  MNDR_destroy(-1);
                  EXPECT_EQ(LoadedProjects(), 0);

                  struct Case {
                      size_t offset;
                      uint8_t value;
                      const char* what;
                  };
                  // Each entry damages one byte. The magic is tried at both its ends, so a check
                  // of the first character alone would let the 'y' at offset 3 through.
                  const Case cases[] = {{0, 'X', "magic"},
                                        {3, 'y', "magic"},
                                        {4, 4, "version"},
                                        {5, 3, "revision"},
                                        {12, 4, "project number beyond 3"}};
                  for (const Case& c : cases) {
                      // Compiled anew in each round, so the byte changed for one case cannot be
                      // the cause of the next refusal.
                      std::vector<uint8_t>& map = engine.Compile(BasicMap());
                      map[c.offset] = c.value;
                      EXPECT_EQ(MNDR_addmapfile(reinterpret_cast<char*>(map.data()),
                                                static_cast<uint32_t>(map.size())),
                                -1)
                          << c.what;
                      EXPECT_EQ(LoadedProjects(), 0) << c.what;
                  }
              }));
}

TEST(MusicEngineMaps, InstancesGetTheirOwnIdsAndHandlesReachOne) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  // Loading the same map twice gives two instances of one project. The id keeps
                  // the project in bits 24 to 27 and the instance from bit 28 up: project 0 is
                  // 0x01000000, the first instance adds 0x10000000 and the second 0x20000000.
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  ASSERT_NE(Mndr::mdstates[0], nullptr);
                  ASSERT_NE(Mndr::mdstates[1], nullptr);
                  EXPECT_EQ(Mndr::mdstates[0]->projectId, 0x11000000u);
                  EXPECT_EQ(Mndr::mdstates[1]->projectId, 0x21000000u);
                  // Bits 24 and 29: the second instance only.
                  ASSERT_NE(engine.CreateTrack(Handle(1, 0, 0)), nullptr);
                  EXPECT_EQ(Mndr::mdstates[0]->tracks[0], nullptr);
                  EXPECT_NE(Mndr::mdstates[1]->tracks[0], nullptr);

                  // Another project number with a different build id beside them is fine;
                  // the same number with another build id is not.
                  EXPECT_EQ(engine.AddMap(BasicMap(1, 9)), 1);
                  EXPECT_EQ(engine.AddMap(BasicMap(0, 8)), -1);
                  EXPECT_EQ(LoadedProjects(), 3);
                  // Project 1 in its first instance: 0x02000000 for the project and 0x10000000 for
                  // the instance, which is counted anew for each project number. Loading takes the
                  // next slot and does not sort, as 0x12000000 stands after 0x21000000.
                  EXPECT_EQ(Mndr::mdstates[2]->projectId, 0x12000000u);
              }));
}

TEST(MusicEngineMaps, TablesThatRunPastTheImageAreRefused) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  std::vector<uint8_t>& full = engine.Compile(BasicMap());
                  // Every shorter image cuts into some table.
                  for (size_t size = 0; size < full.size(); ++size) {
                      EXPECT_EQ(MNDR_addmapfile(reinterpret_cast<char*>(full.data()),
                                                static_cast<uint32_t>(size)),
                                -1)
                          << "size " << size;
                  }
                  EXPECT_EQ(LoadedProjects(), 0);

                  struct Case {
                      size_t offset;
                      int width;
                      uint32_t value;
                      const char* what;
                  };
                  const uint32_t size = static_cast<uint32_t>(full.size());
                  // Each entry overwrites one field of a good image while the size passed in stays
                  // true. An offset of 0xFFFFFFF0 wraps a 32-bit sum back to a small number once
                  // 16 or more is added, so it tests the bounds check itself. The counts are too
                  // large for a table whose start is still right.
                  const Case cases[] = {
                      {20, 4, size - 1, "node table at the end"},
                      {18, 2, 500, "node count beyond the table"},
                      {28, 4, 0xFFFFFFF0u, "event table far outside"},
                      {15, 1, 200, "event count beyond the table"},
                      {13, 1, 60, "track records beyond the table"},
                      {56, 4, size + 8, "region table past the end"},
                      {52, 4, size, "regions after their end"},
                  };
                  for (const Case& c : cases) {
                      std::vector<uint8_t> map = full;
                      // Writes the value with its highest byte first, the order of the map's
                      // fields. For 500 in 2 bytes, i = 0 shifts by 8 and stores 0x01, then i = 1
                      // shifts by 0 and stores 0xF4.
                      for (int i = 0; i < c.width; ++i) {
                          map[c.offset + static_cast<size_t>(i)] =
                              static_cast<uint8_t>(c.value >> (8 * (c.width - 1 - i)));
                      }
                      EXPECT_EQ(MNDR_addmapfile(reinterpret_cast<char*>(map.data()), size), -1)
                          << c.what;
                  }
                  EXPECT_EQ(LoadedProjects(), 0);
                  // The same image with the same size loads when no field is changed, so the
                  // refusals above come from the changed fields alone.
                  EXPECT_EQ(MNDR_addmapfile(reinterpret_cast<char*>(full.data()), size), 0);
              }));
}

TEST(MusicEngineTracks, DisplayNamesAreElevenCharacters) {
    struct Case {
        int instance;
        const char* file;
        const char* name;
    };
    // A display name is one digit, the instance plus 1, then up to ten characters of the file
    // name, filled with spaces to eleven. The part before the name goes, whether it ends in a
    // slash, a backslash or a colon, and the name stops at a dot or an underscore: Loop_A2.mus in
    // the second instance gives 2Loop and six spaces. Sixteen letters are cut after the tenth, and
    // an empty file name leaves the digit and ten spaces.
    const Case cases[] = {
        {0, "music/track.mus", "1track     "},
        {1, "C:\\dir\\Loop_A2.mus", "2Loop      "},
        {0, "disc:abcdefghijklmnop.mus", "1abcdefghij"},
        {0, "", "1          "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      MusicEngine engine;
                      for (int i = 0; i <= c.instance; ++i) {
                          ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                      }
                      ASSERT_EQ(MNDR_createstreamtrack(static_cast<int>(Handle(c.instance, 0, 0)),
                                                       c.file, 200),
                                0);
                      const Mndr::MNDRTRACK* track = Mndr::mdstates[c.instance]->tracks[0];
                      ASSERT_NE(track, nullptr);
                      EXPECT_STREQ(track->displayName, c.name) << c.file;
                      EXPECT_EQ(track->mainVoice, c.instance == 0 ? 1 : 0);
                      EXPECT_STREQ(track->fileName, c.file);
                  }));
    }
}

// The calls tell three states apart: -8 when the handle reaches nothing, -13 when the slot already
// has a record, and -39 when there is a record but no playback track to ask. Slot 3 goes through
// them in turn: created once, refused the second time, then asked for its status before a playback
// track exists.
TEST(MusicEngineTracks, CreationRefusalsAndTheirCodes) {
    EXPECT_EQ(
        0, RunOnMachine([] {
            MusicEngine engine;
            EXPECT_EQ(MNDR_createstreamtrack(static_cast<int>(Handle(0, 0, 0)), "a.mus", 1), -8)
                << "no map yet";
            ASSERT_EQ(engine.AddMap(BasicMap()), 0);
            EXPECT_EQ(MNDR_createstreamtrack(static_cast<int>(Handle(0, 0, 3)), "a.mus", 1), 0);
            EXPECT_EQ(MNDR_createstreamtrack(static_cast<int>(Handle(0, 0, 3)), "a.mus", 1), -13);
            EXPECT_EQ(MNDR_createstreamtrack(0x01000001, "a.mus", 1), -8) << "no instance bit";
            EXPECT_EQ(MNDR_createstreamtrack(0x11000000, "a.mus", 1), -8) << "no track bit";
            Mndr::MNDRSTATUS status;
            EXPECT_EQ(MNDR_status(0x01000008, &status), -8) << "no instance bit";
            EXPECT_EQ(MNDR_status(static_cast<int>(Handle(0, 0, 3)), &status), -39)
                << "no playback track";
            EXPECT_EQ(MNDR_stop(static_cast<int>(Handle(0, 0, 5))), -8);
            EXPECT_EQ(MNDR_stop(static_cast<int>(Handle(0, 0, 3))), 0);
        }));
}

TEST(MusicEngineTracks, PlaybackTrackGetsNameFileInfoAndVolume) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  FakeTrack* track = engine.CreateTrack(Handle(0, 0, 0), "music/a.mus", 200);
                  ASSERT_NE(track, nullptr);
                  EXPECT_EQ(track->name, "1a         ");
                  EXPECT_EQ(track->GetNumSubBanks(), 0);
                  EXPECT_TRUE(track->Called("SetVolume 127"));
                  // Regions at locators 0, 100, 300 of 1,000 ms: 12.8 and 25.6 bytes/ms.
                  EXPECT_EQ(engine.snd->lastBytesPerMs, 26);
                  track->status.word[Mndr::kStatusBarLength] = 2000;
                  Mndr::MNDRSTATUS status;
                  EXPECT_EQ(MNDR_status(static_cast<int>(Handle(0, 0, 0)), &status), 1);
                  EXPECT_EQ(status.word[Mndr::kStatusBarLength], 2000);
                  EXPECT_EQ(MNDR_getmincachesize(static_cast<int>(Handle(0, 0, 0))), 4096);
                  // A size of 0 stands for the minimum cache size: the track gets 4096, the figure
                  // MNDR_getmincachesize has just returned.
                  EXPECT_EQ(MNDR_cachestreamdata(static_cast<int>(Handle(0, 0, 0)), nullptr, 0), 0);
                  EXPECT_TRUE(track->Called("StreamCache 4096"));

                  // A second playback track replaces the first, which is destroyed.
                  bool destroyed = false;
                  // The flag lives outside the track, because the track cannot be read once it has
                  // been destroyed.
                  track->destroyed = &destroyed;
                  FakeTrack* second = static_cast<FakeTrack*>(
                      MNDR_createstreamimp(static_cast<int>(Handle(0, 0, 0)), 2, 1));
                  ASSERT_NE(second, nullptr);
                  EXPECT_TRUE(destroyed);
                  EXPECT_EQ(Mndr::mdstates[0]->tracks[0]->implementation, second);
              }));
}

TEST(MusicEngineTracks, VolumeForAllTracksAndLaterOnes) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  FakeTrack* first = engine.CreateTrack(Handle(0, 0, 0));
                  ASSERT_NE(first, nullptr);
                  // With -1 the percentage goes to the existing tracks and into volscale, from
                  // which later tracks take their starting value. The first track gets 127 * 40 /
                  // 100, which integer division makes 50.
                  EXPECT_EQ(MNDR_volume(-1, 40), 0);
                  EXPECT_EQ(first->Volume(), 127 * 40 / 100);
                  FakeTrack* later = engine.CreateTrack(Handle(0, 0, 1));
                  ASSERT_NE(later, nullptr);
                  EXPECT_EQ(Mndr::mdstates[0]->tracks[1]->volumePercent, 40);
                  // Percentages are held between 0 and 100: 150 becomes 100, and the -5 further
                  // down becomes 0.
                  EXPECT_EQ(MNDR_volume(-1, 150), 0);
                  EXPECT_EQ(Mndr::mdstates[0]->tracks[0]->volumePercent, 100);
                  EXPECT_EQ(Mndr::mdstates[0]->tracks[1]->volumePercent, 100);
                  EXPECT_EQ(Mndr::volscale, 100);
                  EXPECT_EQ(first->Volume(), 127);
                  EXPECT_EQ(MNDR_volume(static_cast<int>(Handle(0, 0, 1)), -5), 0);
                  EXPECT_EQ(Mndr::mdstates[0]->tracks[1]->volumePercent, 0);
                  EXPECT_EQ(Mndr::volscale, 100) << "only -1 changes later tracks";
                  EXPECT_EQ(MNDR_volume(static_cast<int>(Handle(0, 0, 9)), 50), -8);
              }));
}

// For one track slot, the two instances share a single main voice. Clearing it on the first
// instance hands it to the second, and setting it on the first leaves the second without it, so
// after each call exactly one of the two has mainVoice 1.
TEST(MusicEngineTracks, MainVoiceStaysWithOneTrackOfTheSlot) {
    struct Case {
        int value;
        int first;
        int second;
    };
    // Instance 0 starts as the main voice. A negative value acts as 0.
    const Case cases[] = {{1, 1, 0}, {0, 0, 1}, {-1, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      MusicEngine engine;
                      ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                      ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                      ASSERT_NE(engine.CreateTrack(Handle(0, 0, 2)), nullptr);
                      ASSERT_NE(engine.CreateTrack(Handle(1, 0, 2)), nullptr);
                      Mndr::MNDRTRACK* first = Mndr::mdstates[0]->tracks[2];
                      Mndr::MNDRTRACK* second = Mndr::mdstates[1]->tracks[2];
                      WithProject(0xFFFFFFFFu, [&] { MNDRI_mainvoice(first, c.value); });
                      EXPECT_EQ(first->mainVoice, c.first) << c.value;
                      EXPECT_EQ(second->mainVoice, c.second) << c.value;
                  }));
    }
}

TEST(MusicEngineLifetime, DestroyAndShutdown) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  EXPECT_EQ(MNDR_destroy(-1), 0) << "before any map";
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  ASSERT_EQ(engine.AddMap(BasicMap(1)), 1);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                  ASSERT_NE(engine.CreateTrack(Handle(1, 0, 0)), nullptr);
                  // A shutdown with tracks left returns 0 and keeps those tracks, yet it still
                  // drops projects that have none: project 1 goes here, and both instances of
                  // project 0 stay.
                  EXPECT_EQ(MNDR_shutdown(), 0) << "tracks are left";
                  // The mask has all four project bits but no instance or track bit, and the
                  // tracks of both instances are counted.
                  EXPECT_EQ(MNDR_numtracks(0x0F000000u), 2);
                  // Projects without tracks went; the rest are sorted by id.
                  EXPECT_EQ(LoadedProjects(), 2);
                  EXPECT_EQ(Mndr::mdstates[0]->projectId, 0x11000000u);
                  EXPECT_EQ(Mndr::mdstates[1]->projectId, 0x21000000u);

                  // Bit 0 picks track 0 of the first instance, its only track. With the last track
                  // gone the project goes too, and the remaining project moves down, so a slot
                  // number must not be kept across a destroy.
                  EXPECT_EQ(MNDR_destroy(0x11000001), 1);
                  EXPECT_EQ(LoadedProjects(), 1);
                  EXPECT_EQ(Mndr::mdstates[0]->projectId, 0x21000000u) << "moved to the first slot";
                  EXPECT_EQ(MNDR_destroy(-1), 1);
                  EXPECT_EQ(MNDR_shutdown(), 1);
                  EXPECT_EQ(Mndr::IMndrToKiln::realimp, nullptr);
                  EXPECT_EQ(mndrmutex, nullptr);
              }));
}

TEST(MusicEngineLifetime, ServicePassDuringAPublicCallDoesNothing) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                  FakeTrack* track = engine.CreateTrack(Handle(0, 0, 0));
                  ASSERT_NE(track, nullptr);
                  std::vector<std::string> inside;
                  // MNDR_volume calls SetVolume on the track before it has left the lock, so this
                  // hook runs in the middle of a public call. The first TakeCalls empties the log,
                  // and the second returns only what the two service passes did.
                  track->onSetVolume = [&] {
                      track->TakeCalls();
                      MNDRI_servicetask();
                      MNDRI_servicetimer();
                      inside = track->TakeCalls();
                  };
                  EXPECT_EQ(MNDR_volume(static_cast<int>(Handle(0, 0, 0)), 50), 0);
                  // front() is evaluated only when the check fails, and the vector has an entry
                  // then.
                  EXPECT_TRUE(inside.empty()) << inside.front();
                  EXPECT_EQ(Mndr::mdstate, nullptr) << "cleared when the outermost level is left";
                  track->onSetVolume = nullptr;
                  track->TakeCalls();
                  engine.TaskPass();
                  EXPECT_TRUE(track->Called("CheckStatus")) << "a pass outside the call runs";
                  EXPECT_TRUE(track->Called("UpdateStatus"));
              }));
}

TEST(MusicEngineRandom, DrawsMatchAReference) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ReferenceRandom reference;
                  for (int draw = 0; draw < 16; ++draw) {
                      EXPECT_EQ(MNDRI_random(), reference.Next()) << "draw " << draw;
                  }
                  // The counter's carry runs through every word.
                  for (int i = 0; i < 6; ++i) {
                      // Both sides get the same six words, so the draws stay comparable. Adding 1
                      // to 0xFFFFFFFF wraps to 0 and passes a carry to the next word, a case the
                      // first sixteen draws cannot be relied on to reach.
                      seedMNDR.mState[i] = 0xFFFFFFFFu;
                      reference.s[i] = 0xFFFFFFFFu;
                  }
                  for (int draw = 0; draw < 4; ++draw) {
                      EXPECT_EQ(MNDRI_random(), reference.Next()) << "carry draw " << draw;
                  }
              }));
}

}  // namespace

namespace {

// Only the operations the base class leaves open.
class PlainTrack final : public Mndr::IMndrTrack {
public:
    void UpdateStatus() override {}
    void Stop() override {}
    void Pause(int) override {}
    void CheckStatus() override {}
    int GetMndrStatus(Mndr::MNDRSTATUS* status) override {
        *status = mStatus;
        return 1;
    }
    int ReadyForNewRequest() override { return 1; }
    int TimeRemaining(int) override { return -1; }
    int TimeBuffered() override { return 0; }
    int Play(int, unsigned, int, int, unsigned) override { return 0; }
    // The setters store into fields of the base class, whose own getters read them back. The bus
    // number in SetFXSendLevel is dropped, as there is one field for the level.
    int SetVolume(int volume) override { return mVolume = volume; }
    int SetDryLevel(int level) override { return mDryLevel = level; }
    int SetFXSendLevel(int, int level) override { return mFXSendLevel = level; }
    int GetPitchMult() override { return 4096; }
    int SetPitchMult(int) override { return 0; }
    int GetStretchMult() override { return 4096; }
    int SetStretchMult(int) override { return 0; }
    void SetName(const char*) override {}
    void StreamCache(char*, int) override {}
};

TEST(MusicEngineBindings, BaseTrackAnswersAsATrackWithoutSubBanks) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  auto* track = new PlainTrack();
                  ASSERT_NE(track, nullptr) << "allocated through the engine's hooks";
                  Mndr::MNDRSTATUS status;
                  track->GetMndrStatus(&status);
                  EXPECT_EQ(status.word[Mndr::kStatusTotalLeft], -1);
                  EXPECT_EQ(track->GetVolume(), 127);
                  EXPECT_EQ(track->GetDryLevel(), 127);
                  track->SetFXSendLevel(3, 90);
                  EXPECT_EQ(track->GetFXSendLevel(0), 90) << "one level, whatever the bus";
                  EXPECT_EQ(track->GetHandle(), 0);
                  EXPECT_EQ(track->GetPlayOpts(), 0);
                  EXPECT_EQ(track->ModifyHold(1), -1);
                  // Until SetTrackInfo is called the track has no record to look in. The queries
                  // answer with 0 or null, and the calls that would change a sub bank answer -8.
                  EXPECT_EQ(track->GetNumSubBanks(), 0) << "no track record";
                  EXPECT_EQ(track->GetMaxSubBanks(), 0);
                  EXPECT_EQ(track->GetSubBankPtr(0), nullptr);
                  EXPECT_EQ(track->GetAvailSubBankPtr(), nullptr);
                  EXPECT_EQ(track->AddSubBank(0, nullptr), -8);
                  EXPECT_EQ(track->AddSubBankDone(0), -8);
                  EXPECT_EQ(track->DetachSubBankHeader(0, 0), -8);
                  EXPECT_EQ(track->RemoveSubBank(0), -8);
                  std::vector<uint8_t>& map = engine.Compile(
                      "project 0\nbuild 1\ntrack 0 file \"a.mus\" lead 1 bank budget 8 rule 1\n"
                      "subbank 1 2 3\nsubbank 4 5 6\n");
                  ASSERT_EQ(MNDR_addmapfile(reinterpret_cast<char*>(map.data()),
                                            static_cast<uint32_t>(map.size())),
                            0);
                  // The count comes from the record in the loaded map, so it turns from 0 to 2 for
                  // the two subbank lines of the source.
                  track->SetTrackInfo(&Mndr::mdstates[0]->trackInfos[0]);
                  EXPECT_EQ(track->GetNumSubBanks(), 2);
                  // Deleted while the engine still exists, because the block came from the
                  // engine's memory hooks.
                  delete track;
              }));
}

}  // namespace

namespace {

// Counts the engine's blocks; the C heap underneath.
class CountingAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char*, unsigned int flags) override {
        return Alloc(size, nullptr, flags, 16, 0);
    }
    void* Alloc(unsigned long size, const char*, unsigned int flags, unsigned int,
                unsigned int) override {
        ++allocations;
        lastFlags = flags;
        return std::calloc(1, size);
    }
    void Free(void* block, unsigned long) override {
        ++frees;
        std::free(block);
    }
    // The allocator lives on the test's stack, so the reference calls give a fixed count and never
    // delete it.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int allocations = 0;
    int frees = 0;
    unsigned lastFlags = 0;
};

TEST(MusicEngineBindings, AllocatorCarriesEveryBlock) {
    EXPECT_EQ(0, RunOnMachine([] {
                  // Declared outside the inner block so that it outlives the engine: after the
                  // destroy below, the lock's block is still in use and belongs to this allocator.
                  CountingAllocator allocator;
                  {
                      MusicEngine engine;
                      MNDR_setcoreallocator(&allocator, 0x8100);
                      ASSERT_EQ(engine.AddMap(BasicMap()), 0);
                      ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                      // The lock, the project, the track record and its playback track.
                      EXPECT_EQ(allocator.allocations, 4);
                      EXPECT_EQ(allocator.lastFlags, 0x8100u);
                      EXPECT_EQ(MNDR_destroy(-1), 1);
                      EXPECT_EQ(allocator.frees, 3);
                  }
                  MNDR_setcoreallocator(nullptr, 0);
                  EXPECT_EQ(Mndr::memalloc, nullptr);
                  EXPECT_EQ(MNDRI_memalloc(16), nullptr) << "no hook: no memory";
                  // The lock is needed before the image is looked at, so a null image gives -18
                  // here and not the -1 of a refused map.
                  EXPECT_EQ(MNDR_addmapfile(nullptr, 0), -18) << "no lock without memory";
              }));
}

}  // namespace
