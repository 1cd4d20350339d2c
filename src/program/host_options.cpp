/*
 * Turns the host's command line into a HostOptions value, or into one error message.
 * ParseHostOptions walks the arguments once, from left to right, and hands the text of structured
 * values to the small parsers above it, which answer false or nullopt for the walk to put into
 * words. The first failure ends the walk, so at most one error is told. Checks that involve two
 * options wait until the walk is over. The help text and the parser share no table: names, ranges
 * and defaults stand in both and have to be changed together.
 */
#include "program/host_options.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <utility>

namespace program {

namespace {

// Accepts decimal digits and nothing else: from_chars takes no leading space, plus sign or, for an
// unsigned type, minus sign. A number above 4294967295 fails with an error code. On false `*value`
// may still have changed ("12x" stores 12 before the end test fails), so callers must not use it
// then.
bool ParseUnsigned(const std::string& text, uint32_t* value) {
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [pointer, error] = std::from_chars(text.data(), end, *value);
    // Without the pointer test, trailing text would pass: "30s" parses as 30 with no error, but
    // stops one character before the end.
    return error == std::errc() && pointer == end;
}

// Splits at commas and appends each number in the order given, duplicates included: "60,120" adds
// 60 and 120. It appends to the caller's list directly, so numbers before a bad item stay in it
// when the answer is false.
bool ParseShots(const std::string& text, std::vector<uint32_t>* shots) {
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        uint32_t frame = 0;
        // An empty item, as in "60,,120", fails in ParseUnsigned. A comma at the very end passes,
        // since getline finds no further item after it. Zero parses but is refused, as shots are
        // numbered from 1.
        if (!ParseUnsigned(item, &frame) || frame == 0) {
            return false;
        }
        shots->push_back(frame);
    }
    // Empty text never enters the loop, so for a list that started empty this is what refuses it.
    return !shots->empty();
}

// "FIRST-LAST", two retrace numbers with FIRST below LAST.
bool ParseStretch(const std::string& text, HostOptions::PacingStretch* stretch) {
    // The first dash splits the text, and any other dash ends up in a half that ParseUnsigned
    // refuses. "100-250" gives 100 and 250; "-5-10" has an empty first half and fails.
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return false;
    }
    HostOptions::PacingStretch parsed;
    // The order matters: the two numbers are compared only once both have parsed. Equal ends such
    // as "100-100" are refused, and `*stretch` is written only after all three tests.
    if (!ParseUnsigned(text.substr(0, dash), &parsed.first) ||
        !ParseUnsigned(text.substr(dash + 1), &parsed.last) || parsed.first >= parsed.last) {
        return false;
    }
    *stretch = parsed;
    return true;
}

// "MS:OPERATION:RESULT": a NAND result below 0 for the next call of one
// of the storage's operations (their names as host::nand::Operation has
// them, in lower case) from MS on.
bool ParseNandInjection(const std::string& text, HostOptions::NandInjection* injection) {
    const size_t first = text.find(':');
    // Keeps npos when there is no first colon, so the one test below covers both. Searching from
    // npos + 1 would wrap round to 0 and start again at the beginning of the text.
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    using host::nand::Operation;
    // The words the option accepts, matched exactly and in lower case. An operation without a row
    // here cannot be named on the command line.
    static const std::pair<const char*, Operation> kOperations[] = {
        {"any", Operation::Any},
        {"init", Operation::Init},
        {"homedir", Operation::GetHomeDir},
        {"gettype", Operation::GetType},
        {"create", Operation::Create},
        {"delete", Operation::Delete},
        {"open", Operation::Open},
        {"close", Operation::Close},
        {"seek", Operation::Seek},
        {"read", Operation::Read},
        {"write", Operation::Write},
        {"check", Operation::Check}};
    HostOptions::NandInjection parsed;
    // The text strictly between the colons. In "90000:write:-5" they stand at 5 and 11, so this
    // takes 11 - 5 - 1 = 5 characters from position 6: "write".
    const std::string name = text.substr(first + 1, second - first - 1);
    bool known = false;
    // The words are all different, so at most one row matches and the loop needs no break. `known`
    // is needed because the default operation is Any, which would otherwise hide a misspelt word.
    for (const auto& [word, operation] : kOperations) {
        if (name == word) {
            parsed.operation = operation;
            known = true;
        }
    }
    const std::string result = text.substr(second + 1);
    const char* end = result.data() + result.size();
    // Parsed into a signed type, so from_chars accepts the minus sign that ParseUnsigned refuses.
    auto [pointer, error] = std::from_chars(result.data(), end, parsed.result);
    // One test gathers every way to be malformed: an unknown word, a bad time, a missing or partly
    // numeric result, or a result of 0 or more. A third colon is caught here too, since it stays
    // in the result text and stops the number before its end. `*injection` is left alone on
    // failure.
    if (!known || !ParseUnsigned(text.substr(0, first), &parsed.atMs) || result.empty() ||
        error != std::errc() || pointer != end || parsed.result >= 0) {
        return false;
    }
    *injection = parsed;
    return true;
}

// The Gregorian rule. 2000 is a leap year through the 400 rule, so within the years ParseDate
// accepts every fourth year is one.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

// Reads the text with one sscanf, decides from the field count which of the two forms it was,
// checks the ranges, then counts whole days from 2000-01-01. Month and day may be unpadded
// ("2024-1-5"), but the time needs its full eight characters.
std::optional<OSTime> ParseDate(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char separator = ' ';
    int consumed = 0;
    // %n stores how many characters the date took and does not count as a field. A date alone
    // therefore gives 3 fields and a full date and time gives 7; any other count means the text
    // broke off or did not match.
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d:%2d", &year, &month, &day,
                                   &consumed, &separator, &hour, &minute, &second);
    const bool dateOnly = fields == 3 && static_cast<size_t>(consumed) == text.size();
    // The 9 is the separator plus the eight characters of HH:MM:SS. It refuses text after the
    // seconds, which sscanf would leave unread without complaint.
    const bool dateTime = fields == 7 && (separator == ' ' || separator == 'T') &&
                          text.size() == static_cast<size_t>(consumed) + 9;
    if (!dateOnly && !dateTime) {
        return std::nullopt;
    }
    // February has its common-year length; both places that read the table add the leap day
    // themselves.
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Must come before the table is indexed with month - 1. The tests below zero are needed
    // because %2d accepts a sign: "2024-01-01 12:-5:00" has the right length and reads as minute
    // -5.
    if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1 || hour > 23 ||
        minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0) {
        return std::nullopt;
    }
    // The day's upper limit depends on month and year: 2024-02-29 passes, 2023-02-29 does not.
    const int monthLength = kMonthDays[month - 1] + ((month == 2 && IsLeapYear(year)) ? 1 : 0);
    if (day > monthLength) {
        return std::nullopt;
    }
    // Whole years, then whole months of the last year, then the days before this one. For
    // 2001-03-01 that is 366 for 2000, 31 + 28 for January and February, and 0, so 425 days.
    int64_t days = 0;
    for (int y = 2000; y < year; ++y) {
        days += IsLeapYear(y) ? 366 : 365;
    }
    for (int m = 1; m < month; ++m) {
        days += kMonthDays[m - 1] + ((m == 2 && IsLeapYear(year)) ? 1 : 0);
    }
    days += day - 1;
    // `days` is 64 bits wide, which keeps the product from overflowing: the last accepted day,
    // 2099-12-31, is day 36524, or over 3.1 billion seconds, more than a signed 32-bit int holds.
    const int64_t seconds = days * 86'400 + hour * 3600 + minute * 60 + second;
    return OSSecondsToTicks(seconds);
}

// The defaults quoted here are copies of the initial values in HostOptions where an option has one
// there, and the ranges are copies of the tests in ParseHostOptions.
std::string HostOptionsHelp() {
    return "usage: encore [host options] [-- game arguments]\n"
           "\n"
           "  --disc DIR          disc root (default build/disc)\n"
           "  --disc-events FILE  disc event script (statuses, cover, read failures)\n"
           "  --nand DIR          flash storage directory (default out/nand)\n"
           "  --nand-free BLOCKS  free 16 KB blocks of the flash storage beyond the game's\n"
           "                      files (default 16384; the game's files need 98)\n"
           "  --nand-inject MS:OPERATION:RESULT\n"
           "                      from MS virtual milliseconds after boot, the next\n"
           "                      flash call OPERATION (read, write, open, close, seek,\n"
           "                      create, delete, gettype, check, any) fails with the\n"
           "                      NAND result RESULT (below 0, e.g. -5 a critical data\n"
           "                      error) and changes nothing; may be repeated\n"
           "  --frames N          end the run cleanly after N video retraces\n"
           "  --shot LIST         write the screen at these retraces (comma-separated)\n"
           "  --shot-dir DIR      where screenshots go (default out/shots)\n"
           "  --draw-before-shots N\n"
           "                      draw only the N retraces before each --shot (none\n"
           "                      without --shot): a headless run for its results and\n"
           "                      shots, much faster; the game runs as it always does\n"
           "  --wav FILE          write the final audio mix to a WAV file\n"
           "  --milestones FILE   write the game's milestones with their virtual times\n"
           "  --results FILE      write each round's result (kind, player, percent)\n"
           "  --heap-marks FILE   write each game heap's size, bytes in use and high-water\n"
           "                      mark each time the front end loads and at the end\n"
           "  --audio             play the final audio mix on the audio device (also with\n"
           "                      --wav, and always with --window); add --realtime to hear\n"
           "                      it at its speed\n"
           "  --motor-log FILE    write one line per change of a remote's rumble motor:\n"
           "                      virtual ms, retrace, channel, on or off\n"
           "  --input FILE        remote input script\n"
           "  --record FILE       record remote channel 0 as an input script\n"
           "  --mic SOURCE        microphone: FILE.wav, tone:HZ, silence (the default),\n"
           "                      none (no microphone plugged in) or device (the\n"
           "                      host's audio capture)\n"
           "  --latency MS        the microphone hears the game MS milliseconds late\n"
           "                      (0-400): singing is judged that much earlier in the\n"
           "                      song, from a file, a tone or a device (default 0;\n"
           "                      for --mic device, the delay --calibrate kept)\n"
           "  --calibrate         measure that delay, sound output to microphone, with a\n"
           "                      train of clicks, print it and keep it beside the flash\n"
           "                      storage (--nand); no game runs\n"
           "  --press-reset MS    press the reset button MS virtual milliseconds after boot\n"
           "  --press-power MS    press the power button MS virtual milliseconds after boot\n"
           "  --window            show the screen in a window\n"
           "  --realtime          tie the timeline to the wall clock (the frame pacing is\n"
           "                      printed at exit and, with --window, on the F3 key)\n"
           "  --late-frames FILE  with --realtime: one line per late frame, its section,\n"
           "                      retrace and wall time split between the game's CPU,\n"
           "                      the graphics command stream, the raster threads' waits,\n"
           "                      audio and the host\n"
           "  --pacing-stretch FIRST-LAST\n"
           "                      the frame-pacing line covers only the retraces FIRST\n"
           "                      to LAST (with --realtime), e.g. a round's flourish to\n"
           "                      its strike\n"
           "  --shade-beside      the raster threads go on shading the graphics\n"
           "                      processor's draws while the game's CPU goes on; the\n"
           "                      CPU waits for them only at its draw syncs and copies\n"
           "  --stream-beside     the graphics processor reads its command stream on a\n"
           "                      thread of its own while the game's CPU builds the\n"
           "                      next frame (same frames for a game that leaves what\n"
           "                      its queued commands read alone until they are done)\n"
           "  --lang N            console language (0 Japanese, 1 English, 2 German,\n"
           "                      3 French, 4 Spanish, 5 Italian, 6 Dutch)\n"
           "  --aspect 4:3|16:9   console aspect ratio\n"
           "  --progressive       progressive output with a progressive cable\n"
           "  --sound N           sound mode (0 mono, 1 stereo, 2 surround)\n"
           "  --rumble on|off     remote rumble setting\n"
           "  --tv ntsc|pal       television format\n"
           "  --date DATE         start date of the time base, YYYY-MM-DD[ HH:MM:SS]\n"
           "                      (default 2000-01-01 00:00:00)\n"
           "  --mem1 MIB          size of MEM1 (default 24)\n"
           "  --mem2 MIB          size of MEM2 (default 64)\n"
           "  --reset-code N      what OSGetResetCode answers (a previous restart's code)\n"
           "  --help              this text\n"
           "\n"
           "exit codes:\n"
           "  0   the run ended cleanly (the game returned or --frames was reached)\n"
           "  1   --calibrate measured nothing (no sound output or microphone, or the\n"
           "      clicks were not heard)\n"
           "  2   a bad host option or an unreadable file given to one\n"
           "  3   the game panicked (OSPanic)\n"
           "  4   the game stopped on a fatal error (OSFatal)\n"
           "  5   deadlock: no thread could run and nothing was pending\n"
           "  6   the game restarted (reset button)\n"
           "  7   the game returned to the system menu\n"
           "  8   the console was switched off (power button, or a power cut)\n"
           "  9   the game misused a console service\n"
           "  10  out of memory: the arenas are too small (--mem1, --mem2)\n";
}

// An option with a single value may be repeated and the last one wins; --shot, --nand-inject,
// --press-reset and --press-power add to their lists instead. `ok` stays false until the last
// line, and a failed result still carries the options read before the error.
ParseResult ParseHostOptions(int argc, const char* const* argv) {
    ParseResult result;
    HostOptions& options = result.options;
    // Returns a copy of the whole result, so a branch can fail in one statement. It leaves
    // `showUsage` as it is; whoever wants the usage text sets that first. Passing `result.error`
    // itself only assigns the string to itself, which std::string allows.
    auto fail = [&](const std::string& message) {
        result.ok = false;
        result.error = message;
        return result;
    };
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        // Everything after "--" goes to the game untouched, even text that looks like a host
        // option. The inner loop uses up the arguments, and the break skips the option tests for
        // the "--" itself.
        if (option == "--") {
            for (++index; index < argc; ++index) {
                options.gameArguments.emplace_back(argv[index]);
            }
            break;
        }
        const bool hasValue = index + 1 < argc;
        // Only a look ahead: the index does not move until needsValue succeeds, so a flag does not
        // swallow the argument after it. The text is taken as it stands, so "--disc --window"
        // names a directory "--window".
        const std::string value = hasValue ? argv[index + 1] : "";
        // Every branch that uses `value` must call this first. It steps over the value, which
        // would otherwise be read as the next option, and on failure it leaves the message in
        // `result.error` for the caller to pass to `fail`.
        auto needsValue = [&](const char* name) -> bool {
            if (!hasValue) {
                result.error = std::string(name) + " needs a value";
                result.showUsage = true;
                return false;
            }
            ++index;
            return true;
        };
        uint32_t number = 0;
        if (option == "--help" || option == "-h") {
            // Only sets the flag and reads on, so a bad option after --help still makes the parse
            // fail.
            options.help = true;
        } else if (option == "--window") {
            options.window = true;
        } else if (option == "--audio") {
            options.audio = true;
        } else if (option == "--shade-beside") {
            options.shadeBeside = true;
        } else if (option == "--stream-beside") {
            options.streamBeside = true;
        } else if (option == "--realtime") {
            // Two settings that go together: `realTime` is what the checks after the loop look at,
            // while the machine gets its clock mode from its own configuration.
            options.realTime = true;
            options.machine.clock = host::ClockMode::RealTime;
        } else if (option == "--progressive") {
            options.progressive = true;
        } else if (option == "--disc") {
            if (!needsValue("--disc"))
                return fail(result.error);
            options.disc = value;
        } else if (option == "--disc-events") {
            if (!needsValue("--disc-events"))
                return fail(result.error);
            options.discEvents = value;
        } else if (option == "--nand") {
            if (!needsValue("--nand"))
                return fail(result.error);
            options.nand = value;
        } else if (option == "--nand-free") {
            if (!needsValue("--nand-free"))
                return fail(result.error);
            if (!ParseUnsigned(value, &number))
                return fail("--nand-free takes a whole number of 16 KB blocks");
            options.nandFreeBlocks = number;
        } else if (option == "--nand-inject") {
            if (!needsValue("--nand-inject"))
                return fail(result.error);
            HostOptions::NandInjection injection;
            if (!ParseNandInjection(value, &injection))
                return fail("--nand-inject takes MS:OPERATION:RESULT, e.g. 90000:write:-5");
            // Repeated injections are kept in command-line order.
            options.nandInjections.push_back(injection);
        } else if (option == "--frames") {
            if (!needsValue("--frames"))
                return fail(result.error);
            if (!ParseUnsigned(value, &number))
                return fail("--frames takes a whole number");
            options.frames = number;
        } else if (option == "--shot") {
            if (!needsValue("--shot"))
                return fail(result.error);
            // Appends to the list, so "--shot 60 --shot 120" asks for the same shots as "--shot
            // 60,120".
            if (!ParseShots(value, &options.shots)) {
                return fail("--shot takes retrace numbers above 0, separated by commas");
            }
        } else if (option == "--pacing-stretch") {
            if (!needsValue("--pacing-stretch"))
                return fail(result.error);
            HostOptions::PacingStretch stretch;
            if (!ParseStretch(value, &stretch)) {
                return fail(
                    "--pacing-stretch takes two retrace numbers, FIRST-LAST, FIRST below LAST");
            }
            options.pacingStretch = stretch;
        } else if (option == "--draw-before-shots") {
            if (!needsValue("--draw-before-shots"))
                return fail(result.error);
            if (!ParseUnsigned(value, &number))
                return fail("--draw-before-shots takes a whole number of retraces");
            // 0 is a valid value and differs from leaving the option out: the optional then holds
            // 0 and only the shots' own retraces are drawn.
            options.drawBeforeShots = number;
        } else if (option == "--shot-dir") {
            if (!needsValue("--shot-dir"))
                return fail(result.error);
            options.shotDirectory = value;
        } else if (option == "--wav") {
            if (!needsValue("--wav"))
                return fail(result.error);
            options.wav = value;
        } else if (option == "--milestones") {
            if (!needsValue("--milestones"))
                return fail(result.error);
            options.milestones = value;
        } else if (option == "--late-frames") {
            if (!needsValue("--late-frames"))
                return fail(result.error);
            options.lateFrames = value;
        } else if (option == "--heap-marks") {
            if (!needsValue("--heap-marks"))
                return fail(result.error);
            options.heapMarks = value;
        } else if (option == "--motor-log") {
            if (!needsValue("--motor-log"))
                return fail(result.error);
            options.motorLog = value;
        } else if (option == "--results") {
            if (!needsValue("--results"))
                return fail(result.error);
            options.results = value;
        } else if (option == "--input") {
            if (!needsValue("--input"))
                return fail(result.error);
            options.input = value;
        } else if (option == "--press-reset" || option == "--press-power") {
            // Both buttons share this branch and differ only in the list the time is added to.
            // Each may be pressed several times, and the times are not sorted here.
            if (!needsValue(option.c_str()))
                return fail(result.error);
            if (!ParseUnsigned(value, &number))
                return fail(option + " takes milliseconds");
            (option == "--press-reset" ? options.resetPresses : options.powerPresses)
                .push_back(number);
        } else if (option == "--record") {
            if (!needsValue("--record"))
                return fail(result.error);
            options.record = value;
        } else if (option == "--latency") {
            if (!needsValue("--latency"))
                return fail(result.error);
            // 0 is kept as a given value, which is not the same as leaving the option unset. The
            // limit of 400 is also kMaxLatencyMs in host_settings_file.cpp, so the two have to
            // move together.
            if (!ParseUnsigned(value, &number) || number > 400)
                return fail("--latency takes 0 to 400 milliseconds");
            options.latencyMs = number;
        } else if (option == "--calibrate") {
            options.calibrate = true;
        } else if (option == "--mic") {
            if (!needsValue("--mic"))
                return fail(result.error);
            // Any text is accepted here; the forms listed in the help are not checked at this
            // point.
            options.mic = value;
        } else if (option == "--lang") {
            if (!needsValue("--lang"))
                return fail(result.error);
            // The range test relies on ParseUnsigned having succeeded, and it keeps the number
            // small enough for the cast to int.
            if (!ParseUnsigned(value, &number) || number > 6)
                return fail("--lang takes 0 to 6");
            options.language = static_cast<int>(number);
        } else if (option == "--aspect") {
            if (!needsValue("--aspect"))
                return fail(result.error);
            if (value != "4:3" && value != "16:9")
                return fail("--aspect takes 4:3 or 16:9");
            // With other texts already refused, anything that is not 16:9 must be 4:3. --rumble
            // and --tv narrow their values the same way.
            options.wideScreen = value == "16:9";
        } else if (option == "--sound") {
            if (!needsValue("--sound"))
                return fail(result.error);
            if (!ParseUnsigned(value, &number) || number > 2)
                return fail("--sound takes 0, 1 or 2");
            options.soundMode = static_cast<int>(number);
        } else if (option == "--rumble") {
            if (!needsValue("--rumble"))
                return fail(result.error);
            if (value != "on" && value != "off")
                return fail("--rumble takes on or off");
            options.rumble = value == "on";
        } else if (option == "--tv") {
            if (!needsValue("--tv"))
                return fail(result.error);
            if (value != "ntsc" && value != "pal")
                return fail("--tv takes ntsc or pal");
            options.tvFormat = value == "pal" ? 1 : 0;
        } else if (option == "--date") {
            if (!needsValue("--date"))
                return fail(result.error);
            const std::optional<OSTime> date = ParseDate(value);
            if (!date)
                return fail("--date takes YYYY-MM-DD or YYYY-MM-DD HH:MM:SS, from 2000");
            options.machine.startDate = *date;
        } else if (option == "--mem1" || option == "--mem2") {
            if (!needsValue(option.c_str()))
                return fail(result.error);
            // The limit keeps the shift to bytes within 32 bits: 3000 MiB is 3145728000 bytes,
            // while 4096 MiB would wrap to 0. The default-sized "--mem1 24" gives 25165824.
            const uint32_t limit = option == "--mem1" ? 256 : 3000;
            if (!ParseUnsigned(value, &number) || number < 1 || number > limit) {
                return fail(option + " takes a size in MiB from 1 to " + std::to_string(limit));
            }
            (option == "--mem1" ? options.machine.mem1Size : options.machine.mem2Size) = number
                                                                                         << 20;
        } else if (option == "--reset-code") {
            if (!needsValue("--reset-code"))
                return fail(result.error);
            if (!ParseUnsigned(value, &number))
                return fail("--reset-code takes a whole number");
            options.machine.resetCode = number;
        } else {
            // A stray word without dashes lands here too, since the host takes no positional
            // arguments; those for the game have to follow "--".
            result.showUsage = true;
            return fail("unknown option " + option);
        }
    }
    // These checks run after the loop so that the order of the options does not matter:
    // --late-frames may come before --realtime.
    if (!options.lateFrames.empty() && !options.realTime) {
        return fail("--late-frames needs --realtime: only a run on the wall clock has late frames");
    }
    // Tests whether the option was given, not its number, so "--draw-before-shots 0" is refused
    // with --window as well.
    if (options.drawBeforeShots && options.window) {
        return fail("--draw-before-shots cannot go with --window, which shows every frame");
    }
    if (options.pacingStretch && !options.realTime) {
        return fail("--pacing-stretch needs --realtime, whose frame pacing it measures");
    }
    // Reached only when every argument was accepted and no two options conflict.
    result.ok = true;
    return result;
}

}  // namespace program
