// The sound-effects manager on a disc built like the demo disc: the schema's
// handles and start-up values, the bank stack and its refusals, positional
// effects, volumes, pauses and the music flag read from the bus.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cSfx.h"
#include "audio/game/sound_interface.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "game_audio_fixture.h"
#include "host/settings.h"
#include "sfx_disc.h"

namespace {

using Audio::cQoxAudio;
using Audio::cSfx;
using Writes = std::vector<std::string>;

// Runs `body` with the audio root through both start-up stages on `disc`;
// `beforeStage2` runs between them.
void WithRoot(const sfxtest::SfxDisc& disc, const std::function<void(cQoxAudio&)>& body,
              const std::function<void()>& beforeStage2 = nullptr) {
    ASSERT_TRUE(disc.Built());
    gameaudiotest::RecordingStandIns standIns;
    gameaudiotest::RunAudioMachine(standIns, disc.Path(), [&] {
        cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        cQoxAudio* root = cQoxAudio::mAudio;
        ASSERT_NE(root, nullptr);
        if (beforeStage2) {
            beforeStage2();
        }
        root->InitStage2Long();
        ASSERT_NE(root->GetSfx(), nullptr);
        body(*root);
    });
}

TEST(Sfx, StartUpBindsEveryHandleOfTheDemoSchema) {
    const sfxtest::SfxDisc disc;
    WithRoot(disc, [](cQoxAudio& root) {
        EXPECT_TRUE(root.GetSfx()->IsSchemaPublished());
        int bound = 0;
#define COUNT_BOUND(Name, entry, code)                                 \
    EXPECT_GE(Orvik::g##Name##Handle.mKey, 0) << entry;                \
    EXPECT_EQ(Orvik::g##Name##Handle.mpEntry->entryId, code) << entry; \
    ++bound;
        SOUND_FUNCTIONS(COUNT_BOUND)
        SOUND_CLASSES(COUNT_BOUND)
        SOUND_VARIABLES(COUNT_BOUND)
#undef COUNT_BOUND
        EXPECT_EQ(bound, 2 + 35 + 135);
        for (int i = 0; i < cQoxAudio::kBankCount; ++i) {
            EXPECT_EQ(root.GetBankId(i), i) << "the permanent banks take the first slots";
        }
    });
}

TEST(Sfx, StartUpWritesTheDefaultsInOrderThenTheMusicMaster) {
    // The schema is published (and watched) before start-up, which then
    // finds no schema file of its own and writes through the bound handles.
    sfxtest::SfxDiscOptions options;
    options.schema = false;
    options.banks = false;
    const sfxtest::SfxDisc disc(options);
    const std::vector<uint8_t> block = sfxtest::DemoSchemaBlock();
    std::unique_ptr<sfxtest::VariableRecorder> recorder;
    WithRoot(
        disc,
        [&](cQoxAudio& root) {
            EXPECT_FALSE(root.GetSfx()->IsSchemaPublished());
            const Writes& writes = recorder->writes;
            ASSERT_EQ(writes.size(), 73u);
            EXPECT_EQ(writes.front(), "fe_select_volume 20000");
            EXPECT_EQ(writes[3], "error_vol 32767");
            EXPECT_EQ(writes[50], "dorian_pitch 4096");
            EXPECT_EQ(writes[71], "dorian_laugh_vol 32767");
            EXPECT_EQ(writes.back(), "Music_volume_master 32767");
            std::set<std::string> names;
            for (const std::string& write : writes) {
                names.insert(write.substr(0, write.find(' ')));
            }
            EXPECT_EQ(names.size(), 73u) << "each variable is written once";
            recorder.reset();
        },
        [&] {
            ASSERT_EQ(Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(block.size())),
                      Orvik::kResultOk);
            Audio::BindSoundInterface();
            std::vector<const Orvik::InterfaceId*> ids;
#define WATCH(Name, entry, code) ids.push_back(&Orvik::Name##Id);
            SOUND_VARIABLES(WATCH)
#undef WATCH
            recorder = std::make_unique<sfxtest::VariableRecorder>(ids);
        });
}

TEST(Sfx, WithoutASchemaEverySoundFailsQuietly) {
    sfxtest::SfxDiscOptions options;
    options.schema = false;
    const sfxtest::SfxDisc disc(options);
    WithRoot(disc, [](cQoxAudio& root) {
        cSfx& sfx = *root.GetSfx();
        EXPECT_FALSE(sfx.IsSchemaPublished());
        EXPECT_LT(sfx.Pause(), 0);
        EXPECT_LT(sfx.VFXSingle(1, 0, 1), 0);
        EXPECT_LT(sfx.InGameSfxStart(), 0);
        Orvik::VFX_persistent* loop = sfx.VFXPersistent(1, 0, 0, 0);
        ASSERT_NE(loop, nullptr) << "the record is handed out without an instance";
        EXPECT_EQ(loop->instance, nullptr);
        sfx.RemovePersistentSound(loop);
        sfx.RemovePersistentSound(nullptr);
        root.FeLoad();
        root.FeInit();
        root.Update();
        root.FeDeInit();
        root.FePurge();
    });
}

TEST(Sfx, AnEntryMissingFromTheSchemaFailsEachUse) {
    // A schema without "Pause_State": published before start-up, whose own
    // schema file is absent.
    sfxtest::SfxDiscOptions options;
    options.schema = false;
    options.banks = false;
    const sfxtest::SfxDisc disc(options);
    std::vector<uint8_t> block = sfxtest::DemoSchemaBlockWithout("Pause_State");
    ASSERT_FALSE(block.empty());
    WithRoot(
        disc,
        [](cQoxAudio& root) {
            cSfx& sfx = *root.GetSfx();
            for (int use = 0; use < 2; ++use) {
                EXPECT_LT(sfx.Pause(), 0);
                EXPECT_LT(Orvik::gPause_StateHandle.mKey, 0) << "stays unset";
            }
            EXPECT_EQ(sfx.SystemPause(), 0) << "the other entries work";
        },
        [&] {
            ASSERT_EQ(Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(block.size())),
                      Orvik::kResultOk);
        });
}

TEST(Sfx, BankStackRefusalsAndPurges) {
    const sfxtest::SfxDisc disc;
    WithRoot(disc, [](cQoxAudio& root) {
        cSfx& sfx = *root.GetSfx();
        ASSERT_EQ(sfx.GetBankCount(), 4);

        // A bank that cannot be read occupies its slot as {null, -1}.
        EXPECT_EQ(sfx.LoadBank("game/missing", false), -1);
        EXPECT_EQ(sfx.GetBankCount(), 5);
        EXPECT_EQ(sfx.GetBankMemory(4), nullptr);
        EXPECT_EQ(sfx.GetBankHandle(4), -1);
        sfx.UnloadBank(4);
        EXPECT_EQ(sfx.GetBankCount(), 4);

        // Unloading a bank below the top still shrinks the stack; the next
        // load lands on the top bank's slot, which is still in use: refused,
        // and that bank stays.
        ASSERT_EQ(sfx.LoadBank("game/game", false), 4);
        void* topMemory = sfx.GetBankMemory(4);
        const int topHandle = sfx.GetBankHandle(4);
        sfx.UnloadBank(3);
        EXPECT_EQ(sfx.GetBankCount(), 4);
        EXPECT_EQ(sfx.GetBankMemory(3), nullptr);
        EXPECT_EQ(sfx.LoadBank("game/crowd_single", false), -1);
        EXPECT_EQ(sfx.GetBankCount(), 5);
        EXPECT_EQ(sfx.GetBankMemory(4), topMemory);
        EXPECT_EQ(sfx.GetBankHandle(4), topHandle);
        sfx.UnloadBank(4);
        sfx.UnloadBank(3);
        EXPECT_EQ(sfx.GetBankCount(), 3);
        EXPECT_EQ(sfx.GetBankMemory(4), nullptr);

        // A purge with nothing pushed unloads nothing.
        root.FeLoad();  // the front end pushes no banks; the announcer's goes on
        EXPECT_EQ(sfx.GetModeBankCount(), 0);
        sfx.FePurge();
        EXPECT_EQ(sfx.GetBankCount(), 4);
        root.FePurge();
        EXPECT_EQ(sfx.GetBankCount(), 3);

        // Fill the stack to its twelve slots; a thirteenth is refused
        // without a slot, and a mode's load counts only what it pushed.
        while (sfx.GetBankCount() < cSfx::kBankSlots) {
            EXPECT_GE(sfx.LoadBank("common/main", false), 0);
        }
        EXPECT_EQ(sfx.LoadBank("common/main", false), -1);
        EXPECT_EQ(sfx.GetBankCount(), cSfx::kBankSlots);
        sfx.InGameLoad();
        EXPECT_EQ(sfx.GetModeBankCount(), 0);
        sfx.InGamePurge();
        EXPECT_EQ(sfx.GetBankCount(), cSfx::kBankSlots) << "nothing pushed, nothing popped";
        while (sfx.GetBankCount() > 3) {
            sfx.UnloadBank(sfx.GetBankCount() - 1);
        }
    });
}

TEST(Sfx, AModeWhoseBanksAllFailPopsThemAll) {
    sfxtest::SfxDiscOptions options;
    options.banks = false;
    const sfxtest::SfxDisc disc(options);
    WithRoot(disc, [](cQoxAudio& root) {
        cSfx& sfx = *root.GetSfx();
        for (int i = 0; i < cQoxAudio::kBankCount; ++i) {
            EXPECT_EQ(root.GetBankId(i), -1);
        }
        EXPECT_EQ(sfx.GetBankCount(), 4);
        sfx.InGameLoad();
        EXPECT_EQ(sfx.GetModeBankCount(), 1);
        EXPECT_EQ(sfx.GetBankCount(), 5);
        sfx.InGamePurge();
        EXPECT_EQ(sfx.GetBankCount(), 4);
        EXPECT_EQ(sfx.GetModeBankCount(), 0);
    });
}

TEST(Sfx, PositionsTypesAndDistancesAsSent) {
    const sfxtest::SfxDisc disc;
    WithRoot(disc, [](cQoxAudio& root) {
        cSfx& sfx = *root.GetSfx();
        sfxtest::ConstructorRecorder singles(Orvik::VFX_singeId, 3);
        sfxtest::ConstructorRecorder loops(Orvik::VFX_persistentId, 4);
        using V = std::vector<int32_t>;

        // With no game camera the listener stands at the origin looking
        // along +z: +x is to the right (a quarter turn), -x to the left.
        host::settings::SetSoundMode(1);
        float pan = -1.0f;
        float distance = -1.0f;
        sfx.CalculateSoundParams(t4Vector(100.0f, 0.0f, 0.0f, 1.0f), pan, distance);
        EXPECT_EQ(pan, 16384.0f);
        EXPECT_FLOAT_EQ(distance, 1.0f);
        sfx.CalculateSoundParams(t4Vector(-100.0f, 0.0f, 0.0f, 1.0f), pan, distance);
        EXPECT_EQ(pan, 49152.0f);

        // An angle of exactly 32767 is not past the half turn.
        t4Vector behind(0.0f, 0.0f, -100.0f, 1.0f);
        bool found = false;
        for (float x = 0.0f; x < 0.1f && !found; x += 0.0001f) {
            behind.x = x;
            sfx.CalculateSoundParams(behind, pan, distance);
            found = pan == 32767.0f;
        }
        ASSERT_TRUE(found);

        singles.made.clear();
        sfx.GenerateSingleSound(behind, 14);
        sfx.GenerateSingleSound(t4Vector(-100.0f, 0.0f, 0.0f, 1.0f), 15);
        sfx.GenerateSingleSound(t4Vector(0.0f, 0.0f, 200000.0f, 1.0f), 300);
        sfx.GenerateSingleSound(-5);
        sfx.VFXSingle(7, 70000, -3);
        host::settings::SetSoundMode(0);
        sfx.GenerateSingleSound(t4Vector(-100.0f, 0.0f, 0.0f, 1.0f), 1);
        host::settings::SetSoundMode(1);
        EXPECT_EQ(singles.made, (std::vector<V>{{14, 16383, 1},
                                                {15, 49149, 1},
                                                {200, 16383, 1000},
                                                {0, 0, 1},
                                                {7, 65535, 0},
                                                {1, 16383, 1}}));

        Orvik::VFX_persistent* placed =
            sfx.GeneratePersistentSound(t4Vector(-300.0f, 0.0f, 400.0f, 1.0f), 1);
        Orvik::VFX_persistent* origin = sfx.GeneratePersistentSound(5000, 1);
        EXPECT_EQ(loops.made, (std::vector<V>{{1, 49149, 0, 5}, {1, 0, 1000, 0}}));
        ASSERT_NE(placed, nullptr);
        EXPECT_NE(placed->instance, nullptr) << "the game bank's class made an instance";
        sfx.RemovePersistentSound(placed);
        sfx.RemovePersistentSound(origin);
    });
}

TEST(Sfx, VolumesPausesAndTheMusicFlag) {
    const sfxtest::SfxDisc disc;
    WithRoot(disc, [](cQoxAudio& root) {
        cSfx& sfx = *root.GetSfx();
        sfxtest::VariableRecorder recorder({&Orvik::Master_fe_volId, &Orvik::Master_sfx_volId,
                                            &Orvik::Music_onId, &Orvik::FadeStateId});
        sfx.SetVolume(1.0f);
        sfx.SetVolume(0.5f);
        sfx.SetVolume(0.0f);
        EXPECT_EQ(recorder.writes,
                  (Writes{"master_fe_vol 32767", "master_sfx_vol 32767", "master_fe_vol 16383",
                          "master_sfx_vol 16383", "master_fe_vol 0", "master_sfx_vol 0"}));

        // A change is what the recorder sees: the flag starts on.
        Audio::SetSoundVariable(Orvik::gMusic_onHandle, Orvik::Music_onId, 1);
        auto bus = std::make_unique<cMsgBus>();
        cMsgBus::ms_instance = bus.get();
        const struct {
            const char* name;
            std::vector<int> messages;  // audio event codes; -1 a music end
            Writes writes;
        } cases[] = {
            {"two music ends switch the flag off once", {-1, -1}, {"music_on 0"}},
            {"a start, then a music end: off", {0, -1}, {"music_on 1", "music_on 0"}},
            {"a start", {0}, {"music_on 1"}},
            {"codes other than 0 and 1 do nothing", {2, 7}, {}},
            {"a stop", {1}, {"music_on 0"}},
        };
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            for (int message : test.messages) {
                if (message < 0) {
                    bus->WriteMsg(MusicEndedMsg{});
                } else {
                    AudioEventMsg event;
                    event.mEvent = message;
                    bus->WriteMsg(event);
                }
            }
            bus->Update();
            recorder.writes.clear();
            sfx.ProcessMessages();
            EXPECT_EQ(recorder.writes, test.writes);
        }
        cMsgBus::ms_instance = nullptr;

        recorder.writes.clear();
        sfx.InGameSfxStart();
        sfx.InGameDeInit();
        EXPECT_EQ(recorder.writes, (Writes{"FadeState 1"}))
            << "FadeState starts at 0: only the stop changes it";
    });
}

TEST(Sfx, UnreadableSoundMapsAreEmpty) {
    sfxtest::SfxDiscOptions options;
    options.singleMap = "-";
    options.persistentMap = "-";
    const sfxtest::SfxDisc disc(options);
    WithRoot(disc, [](cQoxAudio& root) {
        EXPECT_EQ(root.GetSingleSoundMap()->count, 0);
        EXPECT_EQ(root.GetPersistentSoundMap()->count, 0);
    });
    const sfxtest::SfxDisc demo;
    WithRoot(demo, [](cQoxAudio& root) {
        ASSERT_EQ(root.GetSingleSoundMap()->count, 3);
        EXPECT_EQ(root.GetSingleSoundMap()->numbers[root.GetSingleSoundMap()->find("Select")], 1);
        const auto& persistent = *root.GetPersistentSoundMap();
        ASSERT_EQ(persistent.count, 2);
        // The options' level tone and the load screens' bed.
        const int level = persistent.find("Level");
        const int bed = persistent.find("LoadScreen");
        ASSERT_GE(level, 0);
        ASSERT_GE(bed, 0);
        EXPECT_EQ(persistent.numbers[level], 1);
        EXPECT_EQ(persistent.numbers[bed], 0);
    });
}

}  // namespace
