// The bank assembler: a source assembled and dumped as authored, the same
// bytes from two runs, bad sources stopped at their line with nothing
// written, and the demo banks: they load, their DSP-ADPCM channels start
// 8-aligned in the bank's memory, and the announcer voices its line and its
// ending and then goes, or, for a line cut short, stops with no ending.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine/HwSampleLayout.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/OplxStandardSamplePlayerFactory.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_runtime.h"
#include "core/files/ByteOrder.h"
#include "csi_writer.h"
#include "oplx_commands.h"
#include "oplx_fixture.h"
#include "oplx_source.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;
namespace ac = qz::audio::core;

const char* kTestSource = R"(# a test bank
schema 9
interface class beep 1
interface variable volume 1
interface variable out 2
sample low tone hz=500 ms=50 codec=dsp
sample high tone hz=2000 ms=50 codec=xas
class beep max=3
  module vol global_variable var=volume
  module go create trigger=1
  module pick counter min=0 max=1 step=1 trigger=1 override=-1
  module play player samples=low,high inputs=volume:20000 positions
  module publish set_global var=out
  copy vol -> play.volume
  copy go -> play.play
  copy pick -> play.selection
  copy play.remaining -> publish.input
end
)";

class OplxTools : public support::TempFolderTest {
protected:
    OplxTools() : TempFolderTest("oplx-tools") {}

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = mFolder / name;
        std::ofstream(path) << text;
        return path.string();
    }
    static std::vector<uint8_t> Read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    int Run(const std::vector<std::string>& arguments, std::string* errors = nullptr) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = oplxasm::RunOplxCommand(arguments, out, err);
        if (errors != nullptr) {
            std::rewind(err);
            char line[512] = {};
            *errors = std::fgets(line, sizeof line, err) != nullptr ? line : "";
        }
        std::fclose(out);
        std::fclose(err);
        return code;
    }
};

TEST_F(OplxTools, AssembledSourceDumpsAsAuthoredAndTwiceTheSame) {
    const std::string source = Write("beep.oplx-source", kTestSource);
    const std::string first = (mFolder / "a.abk").string();
    const std::string second = (mFolder / "b.abk").string();
    ASSERT_EQ(Run({"asm", source, first, "--ast", (mFolder / "a.ast").string()}), 0);
    ASSERT_EQ(Run({"asm", source, second}), 0);
    EXPECT_EQ(Read(first), Read(second));
    EXPECT_TRUE(fs::exists(mFolder / "a.ast"));

    const std::string dump = oplxasm::DumpBank(Read(first));
    for (const char* expected : {
             "1 classes",
             "class 0: class beep (system 9, code 1), max 3",
             "global_variable [variable volume (system 9, code 1)] result->",
             "set_global [variable out (system 9, code 2)]",
             "sample 0 at",
             "codec 8, 1 channels, 32000 Hz, 1600 samples",
             "codec 4, 1 channels, 32000 Hz, 1600 samples",
         }) {
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
    }
}

TEST_F(OplxTools, BadSourcesStopAtTheirLineAndWriteNothing) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"schema 9\nclass beep\n", "beep.oplx-source:2: the schema has no class beep"},
        {"schema 9\ninterface class beep 1\nclass beep\n  module a frobnicate\nend\n",
         ":4: unknown operation frobnicate"},
        {"schema 9\ninterface class beep 1\nclass beep\n  module a add2\n  copy a -> b.a\nend\n",
         ":5: unknown module b"},
        {"schema 9\ninterface class beep 1\nclass beep\n  module a add2 c=4\nend\n",
         ":4: add2 has no field c"},
        {"schema 9\ninterface class beep 1\nclass beep\n  module p player samples=nope\nend\n",
         ":4: unknown sample nope"},
        {"schema 9\nsample s tone ms=0\n", ":2: ms must lie between 1 and 60000"},
        {"schema 9\nsample s noise ms=100 loopstart=20\n", ":2: loopstart needs loop=1"},
        {"schema 9\nsample s noise ms=100 loop=1 loopstart=10 codec=xas\n",
         ":2: an xas loopstart must fall on a whole block"},
        {"schema 9\nsample s noise ms=100 loop=1 loopstart=100\n",
         ":2: the loop start lies past the end"},
        {"schema 9\ninterface class beep 1\nclass beep\n  module a add2\n",
         ":4: class without end"},
    };
    for (const Case& c : cases) {
        const std::string source = Write("beep.oplx-source", c.text);
        const fs::path out = mFolder / "out.abk";
        std::string errors;
        EXPECT_EQ(Run({"asm", source, out.string()}, &errors), 1) << c.text;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(out)) << c.text;
    }
}

// A looping sample comes back to its loop start, given in ms, in either
// codec; without one it loops whole.
TEST(OplxSamples, TheLoopStartReachesTheSampleHeader) {
    struct Case {
        const char* keys;
        int32_t loopStart;
    };
    const Case cases[] = {
        {"loop=1 loopstart=20 codec=xas", 640},
        {"loop=1 loopstart=20 codec=dsp", 640},
        {"loop=1 codec=xas", 0},
        {"loop=1 codec=dsp", 0},
    };
    for (const Case& c : cases) {
        oplxasm::tRawBank bank;
        oplxasm::tSourceError error;
        ASSERT_TRUE(oplxasm::ReadBankSource(
            std::string("schema 9\nsample s noise ms=100 ") + c.keys + "\n", ".", bank, error))
            << c.keys << ": " << error.reason;
        ASSERT_EQ(bank.samples.size(), 1u);
        ac::SampleHeader header;
        ASSERT_TRUE(ac::ReadSampleHeader(bank.samples[0].data(), bank.samples[0].size(), &header))
            << c.keys;
        EXPECT_EQ(header.mLoop, 1) << c.keys;
        EXPECT_EQ(header.mLoopStart, c.loopStart) << c.keys;
        EXPECT_EQ(header.mSampleCount, 3200u) << c.keys;
    }
}

const char* const kDemoBanks[] = {"ui/ui",
                                  "common/main",
                                  "game/crowd_persistent",
                                  "game/crowd_single",
                                  "game/game",
                                  "vandlish_abk/vandlish_announcer"};

std::vector<uint8_t> DemoBank(const std::string& name) {
    std::vector<uint8_t> image;
    std::string message;
    EXPECT_TRUE(oplxasm::AssembleBankFile(
        std::string(ENCORE_CONTENT_DIR) + "/data/audio/SFX/" + name + ".oplx-source", image,
        message))
        << message;
    return image;
}

TEST(OplxDemoBanks, DspAdpcmChannelsStartEightAlignedInTheBank) {
    int dspSamples = 0;
    for (const char* name : kDemoBanks) {
        const std::vector<uint8_t> image = DemoBank(name);
        ASSERT_FALSE(image.empty()) << name;
        const uint32_t block = JX::Endian::big_get(image.data() + oplx::kHeaderSampleBlock, 4);
        const uint32_t count = JX::Endian::big_get(image.data() + block, 4);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t offset = JX::Endian::big_get(
                image.data() + block + oplx::kSampleBlockHeaderBytes + 4 * i, 4);
            const uint8_t* sample = image.data() + block + offset;
            ac::SndPlayer1::FileInfo info;
            ac::SndPlayer1::GetFileInfo(sample, image.size() - block - offset, &info);
            if (info.mCodec != ac::kCodecNumberDspAdpcm) {
                continue;
            }
            ++dspSamples;
            ac::HwSampleLayout layout;
            ASSERT_TRUE(ac::ReadHwSampleLayout(sample, image.size() - block - offset, &layout));
            for (uint32_t c = 0; c < info.mChannels; ++c) {
                EXPECT_EQ((layout.ChannelData(c) - image.data()) % 8, 0)
                    << name << " sample " << i << " channel " << c;
            }
        }
    }
    EXPECT_GT(dspSamples, 10) << "the clicks and one-shots are DSP-ADPCM";
}

// Players that finish after a given number of reads.
struct ScriptedPlayer final : Aur9::IOplxSamplePlayer {
    int reads = 0;
    int length;
    int* released;
    ScriptedPlayer(int l, int* r) : length(l), released(r) {}
    void Release() override {
        ++*released;
        delete this;
    }
    void Pause() override {}
    void Unpause() override {}
    void SetInput(InputSelector, int) override {}
    void SetAzimuth(int, const int (*)[6][6]) override {}
    void GetOutputs(int count, int* out) override {
        for (int i = 0; i < count; ++i) {
            out[i] = 0;
        }
        ++reads;
        out[0] = reads < length ? 1 : 0;
        out[1] = (length - reads) * 24;
        out[2] = reads * 24;
    }
};

struct ScriptedFactory final : Aur9::IOplxSamplePlayerFactory {
    std::vector<void*> samples;
    int released = 0;
    Aur9::IOplxSamplePlayer* CreateInstance(void* sample, int, const int*, const char*, int,
                                            const Aur9::OplxPlayerInputAccessor*) override {
        samples.push_back(sample);
        return new ScriptedPlayer(10, &released);
    }
    void Release() override {}
};

// The game's sound schema as a system block.
std::vector<uint8_t> GameSchema() {
    oplxasm::tSchema schema;
    EXPECT_TRUE(oplxasm::ReadSchemaFile(
        std::string(ENCORE_CONTENT_DIR) + "/data/audio/SFX/schema/qox_sfx.csi.registry-source",
        schema));
    return oplxasm::SchemaBlock(schema);
}

TEST(OplxDemoBanks, EveryBankLoadsAndTheAnnouncerEndsItself) {
    const std::vector<uint8_t> schema = GameSchema();
    oplxtest::WithRuntime([&](oplxtest::Harness& h) {
        ASSERT_EQ(Orvik::System::Subscribe(schema.data(), static_cast<uint32_t>(schema.size())),
                  Orvik::kResultOk);
        for (const char* name : kDemoBanks) {
            EXPECT_GT(h.Load(DemoBank(name)), 0) << name;
        }
        ScriptedFactory factory;
        Aur9::Oplx::SetSamplePlayerFactory(&factory);
        // The announcer's class in the game's schema.
        Orvik::ClassHandle handle;
        handle.Set({"vandlish_announcer", 0x1D11, 17});
        // The line's member words as the game sends them: tone, end type (1,
        // an exclamation), 32767, 7143.
        int32_t line[4] = {2, 1, 32767, 7143};
        Orvik::Class* announcer = nullptr;
        ASSERT_GE(Orvik::Class::CreateInstance(handle, line, &announcer), 0);
        h.Pass(3 * 4);
        ASSERT_EQ(factory.samples.size(), 1u) << "the welcome line starts";
        Orvik::GlobalVariableHandle remaining;
        remaining.Set({"Vandlish_time_remaining", 0x1D11, 144});
        EXPECT_EQ(remaining.mpEntry->value, (10 - 4) * 24);

        announcer->Release();
        h.Pass(3 * 3);
        ASSERT_EQ(factory.samples.size(), 2u) << "the ending starts after the release";
        EXPECT_NE(factory.samples[0], factory.samples[1]);
        Orvik::GlobalVariableHandle ending;
        ending.Set({"ending_time_remain", 0x1D11, 145});
        EXPECT_GT(ending.mpEntry->value, 0);
        h.Pass(3 * 10);
        EXPECT_EQ(factory.released, 2);
        EXPECT_TRUE(oplx::sndoplx().running.IsEmpty()) << "the announcer destroyed itself";

        // A line cut short: the game sets its end type to 0 before the
        // release, and the announcer stops with no ending and goes.
        ASSERT_GE(Orvik::Class::CreateInstance(handle, line, &announcer), 0);
        h.Pass(3 * 4);
        ASSERT_EQ(factory.samples.size(), 3u) << "the second line starts";
        line[1] = 0;
        ASSERT_GE(announcer->SetMemberData(line), 0);
        announcer->Release();
        h.Pass(3 * 3);
        EXPECT_EQ(factory.samples.size(), 3u) << "no ending after a line cut short";
        EXPECT_EQ(factory.released, 3) << "the line's sample stopped at the release";
        EXPECT_EQ(ending.mpEntry->value, 0);
        EXPECT_TRUE(oplx::sndoplx().running.IsEmpty()) << "the announcer destroyed itself";
        Aur9::Oplx::SetSamplePlayerFactory(&oplx::gOplxStandardSamplePlayerFactory);
    });
}

}  // namespace
