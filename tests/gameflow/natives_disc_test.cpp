// Which natives the demo disc's movies call (encore-tool vex natives): each
// native the game registers for the UI is called by a movie on the disc or
// written down as unused in src/ui/natives/README.md, and none written down
// is called. The call finder and the list reader are checked on small
// sources first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "support/temp_folder_test.h"
#include "vex_natives.h"

namespace {

namespace fs = std::filesystem;

// Checks the list of unused natives in the README against what the disc's movies call. Two tests
// feed in-memory text to the call finder and the list reader. The disc test then scans a built
// demo disc for the registered objects, joins object and native as "Object.Native", and compares
// those names with the call report and the list. It ends by running the command itself on a
// shortened copy of the list, so the exit code and printed text are covered too. ReadFile gives an
// empty string for a file that can't be opened.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NativesDisc, CallsAreFoundInBothFormsAndNothingElse) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<vextool::NativeCall> calls;
    };
    // The object is the last value pushed before GetVariable, and the method the last pushed
    // before CallMethod: "Highlight", 1, "FEAudio" yields FEAudio. When the method comes from a
    // variable, the variable's path is recorded instead and the flag is true.
    const Case cases[] = {
        {"a literal call with arguments before the object",
         "Push \"Highlight\", 1, \"FEAudio\"\nGetVariable\nPush \"PlaySingleSound\"\nCallMethod\n",
         {{"FEAudio", "PlaySingleSound", false}}},
        {"labels and comments between the lines are skipped",
         "  Push 0, \"Game\"\nlabel1:\n  GetVariable\n  ; why\n  Push \"Launch\"\n  CallMethod\n",
         {{"Game", "Launch", false}}},
        {"a name with an escaped quote in an earlier value",
         "Push \"a\\\"b, c\", 1, \"Flow\"\nGetVariable\nPush \"SetCurrentFlow\"\nCallMethod\n",
         {{"Flow", "SetCurrentFlow", false}}},
        {"the method's name read from a variable",
         "Push 1, \"FEMemoryCard\"\nGetVariable\nPush \"_level0.gblDialogAnswer\"\nGetVariable\n"
         "CallMethod\n",
         {{"FEMemoryCard", "_level0.gblDialogAnswer", true}}},
        {"a method of a value on the stack, not of a named object",
         "Push 0\nPush \"substring\"\nCallMethod\n",
         {}},
        {"a function call is no method call", "Push 0, \"refresh\"\nCallFunction\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<vextool::NativeCall> found = vextool::FindNativeCalls(c.source);
        // Stops here on a different count, since the loop below indexes both vectors with the same
        // i.
        ASSERT_EQ(found.size(), c.calls.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].object, c.calls[i].object);
            EXPECT_EQ(found[i].method, c.calls[i].method);
            EXPECT_EQ(found[i].throughVariable, c.calls[i].throughVariable);
        }
    }
}

TEST(NativesDisc, TheListIsReadFromItsSectionWithoutTheReasonsNames) {
    // Only bullets under the one heading count, and only names before the colon: "FELanguage.Get"
    // stands in a reason, "Input.IsPressedAB" in prose, and two bullets lie outside the section.
    // One bullet may list several names.
    const std::string readme =
        "# Natives\n"
        "- \"Game.Launch\": not in the section.\n"
        "## Not called by the demo disc\n"
        "- \"Util.Assert\", \"Util.GetLocale\": its texts come through \"FELanguage.Get\".\n"
        "Some prose naming \"Input.IsPressedAB\".\n"
        "- \"Cursor.Update\": drawn by the game.\n"
        "## Another section\n"
        "- \"Flow.ClearFlow\": not in the section either.\n";
    EXPECT_EQ(vextool::ReadListedUnused(readme),
              (std::set<std::string>{"Util.Assert", "Util.GetLocale", "Cursor.Update"}));
}

// Only the disc test writes a file, so only it needs a folder fixture.
class NativesDiscTest : public support::TempFolderTest {
protected:
    NativesDiscTest() : TempFolderTest("encore-natives-disc") {}
};

TEST_F(NativesDiscTest, EveryRegisteredNativeIsCalledOrListedAndNoneListedIsCalled) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const std::vector<vextool::RegisteredObject> registered = vextool::RegisteredNatives();
    // Guards the loops below, which would pass without checking anything if no object were
    // registered.
    ASSERT_EQ(registered.size(), 15u);
    vextool::NativesReport report;
    std::string error;
    ASSERT_TRUE(vextool::ScanDiscNatives(disc.Path(), registered, report, &error)) << error;
    const std::set<std::string> listed = vextool::ReadListedUnused(ReadFile(NATIVES_README));

    for (const vextool::RegisteredObject& object : registered) {
        for (const std::string& native : object.natives) {
            const std::string name = object.name + "." + native;
            const bool called = report.calledStatically.count(name) != 0 ||
                                report.calledThroughVariable.count(name) != 0;
            // With the next expectation this demands exactly one of called and listed. Neither
            // fails here, both fail below, and EXPECT lets one run report all mismatches.
            EXPECT_TRUE(called || listed.count(name) != 0)
                << name << " is neither called by a disc movie nor listed in " << NATIVES_README;
            EXPECT_FALSE(called && listed.count(name) != 0)
                << name << " is listed as not called, but a disc movie calls it";
        }
    }
    // The message is evaluated only on failure, so begin() is dereferenced only when there is an
    // element.
    EXPECT_TRUE(report.unknown.empty()) << *report.unknown.begin();
    EXPECT_TRUE(report.unresolvedVariables.empty()) << *report.unresolvedVariables.begin();
    // The storage dialog's answers reach "FEMemoryCard" through its answer
    // variable, not by name.
    for (const char* answer :
         {"FEMemoryCard.PopupResponseCB", "FEMemoryCard.PopupResponseINSSPACE",
          "FEMemoryCard.PopupResponseINSINODE", "FEMemoryCard.PopupResponseCorrupt"}) {
        EXPECT_EQ(report.calledThroughVariable.count(answer), 1u) << answer;
    }
    // Every listed name is a registered native (a misspelt one lists
    // nothing).
    for (const std::string& name : listed) {
        // "Util.Assert" has its dot at 4, giving object "Util" and native "Assert".
        const size_t dot = name.find('.');
        const auto object = std::find_if(
            registered.begin(), registered.end(),
            [&](const vextool::RegisteredObject& o) { return o.name == name.substr(0, dot); });
        // Must stop the test, as the next check dereferences the iterator.
        ASSERT_NE(object, registered.end()) << name;
        EXPECT_NE(std::find(object->natives.begin(), object->natives.end(), name.substr(dot + 1)),
                  object->natives.end())
            << name;
    }

    // The command fails, naming the native, when one is neither: a list
    // without its last line.
    std::string readme = ReadFile(NATIVES_README);
    // The leading newline ties the match to the start of a line. Keeping last + 1 characters
    // retains that newline and drops everything after it, so this entry has to stay last in the
    // README.
    const size_t last = readme.rfind("\n- \"Cursor.Update\"");
    ASSERT_NE(last, std::string::npos);
    // In the test's own folder: two runs side by side never share it.
    const fs::path shortened = mFolder / "README.md";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // command reads it.
    std::ofstream(shortened) << readme.substr(0, last + 1);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(vextool::RunVexNatives({"natives", disc.Path(), "--listed", shortened.string()}, out,
                                     stderr),
              1);
    // The command left the position at the end of its output; reading starts from the beginning.
    std::rewind(out);
    std::string printed;
    // c stays an int so that EOF differs from a byte of 255.
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
        printed += static_cast<char>(c);
    }
    std::fclose(out);
    EXPECT_NE(printed.find("neither called nor listed: Cursor.Update\n"), std::string::npos)
        << printed;
}

}  // namespace
