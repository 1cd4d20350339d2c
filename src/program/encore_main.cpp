// The host program: reads the host options, boots the machine with its
// devices, and runs the game's entry on the game's main thread.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/startup/game_main.h"
#include "gameflow/events/milestones.h"
#include "host/audio.h"
#include "host/disc.h"
#include "host/frame_times.h"
#include "host/gx.h"
#include "host/input.h"
#include "host/input_window.h"
#include "host/machine.h"
#include "host/mic_latency.h"
#include "host/microphone.h"
#include "host/nand.h"
#include "host/settings.h"
#include "host/video.h"
#include "program/frame_pacing.h"
#include "program/heap_marks_file.h"
#include "program/host_options.h"
#include "program/host_settings_file.h"
#include "rvl/wpad.h"

namespace {

std::string ShotPath(const std::string& directory, uint32_t retrace) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%06u.png", retrace);
    return (std::filesystem::path(directory) / name).string();
}

// The run on the wall clock: each retrace's wall time, for the pacing line
// at the end.
program::FramePacing& Pacing() {
    static program::FramePacing pacing(1'000'000'000 / 60);
    return pacing;
}

int64_t WallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pacing hears the game's sections from its milestones, beside the
// --milestones file if there is one.
class PacingSections final : public iMilestoneListener {
public:
    void ModuleSwitch(const char* name) override { Pacing().ModuleSwitch(name); }
    void EventState(const char* kind, int32_t /*gameType*/, int32_t state) override {
        Pacing().EventState(kind, state);
    }
};

void PrintPacing() {
    for (const std::string& line : Pacing().Lines()) {
        std::fprintf(stderr, "encore: %s\n", line.c_str());
    }
}

// --late-frames: after each retrace of a real-time run, the frame it ended,
// if late, with where its wall time went since the retrace before.
class LateFrameLog {
public:
    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) {
            return false;
        }
        host::frame_times::Enable(true);
        last_ = host::frame_times::Read();
        return true;
    }

    void Retrace(uint32_t retrace) {
        if (file_ == nullptr) {
            return;
        }
        const host::frame_times::Totals now = host::frame_times::Read();
        int64_t spent[host::frame_times::kPartCount];
        for (int part = 0; part < host::frame_times::kPartCount; ++part) {
            spent[part] = now.ns[part] - last_.ns[part];
        }
        last_ = now;
        if (!Pacing().LastLate()) {
            return;
        }
        program::FrameSplit split;
        split.gxRuns = spent[host::frame_times::kGxStream];
        split.rasterWaits = spent[host::frame_times::kRasterWaits];
        split.audio = spent[host::frame_times::kAudio];
        split.present = spent[host::frame_times::kPresent];
        split.idle = spent[host::frame_times::kIdle];
        split.idleOverAsleep = spent[host::frame_times::kIdleOverAsleep];
        split.idleOverAwake = spent[host::frame_times::kIdleOverAwake];
        const std::string line = program::LateFrameLine(retrace, Pacing().CurrentSection(),
                                                        Pacing().LastIntervalNs(), split);
        std::fprintf(file_, "%s\n", line.c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
    host::frame_times::Totals last_;
};

LateFrameLog& LateFrames() {
    static LateFrameLog log;
    return log;
}

// --motor-log: a line per change of a remote's motor, `MS RETRACE CHANNEL
// on|off`: the virtual milliseconds of the WPADControlMotor call that changed
// it and the retraces so far. A call that leaves the motor as it was (a stop
// while still, a rumble with the console's rumble setting off) writes
// nothing. Each line is flushed, so a run stopped from outside keeps them.
class MotorLog {
public:
    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "w");
        if (file_ == nullptr) {
            return false;
        }
        host::input::SetMotorListener(
            [this](int32_t channel, const host::input::MotorCall& call) { Call(channel, call); });
        return true;
    }

    void Retrace(uint32_t retrace) { retrace_.store(retrace, std::memory_order_relaxed); }

private:
    void Call(int32_t channel, const host::input::MotorCall& call) {
        if (channel < 0 || channel >= WPAD_MAX_CHANNELS || call.turning == turning_[channel]) {
            return;
        }
        turning_[channel] = call.turning;
        const auto ms = static_cast<long long>(OSTicksToMilliseconds(call.time));
        std::fprintf(file_, "%lld %u %d %s\n", ms, retrace_.load(std::memory_order_relaxed),
                     channel, call.turning ? "on" : "off");
        std::fflush(file_);
    }

    std::FILE* file_ = nullptr;
    // Set in interrupt context, read on the game's thread.
    std::atomic<uint32_t> retrace_{0};
    bool turning_[WPAD_MAX_CHANNELS] = {};
};

MotorLog& Motors() {
    static MotorLog log;
    return log;
}

// With --draw-before-shots: whether the frame after `retrace` is drawn, as
// it leads up to a shot.
bool DrawnAfter(const program::HostOptions& options, uint32_t retrace) {
    for (uint32_t shot : options.shots) {
        if (retrace < shot && shot - retrace - 1 <= *options.drawBeforeShots) {
            return true;
        }
    }
    return false;
}

// Screenshots, the frames drawn and the frame limit follow the retrace count.
void InstallRetraceActions(const program::HostOptions& options) {
    if (!options.shots.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.shotDirectory, error);
    }
    if (options.drawBeforeShots) {
        host::gx::SetDrawing(DrawnAfter(options, 0));
    }
    host::gx::SetShadingBesideCpu(options.shadeBeside);
    host::gx::SetStreamBesideCpu(options.streamBeside);
    host::video::AddRetraceListener([options](uint32_t retrace) {
        Motors().Retrace(retrace);
        if (options.drawBeforeShots) {
            host::gx::SetDrawing(DrawnAfter(options, retrace));
        }
        const bool paced = !options.pacingStretch || (retrace >= options.pacingStretch->first &&
                                                      retrace <= options.pacingStretch->last);
        if (options.realTime && paced) {
            Pacing().Retrace(WallNanoseconds());
            LateFrames().Retrace(retrace);
        }
        for (uint32_t shot : options.shots) {
            if (shot == retrace) {
                const std::string path = ShotPath(options.shotDirectory, retrace);
                if (!host::video::WritePng(host::video::CapturePicture(), path)) {
                    std::fprintf(stderr, "encore: cannot write %s\n", path.c_str());
                }
            }
        }
        if (options.frames && retrace >= *options.frames) {
            program::WriteHeapMarks("end");
            host::EndRun(host::kExitOk);
        }
    });
}

// encore --calibrate: the delay from the sound output to the microphone,
// printed and kept beside the flash storage. 0 when measured, else 1.
int Calibrate(const program::HostOptions& options) {
    std::string error;
    std::unique_ptr<host::microphone::AudioLoop> loop = host::microphone::OpenSdlAudioLoop(&error);
    if (loop == nullptr) {
        std::fprintf(stderr, "encore: --calibrate: %s; nothing measured\n", error.c_str());
        return 1;
    }
    std::printf("encore: playing eight clicks; hold the microphone near the speaker\n");
    std::fflush(stdout);
    const host::microphone::RoundTrip measured = host::microphone::Calibrate(*loop);
    loop.reset();
    if (!measured.ok) {
        std::fprintf(stderr, "encore: --calibrate: %s; nothing kept\n", measured.error.c_str());
        return 1;
    }
    const std::string path = program::HostSettingsPath(options.nand);
    program::HostSettingsFile settings;
    if (!program::ReadHostSettings(path, &settings, &error)) {
        std::fprintf(stderr, "encore: %s: %s; it is written afresh\n", path.c_str(), error.c_str());
        settings = program::HostSettingsFile{};
    }
    settings.micLatencyMs = static_cast<uint32_t>(std::lround(measured.milliseconds));
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    if (!program::WriteHostSettings(path, settings, &error)) {
        std::fprintf(stderr, "encore: --calibrate: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "encore: the microphone hears the sound output %u ms late (%d of %d clicks); "
        "kept in %s\n",
        *settings.micLatencyMs, measured.clicksHeard, measured.clicks, path.c_str());
    return 0;
}

// How late the microphone hears the game: --latency, else for a capture
// device the value --calibrate kept; files and tones stay as they are
// unless --latency says otherwise, so that headless runs do not change. The
// game judges singing that much earlier in the song, live or recorded alike.
void ApplyMicLatency(const program::HostOptions& options) {
    double milliseconds = 0.0;
    if (options.latencyMs) {
        milliseconds = *options.latencyMs;
    } else if (options.mic == "device") {
        const std::string path = program::HostSettingsPath(options.nand);
        program::HostSettingsFile settings;
        std::string error;
        if (!program::ReadHostSettings(path, &settings, &error)) {
            std::fprintf(stderr, "encore: %s: %s; the microphone's delay is taken as 0\n",
                         path.c_str(), error.c_str());
        } else if (settings.micLatencyMs) {
            milliseconds = *settings.micLatencyMs;
        }
    }
    host::microphone::SetLatencyMilliseconds(milliseconds);
}

}  // namespace

int main(int argc, char** argv) {
    const program::ParseResult parsed = program::ParseHostOptions(argc, argv);
    if (!parsed.ok) {
        std::fprintf(stderr, "encore: %s\n%s", parsed.error.c_str(),
                     parsed.showUsage ? program::HostOptionsHelp().c_str() : "");
        return 2;
    }
    const program::HostOptions& options = parsed.options;
    if (options.help) {
        std::printf("%s", program::HostOptionsHelp().c_str());
        return 0;
    }
    if (options.calibrate) {
        return Calibrate(options);
    }

    // Devices whose sources come from host files are set up before the
    // machine boots, so that a bad file stops the run before it starts.
    std::string error;
    if (!options.input.empty() && !host::input::LoadScript(options.input, &error)) {
        std::fprintf(stderr, "encore: --input %s: %s\n", options.input.c_str(), error.c_str());
        return 2;
    }
    if (!host::microphone::SetSource(options.mic, &error)) {
        if (options.mic != "device") {
            std::fprintf(stderr, "encore: --mic %s: %s\n", options.mic.c_str(), error.c_str());
            return 2;
        }
        // A missing microphone is no reason to stop: the game plays without.
        std::fprintf(stderr, "encore: --mic device: %s; the game runs without a microphone\n",
                     error.c_str());
        host::microphone::SetSource("none", &error);
    }
    ApplyMicLatency(options);
    // In a window the keyboard, mouse and pads drive remote 0, unless a
    // script replays it.
    host::input::UseWindowInput(options.window && options.input.empty());
    host::settings::ConsoleSettings settings;
    settings.language = static_cast<uint8_t>(options.language);
    settings.aspectRatio = options.wideScreen ? 1 : 0;
    settings.progressiveMode = options.progressive ? 1 : 0;
    settings.soundMode = static_cast<uint8_t>(options.soundMode);
    settings.rumble = options.rumble;
    host::settings::Set(settings);
    host::disc::SetRoot(options.disc);
    if (!host::disc::LoadTable(&error)) {
        std::fprintf(stderr, "encore: --disc %s: %s\n", options.disc.c_str(), error.c_str());
        return 2;
    }
    if (!options.discEvents.empty() &&
        !host::disc::LoadEventScriptFile(options.discEvents, &error)) {
        std::fprintf(stderr, "encore: --disc-events %s: %s\n", options.discEvents.c_str(),
                     error.c_str());
        return 2;
    }
    if (!options.milestones.empty() && !WriteMilestonesTo(options.milestones.c_str())) {
        std::fprintf(stderr, "encore: --milestones %s: cannot create the file\n",
                     options.milestones.c_str());
        return 2;
    }
    if (!options.results.empty() && !WriteResultsTo(options.results.c_str())) {
        std::fprintf(stderr, "encore: --results %s: cannot create the file\n",
                     options.results.c_str());
        return 2;
    }
    if (options.realTime) {
        static PacingSections sections;
        SetMilestoneObserver(&sections);
    }
    if (!options.lateFrames.empty() && !LateFrames().Open(options.lateFrames)) {
        std::fprintf(stderr, "encore: --late-frames %s: cannot create the file\n",
                     options.lateFrames.c_str());
        return 2;
    }
    if (!options.motorLog.empty() && !Motors().Open(options.motorLog)) {
        std::fprintf(stderr, "encore: --motor-log %s: cannot create the file\n",
                     options.motorLog.c_str());
        return 2;
    }
    if (!options.heapMarks.empty() && !program::WriteHeapMarksTo(options.heapMarks.c_str())) {
        std::fprintf(stderr, "encore: --heap-marks %s: cannot create the file\n",
                     options.heapMarks.c_str());
        return 2;
    }
    host::nand::SetRoot(options.nand);
    if (options.nandFreeBlocks) {
        host::nand::Capacity capacity = host::nand::GetCapacity();
        capacity.freeBlocks = *options.nandFreeBlocks;
        host::nand::SetCapacity(capacity);
    }
    // The WAV file and the audio device each take the mix when asked; a
    // window always plays it.
    host::audio::SetOutputs(options.wav, options.audio || options.window);

    std::vector<std::string> gameArguments;
    gameArguments.emplace_back("encore");
    gameArguments.insert(gameArguments.end(), options.gameArguments.begin(),
                         options.gameArguments.end());

    const int code = host::Run(options.machine, [&]() -> int {
        host::video::Settings video;
        video.tvFormat = options.tvFormat;
        video.progressiveCable = options.progressive;
        host::video::Configure(video);
        InstallRetraceActions(options);
        // Button presses of the input script and of the command line are
        // timeline events.
        host::input::StartConsoleButtons();
        for (uint32_t ms : options.resetPresses) {
            host::ScheduleEvent(
                host::Now() + OSMillisecondsToTicks(ms), [] { host::PressResetButton(); },
                "reset option");
        }
        for (const program::HostOptions::NandInjection& fault : options.nandInjections) {
            host::ScheduleEvent(
                host::Now() + OSMillisecondsToTicks(fault.atMs),
                [fault] { host::nand::InjectResult(fault.operation, 1, fault.result); },
                "storage fault option");
        }
        for (uint32_t ms : options.powerPresses) {
            host::ScheduleEvent(
                host::Now() + OSMillisecondsToTicks(ms), [] { host::PressPowerButton(); },
                "power option");
        }
        // The audio frames run from boot, so the WAV covers the whole run.
        host::audio::StartFrames();
        if (options.window) {
            if (!host::video::OpenWindow("Encore", 1)) {
                return host::kExitHostError;
            }
            if (options.realTime) {
                // The pacing so far, on a key, while the round is played.
                host::video::SetReportKeyAction(PrintPacing);
            }
            host::input::ListenToWindow();
            std::string padError;
            if (!host::input::OpenGamePads(&padError)) {
                std::fprintf(stderr, "encore: no game pads: %s\n", padError.c_str());
            }
        }
        if (!options.record.empty()) {
            std::string recordError;
            if (!host::input::StartRecording(options.record, &recordError)) {
                std::fprintf(stderr, "encore: --record %s: %s\n", options.record.c_str(),
                             recordError.c_str());
                return host::kExitHostError;
            }
        }
        std::vector<char*> argvGame;
        for (const std::string& argument : gameArguments) {
            argvGame.push_back(const_cast<char*>(argument.c_str()));
        }
        argvGame.push_back(nullptr);
        return GameMain(static_cast<int>(gameArguments.size()), argvGame.data());
    });
    if (options.realTime && options.pacingStretch) {
        std::fprintf(stderr, "encore: retraces %u to %u: %s\n", options.pacingStretch->first,
                     options.pacingStretch->last, Pacing().Line().c_str());
    } else if (options.realTime) {
        // A frame the host could not finish in time is reported, not hidden.
        PrintPacing();
    }
    // The machine's threads are parked for good; leave without unwinding them.
    std::fflush(nullptr);
    std::_Exit(code);
}
