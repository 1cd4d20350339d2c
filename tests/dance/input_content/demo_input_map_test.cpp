// The demo disc's input map compiles cleanly and its states mean what their
// readers expect; encore-tool inputmap prints and checks maps; mkdisc refuses
// a disc whose map does not compile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/input/input_map_loader.h"
#include "host_input_files.h"
#include "inputmap_command.h"
#include "mkdisc.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;
using support::CaptureCommand;

// Checks the demo map from its readers' side: raw remote values go in, and the states that the UI
// and the debug menus ask for come out. Remote holds the raw values, and a write to it reaches the
// states at the next update of the pad. The first two tests load the map through LoadInputMapFile
// and query it through cInput. The later fixtures run the command-line tools as functions, work in
// a temporary folder and compare exit codes and printed text.
const std::string kDemoMap = std::string(ENCORE_CONTENT_DIR) + "/data/config/input1.cfg";

// The sink hands its context back untyped; here it is the vector given beside this function in the
// loader call. The text is copied into a string, so it need not outlive the call.
void CollectMessage(void* context, const char* text) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

// One player's remote: 86 raw values, all at rest.
class Remote {
public:
    // Rest is not zero everywhere: GroovyMove, for one, follows raw value 63, and the test below
    // expects its -1 at rest.
    Remote() : mValues(86, 0.0f) {
        mValues[32] = -1.0f;  // no pointer
        mValues[62] = 1.0f;   // idle
        mValues[63] = -1.0f;
        mValues[66] = -1.0f;
    }
    float& operator[](int index) { return mValues[static_cast<size_t>(index)]; }
    // Enough updates for every record to settle.
    void settle(cInputPad& pad) {
        for (int i = 0; i < 4; ++i) {
            pad.update(86, mValues.data());
        }
    }
    void update(cInputPad& pad) { pad.update(86, mValues.data()); }

private:
    std::vector<float> mValues;
};

TEST(DemoInputMap, CompilesEveryStateAndReadsAsItsReadersExpect) {
    inputmaptool::HostInputFiles files(kDemoMap);
    std::vector<std::string> messages;
    const tInputMapLoadResult result =
        LoadInputMapFile(files, kDemoMap.c_str(), {&CollectMessage, &messages});
    ASSERT_NE(result.map, nullptr);
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(result.compiledStates, kNumInputStates);

    cInputPad pad;
    cInput input(&pad, result.map.get());
    Remote remote;
    remote.settle(pad);
    using S = eInputStates;
    for (const S state :
         {S::MenuButton, S::PracticeMenuButton, S::ChargeTrigger, S::FlourishTrigger,
          S::UsingDPADDisplacementMode, S::VexRemoteValid, S::SequenceClap, S::VexNext}) {
        EXPECT_FALSE(input.getState(state)) << static_cast<int>(state);
    }
    EXPECT_EQ(input.getValue(S::MenuKey), -1.0f) << "no menu key at rest";
    EXPECT_TRUE(input.getState(S::IdleMove));
    EXPECT_EQ(input.getValue(S::GroovyMove), -1.0f);

    // Plus pauses on its press only; A drives the UI's "next" while held.
    remote[8] = 1.0f;
    remote[0] = 1.0f;
    // Both presses land in one update, yet MenuKey holds a single key, so the order of the tests
    // in the map decides: 5 for plus, not 6 for A.
    remote.update(pad);
    EXPECT_TRUE(input.getState(S::MenuButton));
    EXPECT_EQ(input.getValue(S::MenuKey), 5.0f) << "plus comes before A";
    EXPECT_TRUE(input.getState(S::VexStart));
    // The same values once more: the press edge is over, while states that follow a held button
    // stay on.
    remote.update(pad);
    EXPECT_FALSE(input.getState(S::MenuButton));
    EXPECT_TRUE(input.getState(S::VexNext));

    // A d-pad press asks for a displacement and says the d-pad mode is used.
    remote[9] = 1.0f;
    remote.update(pad);
    EXPECT_TRUE(input.getState(S::DisplacementLeft));
    EXPECT_FALSE(input.getState(S::DisplacementRight));
    EXPECT_TRUE(input.getState(S::UsingDPADDisplacementMode));
    EXPECT_EQ(input.getValue(S::MenuKey), 2.0f) << "repeat fires on the press";
    EXPECT_TRUE(input.getState(S::VexLeft));

    // A nunchuk flick to the right.
    remote[84] = 1.0f;
    remote.update(pad);
    EXPECT_TRUE(input.getState(S::DisplacementRight));

    // Gestures: the charge label, the amount limited to 0..1, a sequence.
    remote[66] = 200.0f;
    // 3.5 is cut to 1 here and -2 to 0 further down, so both ends of the range are tried.
    remote[17] = 3.5f;
    remote[73] = 1.0f;
    remote[63] = 4.0f;
    remote.update(pad);
    EXPECT_TRUE(input.getState(S::ChargeTrigger));
    EXPECT_EQ(input.getValue(S::ChargeAmount), 1.0f);
    EXPECT_TRUE(input.getState(S::SequenceClap));
    EXPECT_EQ(input.getValue(S::GroovyMove), 4.0f);
    remote[17] = -2.0f;
    remote[66] = 202.0f;
    remote.update(pad);
    EXPECT_EQ(input.getValue(S::ChargeAmount), 0.0f);
    EXPECT_TRUE(input.getState(S::FlourishTrigger));

    // The pointer and the nunchuk stick for the UI.
    remote[32] = 1.0f;
    remote[22] = 0.25f;
    remote[46] = 0.5f;
    remote.update(pad);
    EXPECT_TRUE(input.getState(S::VexRemoteValid));
    EXPECT_EQ(input.getValue(S::VexRemoteX), 0.25f);
    // Raw value 46 is the stick pushed left, so 0.5 there comes out negative on the X axis.
    EXPECT_EQ(input.getValue(S::VexRStickX), -0.5f);
}

// The debug menus' states: the frame's key code from the buttons and the
// cross, the nunchuk stick's held directions and Z and C as the shifts.
TEST(DemoInputMap, MenuStatesGiveTheDebugMenusTheirKeysAndStick) {
    inputmaptool::HostInputFiles files(kDemoMap);
    const tInputMapLoadResult result = LoadInputMapFile(files, kDemoMap.c_str(), {});
    ASSERT_NE(result.map, nullptr);
    using S = eInputStates;
    struct Case {
        std::vector<int> held;  // raw values held from the frame before
        int pressed;            // raw value pressed this frame
        float key;
    };
    // The rows with a held button show what holding changes: raw value 2 alone gives 9, but 10
    // while 1 is held, and 3 gives 8 either way. In the last row 0 is held, and its own key 6 does
    // not appear.
    const Case cases[] = {
        {{}, 12, 0.0f},  {{}, 11, 1.0f}, {{}, 9, 2.0f},   {{}, 10, 3.0f}, {{}, 6, 4.0f},
        {{}, 8, 5.0f},   {{}, 0, 6.0f},  {{}, 1, 7.0f},   {{}, 3, 8.0f},  {{}, 2, 9.0f},
        {{1}, 2, 10.0f}, {{1}, 3, 8.0f}, {{0}, 12, 0.0f},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh pad and remote, so no held button or running repeat carries over;
        // the map is shared.
        cInputPad pad;
        cInput input(&pad, result.map.get());
        Remote remote;
        for (const int button : c.held) {
            remote[button] = 1.0f;
        }
        // A button held from the start registers its press once the pad has
        // settled; the second settle lets that press pass.
        remote.settle(pad);
        remote.settle(pad);
        EXPECT_EQ(input.getValue(S::MenuKey), -1.0f) << "held only: " << c.pressed;
        remote[c.pressed] = 1.0f;
        remote.update(pad);
        EXPECT_EQ(input.getValue(S::MenuKey), c.key) << c.pressed;
        // The button is still down, but its press is over and a first repeat would come 24 updates
        // after it, so there is no key.
        remote.update(pad);
        EXPECT_EQ(input.getValue(S::MenuKey), -1.0f) << "one key a press: " << c.pressed;
    }

    cInputPad pad;
    cInput input(&pad, result.map.get());
    Remote remote;
    remote.settle(pad);
    remote[45] = 0.75f;  // stick right
    remote[48] = 0.5f;   // stick down
    remote[5] = 1.0f;    // Z
    remote.update(pad);
    EXPECT_EQ(input.getValue(S::MenuRight), 0.75f);
    EXPECT_EQ(input.getValue(S::MenuLeft), 0.0f);
    EXPECT_EQ(input.getValue(S::MenuDown), 0.5f);
    EXPECT_EQ(input.getValue(S::MenuUp), 0.0f);
    EXPECT_TRUE(input.getState(S::MenuLeftShift));
    EXPECT_FALSE(input.getState(S::MenuRightShift));
    remote.update(pad);
    EXPECT_EQ(input.getValue(S::MenuRight), 0.75f) << "held values, not edges";
    remote[4] = 1.0f;  // C
    remote.update(pad);
    EXPECT_TRUE(input.getState(S::MenuRightShift));
}

class InputMapCommand : public support::TempFolderTest {
protected:
    InputMapCommand() : TempFolderTest("inputmap-command") {}

    // Missing folders are made first, so a name such as sub/top.cfg works. Binary mode keeps
    // newlines as given, which the exact comparisons need. The unnamed stream closes at the end of
    // its statement, so the file is complete on return.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = mFolder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The tests below expect code 0 for success, 1 for a failed job and 2 for a missing argument.
    support::CommandResult Run(const std::vector<std::string>& arguments) {
        return CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return inputmaptool::RunInputMapCommand(arguments, out, err);
        });
    }
};

TEST_F(InputMapCommand, PrintsTheTextTreeAndCode) {
    const std::string top = Write("map.cfg", "// top\na = 1;\n#include \"b.cfg\"\n");
    Write("b.cfg", "b = a * 2 + button3.pressed;\n");

    const auto text = Run({"preprocess", top});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out, "# 1 \"" + top + "\"\n\na = 1;\n# 1 \"" + (mFolder / "b.cfg").string() +
                            "\"\nb = a * 2 + button3.pressed;\n# 4 \"" + top + "\"\n");

    // Asked for as B but printed as b, the spelling in the file. a is the constant 1, so a * 2 is
    // folded to 2.
    const auto tree = Run({"tree", top, "B"});
    EXPECT_EQ(tree.code, 0);
    EXPECT_EQ(tree.out, "b = add(2, button3.pressed)\n");

    // LOAD_CONST fills words 0 and 1 with its opcode and value, so ADD stands at 2 and END at 3.
    const auto code = Run({"code", top, "b"});
    EXPECT_EQ(code.code, 0);
    EXPECT_EQ(code.out,
              "b: 4 words\n   0  OP_LOAD_CONST 1 <- 2\n   2  OP_ADD 0 <- 1, 116\n   3  OP_END\n");

    const auto missing = Run({"tree", top, "c"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("defines no statement c"), std::string::npos);
    EXPECT_EQ(Run({"tree", top}).code, 2);
}

TEST_F(InputMapCommand, CheckReportsErrorsWithTheirLines) {
    const auto good = Run({"check", kDemoMap});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_NE(good.out.find("199 of 199 states compiled, 0 errors"), std::string::npos);

    const std::string bad = Write("bad.cfg", "MenuButton = button8.pressed;\n\nMenuKey = ;\n");
    const auto result = Run({"check", bad});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find(bad + "(3): Expected term in expression"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("unknown identifier 'BeatLeftRight'"), std::string::npos);
    EXPECT_NE(result.out.find("1 of 199 states compiled"), std::string::npos);

    // An include may not leave the map's folder.
    const std::string climbing = Write("sub/top.cfg", "#include \"../map.cfg\"\n");
    // The target does exist in the folder above sub, so the failure comes from the folder rule and
    // not from a missing file.
    Write("map.cfg", "x = 1;\n");
    const auto outside = Run({"preprocess", climbing});
    EXPECT_EQ(outside.code, 1);
    EXPECT_NE(outside.err.find("cannot read the file"), std::string::npos);
    EXPECT_EQ(outside.out.find("x = 1;"), std::string::npos);
}

class MkdiscInputMap : public support::TempFolderTest {
protected:
    MkdiscInputMap() : TempFolderTest("mkdisc-inputmap") {}
};

TEST_F(MkdiscInputMap, ADiscWithAMapMissingANameIsRefused) {
    const fs::path content = mFolder / "content";
    fs::copy(ENCORE_CONTENT_DIR, content, fs::copy_options::recursive);
    const auto run = [&] {
        return CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return mkdisc::RunMkdisc(content, mFolder / "disc", out, err);
        });
    };
    // A good run first shows that the copied content builds, so the later refusal comes from the
    // edit.
    const auto good = run();
    EXPECT_EQ(good.code, 0) << good.err;

    // Drop SequenceClap from the included dance file.
    const fs::path dance = content / "data/config/dance.cfg";
    std::ifstream in(dance);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Searched for in its exact spelling; if dance.cfg words the statement differently, the check
    // below stops the test before an unchanged disc is built.
    const size_t at = text.find("SequenceClap = button73;");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, std::string("SequenceClap = button73;").size());
    // The unnamed stream closes at the end of this statement, so the second run reads the complete
    // new text.
    std::ofstream(dance, std::ios::trunc) << text;

    const auto refused = run();
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("unknown identifier 'SequenceClap'"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("does not compile; disc refused"), std::string::npos);
}

}  // namespace
