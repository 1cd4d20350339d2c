// `encore` on the demo disc with an input script: the remote's buttons reach
// the input states (printed when they change, until the front end shows
// them), and a password on the game's command line shows nowhere.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo_disc.h"
#include "inputgen/script_writer.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

TEST(AppRun, RemoteButtonsReachTheInputStatesAndThePasswordStaysHidden) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work =
        fs::temp_directory_path() / ("encore-app-run-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);

    // The start-up load is over well before frame 100.
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    script.Press(inputgen::Frames(100), 0, WPAD_BUTTON_PLUS, inputgen::Frames(20));
    script.Press(inputgen::Frames(150), 0, WPAD_BUTTON_UP, inputgen::Frames(20));
    ASSERT_TRUE(script.Save((work / "input.txt").string()));

    const std::string command = std::string(ENCORE_BINARY) + " --disc " + disc.Path() + " --nand " +
                                (work / "nand").string() + " --frames 200 --input " +
                                (work / "input.txt").string() +
                                " -- -password secret -username ann >" +
                                (work / "out.txt").string() + " 2>" + (work / "err.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string out = ReadText(work / "out.txt");
    const std::string err = ReadText(work / "err.txt");

    for (const char* line :
         {"input: MenuButton (22) on", "input: MenuButton (22) off", "input: VexStart (110) on",
          "input: VexUp (122) on", "input: VexUp (122) off"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // On while pressed, off after: a state never turns on twice in a row.
    EXPECT_LT(out.find("input: VexUp (122) on"), out.find("input: VexUp (122) off"));
    EXPECT_EQ(out.find("secret"), std::string::npos);
    EXPECT_EQ(err.find("secret"), std::string::npos);
    // The boot check still made the save files.
    for (const char* name : {"chor.bco", "prof.pro", "banner.bin"}) {
        EXPECT_TRUE(fs::exists(work / "nand" / name)) << name;
    }
    fs::remove_all(work);
}

}  // namespace
