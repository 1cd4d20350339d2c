// The game in a window on the wall clock, as a player meets it: `encore
// --window --realtime` on the demo disc under an X server of the test's own
// (Xvfb), with keys typed into it by xdotool and its window grabbed by xwd.
// Xvfb, xdotool and xwd come with scripts/install-deps; without them the
// test fails rather than passing unseen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using gameflow_test::ReadText;
using Clock = std::chrono::steady_clock;

// The run: long enough for the front end (3.5-9 s of wall time on a loaded
// machine here), the title to fade in, three presses and the main menu
// after them (11-17 s in all), with room for a slower machine.
constexpr int kFrames = 1800;
// The wall clock never moves the game on: a host that cannot draw the
// window at 60 frames a second (a loaded machine: 30 ms a frame) plays the
// run's 30 s of game more slowly, so its end is waited for that long.
constexpr int kEndSeconds = 120;

// A child process started with its standard output and error in files and
// `extra` set in its environment; ended by its id when the object goes,
// whatever the test did before.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
          const fs::path& output, const fs::path& errors, int passFd = -1) {
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        std::vector<std::string> environment(extra);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const auto& e) {
                return e.compare(0, name.size() + 1, name + "=") == 0;
            });
            if (!replaced) {
                environment.push_back(text);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = out >= 0 && err >= 0 ? ::fork() : -1;
        if (pid_ == 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (passFd >= 0) {
                // Kept open across exec, as the child's descriptor 3.
                ::dup2(passFd, 3);
            }
            ::execvpe(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        for (int file : {out, err}) {
            if (file >= 0) {
                ::close(file);
            }
        }
    }
    ~Child() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    // True once the child has exited; its exit code (-1 when killed or not
    // found by exec: 127) in `code`.
    bool Exited(int* code) {
        if (pid_ <= 0) {
            return true;
        }
        if (!exited_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_) {
                return false;
            }
            exited_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        *code = code_;
        return true;
    }
    // Waits up to `seconds` for the child to exit; its exit code, or -2 when
    // it is still running.
    int Wait(double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        int code = -1;
        while (!Exited(&code)) {
            if (Clock::now() > until) {
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return code;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

// A command's standard output, with DISPLAY set; false when it failed.
bool Capture(const std::string& display, const std::string& command, std::string* output) {
    const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    output->clear();
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output->append(buffer, n);
    }
    return ::pclose(pipe) == 0;
}

bool RunX(const std::string& display, const std::string& command) {
    std::string ignored;
    return Capture(display, command, &ignored);
}

// An RGB picture read from an xwd dump of a window, or written as a PNG.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool Black() const {
        return std::all_of(rgb.begin(), rgb.end(), [](uint8_t v) { return v < 8; });
    }
    // The mean colour of each cell of a `columns` x `rows` grid over the
    // picture: pictures of different sizes compare by their share of it.
    std::vector<double> Cells(int columns, int rows) const {
        std::vector<double> sums(static_cast<size_t>(columns * rows * 3), 0.0);
        std::vector<double> counts(static_cast<size_t>(columns * rows), 0.0);
        for (int y = 0; y < height; ++y) {
            const int row = y * rows / height;
            for (int x = 0; x < width; ++x) {
                const int cell = row * columns + x * columns / width;
                for (int c = 0; c < 3; ++c) {
                    sums[static_cast<size_t>(cell * 3 + c)] +=
                        rgb[static_cast<size_t>((y * width + x) * 3 + c)];
                }
                counts[static_cast<size_t>(cell)] += 1.0;
            }
        }
        for (size_t i = 0; i < sums.size(); ++i) {
            sums[i] /= std::max(1.0, counts[i / 3]);
        }
        return sums;
    }
};

uint32_t BigEndian(const std::vector<uint8_t>& data, size_t at) {
    return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
           (uint32_t{data[at + 2]} << 8) | data[at + 3];
}

// An xwd dump (X Window Dump, version 7) of a true-colour window with 32
// bits a pixel, as Xvfb's 24-bit screen gives; false for anything else.
bool ReadXwd(const fs::path& path, Picture* picture) {
    std::ifstream stream(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
    if (data.size() < 100) {
        return false;
    }
    const uint32_t headerSize = BigEndian(data, 0);
    const uint32_t version = BigEndian(data, 4);
    const uint32_t width = BigEndian(data, 16);
    const uint32_t height = BigEndian(data, 20);
    const uint32_t byteOrder = BigEndian(data, 28);
    const uint32_t bitsPerPixel = BigEndian(data, 44);
    const uint32_t bytesPerLine = BigEndian(data, 48);
    const uint32_t redMask = BigEndian(data, 56);
    const uint32_t greenMask = BigEndian(data, 60);
    const uint32_t blueMask = BigEndian(data, 64);
    const uint32_t colours = BigEndian(data, 76);
    if (version != 7 || bitsPerPixel != 32 || redMask != 0xff0000 || greenMask != 0xff00 ||
        blueMask != 0xff || width == 0 || height == 0 || width > 4096 || height > 4096) {
        return false;
    }
    const size_t pixels = size_t{headerSize} + size_t{colours} * 12;
    if (data.size() < pixels + size_t{bytesPerLine} * height || bytesPerLine < width * 4) {
        return false;
    }
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->rgb.resize(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = pixels + size_t{y} * bytesPerLine + size_t{x} * 4;
            // LSBFirst (0): the blue byte first.
            const uint32_t value = byteOrder == 0 ? (uint32_t{data[at + 3]} << 24) |
                                                        (uint32_t{data[at + 2]} << 16) |
                                                        (uint32_t{data[at + 1]} << 8) | data[at]
                                                  : BigEndian(data, at);
            uint8_t* out = &picture->rgb[(size_t{y} * width + x) * 3];
            out[0] = static_cast<uint8_t>(value >> 16);
            out[1] = static_cast<uint8_t>(value >> 8);
            out[2] = static_cast<uint8_t>(value);
        }
    }
    return true;
}

bool ReadPng(const fs::path& path, Picture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

void WritePng(const Picture& picture, const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr);
}

// A grid's cells, columns and rows from first to last.
struct CellSpan {
    int firstColumn = 0;
    int lastColumn = 15;
    int firstRow = 0;
    int lastRow = 11;
};

// The largest difference of a cell's mean colour channel between two
// pictures over the same 16 x 12 grid, over the cells of `span`.
double CellDistance(const Picture& a, const Picture& b, const CellSpan& span = {}) {
    const std::vector<double> ca = a.Cells(16, 12);
    const std::vector<double> cb = b.Cells(16, 12);
    double largest = 0.0;
    for (int row = span.firstRow; row <= span.lastRow; ++row) {
        for (int column = span.firstColumn; column <= span.lastColumn; ++column) {
            for (int c = 0; c < 3; ++c) {
                const size_t i = static_cast<size_t>((row * 16 + column) * 3 + c);
                largest = std::max(largest, std::fabs(ca[i] - cb[i]));
            }
        }
    }
    return largest;
}

// The main menu's panel: the background's bands above and below it light up
// on the music's beats, and on a loaded machine the window's last frame and
// the replay's can fall at different moments of a beat, so the bands say
// nothing about which screen is up.
constexpr CellSpan kMenuPanel{5, 10, 2, 10};

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

class WindowRun : public ::testing::Test {
protected:
    ~WindowRun() override {
        // The X server goes first, by its id; the run's files stay behind a
        // failure for a look.
        xvfb_.reset();
        if (!HasFailure()) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }

    // Starts Xvfb on a display it finds free itself (-displayfd), so that
    // runs side by side never meet.
    void StartDisplay() {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        xvfb_ = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24",
                                     "-nolisten", "tcp"},
            std::vector<std::string>{}, folder_ / "xvfb-out.txt", folder_ / "xvfb-err.txt", fds[1]);
        ::close(fds[1]);
        std::string number;
        pollfd poll{fds[0], POLLIN, 0};
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (number.find('\n') == std::string::npos && Clock::now() < until) {
            if (::poll(&poll, 1, 200) > 0) {
                char buffer[16];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                number.append(buffer, static_cast<size_t>(n));
            }
        }
        ::close(fds[0]);
        int code = 0;
        ASSERT_FALSE(xvfb_->Exited(&code) && code == 127)
            << "Xvfb is not installed (scripts/install-deps installs xvfb, xdotool, x11-apps)";
        ASSERT_NE(number.find('\n'), std::string::npos)
            << "Xvfb gave no display: " << ReadText(folder_ / "xvfb-err.txt");
        display_ = ":" + number.substr(0, number.find('\n'));
        std::string version;
        ASSERT_TRUE(Capture(display_, "xdotool version", &version))
            << "xdotool is not installed (scripts/install-deps)";
        ASSERT_TRUE(RunX(display_, "command -v xwd")) << "xwd is not installed (x11-apps)";
    }

    // A grab of the game's window from the X server.
    bool Grab(Picture* picture) {
        const fs::path dump = folder_ / "grab.xwd";
        return RunX(display_, "xwd -silent -id " + window_ + " -out " + dump.string()) &&
               ReadXwd(dump, picture);
    }

    // Grabs until the window shows a picture that is not black; false when
    // it did not by `seconds`.
    bool Shown(double seconds, Picture* picture) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (Grab(picture) && !picture->Black()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    void HoldReturn(int milliseconds) {
        ASSERT_TRUE(RunX(display_, "xdotool keydown Return"));
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        ASSERT_TRUE(RunX(display_, "xdotool keyup Return"));
    }

    fs::path folder_ = gameflow_test::FreshWorkFolder("encore-window");
    std::unique_ptr<Child> xvfb_;
    std::string display_;
    std::string window_;
};

TEST_F(WindowRun, KeysReachTheGameFramesReachTheWindowAndTheRecordingReplaysHeadless) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    StartDisplay();
    if (HasFatalFailure()) {
        return;
    }

    // --reset-code 1: as after a reset press, the wrist-strap notice (which
    // waits for a remote button before any module loads) is skipped, so the
    // front end comes up by itself.
    const fs::path windowed = folder_ / "window";
    fs::create_directories(windowed);
    Child game({ENCORE_BINARY, "--disc", disc.Path(), "--nand", (windowed / "nand").string(),
                "--window", "--realtime", "--reset-code", "1", "--frames", std::to_string(kFrames),
                "--record", (windowed / "recorded.txt").string(), "--milestones",
                (windowed / "milestones.txt").string(), "--", "-inputreport"},
               {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy"}, windowed / "stdout.txt",
               windowed / "stderr.txt");
    ASSERT_TRUE(game.Started());
    const auto frontEndBy = Clock::now() + std::chrono::seconds(40);
    while (ReadText(windowed / "milestones.txt").find("module cFEModule") == std::string::npos) {
        int code = 0;
        ASSERT_FALSE(game.Exited(&code)) << "the game ended before the front end: " << code << "\n"
                                         << ReadText(windowed / "stderr.txt");
        ASSERT_LT(Clock::now(), frontEndBy) << "no front end after 40 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(Capture(display_, "xdotool search --name '^Encore$'", &window_));
    window_ = window_.substr(0, window_.find('\n'));
    ASSERT_FALSE(window_.empty()) << "no window named Encore";

    // The title (its "Press A" blinks), once it has faded in: A on it runs
    // the saves' check, which opens the main menu a few seconds later. The
    // second press and the tap come while the check runs (the front end
    // takes no press then), the tap pressed and released within a
    // millisecond: the remote holds a press until a read takes it, so even
    // the tap is seen.
    Picture title;
    ASSERT_TRUE(Shown(15.0, &title)) << "the window stayed black";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(Grab(&title));
    HoldReturn(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    HoldReturn(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(RunX(display_, "xdotool keydown --delay 0 Return keyup --delay 0 Return"));
    // The main menu opens once the check is done; the last picture the
    // window showed before the run ended is the screen it stays on (its
    // highlight may move, so no two grabs need be the same).
    Picture menu;
    int code = -1;
    const auto endBy = Clock::now() + std::chrono::seconds(kEndSeconds);
    while (!game.Exited(&code) && Clock::now() < endBy) {
        Picture now;
        if (Grab(&now) && !now.Black()) {
            menu = std::move(now);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(game.Wait(5.0), 0) << ReadText(windowed / "stderr.txt");
    ASSERT_FALSE(menu.rgb.empty()) << "the window never held a picture after the presses";
    WritePng(title, fs::path(GRABS_DIR) / "title.png");
    WritePng(menu, fs::path(GRABS_DIR) / "after-presses.png");

    // The keys reached the game: the input report shows each press and
    // release of A (VexNext), and the recording holds them.
    const std::string output = ReadText(windowed / "stdout.txt");
    const std::vector<std::string> report = Lines(output, "input: ");
    const std::vector<std::string> pressed = {
        "input: VexNext (113) on",  "input: VexNext (113) off", "input: VexNext (113) on",
        "input: VexNext (113) off", "input: VexNext (113) on",  "input: VexNext (113) off"};
    EXPECT_EQ(report, pressed) << output;
    const std::string recorded = ReadText(windowed / "recorded.txt");
    std::vector<std::string> buttons;
    for (const std::string& line : Lines(recorded, "")) {
        const size_t at = line.find("buttons=");
        if (at != std::string::npos) {
            buttons.push_back(line.substr(at));
        }
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"buttons=A", "buttons=none", "buttons=A",
                                                 "buttons=none", "buttons=A", "buttons=none"}))
        << recorded;
    const std::vector<std::string> order =
        gameflow_test::MilestoneOrder(windowed / "milestones.txt");
    EXPECT_EQ(order, (std::vector<std::string>{"module cInitLoadScreen", "module cFEModule"}));
    // The pacing told the run by section at its end.
    const std::string errors = ReadText(windowed / "stderr.txt");
    EXPECT_NE(errors.find("encore: frame pacing: front end: "), std::string::npos) << errors;
    EXPECT_NE(
        errors.find("encore: frame pacing: " + std::to_string(kFrames - 1) + " frames presented"),
        std::string::npos)
        << errors;

    // Frames reached the window: the title, then the main menu the presses
    // opened, neither black.
    EXPECT_FALSE(title.Black());
    EXPECT_FALSE(menu.Black());
    EXPECT_GT(CellDistance(title, menu), 40.0) << "the presses changed nothing on the screen";

    // The recording replayed headless: the same milestones in the same order
    // (on the wall clock the game's own work takes virtual time too, so
    // their times differ), the same input report, and the screen it ends on
    // is the one the window showed.
    gameflow_test::EncoreRun replay;
    replay.program = ENCORE_BINARY;
    replay.disc = disc.Path();
    replay.folder = folder_ / "replay";
    replay.input = (windowed / "recorded.txt").string();
    replay.frames = kFrames;
    replay.resetCode = 1;
    replay.milestones = true;
    replay.shots = {kFrames};
    replay.drawBeforeShots = 1;
    replay.keepOutput = true;
    replay.more = {"--", "-inputreport"};
    ASSERT_EQ(gameflow_test::PlayEncore(replay), 0) << gameflow_test::RunErrors(replay.folder);
    EXPECT_EQ(gameflow_test::MilestoneOrder(replay.folder / "milestones.txt"), order);
    EXPECT_EQ(Lines(ReadText(replay.folder / "stdout.txt"), "input: "), report);
    Picture replayed;
    ASSERT_TRUE(ReadPng(gameflow_test::ShotFile(replay.folder, kFrames), &replayed));
    WritePng(replayed, fs::path(GRABS_DIR) / "replayed.png");
    EXPECT_LT(CellDistance(menu, replayed, kMenuPanel), 24.0);
    EXPECT_GT(CellDistance(title, replayed, kMenuPanel), 40.0);
}

}  // namespace
