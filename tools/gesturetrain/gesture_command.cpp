/*
 * Runs the gestures subcommands and, for a disc build, trains every recipe of a content folder.
 * RunGesturesCommand checks the argument count before it hands over, so the handlers index their
 * required arguments directly. Commands that use a finished archive read their input files first,
 * then go through WithClassifier, which loads the classifier on a tool machine and deletes it
 * there. Both classify commands install an input script and share ClassifyScriptedRemote, which
 * clears it at the end. Results go to one stream and errors to another; the status is 0 for
 * success, 1 for a failure and 2 for wrong usage.
 */
#include "gesture_command.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/files/VKFileSystem.h"
#include "core/system/system_thread.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gesture_check.h"
#include "gesture_trainer.h"
#include "host/disc.h"
#include "host/host_file.h"
#include "host/input.h"
#include "motion_recorder.h"
#include "sensor_stream.h"
#include "tool_machine.h"

namespace gesturetrain {

namespace {

namespace fs = std::filesystem;

// The optional arguments are positional, so a DISC can only be given together with the ones before
// it.
constexpr const char* kUsage =
    "usage: encore-tool gestures train RECIPE OUT.big\n"
    "       encore-tool gestures classify ARCHIVE SCRIPT [FRAMES [BPM [DISC]]]\n"
    "       encore-tool gestures classify-motion ARCHIVE STREAM [BPM [DISC]]\n"
    "       encore-tool gestures record-motion OUT SECONDS\n"
    "       encore-tool gestures eval ARCHIVE RECIPE\n"
    "       encore-tool gestures compare ARCHIVE [INPUTS]\n";

bool ReadArchive(const std::string& path, std::vector<uint8_t>* bytes, std::FILE* err) {
    std::string reason;
    if (!host::ReadHostFile(path, *bytes, &reason)) {
        std::fprintf(err, "gestures: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// Runs `body` on a machine with the archive's classifier, which the body
// may take over by setting it to null; 1 when the archive is not usable.
int WithClassifier(const std::vector<uint8_t>& archive, const std::string& path, std::FILE* err,
                   const std::function<void(Classifier*&)>& body) {
    // Set inside the machine's callback and read once the machine has finished.
    int status = 0;
    toolmachine::RunOnToolMachine([&] {
        std::string error;
        // Created and deleted inside the callback, because the classifier lives on the engine
        // heap, which needs the running machine.
        Classifier* classifier = ClassifierFromImage(archive, path, &error);
        if (classifier == nullptr) {
            std::fprintf(err, "gestures: %s\n", error.c_str());
            status = 1;
            return;
        }
        // Passed by reference so the body can null it after handing it on; the delete below then
        // does nothing instead of freeing it twice.
        body(classifier);
        delete classifier;
    });
    return status;
}

// Takes a whole decimal number from 1 to 1000000 and leaves the value alone otherwise. "12x" fails
// because the parse stops before the end, "" because nothing was read, and a number too big for
// long is clamped by strtol and so fails the upper limit.
bool ParseCount(const std::string& text, int* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || parsed <= 0 || parsed > 1000000) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

int Train(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    gesturegen::Recipe recipe;
    std::string error;
    std::vector<uint8_t> archive;
    // The first step that fails stops the chain, so the error text belongs to that step. Training
    // needs no tool machine, unlike the commands that load a classifier.
    if (!gesturegen::LoadRecipe(args[1], &recipe, &error) ||
        !TrainArchive(recipe, &archive, &error)) {
        std::fprintf(err, "gestures: %s\n", error.c_str());
        return 1;
    }
    if (!host::WriteHostFile(args[2], archive)) {
        std::fprintf(err, "gestures: cannot write %s\n", args[2].c_str());
        return 1;
    }
    std::fprintf(out, "gestures: %s (%zu bytes)\n", args[2].c_str(), archive.size());
    return 0;
}

// Runs the configured script's remote through the archive's classifier for
// `frames` frames, one line of gesture values a frame. `disc`: an item
// database's folder, or empty.
int ClassifyScriptedRemote(const std::vector<uint8_t>& archive, const std::string& archivePath,
                           int frames, int bpm, const std::string& disc, std::FILE* out,
                           std::FILE* err) {
    // The item database of a disc (or content) folder says which groovy each
    // label stands for; without one no label is a groovy and no position is
    // tracked.
    const bool withItems = !disc.empty();
    // The disc root is set before the machine starts, so that the file system opened on it finds
    // the folder.
    if (withItems) {
        host::disc::SetRoot(disc);
    }
    const int status = WithClassifier(archive, archivePath, err, [&](Classifier*& classifier) {
        if (withItems) {
            // Threads come first, then the file system, then the item database that reads through
            // it.
            THREAD_init();
            cVKFileSystem::InitFileSystem();
            // A missing database is only reported: the run goes on, without tracked groovies, and
            // the status stays 0.
            if (ItemDB::Create() == nullptr) {
                std::fprintf(err, "gestures: no item database in %s; no groovy is tracked\n",
                             disc.c_str());
            }
        }
        std::fprintf(out, "frame idle groovy position velocity oneshot2 oneshot1\n");
        // A tempo of 0 means none was given, and DriveRemote then leaves the tempo alone. The
        // callback prints entries 62 to 67 of the remote's values in the order of the heading.
        DriveRemote(classifier, frames, static_cast<float>(bpm), [&](int f, const float* v) {
            std::fprintf(out, "%5d %4.0f %6.0f %8.3f %8.3f %8.0f %8.0f\n", f,
                         static_cast<double>(v[62]), static_cast<double>(v[63]),
                         static_cast<double>(v[64]), static_cast<double>(v[65]),
                         static_cast<double>(v[66]), static_cast<double>(v[67]));
        });
        classifier = nullptr;  // the remote's now, deleted with it
        // Undone in reverse order while the machine still runs. The instance pointer is cleared
        // because the deleted database must not be found by a later user in the same process.
        if (withItems) {
            delete ItemDB::Instance();
            ItemDB::spInstance = nullptr;
            cVKFileSystem::CloseFileSystem();
        }
    });
    // Host settings and the input script outlive the machine, so they are reset here even when the
    // archive turned out unusable.
    if (withItems) {
        host::disc::ResetHostSettings();
    }
    host::input::ClearScript();
    return status;
}

int Classify(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> archive;
    if (!ReadArchive(args[1], &archive, err)) {
        return 1;
    }
    std::string script;
    std::string reason;
    if (!host::ReadHostFile(args[2], script, &reason)) {
        std::fprintf(err, "gestures: %s: %s\n", args[2].c_str(), reason.c_str());
        return 1;
    }
    // 600 frames are ten seconds at 60 frames a second.
    int frames = 600;
    int bpm = 0;
    if ((args.size() > 3 && !ParseCount(args[3], &frames)) ||
        (args.size() > 4 && !ParseCount(args[4], &bpm))) {
        std::fprintf(err, "gestures: FRAMES and BPM are positive whole numbers\n");
        return 1;
    }
    // Installed last, once the other arguments have passed, so a bad number leaves no script
    // behind.
    if (!host::input::LoadScriptText(script, &reason)) {
        std::fprintf(err, "gestures: %s: %s\n", args[2].c_str(), reason.c_str());
        return 1;
    }
    return ClassifyScriptedRemote(archive, args[1], frames, bpm, args.size() > 5 ? args[5] : "",
                                  out, err);
}

// A controller's sensor stream (SDL's units) through the window's conversion
// onto the remote's samples, then classified as a script's remote is.
int ClassifyMotion(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> archive;
    if (!ReadArchive(args[1], &archive, err)) {
        return 1;
    }
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(args[2], text, &reason)) {
        std::fprintf(err, "gestures: %s: %s\n", args[2].c_str(), reason.c_str());
        return 1;
    }
    int bpm = 0;
    if (args.size() > 3 && !ParseCount(args[3], &bpm)) {
        std::fprintf(err, "gestures: BPM is a positive whole number\n");
        return 1;
    }
    SensorStream stream;
    if (!ParseSensorStream(text, &stream, &reason)) {
        std::fprintf(err, "gestures: %s: %s\n", args[2].c_str(), reason.c_str());
        return 1;
    }
    // The stream starts on the first frame; the frames cover it and a
    // little more, so the last window is judged.
    size_t samples = 0;
    // Fills in the sample count that the frame count below depends on, so it has to come first.
    host::input::UseScript(SensorStreamScript(stream, host::input::kTicksPerFrame, &samples));
    // Rounds the stream's length up to whole frames and adds half a second. At 200 samples a
    // second, 500 samples give (30000 + 199) / 200 = 150 frames, 180 with the extra; 501 samples
    // give 151 and 181.
    const int frames =
        static_cast<int>((samples * 60 + KPAD_SAMPLES_PER_SECOND - 1) / KPAD_SAMPLES_PER_SECOND) +
        30;
    return ClassifyScriptedRemote(archive, args[1], frames, bpm, args.size() > 4 ? args[4] : "",
                                  out, err);
}

int RecordMotionCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int seconds = 0;
    // An hour is the limit here, tighter than the million ParseCount lets through.
    if (!ParseCount(args[2], &seconds) || seconds > 3600) {
        std::fprintf(err, "gestures: SECONDS is a whole number from 1 to 3600\n");
        return 1;
    }
    std::fprintf(out, "gestures: recording for %d s: swing the controller\n", seconds);
    // Flushed so that the prompt is visible while the recording runs, even when the output is
    // buffered.
    std::fflush(out);
    int readings = 0;
    std::string reason;
    if (!RecordMotion(args[1], seconds, &readings, &reason)) {
        std::fprintf(err, "gestures: record-motion: %s\n", reason.c_str());
        return 1;
    }
    std::fprintf(out, "gestures: %s (%d readings)\n", args[1].c_str(), readings);
    return 0;
}

int Eval(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> archive;
    gesturegen::Recipe recipe;
    std::string error;
    if (!ReadArchive(args[1], &archive, err)) {
        return 1;
    }
    if (!gesturegen::LoadRecipe(args[2], &recipe, &error)) {
        std::fprintf(err, "gestures: %s\n", error.c_str());
        return 1;
    }
    // The body runs only with a loaded classifier, so it may be dereferenced. The status tells
    // whether the archive loaded, not how good the recognition is: a poor rate still returns 0.
    const int status = WithClassifier(archive, args[1], err, [&](Classifier*& classifier) {
        PrintEval(Evaluate(*classifier, recipe), out);
    });
    return status;
}

int CompareCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::vector<uint8_t> archive;
    int inputs = 200;
    if (!ReadArchive(args[1], &archive, err)) {
        return 1;
    }
    if (args.size() > 2 && !ParseCount(args[2], &inputs)) {
        std::fprintf(err, "gestures: INPUTS is a positive whole number\n");
        return 1;
    }
    const int status = WithClassifier(archive, args[1], err, [&](Classifier*& classifier) {
        // Rows are made with the archive's own settings, so their features are laid out as its
        // model expects.
        const CompareResult result =
            Compare(*classifier->GetMainModel(), CompareRows(classifier->GetSettings(), inputs));
        // Pairs are shown per input: 5 classes make 10 pairs, so 200 inputs count 2000 and print
        // 10. The max avoids a division by zero when no input was counted.
        std::fprintf(out,
                     "inputs %d, class pairs %d, classes %d\nlargest decision difference %.3g\n"
                     "knockout labels agreeing %d of %d\n",
                     result.inputs, result.pairs / std::max(result.inputs, 1),
                     classifier->GetNumLabels(), result.largestDifference, result.labelAgreements,
                     result.inputs);
    });
    return status;
}

}  // namespace

int RunGesturesCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    // The count includes the subcommand's name, so "classify" with all its options has 6.
    const size_t n = arguments.size();
    if (n == 3 && arguments[0] == "train") {
        return Train(arguments, out, err);
    }
    if (n >= 3 && n <= 6 && arguments[0] == "classify") {
        return Classify(arguments, out, err);
    }
    if (n >= 3 && n <= 5 && arguments[0] == "classify-motion") {
        return ClassifyMotion(arguments, out, err);
    }
    if (n == 3 && arguments[0] == "record-motion") {
        return RecordMotionCommand(arguments, out, err);
    }
    if (n == 3 && arguments[0] == "eval") {
        return Eval(arguments, out, err);
    }
    if ((n == 2 || n == 3) && arguments[0] == "compare") {
        return CompareCommand(arguments, out, err);
    }
    std::fprintf(err, "%s", kUsage);
    return 2;
}

// Stops at the first recipe that fails; archives written before it stay on the disc and stay
// counted. The count is only added to, so the caller sets its starting value.
bool WriteGestureArchives(const fs::path& content, const fs::path& disc, int* files,
                          std::string* error) {
    std::error_code code;
    const fs::path recipes = content / "svm";
    // Content without a recipe folder is valid: nothing is written and the result is success.
    if (!fs::is_directory(recipes, code)) {
        return true;
    }
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(recipes, code)) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            paths.push_back(entry.path());
        }
    }
    // Directory order differs between hosts; sorting makes the order of work, and which failure is
    // reported first, the same everywhere.
    std::sort(paths.begin(), paths.end());
    fs::create_directories(disc / "data/svm", code);
    for (const fs::path& path : paths) {
        gesturegen::Recipe recipe;
        std::vector<uint8_t> archive;
        if (!gesturegen::LoadRecipe(path.string(), &recipe, error) ||
            !TrainArchive(recipe, &archive, error)) {
            return false;
        }
        // Only the extension changes: "pop.txt" becomes "pop.big".
        const fs::path target = disc / "data/svm" / (path.stem().string() + ".big");
        if (!host::WriteHostFile(target.string(), archive)) {
            *error = "cannot write " + target.string();
            return false;
        }
        ++*files;
    }
    return true;
}

}  // namespace gesturetrain
