// The content and diagnostics tool: one subcommand per job.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adf_command.h"
#include "appearance_check.h"
#include "bigtool/big_commands.h"
#include "chartex_command.h"
#include "choreo_command.h"
#include "csiwriter/csi_dump.h"
#include "font_command.h"
#include "gesture_command.h"
#include "gxscene_command.h"
#include "hudscene_command.h"
#include "inputmap_command.h"
#include "itemdb_check.h"
#include "locale_command.h"
#include "mdf_command.h"
#include "movie_commands.h"
#include "music_command.h"
#include "oplxasm/oplx_commands.h"
#include "playergen_command.h"
#include "renderscene_command.h"
#include "sample_commands.h"
#include "save_command.h"
#include "shape_commands.h"
#include "soakgen_command.h"
#include "song_commands.h"
#include "stagecam_command.h"
#include "vex_commands.h"
#include "world_commands.h"
#include "zindle/zindle_commands.h"

namespace {

using Runner = int (*)(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// One row of the dispatch table. The name is what the first command-line word is compared with,
// the summary appears only in the help text, and the runner does the job.
struct Subcommand {
    const char* name;
    const char* summary;
    // Receives the words after the subcommand's name, without the program or subcommand name, and
    // the streams to write to. Its return value becomes the exit status of the process.
    Runner run;
};

// Both the dispatch in main and the help listing walk this table, so a new row here makes a
// subcommand callable and documented at once. Row order is the order of the help. Names must be
// unique, since the first match wins, and a row called "help" or "--help" could not be reached
// because main handles those words before its search.
constexpr Subcommand kSubcommands[] = {
    {"adf", "list an animation bank's clips, write a timing-only bank", &adfgen::RunAdfCommand},
    {"appearance", "check the character appearance tables", &appearancetool::RunAppearanceCommand},
    {"big", "create, list and extract BIG archives", &bigtool::RunBigCommand},
    {"chart", "print a karaoke chart (\"chart dump FILE\") as the game reads it",
     &songgen::RunChartCommand},
    {"chartex", "write a character texture archive from its source (\"chartex SOURCE OUT\")",
     &chartex::RunCharTexCommand},
    {"choreo", "write a choreography source as a .bct record, dump a .bct (\"choreo dump FILE\")",
     &choreotool::RunChoreoCommand},
    {"csi", "list a sound schema (\"csi dump FILE\") as the interface registry reads it",
     &csiwriter::RunCsiCommand},
    {"font", "write the bitmap font (.gfn) of a TrueType face at a pixel size",
     &fontwriter::RunFontCommand},
    {"gestures", "train, run, evaluate and compare gesture classifiers (\"gestures train\" ...)",
     &gesturetrain::RunGesturesCommand},
    {"gxscene", "draw a fixed scene through the graphics pipe as a PNG (--list)",
     &gxscene::RunGxSceneCommand},
    {"hudscene", "draw a fixed HUD frame over the disc's HUD files as a PNG (--list)",
     &hudscene::RunHudSceneCommand},
    {"inputmap", "preprocess, parse, compile and check an input-map file",
     &inputmaptool::RunInputMapCommand},
    {"itemdb", "print the item files of a folder as the game reads them (\"itemdb check DIR\")",
     &choreotool::RunItemDbToolCommand},
    {"locale", "print a locale file's texts (\"locale dump FILE\", \"locale get FILE KEY\")",
     &localewriter::RunLocaleCommand},
    {"mdf", "list a model archive's parts, write a figure's character archive",
     &mdfgen::RunMdfCommand},
    {"movie",
     "write movies, movie sound and subtitle files (mux, sub), print them (\"movie info FILE\"), "
     "play one through the game's player (\"movie play FILE\")",
     &movietool::RunMovieCommand},
    {"music", "compile a music-map source, dump a map, walk the music engine over it",
     &musicmap::RunMusicCommand},
    {"oplx", "assemble a sound-module bank source (\"oplx asm SRC OUT.abk\"), dump a bank",
     &oplxasm::RunOplxCommand},
    {"playergen", "write a session's input script danced by the scripted dancer (--sloppy)",
     &playergen::RunPlayerGenCommand},
    {"renderscene", "draw a fixed frame through the graphics manager as a PNG (--list)",
     &renderscene::RunRenderSceneCommand},
    {"sample", "write, inspect and render the engine's sample files",
     &sampletool::RunSampleCommand},
    {"save", "print a save file (\"save dump FILE\") as the game reads it",
     &savedump::RunSaveCommand},
    {"shape", "create shape files from recipes and list them", &shapetool::RunShapeCommand},
    {"soakgen", "write a soak's random remote input (\"soakgen --seconds N --seed N --out FILE\")",
     &soakgen::RunSoakGenCommand},
    {"song", "print a song folder (\"song info FOLDER\"): list entry, descriptor, chart",
     &songgen::RunSongCommand},
    {"stagecam", "write a stage camera file from its recipe, dump one (\"stagecam dump FILE\")",
     &stagecam::RunStageCamCommand},
    {"vex", "assemble a UI movie source into a package, print it as source, run it headless",
     &vextool::RunVexCommand},
    {"world", "build a stage world from its source, dump it, draw its plan or a shot",
     &worldgen::RunWorldCommand},
    {"zindle", "compress and decompress Zindle data", &zindletool::RunZindleCommand},
};

// Writes to standard output in both cases that use it, a request for help and an unknown
// subcommand.
void PrintHelp() {
    std::printf("usage: encore-tool SUBCOMMAND [arguments]\n\nsubcommands:\n");
    for (const Subcommand& subcommand : kSubcommands) {
        // Names are left-aligned and padded to 12 columns so the summaries line up: "adf" gets
        // nine spaces of padding, "renderscene" one. A name longer than 12 would not be cut, but
        // would push its own summary to the right.
        std::printf("  %-12s %s\n", subcommand.name, subcommand.summary);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first because argv[1] is a null pointer when no argument was given, and
    // strcmp must not receive one. A bare call therefore counts as a request for help and exits
    // with 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp();
        return 0;
    }
    for (const Subcommand& subcommand : kSubcommands) {
        // The whole word has to match, case included, so "chart" and "chartex" stay apart although
        // one begins with the other.
        if (std::strcmp(argv[1], subcommand.name) == 0) {
            // Skips the program and subcommand names. For "encore-tool song info FOLDER" argc is 4
            // and the vector holds "info" and "FOLDER"; with a subcommand alone argc is 2, the
            // range is empty and the runner gets an empty vector.
            const std::vector<std::string> arguments(argv + 2, argv + argc);
            return subcommand.run(arguments, stdout, stderr);
        }
    }
    // Reached only when no row matched, since a match returns from inside the loop.
    std::fprintf(stderr, "encore-tool: unknown subcommand %s\n", argv[1]);
    PrintHelp();
    // Nonzero, so a calling script can tell a mistyped subcommand from a request for help, which
    // returns 0.
    return 2;
}
