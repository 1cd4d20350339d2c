// The host program end to end: a headless run on an empty disc.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads an 8-bit RGB PNG; empty on failure.
std::vector<uint8_t> ReadPng(const fs::path& path, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return {};
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
}

int RunEncore(const fs::path& work) {
    fs::create_directories(work / "disc");
    // The first remote is there, so the front end shows its own picture
    // rather than the unplugged screen.
    {
        std::ofstream script(work / "remote.txt");
        script << "0 0 connect\n";
    }
    // --reset-code 1: as after a reset press, the wrist-strap notice (which
    // waits up to 20 s for a remote button) is skipped.
    const std::string command = std::string(ENCORE_BINARY) + " --disc " + (work / "disc").string() +
                                " --nand " + (work / "nand").string() + " --input " +
                                (work / "remote.txt").string() +
                                " --reset-code 1 --frames 120 --shot 1,60,120 --shot-dir " +
                                (work / "shots").string() + " --wav " + (work / "run.wav").string();
    return std::system(command.c_str());
}

bool AllBlack(const std::vector<uint8_t>& pixels) {
    for (uint8_t value : pixels) {
        if (value != 0) {
            return false;
        }
    }
    return true;
}

TEST(EncoreProgram, HeadlessRunOnAnEmptyDiscBootsAndExitsCleanlyWithTheSameOutputEachTime) {
    const fs::path root = fs::temp_directory_path() / ("encore-run-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const int first = RunEncore(root / "first");
    const int second = RunEncore(root / "second");
    for (int status : {first, second}) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }

    // The screen is black from the first field until start-up shows a frame.
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> firstField =
        ReadPng(root / "first" / "shots" / "shot-000001.png", &width, &height);
    ASSERT_FALSE(firstField.empty());
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    EXPECT_TRUE(AllBlack(firstField));
    // With nothing on this disc there is nothing to draw: no load icon and
    // no front-end movie, whose UI background stays black.
    const std::vector<uint8_t> booted =
        ReadPng(root / "first" / "shots" / "shot-000120.png", &width, &height);
    ASSERT_FALSE(booted.empty());
    EXPECT_TRUE(AllBlack(booted));

    // Two seconds of 32 kHz stereo 16-bit audio (and the moments of start-up
    // before the first retrace): 44-byte header, then 4 bytes a sample frame.
    std::error_code error;
    const auto wavBytes = fs::file_size(root / "first" / "run.wav", error);
    ASSERT_FALSE(error);
    const auto samples = (wavBytes - 44) / 4;
    EXPECT_GE(samples, 64000u);
    EXPECT_LE(samples, 64000u + 320u);
    // A valid header: 32 kHz, two channels, 16 bits, sizes that match the file.
    const std::vector<uint8_t> wav = ReadFile(root / "first" / "run.wav");
    ASSERT_GE(wav.size(), 44u);
    auto le32 = [&wav](size_t at) {
        return wav[at] | (wav[at + 1] << 8) | (wav[at + 2] << 16) |
               (static_cast<uint32_t>(wav[at + 3]) << 24);
    };
    EXPECT_EQ("RIFF", std::string(wav.begin(), wav.begin() + 4));
    EXPECT_EQ("WAVEfmt ", std::string(wav.begin() + 8, wav.begin() + 16));
    EXPECT_EQ("data", std::string(wav.begin() + 36, wav.begin() + 40));
    EXPECT_EQ(wav.size() - 8, le32(4));
    EXPECT_EQ(0x00020001u, le32(20));  // PCM, two channels
    EXPECT_EQ(32000u, le32(24));
    EXPECT_EQ(32000u * 4, le32(28));
    EXPECT_EQ(0x00100004u, le32(32));  // four bytes a frame, 16 bits
    EXPECT_EQ(wav.size() - 44, le32(40));

    // Same disc, same options: the same frames and audio, byte for byte.
    for (const char* name :
         {"shots/shot-000001.png", "shots/shot-000060.png", "shots/shot-000120.png", "run.wav"}) {
        EXPECT_EQ(ReadFile(root / "first" / name), ReadFile(root / "second" / name)) << name;
    }

    // The saves' boot check is the title's: with no title on this disc no
    // save file is made, on either run.
    for (const char* name : {"banner.bin", "prof.pro", "chor.bco"}) {
        EXPECT_FALSE(fs::exists(root / "first" / "nand" / name)) << name;
        EXPECT_FALSE(fs::exists(root / "second" / "nand" / name)) << name;
    }
    fs::remove_all(root);
}

// Runs encore for a few frames with extra options; stderr goes to a file.
int RunEncoreWith(const fs::path& work, const std::string& options) {
    fs::create_directories(work / "disc");
    const std::string command = std::string(ENCORE_BINARY) + " --disc " + (work / "disc").string() +
                                " --nand " + (work / "nand").string() + " --frames 10 " + options +
                                " 2>" + (work / "stderr.txt").string();
    return std::system(command.c_str());
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A 22,050 Hz mono 16-bit WAV file of a few samples.
void WriteSmallWav(const fs::path& path) {
    const uint8_t bytes[] = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                             'm', 't', ' ',  16,   0,  0, 0, 1, 0,   1,   0,   0x22, 0x56,
                             0,   0,   0x44, 0xAC, 0,  0, 2, 0, 16,  0,   'd', 'a',  't',
                             'a', 8,   0,    0,    0,  1, 0, 2, 0,   3,   0,   4,    0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(EncoreProgram, InputScriptAndMicrophoneOptionsAreLoadedBeforeTheRun) {
    const fs::path root =
        fs::temp_directory_path() / ("encore-devices-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "good.txt") << "# a remote that connects and presses A\n"
                                        "0 0 connect nunchuk\n"
                                        "5f 0 state buttons=A\n";
    std::ofstream(root / "bad.txt") << "0 0 connect\n"
                                       "1 9 connect\n";
    WriteSmallWav(root / "voice.wav");
    std::ofstream(root / "status.txt") << "at 100 status 999\n";

    struct Case {
        const char* label;
        std::string options;
        int exitCode;
        const char* message;  // in stderr when the run is refused
    };
    const Case cases[] = {
        {"script and tone", "--input " + (root / "good.txt").string() + " --mic tone:440", 0, ""},
        {"wav file", "--mic " + (root / "voice.wav").string(), 0, ""},
        {"silence", "--mic silence", 0, ""},
        {"malformed script", "--input " + (root / "bad.txt").string(), 2, "--input"},
        {"missing script", "--input " + (root / "absent.txt").string(), 2, "--input"},
        {"missing wav", "--mic " + (root / "absent.wav").string(), 2, "--mic"},
        {"unknown source", "--mic loudspeaker", 2, "--mic"},
        // A directory where a file belongs is named as such.
        {"script folder", "--input " + root.string(), 2, ": is a directory"},
        {"wav folder", "--mic " + root.string(), 2, ": is a directory"},
        {"disc-event folder", "--disc-events " + root.string(), 2, ": is a directory"},
        {"disc-event state", "--disc-events " + (root / "status.txt").string(), 2,
         "bad drive state \"999\""},
        {"late-frame log folder", "--realtime --late-frames " + root.string(), 2,
         ": cannot create the file"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path work = root / std::to_string(index++);
        const int status = RunEncoreWith(work, c.options);
        ASSERT_TRUE(WIFEXITED(status)) << c.label;
        EXPECT_EQ(c.exitCode, WEXITSTATUS(status)) << c.label;
        const std::string errors = ReadText(work / "stderr.txt");
        if (c.exitCode != 0) {
            EXPECT_NE(std::string::npos, errors.find(c.message)) << c.label << ": " << errors;
        }
    }
    // The malformed script is refused with the number of its bad line, and
    // its path is said once.
    const std::string malformed = ReadText(root / "3" / "stderr.txt");
    EXPECT_NE(std::string::npos, malformed.find("line 2"));
    EXPECT_EQ(malformed.find("bad.txt"), malformed.rfind("bad.txt")) << malformed;
    fs::remove_all(root);
}

// A disc whose table of its own bytes cannot be read or does not parse is
// refused before the run starts, with one line and exit code 2.
TEST(EncoreProgram, ADiscTableThatDoesNotParseStopsTheRunBeforeItStarts) {
    const fs::path root =
        fs::temp_directory_path() / ("encore-disc-table-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct Case {
        const char* label;
        std::string table;  // empty: a folder in its place
        const char* message;
    };
    const Case cases[] = {
        {"other bytes", "not a table at all", ".disctable does not parse: not a disc table"},
        {"cut header", std::string("DTBL\0\0\0\1", 8), ".disctable does not parse: blocks of"},
        {"folder", "", ".disctable is a directory"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path work = root / std::to_string(index++);
        fs::create_directories(work / "disc");
        if (c.table.empty()) {
            fs::create_directories(work / "disc" / ".disctable");
        } else {
            std::ofstream(work / "disc" / ".disctable", std::ios::binary) << c.table;
        }
        const int status = RunEncoreWith(work, "");
        ASSERT_TRUE(WIFEXITED(status)) << c.label;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.label;
        const std::string errors = ReadText(work / "stderr.txt");
        EXPECT_EQ(errors.rfind("encore: --disc " + (work / "disc").string() + ": ", 0), 0u)
            << c.label << ": " << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.label << ": " << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.label << ": " << errors;
        EXPECT_FALSE(fs::exists(work / "nand")) << c.label << ": the machine never started";
    }
    fs::remove_all(root);
}

TEST(EncoreProgram, ResetAndPowerPressesFromTheCommandLineReachTheGame) {
    const fs::path root =
        fs::temp_directory_path() / ("encore-buttons-" + std::to_string(::getpid()));
    fs::create_directories(root / "disc");
    const std::string base = std::string(ENCORE_BINARY) + " --disc " + (root / "disc").string() +
                             " --nand " + (root / "nand").string() + " --frames 600";
    // Reset restarts the console once the screen has faded; power turns it off.
    const int reset = std::system((base + " --press-reset 2000 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(reset));
    EXPECT_EQ(6, WEXITSTATUS(reset));  // host::kExitRestart
    const int power = std::system((base + " --press-power 2000 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(power));
    EXPECT_EQ(8, WEXITSTATUS(power));  // host::kExitShutdown
    // The same press from an input script.
    std::ofstream(root / "buttons.txt") << "2000ms reset\n";
    const int scripted = std::system(
        (base + " --input " + (root / "buttons.txt").string() + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(scripted));
    EXPECT_EQ(6, WEXITSTATUS(scripted));
    fs::remove_all(root);
}

TEST(EncoreProgram, SoundDevicesThatAreMissingOrLateAreOneLineAndTheRunGoesOn) {
    const fs::path root =
        fs::temp_directory_path() / ("encore-sound-devices-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct Case {
        const char* label;
        const char* driver;        // SDL's audio driver for the run
        const char* keptSettings;  // the settings file beside the flash storage
        std::string options;
        int exitCode;
        const char* message;  // the one line on stderr
    };
    const Case cases[] = {
        {"no capture device", "none-such", nullptr, "--mic device", 0,
         "encore: --mic device: cannot start SDL audio"},
        {"nothing to calibrate with", "none-such", nullptr, "--calibrate", 1,
         "encore: --calibrate: cannot start SDL audio"},
        {"a capture that hears no clicks", "dummy", nullptr, "--calibrate", 1,
         "encore: --calibrate: the microphone heard 0 of 8 clicks; nothing kept"},
        // The kept delay is taken off the judging, which needs no word.
        {"a kept latency with a live microphone", "dummy", "mic-latency-ms 180\n", "--mic device",
         0, ""},
        {"a broken settings file", "dummy", "mic-latency-ms soon\n", "--mic device", 0,
         "line 1: mic-latency-ms takes 0 to 400 milliseconds; the microphone's delay is taken "
         "as 0"},
        {"a file source ignores the kept latency", "dummy", "mic-latency-ms 180\n", "--mic silence",
         0, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        const fs::path work = root / std::to_string(index++);
        fs::create_directories(work / "disc");
        if (c.keptSettings != nullptr) {
            std::ofstream(work / "nand-host.txt") << c.keptSettings;
        }
        const std::string command = std::string("SDL_AUDIODRIVER=") + c.driver + " " +
                                    ENCORE_BINARY + " --disc " + (work / "disc").string() +
                                    " --nand " + (work / "nand").string() + " --frames 10 " +
                                    c.options + " >/dev/null 2>" + (work / "stderr.txt").string();
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.label;
        EXPECT_EQ(c.exitCode, WEXITSTATUS(status)) << c.label;
        // SDL's own libraries may talk too, and the empty disc lacks the
        // game's files: of the host's lines, one is about the sound devices.
        const std::string errors = ReadText(work / "stderr.txt");
        int ours = 0;
        std::istringstream lines(errors);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("encore: ", 0) == 0 && (line.find("--mic") != std::string::npos ||
                                                   line.find("--calibrate") != std::string::npos ||
                                                   line.find("microphone") != std::string::npos ||
                                                   line.find("-host.txt") != std::string::npos)) {
                ++ours;
            }
        }
        EXPECT_EQ(c.message[0] == '\0' ? 0 : 1, ours) << c.label << ": " << errors;
        EXPECT_NE(std::string::npos, errors.find(c.message)) << c.label << ": " << errors;
        // A failed calibration keeps nothing.
        if (c.keptSettings == nullptr) {
            EXPECT_FALSE(fs::exists(work / "nand-host.txt")) << c.label;
        }
    }
    fs::remove_all(root);
}

TEST(EncoreProgram, BadOptionsExitWithOneLineAndUnknownOnesWithTheUsage) {
    const fs::path root =
        fs::temp_directory_path() / ("encore-bad-options-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    struct Case {
        const char* options;
        const char* line;
        bool usage;
    };
    const Case cases[] = {
        {"--bogus", "encore: unknown option --bogus\n", true},
        {"--pacing-stretch abc",
         "encore: --pacing-stretch takes two retrace numbers, FIRST-LAST, FIRST below LAST\n",
         false},
        {"--realtime --pacing-stretch 900-600",
         "encore: --pacing-stretch takes two retrace numbers, FIRST-LAST, FIRST below LAST\n",
         false},
    };
    for (const Case& c : cases) {
        const fs::path errors = root / "stderr.txt";
        const int status =
            std::system((std::string(ENCORE_BINARY) + " " + c.options + " >'" +
                         (root / "stdout.txt").string() + "' 2>'" + errors.string() + "'")
                            .c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.options;
        EXPECT_EQ(2, WEXITSTATUS(status)) << c.options;
        const std::string text = ReadText(errors);
        EXPECT_EQ(text.rfind(c.line, 0), 0u) << c.options << ": " << text;
        EXPECT_EQ(text.find("usage: encore") != std::string::npos, c.usage)
            << c.options << ": " << text;
        if (!c.usage) {
            EXPECT_EQ(text, c.line) << c.options;
        }
        EXPECT_EQ(ReadText(root / "stdout.txt"), "") << c.options;
    }
    fs::remove_all(root);
}

}  // namespace
