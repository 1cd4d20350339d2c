// The menus' shared name entry (content/ui/lib/nameentry.inc) run headless
// by "vex run": a movie that places its grid and opens a name of at most
// three letters takes keys one at a time, and each key traces what the
// entry answers, the name as shown, the highlighted cell (130 is Done) and the
// first row shown. The d-pad goes round the rows and columns, passing the
// grid's empty cells, scrolls the rows and reaches Done past the first or last
// row; A types while a letter fits and a held A's repeat types nothing; B
// deletes and leaves on an empty name; an empty name is not kept; PLUS and A
// on Done keep the name. The pointer highlights the cell it moves onto, and a
// still pointer leaves the d-pad's highlight where the d-pad put it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_capture.h"
#include "vex_commands.h"
#include "vex_run.h"

// Named, as the unity build joins this file with others of the same names.
namespace name_entry_test {

namespace fs = std::filesystem;

constexpr const char* kSource = R"(include "screen.inc"
include "nameentry.inc"
movie version 6 period 33 stage 640 480 characters 12
frame
  use putat 1 3 130 232 "neGrid"
  action {
    use nameentry
    Push 3, 1, "neOpen"
    CallFunction
    Pop
    Push "key"
    DefineFunction "" (code) keyEnd
      Push "code"
      GetVariable
      Push 1, "neKey"
      CallFunction
      Push "|"
      Add2
      Push 0, "neText"
      CallFunction
      Add2
      Push "|"
      Add2
      Push "neSel"
      GetVariable
      Add2
      Push "|"
      Add2
      Push "neTop"
      GetVariable
      Add2
      Trace
    keyEnd:
    SetVariable
    ; The remote's pointer as "Input" answers it, moved by point(x, y,
    ; valid), which then polls the entry and traces the highlighted cell
    ; and the first row shown.
    Push "Input", 0, "Object"
    NewObject
    SetVariable
    Push "Input"
    GetVariable
    Push "GetWiiDPDPosition"
    DefineFunction "" (c) dpdEnd
      Push "pointer"
      GetVariable
      Return
    dpdEnd:
    SetMember
    Push "point"
    DefineFunction "" (x, y, valid) pointEnd
      Push "pointer", 0, "Object"
      NewObject
      SetVariable
      Push "pointer"
      GetVariable
      Push "x", "x"
      GetVariable
      Push 1
      Multiply
      SetMember
      Push "pointer"
      GetVariable
      Push "y", "y"
      GetVariable
      Push 1
      Multiply
      SetMember
      Push "pointer"
      GetVariable
      Push "isValid", "valid"
      GetVariable
      Push 1
      Multiply
      SetMember
      Push 0, "nePoll"
      CallFunction
      Pop
      Push "neSel"
      GetVariable
      Push "|"
      Add2
      Push "neTop"
      GetVariable
      Add2
      Trace
    pointEnd:
    SetVariable
    Stop
    End
  }
use fonts 1 2
use nameentrygrid 3 4 5 6 7 8 9 10 11 12 1
)";

constexpr int kUp = 38;
constexpr int kDown = 40;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kA = 302;
constexpr int kB = 303;
constexpr int kPlus = 301;

struct Step {
    int code;
    bool sameFrame;        // with the key before, as a held A repeats
    const char* expected;  // answer|text|cell|first row
};

// The grid's rows: A-M, N-Z, a-m, n-z, 0-9 and three empty cells, then the
// accented letters from À, the last row ending in three empty cells.
const Step kSteps[] = {
    {kLeft, false, "0|_|12|0"},            // round the first row to M
    {kUp, false, "0|_|130|0"},             // past the first row: Done
    {kDown, false, "0|_|12|0"},            // back down to M's column
    {kA, false, "0|M_|12|0"},              // types M
    {kA, true, "0|M_|12|0"},               // the held A's repeat types nothing
    {kDown, false, "0|M_|25|0"},           // Z
    {kDown, false, "0|M_|38|0"},           // m
    {kDown, false, "0|M_|51|0"},           // z
    {kDown, false, "0|M_|77|2"},           // past the digits' empty cell: Ì, scrolled
    {kA, false, "0|M\xC3\x8C_|77|2"},      // types Ì
    {kUp, false, "0|M\xC3\x8C_|51|2"},     // back past the empty cell: z
    {kRight, false, "0|M\xC3\x8C_|39|2"},  // round the row to n
    {kA, false, "0|M\xC3\x8Cn|39|2"},      // the third letter: full, no cursor
    {kA, false, "0|M\xC3\x8Cn|39|2"},      // no fourth
    {kB, false, "0|M\xC3\x8C_|39|2"},      // B deletes
    {kB, false, "0|M_|39|2"},
    {kB, false, "0|_|39|2"},
    {kB, false, "-1|_|39|2"},    // B on an empty name leaves
    {kPlus, false, "0|_|39|2"},  // an empty name is not kept
    {kA, false, "0|n_|39|2"},
    {kPlus, false, "1|n_|39|2"},   // PLUS keeps
    {kUp, false, "0|n_|26|2"},     // a
    {kUp, false, "0|n_|13|1"},     // N, scrolled up
    {kUp, false, "0|n_|0|0"},      // A
    {kUp, false, "0|n_|130|0"},    // Done
    {kA, false, "1|n_|130|0"},     // A on Done keeps
    {kUp, false, "0|n_|117|6"},    // up from Done: the last row, scrolled
    {kLeft, false, "0|n_|126|6"},  // round the last row past its empty cells: ÿ
};

// The lines the probe traces when CALLS (script calls such as "key(40)")
// are made one at each of FRAMES.
std::vector<std::string> RunProbe(const std::vector<std::string>& calls,
                                  const std::vector<int>& frames) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("encore_name_entry_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    std::ofstream(dir / "probe.vexs") << kSource;
    std::string error;
    const bool assembled =
        vextool::AssembleFile((dir / "probe.vexs").string(), (dir / "probe.big").string(),
                              {std::string(ENCORE_CONTENT_DIR) + "/ui/lib"}, &error);
    EXPECT_TRUE(assembled) << error;
    if (!assembled) {
        fs::remove_all(dir);
        return {};
    }
    std::vector<std::string> arguments = {(dir / "probe.big").string()};
    for (size_t i = 0; i < calls.size(); ++i) {
        arguments.push_back("--call");
        arguments.push_back(calls[i] + "@" + std::to_string(frames[i]));
    }
    arguments.push_back("--frames");
    arguments.push_back(std::to_string((frames.empty() ? 0 : frames.back()) + 2));
    const support::CommandResult run = support::CaptureCommand(
        [&](std::FILE* out, std::FILE* err) { return vextool::RunVexRun(arguments, out, err); });
    const std::string text = run.out + run.err;
    fs::remove_all(dir);
    EXPECT_EQ(run.code, 0) << text;

    const std::string kTrace = "VexTrace: ";
    std::vector<std::string> traced;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kTrace, 0) == 0) {
            traced.push_back(line.substr(kTrace.size()));
        }
    }
    EXPECT_EQ(traced.size(), calls.size()) << text;
    return traced;
}

TEST(NameEntry, KeysMoveTypeDeleteLeaveAndKeep) {
    // A key every ten frames (a third of a second), so only the step marked
    // as the same frame comes within the repeat's quarter of a second.
    std::vector<std::string> calls;
    std::vector<int> frames;
    int frame = 2;
    for (const Step& step : kSteps) {
        frame += step.sameFrame ? 0 : 10;
        calls.push_back("key(" + std::to_string(step.code) + ")");
        frames.push_back(frame);
    }
    const std::vector<std::string> traced = RunProbe(calls, frames);
    for (size_t i = 0; i < traced.size() && i < std::size(kSteps); ++i) {
        EXPECT_EQ(traced[i], kSteps[i].expected) << "step " << i;
    }
}

// The grid placed at (130, 232): a cell is 28 by 26 from (8, 8) in it, Done
// spans 140..240 by 116..142.
TEST(NameEntry, ThePointerHighlightsTheCellItMovesOnto) {
    struct PointerStep {
        const char* call;
        const char* expected;  // answer or cell|first row
    };
    const PointerStep steps[] = {
        {"point(208,253,1)", "2|0"},    // onto C
        {"point(208,253,1)", "2|0"},    // still
        {"key(40)", "0|_|15|0"},        // the d-pad moves on: P
        {"point(208,253,1)", "15|0"},   // a still pointer leaves it there
        {"key(40)", "0|_|28|0"},        // c
        {"key(40)", "0|_|41|0"},        // p
        {"key(40)", "0|_|54|1"},        // 2, the rows scrolled by one
        {"point(208,253,1)", "54|1"},   // still, over other letters now
        {"point(460,330,1)", "54|1"},   // onto an empty cell: nothing
        {"point(10,10,1)", "54|1"},     // off the grid: nothing
        {"point(320,360,1)", "130|1"},  // onto Done
        {"point(208,253,0)", "130|1"},  // not valid: nothing
        {"point(208,253,1)", "15|1"},   // back onto the grid: the shown P
        {"key(302)", "0|P_|15|1"},      // A types it
    };
    std::vector<std::string> calls;
    std::vector<int> frames;
    int frame = 2;
    for (const PointerStep& step : steps) {
        frame += 10;
        calls.push_back(step.call);
        frames.push_back(frame);
    }
    const std::vector<std::string> traced = RunProbe(calls, frames);
    for (size_t i = 0; i < traced.size() && i < std::size(steps); ++i) {
        EXPECT_EQ(traced[i], steps[i].expected) << steps[i].call << ", step " << i;
    }
}

}  // namespace name_entry_test
