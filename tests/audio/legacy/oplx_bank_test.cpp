// Module banks: handles, the module timer's life, two-step removal, stream
// paths, instance limits and subscriptions, and the banks the loader must
// refuse.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/engine/TimerManager.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_runtime.h"
#include "core/files/ByteOrder.h"
#include "oplx_fixture.h"
#include "sample_writer.h"

namespace {

using namespace oplxtest;
using oplxasm::ClassBuilder;

// A class whose program copies the "volume" variable plus the "trigger"
// function's first argument into "out" each run.
std::vector<uint8_t> EchoBank(int16_t maxInstances = 4) {
    // The four module states add up to 28 + 36 + 8 + 24 = 96 bytes, which is why the offsets
    // written by the refusal cases below lie well outside an instance. A source offset of -1 in
    // Copy takes the module's result instead of a word of its state. With volume 40 and no trigger
    // call yet the sum is 40; with volume 100 and a first argument of 2 it is 102.
    return OneClassBank("beep", maxInstances, [](ClassBuilder& b) {
        const int volume = b.Module(oplx::kOpGlobalVariable, StateBytes(28));
        b.Bind(volume, 0, GlobalRef("volume"), oplx::kBindGlobalVariable);
        const int trigger = b.Module(oplx::kOpFunction, StateBytes(36).U8(24, 2));
        b.Bind(trigger, 0, FunctionRef("trigger"), oplx::kBindFunction);
        const int add = b.Module(oplx::kOpAdd2, StateBytes(8));
        const int out = b.Module(oplx::kOpSetGlobalVariable,
                                 StateBytes(24).I32(8, INT32_MIN).I32(12, INT32_MAX).I32(16, -1));
        b.Bind(out, 0, GlobalRef("out"), oplx::kBindGlobalVariable);
        b.Copy(volume, -1, add, 0);
        b.Copy(trigger, 28, add, 4);
        b.Copy(add, -1, out, 20);
    });
}

// Reads the stage held by the runtime's own timer, so it can be asked at any point without running
// a pass.
bool TimerRunning() {
    return oplx::sndoplx().timer.mStage == qz::audio::core::kTimerStageBeforeCommands;
}

TEST(OplxBanks, HandlesCountUpAndTheTimerLivesWithTheBanks) {
    WithRuntime([](Harness& h) {
        EXPECT_FALSE(TimerRunning());
        // Load returns a positive handle on success and a negative code on refusal, so the checks
        // below tell the two apart by sign.
        const int first = h.Load(EchoBank());
        const int second = h.Load(EchoBank());
        ASSERT_GT(first, 0);
        EXPECT_EQ(second, first + 1);
        EXPECT_TRUE(TimerRunning());

        // BeginRemoveModuleBank only asks for the removal and returns 0. The bank stays listed
        // until the next pass, so an owner has to poll IsModuleBankRemoved before it counts the
        // bank as gone.
        EXPECT_EQ(Aur9::Oplx::BeginRemoveModuleBank(first), 0);
        EXPECT_FALSE(Aur9::Oplx::IsModuleBankRemoved(first)) << "unlisted only by the audio thread";
        h.Pass();
        EXPECT_TRUE(Aur9::Oplx::IsModuleBankRemoved(first));
        EXPECT_TRUE(TimerRunning()) << "another bank is still listed";

        EXPECT_EQ(Aur9::Oplx::BeginRemoveModuleBank(second), 0);
        EXPECT_EQ(Aur9::Oplx::BeginRemoveModuleBank(second), 0) << "a second request is harmless";
        EXPECT_TRUE(TimerRunning());
        h.Pass();
        EXPECT_FALSE(TimerRunning()) << "the last bank's removal stops the timer";
        // Once a bank is unlisted its handle is unknown, and gives the same -10 as 999, which was
        // not handed out in this run.
        EXPECT_EQ(Aur9::Oplx::BeginRemoveModuleBank(second), -10);
        EXPECT_EQ(Aur9::Oplx::BeginRemoveModuleBank(999), -10);

        const int third = h.Load(EchoBank());
        // Handles go on counting after the list has been empty, so the handle of a removed bank
        // does not come back for the next one.
        EXPECT_EQ(third, second + 1);
        EXPECT_TRUE(TimerRunning()) << "loading again restarts it";
    });
}

TEST(OplxBanks, StreamPathIsCopiedOnlyWhenNotEmpty) {
    WithRuntime([](Harness& h) {
        struct Case {
            const char* path;
            bool copied;
        };
        // The three banks stay loaded together until the harness ends. An empty path is treated
        // like a null one: no copy is made and the stream base of 4096 is dropped, leaving 0 in
        // the header.
        for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"sfx/ui.ast", true}}) {
            const int handle = h.Load(EchoBank(), c.path, 4096);
            // A newly loaded bank is at the head of the list; the handle check below proves that
            // before anything else is read from it.
            oplx::BankState* bank = static_cast<oplx::BankNode*>(oplx::sndoplx().banks.head)->bank;
            ASSERT_EQ(bank->handle, handle);
            EXPECT_EQ(bank->streamPath != nullptr, c.copied);
            EXPECT_EQ(JX::Endian::big_get(bank->memory + oplx::kHeaderStreamBase, 4),
                      c.copied ? 4096u : 0u);
            if (c.copied) {
                EXPECT_STREQ(bank->streamPath, c.path);
            }
        }
    });
}

TEST(OplxBanks, InstancesSubscribeRunAndGoWithTheirBank) {
    WithRuntime([](Harness& h) {
        const int handle = h.Load(EchoBank());
        Orvik::Class* instance = h.Create("beep");
        ASSERT_NE(instance, nullptr);
        // Module programs run on every third pass, so three passes give exactly one run. Fewer
        // would leave "out" at its starting value of 0.
        h.Pass(3);
        EXPECT_EQ(h.Global("out"), 40) << "the variable's value arrives at subscription";
        EXPECT_EQ(h.CallFunction("trigger", {2, 0}), Orvik::kResultOk);
        h.SetGlobal("volume", 100);
        // The call and the new variable value only reach "out" when the program next runs: 100 + 2
        // = 102.
        h.Pass(3);
        EXPECT_EQ(h.Global("out"), 102);

        h.Remove(handle);
        EXPECT_TRUE(oplx::sndoplx().running.IsEmpty());
        // The subscribers are gone: these reach nothing of the freed instance.
        EXPECT_NE(h.CallFunction("trigger", {5, 0}), Orvik::kResultOk);
        h.SetGlobal("volume", 1);
        // The registry object outlives the module instance that went with the bank, so the test
        // still has to give up its own reference.
        instance->Release();
    });
}

TEST(OplxBanks, ClassMaximumBoundsLiveInstances) {
    WithRuntime([](Harness& h) {
        // With a maximum of 0 no instance may live; with 2, the third of the three requests must
        // not add to the count.
        for (int16_t maximum : {0, 2}) {
            const int handle = h.Load(EchoBank(maximum));
            std::vector<Orvik::Class*> made;
            for (int i = 0; i < 3; ++i) {
                made.push_back(h.Create("beep"));
            }
            // The live count is read before the removal, because the bank state is not to be used
            // after it. Each round also removes its own bank, so that "beep" is served by one bank
            // at a time.
            oplx::BankState* bank = static_cast<oplx::BankNode*>(oplx::sndoplx().banks.head)->bank;
            EXPECT_EQ(bank->classes[0].liveCount, maximum);
            h.Remove(handle);
            for (Orvik::Class* instance : made) {
                // A refused request may have left a null here, as Create returns null when the
                // registry reports an error.
                if (instance != nullptr) {
                    instance->Release();
                }
            }
        }
    });
}

TEST(OplxBanks, NoMemoryRefusesTheBank) {
    WithRuntime([](Harness& h) {
        h.refuseMemory = true;
        // The code is the same -6 that a malformed bank gives, so a caller cannot tell the two
        // causes apart by it.
        EXPECT_EQ(h.Load(EchoBank()), -6);
        EXPECT_TRUE(oplx::sndoplx().banks.IsEmpty());
        EXPECT_FALSE(TimerRunning());
    });
}

// A bank with a player that refers to sample `index` of a one-sample block.
oplxasm::tRawBank PlayerBank(int16_t index) {
    oplxasm::tRawBank bank;
    std::vector<uint8_t> entries(16, 0);
    // The table holds a count of 1 at offset 0 and the sample index at offset 4. As the block has
    // a single sample, index 0 is the only one that fits, and index 1 makes a bank the loader must
    // refuse.
    oplxasm::PutU32(entries, 0, 1);
    oplxasm::PutU16(entries, 4, static_cast<uint16_t>(index));
    bank.tables.push_back(entries);
    samplewriter::SampleFiles files;
    std::string error;
    EXPECT_TRUE(samplewriter::WriteSample({std::vector<int16_t>(320, 1000)}, {}, &files, &error))
        << error;
    bank.samples.push_back(files.snr);
    return bank;
}

std::vector<uint8_t> PlayerClassBank(int16_t index) {
    return OneClassBank(
        "beep", 1,
        [](ClassBuilder& b) {
            const int player = b.Module(oplx::kOpPlayer, StateBytes(28));
            // Ties the player's sample table field to table 0 of the bank, the one PlayerBank has
            // filled in.
            b.Reference(player, oplx::kPlayerSampleTable, 0);
        },
        PlayerBank(index));
}

TEST(OplxBanks, MalformedBanksAreRefusedWhole) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        std::vector<uint8_t> image;
    };
    const std::vector<uint8_t> good = EchoBank();
    // The first class record follows the header directly, and its program field is an offset from
    // the start of the image. An instruction starts with its opcode byte, so the offset found here
    // can be used to overwrite the opcode.
    const auto firstProgram = [](const std::vector<uint8_t>& image) {
        return JX::Endian::big_get(image.data() + oplx::kHeaderBytes + oplx::kRecordProgram, 4);
    };
    // Each case keeps its own starting image, because some faults need a player bank. One case has
    // nothing to spoil, since its bank is built with a bad index from the start.
    std::vector<Case> cases = {
        {"opcode 41", [&](auto& image) { image[firstProgram(image)] = 41; }, good},
        {"copy outside the instance",
         [&](auto& image) {
             // The destination of the add module's copy: the third instruction,
             // after two of one copy each (16 bytes).
             const uint32_t copy = firstProgram(image) + 16 + 16 + 4 + 4;
             JX::Endian::big_put(image.data() + copy, 4000, 4);
         },
         good},
        {"step leaving the instance",
         [&](auto& image) {
             // Offset 12 is the last word of the first instruction, whose single copy makes it 16
             // bytes long.
             JX::Endian::big_put(image.data() + firstProgram(image) + 12, 9999, 4);
         },
         good},
        {"bad magic", [](auto& image) { image[0] = 'X'; }, good},
        {"truncated", [](auto& image) { image.resize(image.size() / 2); }, good},
        {"resident size past the image",
         [](auto& image) {
             JX::Endian::big_put(image.data() + oplx::kHeaderResidentSize, 1u << 30, 4);
         },
         good},
        {"binding table count past the image",
         [](auto& image) {
             const uint32_t table = JX::Endian::big_get(image.data() + oplx::kHeaderBindings, 4);
             // The table's first word is its entry count. Even at one byte an entry, 0x10000000
             // entries would take 256 MiB.
             JX::Endian::big_put(image.data() + table, 0x10000000, 4);
         },
         good},
        {"unterminated id record",
         [](auto& image) {
             const uint32_t table = JX::Endian::big_get(image.data() + oplx::kHeaderBindings, 4);
             const uint32_t record = JX::Endian::big_get(image.data() + table + 8, 4);
             // Filling up to the very end leaves no zero byte after the record's start, so a
             // search for the end of the string would run out of the image.
             for (size_t i = record + 4; i < image.size(); ++i) {
                 image[i] = 'a';
             }
         },
         good},
        {"sample index beyond the block", [](auto&) {}, PlayerClassBank(1)},
        {"sample-block offset unequal to the resident size",
         [](auto& image) {
             const uint32_t block = JX::Endian::big_get(image.data() + oplx::kHeaderSampleBlock, 4);
             // Moving the offset by 8 bytes is enough, as it must equal the resident size exactly.
             JX::Endian::big_put(image.data() + oplx::kHeaderSampleBlock, block + 8, 4);
         },
         PlayerClassBank(0)},
        {"fix-up naming no operation",
         [](auto& image) {
             // A new table of one fix-up naming the magic word, no operation.
             const auto table = static_cast<uint32_t>(image.size());
             // The table's offset is the old end of the image, so the size has to be taken before
             // this line makes room for the count and one entry.
             image.resize(image.size() + 8, 0);
             JX::Endian::big_put(image.data() + table, 1, 4);
             JX::Endian::big_put(image.data() + table + 4, 0, 4);
             JX::Endian::big_put(image.data() + oplx::kHeaderFixups, table, 4);
         },
         good},
    };
    WithRuntime([&](Harness& h) {
        // Shows that the player bank is accepted as built, so that its refusals below come from
        // the fault and not from the bank itself.
        EXPECT_GT(h.Load(PlayerClassBank(0)), 0) << "the unspoilt player bank loads";
        // The handle counter still holds the handle just given out. The bank must go first, or the
        // empty list and stopped timer checked below could not hold.
        h.Remove(static_cast<int>(oplx::sndoplx().handleCounter));
        for (Case& c : cases) {
            std::vector<uint8_t> image = c.image;
            c.spoil(image);
            EXPECT_EQ(h.Load(image), -6) << c.name;
            // A refusal must leave nothing behind: no listed bank, and no timer started for it.
            EXPECT_TRUE(oplx::sndoplx().banks.IsEmpty()) << c.name;
            EXPECT_FALSE(TimerRunning()) << c.name;
        }
    });
}

}  // namespace

namespace {

using namespace oplxtest;

// Has no effect of its own and returns the size of the plain command it was posted with, so it
// serves purely as filler.
qz::audio::core::u32 NoOpHandler(const qz::audio::core::Command*) {
    return qz::audio::core::CommandBytes<qz::audio::core::Command>();
}

// With the command buffer full the removal command cannot be posted; the
// bank must still leave the list on the audio thread, or its owner would
// wait on it for ever.
TEST(OplxBanks, RemovalWithAFullCommandBufferStillCompletes) {
    WithRuntime([](Harness& h) {
        const int handle = h.Load(EchoBank());
        ASSERT_GT(handle, 0);
        qz::audio::core::System* system = h.System();
        system->Lock();
        // Posts until the system returns null, so the test does not depend on how many commands
        // the buffer holds.
        while (system->PostCommand<qz::audio::core::Command>(&NoOpHandler) != nullptr) {
        }
        system->Unlock();
        // The request still reports success, and a single pass is enough to finish it, just as
        // when the command can be posted.
        EXPECT_EQ(Aur9::Oplx::BeginRemoveModuleBank(handle), 0);
        EXPECT_FALSE(Aur9::Oplx::IsModuleBankRemoved(handle));
        h.Pass();
        EXPECT_TRUE(Aur9::Oplx::IsModuleBankRemoved(handle));
        EXPECT_FALSE(TimerRunning());
    });
}

}  // namespace
