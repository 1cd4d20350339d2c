#pragma once

// The options of the host program, before the `--` that starts the game's own
// command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/machine.h"
#include "host/nand.h"

namespace program {

struct HostOptions {
    std::string disc = "build/disc";
    std::string discEvents;
    std::string nand = "out/nand";
    // Free 16 KB blocks of the flash storage beyond what the game's files
    // hold (--nand-free); unset keeps the host's default.
    std::optional<uint32_t> nandFreeBlocks;
    // A storage fault for a test (--nand-inject): from `atMs` virtual
    // milliseconds after boot, the next call of `operation` answers
    // `result` and changes nothing.
    struct NandInjection {
        uint32_t atMs = 0;
        host::nand::Operation operation = host::nand::Operation::Any;
        int32_t result = 0;
    };
    std::vector<NandInjection> nandInjections;
    std::optional<uint32_t> frames;
    std::vector<uint32_t> shots;
    std::string shotDirectory = "out/shots";
    // Pixels are drawn only in the retraces this many before each shot and
    // the shot's own (--draw-before-shots); unset: every retrace is drawn.
    std::optional<uint32_t> drawBeforeShots;
    std::string wav;
    // The game's milestones (module switches, event states, song start and
    // end) with their virtual times (--milestones).
    std::string milestones;
    // Each round's published result (kind, player, percent) with its virtual
    // time (--results).
    std::string results;
    std::string heapMarks;
    // One line per change of a remote's rumble motor, with its virtual time
    // and retrace (--motor-log).
    std::string motorLog;
    // One line per late frame of a real-time run: its section, retrace and
    // wall time with the host parts it went to (--late-frames).
    std::string lateFrames;
    std::string input;
    std::string record;
    // Virtual milliseconds from boot at which the reset or power button is
    // pressed.
    std::vector<uint32_t> resetPresses;
    std::vector<uint32_t> powerPresses;
    std::string mic = "silence";
    // How late the microphone hears the game's sound (--latency): singing is
    // judged that much earlier in the song. Unset: none for files and tones,
    // and for a capture device the value kept beside the flash storage.
    std::optional<uint32_t> latencyMs;
    // Measure that delay and keep it, instead of running the game.
    bool calibrate = false;
    bool window = false;
    // Plays the final mix on the host's audio device (--audio, or --window).
    bool audio = false;
    bool realTime = false;
    // The retraces, first and last, that the frame-pacing line covers
    // (--pacing-stretch), so that one stretch of a run (a round's flourish
    // to its strike) is measured on its own. Unset: the whole run.
    struct PacingStretch {
        uint32_t first = 0;
        uint32_t last = 0;
    };
    std::optional<PacingStretch> pacingStretch;
    // The raster threads shade the processor's draws while the CPU goes on
    // (--shade-beside).
    bool shadeBeside = false;
    // The processor reads its command stream on a thread of its own while
    // the CPU builds the next frame (--stream-beside).
    bool streamBeside = false;
    int language = 1;  // English
    bool wideScreen = false;
    bool progressive = false;
    int soundMode = 1;  // stereo
    bool rumble = true;
    uint32_t tvFormat = 0;  // NTSC
    host::MachineConfig machine;
    std::vector<std::string> gameArguments;
    bool help = false;
};

struct ParseResult {
    bool ok = false;
    std::string error;
    // An option the program does not know, or one given without its value:
    // the usage text follows the error. A known option's malformed value is
    // told by its one line alone.
    bool showUsage = false;
    HostOptions options;
};

ParseResult ParseHostOptions(int argc, const char* const* argv);
std::string HostOptionsHelp();

// Parses "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also with 'T') into ticks
// since 2000-01-01 00:00:00; nullopt when malformed or before 2000.
std::optional<OSTime> ParseDate(const std::string& text);

}  // namespace program
