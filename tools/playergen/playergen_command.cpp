/*
 * Turns a choreography, or the tutorial, into an input script for a simulated player: it gathers
 * the inputs, has a plan of moves made and writes the given session with the plan's lines added.
 * RunPlayerGenCommand parses the options, then either hands over to RunTutorial or resolves the
 * song and fetches the choreography's record itself. Both paths take the music's start from a
 * milestone log, because the plan is in song time and the script in virtual time. Planning runs
 * inside RunOnToolMachine with the item database and the song's beats installed globally, and both
 * are uninstalled before the beats are destroyed.
 */
#include "playergen_command.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "dance/moves/ChoreoFileHandler.h"
#include "dance_plan.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/SaveFileImage.h"
#include "host/host_file.h"
#include "itemdb_check.h"
#include "member_reader.h"
#include "song_beats.h"
#include "toolmachine/tool_machine.h"
#include "tutorial_plan.h"

namespace playergen {

namespace {

namespace fs = std::filesystem;

// The size limit ReadText passes for the session, the milestone logs and track.inf; a saved
// choreography is read with its own limit instead.
constexpr uint64_t kMaxTextBytes = 64u << 20;
constexpr int32_t kMaxRemote = 3;
// The highest index the option accepts at all; RunPlayerGenCommand checks it again once the
// choreography's player count is known.
constexpr int32_t kMaxDancer = 1;

// Printed when ParseArguments refuses the command line. The errors found after that print one line
// of their own instead.
void Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool playergen --disc DIR (--choreo NAME | --chor FILE --song N "
                 "--players N --slot N) --recipe FILE --session FILE --milestones FILE "
                 "--out FILE [--sloppy] [--remote N] [--dancer N]\n"
                 "       encore-tool playergen --tutorial --disc DIR --recipe FILE --session FILE "
                 "--milestones FILE [--observed FILE] --out FILE\n");
}

// An empty string means the option was not given, so an option passed with an empty value counts
// as missing too.
struct Arguments {
    std::string disc, choreo, recipe, session, milestones, out;
    // A player's saved choreography instead of a prebuilt one: the save's
    // "chor.bco" and the song, player count and slot of its header.
    std::string chor;
    // These defaults lie outside the ranges ParseIndex accepts for the three options (song and
    // slot from 0, players from 1), so ParseArguments can tell from the values alone which ones
    // were given.
    int32_t song = -1, players = 0, slot = -1;
    bool sloppy = false;
    // The tutorial instead of a choreography: its song is the first that
    // starts in the milestones.
    bool tutorial = false;
    // The tutorial: the milestone log of an earlier run of its plan, whose
    // stage lines re-time the plan.
    std::string observed;
    // The remote the dancer holds (0-3) and which dancer of the
    // choreography it dances (0, or 1 of a two-player one).
    int32_t remote = 0;
    // Independent of the remote: dancer 1 may be performed on remote 0, for instance.
    int32_t dancer = 0;
};

// A whole number from `min` to `max`, nothing after it.
bool ParseIndex(const std::string& text, int32_t min, int32_t max, int32_t* value) {
    // Parsed into a local first, so the caller's value keeps its default when the text is refused.
    int32_t parsed = 0;
    const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The stop position must be the end of the text: "3" passes, while "3x" stops after one
    // character and is refused. Empty text fails in from_chars itself.
    if (failure != std::errc() || stop != text.data() + text.size() || parsed < min ||
        parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

// Works in two passes: the loop stores the values and refuses unknown options, missing values and
// numbers out of range, then the checks after it decide whether the combination makes sense. When
// an option is repeated, its last value counts.
bool ParseArguments(const std::vector<std::string>& arguments, Arguments* parsed) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // The two flags take no value, so the index moves on by one argument only.
        if (option == "--sloppy" || option == "--tutorial") {
            (option == "--sloppy" ? parsed->sloppy : parsed->tutorial) = true;
            continue;
        }
        if (option == "--song" || option == "--players" || option == "--slot") {
            const bool song = option == "--song";
            const bool players = option == "--players";
            // The bounds test comes first, so the index advances only when there is a value to
            // read. The range and the destination are then picked by the same two flags: players
            // runs from 1 to 2, song and slot from 0 to one below their count.
            if (i + 1 >= arguments.size() || !ParseIndex(arguments[++i], players ? 1 : 0,
                                                         song      ? ChoreoManager::kSongCount - 1
                                                         : players ? 2
                                                                   : ChoreoManager::kSlotCount - 1,
                                                         song      ? &parsed->song
                                                         : players ? &parsed->players
                                                                   : &parsed->slot)) {
                return false;
            }
            continue;
        }
        if (option == "--remote" || option == "--dancer") {
            const bool remote = option == "--remote";
            if (i + 1 >= arguments.size() ||
                !ParseIndex(arguments[++i], 0, remote ? kMaxRemote : kMaxDancer,
                            remote ? &parsed->remote : &parsed->dancer)) {
                return false;
            }
            continue;
        }
        // The option's name picks the field to fill, and an unknown name gives null and ends the
        // parse below. The next argument is taken as it stands, so "--disc --out" stores "--out"
        // as the disc.
        std::string* value = option == "--disc"         ? &parsed->disc
                             : option == "--choreo"     ? &parsed->choreo
                             : option == "--chor"       ? &parsed->chor
                             : option == "--recipe"     ? &parsed->recipe
                             : option == "--session"    ? &parsed->session
                             : option == "--milestones" ? &parsed->milestones
                             : option == "--out"        ? &parsed->out
                             : option == "--observed"   ? &parsed->observed
                                                        : nullptr;
        if (value == nullptr || i + 1 >= arguments.size()) {
            return false;
        }
        *value = arguments[++i];
    }
    // One choreography: a prebuilt one by name, or a saved one by all three
    // of its song, player count and slot.
    const bool saved = !parsed->chor.empty();
    // Two tests, because a partly given identity must fail either way. With only --song 30, the
    // first is false, which refuses a --chor run, and the second is true, which refuses a --choreo
    // run.
    const bool identified = parsed->song >= 0 && parsed->players > 0 && parsed->slot >= 0;
    const bool identifiedAtAll = parsed->song >= 0 || parsed->players > 0 || parsed->slot >= 0;
    if (parsed->tutorial) {
        // The tutorial is one player on remote 0 and dances no choreography.
        if (saved || identifiedAtAll || !parsed->choreo.empty() || parsed->sloppy ||
            parsed->remote != 0 || parsed->dancer != 0) {
            return false;
        }
    } else if (!parsed->observed.empty() || (saved ? (!parsed->choreo.empty() || !identified)
                                                   : (parsed->choreo.empty() || identifiedAtAll))) {
        return false;
    }
    // Needed by the tutorial and by both kinds of choreography alike, so it is tested last, once
    // the mode's own rules have passed.
    return !parsed->disc.empty() && !parsed->recipe.empty() && !parsed->session.empty() &&
           !parsed->milestones.empty() && !parsed->out.empty();
}

// The song id a prebuilt choreography's name starts with ("030_1_5_00")
// and its player count, the digit after it.
bool SongIdOf(const std::string& name, int32_t* id, int32_t* players) {
    // The length is tested first so that the indexing after it stays inside the name. In
    // "030_1_5_00" the underscores are at 3 and 5 and the player count, 1, is at 4.
    if (name.size() < 6 || name[3] != '_' || name[5] != '_' || name[4] < '1' || name[4] > '2') {
        return false;
    }
    *players = name[4] - '0';
    // The number has to use up exactly the first three characters: "030" gives 30, while "03x"
    // stops after two and is refused.
    const auto [stop, failure] = std::from_chars(name.data(), name.data() + 3, *id);
    return failure == std::errc() && stop == name.data() + 3;
}

// Prints the failure itself, with the path, so callers just return their error code.
bool ReadText(const std::string& path, std::string* text, std::FILE* err) {
    std::string reason;
    if (!host::ReadHostFile(path, *text, &reason, kMaxTextBytes)) {
        std::fprintf(err, "playergen: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// The record of a saved choreography out of a "chor.bco": the file must be
// one the game reads (its size, version and index) and the header of that
// song, player count and slot in use. False, with the reason, otherwise.
bool ReadSavedRecord(const Arguments& args, std::vector<uint8_t>* record, std::string* reason) {
    std::vector<uint8_t> image;
    if (!host::ReadHostFile(args.chor, image, reason, SaveFileImage::kChoreoFileSize)) {
        return false;
    }
    const uint8_t* bytes = image.data();
    // The exact size is required before anything is addressed: the index check, the header and the
    // record below all use fixed offsets into this buffer without testing its length again.
    if (image.size() != SaveFileImage::kChoreoFileSize) {
        *reason = "not a choreography file (" + std::to_string(image.size()) + " bytes, not " +
                  std::to_string(SaveFileImage::kChoreoFileSize) + ")";
        return false;
    }
    const SaveFileImage::eResult index =
        SaveFileImage::CheckChoreographyIndex(bytes, SaveFileImage::kChoreoIndexSize);
    if (index != SaveFileImage::eResult::kOk) {
        *reason =
            std::string("its index is not one the game reads: ") + SaveFileImage::ResultName(index);
        return false;
    }
    // One number locates both parts of the save: the header lies at 4 + number * kUserHeaderSize,
    // and the record at kChoreoRecordsOffset + number * kRecordSize. The two must go on using the
    // same number, or the used mark would be read for another choreography than the one copied.
    const int number = ChoreoManager::UserChoreoIndex(args.song, args.players, args.slot);
    const uint8_t* header = bytes + 4 + number * ChoreoManager::kUserHeaderSize;
    if (number < 0 || header[ChoreoManager::kHeaderUsed] == 0) {
        *reason = "no saved choreography of song " + std::to_string(args.song) + " for " +
                  std::to_string(args.players) + " player" + (args.players == 1 ? "" : "s") +
                  " in slot " + std::to_string(args.slot);
        return false;
    }
    const uint8_t* first = bytes + SaveFileImage::kChoreoRecordsOffset +
                           static_cast<size_t>(number) * ChoreoManager::kRecordSize;
    // Copied out, because the file's image is freed when this function returns.
    record->assign(first, first + ChoreoManager::kRecordSize);
    return true;
}

// The song of the first "music start SONG" line of a milestone log; false
// when there is none.
bool FirstSongStarted(const std::string& log, int32_t* songId) {
    // A match whose number does not parse is passed over and the search goes on one character
    // later, so a malformed line does not hide a good one after it.
    for (size_t at = log.find(" music start "); at != std::string::npos;
         at = log.find(" music start ", at + 1)) {
        // The searched text is 13 characters long, both spaces included, so this is where the song
        // number begins.
        const size_t from = at + 13;
        int32_t song = -1;
        const auto [stop, failure] =
            std::from_chars(log.data() + from, log.data() + log.size(), song);
        // The number must end its line or the log, and be an existing song's, as it goes on to
        // name the music folder.
        if (failure == std::errc() && (stop == log.data() + log.size() || *stop == '\n') &&
            song >= 0 && song < ChoreoManager::kSongCount) {
            *songId = song;
            return true;
        }
    }
    return false;
}

// The "MS tutorial STAGE PHASE" lines of a milestone log, in ms after
// `musicStart`; false when the log's own music start is not that one (a run
// of another session).
bool ObservedStages(const std::string& log, int32_t songId, int64_t musicStart,
                    std::vector<TutorialStageTime>* stages) {
    int64_t start = 0;
    // The stage times are made relative to this start, so they fit the plan only if both runs
    // began the music at the same virtual millisecond. Nothing is added to the list when they
    // differ.
    if (!FindMusicStart(log, songId, &start) || start != musicStart) {
        return false;
    }
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) {
            // A last line without its end may still be being written.
            break;
        }
        long long ms = 0;
        int stage = 0, phase = 0;
        char rest = 0;
        const std::string line = log.substr(at, end - at);
        // The trailing %c catches anything left on the line: "6200 tutorial 2 1" converts three
        // fields and is taken, while "6200 tutorial 2 1 x" converts four and is ignored.
        if (std::sscanf(line.c_str(), "%lld tutorial %d %d%c", &ms, &stage, &phase, &rest) == 3) {
            // Song time: with the music starting at 5000, a line at 6200 is stored as 1200. A line
            // logged before the start comes out negative.
            stages->push_back({stage, phase, static_cast<int32_t>(ms - musicStart)});
        }
        at = end + 1;
    }
    return true;
}

// The tutorial's player: the plan follows the tutorial's stages over the
// song it plays, from its music start.
int RunTutorial(const Arguments& args, std::FILE* out, std::FILE* err) {
    const fs::path disc(args.disc);
    std::string reason;
    // Owned here for the rest of the run; the global pointer set during planning merely borrows
    // it.
    const std::unique_ptr<ItemDB> items = choreotool::LoadItems(disc / "data/itemdb", &reason);
    if (items == nullptr) {
        std::fprintf(err, "playergen: %s\n", reason.c_str());
        return 1;
    }
    std::string session, milestones, trackInfo;
    gesturegen::Recipe recipe;
    if (!ReadText(args.session, &session, err) || !ReadText(args.milestones, &milestones, err)) {
        return 1;
    }
    if (!gesturegen::LoadRecipe(args.recipe, &recipe, &reason)) {
        std::fprintf(err, "playergen: %s: %s\n", args.recipe.c_str(), reason.c_str());
        return 1;
    }
    int32_t songId = -1;
    int64_t musicStart = 0;
    // No song is named on the command line in this mode, so the log decides it: the first call
    // finds which song, the second when it started.
    if (!FirstSongStarted(milestones, &songId) ||
        !FindMusicStart(milestones, songId, &musicStart)) {
        std::fprintf(err, "playergen: %s has no \"music start\"\n", args.milestones.c_str());
        return 1;
    }
    char folder[8];
    // The music folders are named by three digits: song 7 is read from "007".
    std::snprintf(folder, sizeof folder, "%03d", static_cast<int>(songId));
    if (!ReadText((disc / "data/audio/Music" / folder / "track.inf").string(), &trackInfo, err)) {
        return 1;
    }
    std::vector<TutorialStageTime> observed;
    if (!args.observed.empty()) {
        std::string log;
        if (!ReadText(args.observed, &log, err)) {
            return 1;
        }
        // The observed run is compared with the milestones of this run, so a log from another
        // session stops the command instead of moving the stages to the wrong times.
        if (!ObservedStages(log, songId, musicStart, &observed)) {
            std::fprintf(err, "playergen: %s did not start song %d's music at %lld ms\n",
                         args.observed.c_str(), static_cast<int>(songId),
                         static_cast<long long>(musicStart));
            return 1;
        }
    }
    TutorialPlan tutorial;
    // The lambda cannot return a result to this function, so this flag carries out whether the
    // beats could be parsed.
    bool parsed = false;
    toolmachine::RunOnToolMachine([&] {
        std::unique_ptr<SoundtrackBeats> beats =
            SoundtrackBeats::Parse(trackInfo.data(), static_cast<int>(trackInfo.size()));
        if (beats == nullptr) {
            return;
        }
        parsed = true;
        // The planner finds the items through this global, so the previous pointer is kept and put
        // back afterwards.
        ItemDB* previousItems = ItemDB::spInstance;
        ItemDB::spInstance = items.get();
        SetSongBeats(beats.get());
        tutorial = PlanTutorial(*beats, recipe, {}, observed);
        // The beats belong to the lambda and die at its end, so the global must let go of them
        // first or it would be left pointing at freed memory.
        SetSongBeats(nullptr);
        ItemDB::spInstance = previousItems;
    });
    if (!parsed) {
        std::fprintf(err, "playergen: song %s's track.inf has no beats\n", folder);
        return 1;
    }
    // Moves that could not be planned are reported but do not stop the run; the rest of the plan
    // is still written.
    for (const std::string& line : tutorial.plan.skipped) {
        std::fprintf(err, "playergen: the tutorial: %s\n", line.c_str());
    }
    std::string text;
    // Uses the default channel 0, which matches ParseArguments refusing any other remote for the
    // tutorial. The whole text is built in memory, so a session that is refused leaves the output
    // file untouched.
    if (!WriteSession(session, tutorial.plan, musicStart, &text, &reason)) {
        std::fprintf(err, "playergen: %s: %s\n", args.session.c_str(), reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(args.out, text.data(), text.size())) {
        std::fprintf(err, "playergen: cannot write %s\n", args.out.c_str());
        return 1;
    }
    // The plan's end is in song time; adding the music's start gives virtual time, the clock the
    // milestone log uses.
    std::fprintf(out,
                 "playergen: %s: the tutorial from %lld ms, its last stage answered at %lld ms\n",
                 args.out.c_str(), static_cast<long long>(musicStart),
                 static_cast<long long>(musicStart + tutorial.endMs));
    if (!args.observed.empty()) {
        std::fprintf(out, "playergen: %zu stage lines re-timed from %s\n", tutorial.retimed,
                     args.observed.c_str());
    }
    // Printed on the milestone log's clock, so these can be compared directly with the "tutorial
    // STAGE PHASE" lines of a run that plays the script.
    for (const TutorialStageTime& stage : tutorial.stages) {
        std::fprintf(out, "playergen: expected tutorial %d %d at %lld ms\n",
                     static_cast<int>(stage.stage), static_cast<int>(stage.phase),
                     static_cast<long long>(musicStart + stage.startMs));
    }
    return 0;
}

}  // namespace

// Returns 0 when the script was written, 2 when the arguments themselves are at fault, and 1 when
// an input cannot be read or used or the output cannot be written. Results go to `out` and
// complaints to `err`.
int RunPlayerGenCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    Arguments args;
    if (!ParseArguments(arguments, &args)) {
        Usage(err);
        return 2;
    }
    if (args.tutorial) {
        return RunTutorial(args, out, err);
    }
    // Final for a saved choreography, whose identity comes from the options; for a prebuilt one
    // SongIdOf replaces both values from the name.
    int32_t songId = args.song;
    int32_t players = args.players;
    // What the messages call the choreography.
    const std::string name = !args.chor.empty()
                                 ? args.chor + " (song " + std::to_string(args.song) + ", " +
                                       std::to_string(args.players) + " player" +
                                       (args.players == 1 ? "" : "s") + ", slot " +
                                       std::to_string(args.slot) + ")"
                                 : args.choreo;
    if (args.chor.empty() && !SongIdOf(args.choreo, &songId, &players)) {
        std::fprintf(err, "playergen: %s is not a prebuilt choreography's name (SSS_P_L_II)\n",
                     args.choreo.c_str());
        return 2;
    }
    // Dancers count from 0, so the index must stay below the player count: "030_1_5_00" has one
    // player and --dancer 1 is refused. This has to follow SongIdOf, which supplies the count for
    // prebuilt names.
    if (args.dancer >= players) {
        std::fprintf(err, "playergen: %s is danced by %d player%s; it has no dancer %d\n",
                     name.c_str(), static_cast<int>(players), players == 1 ? "" : "s",
                     static_cast<int>(args.dancer));
        return 2;
    }
    const fs::path disc(args.disc);
    std::string reason;
    const std::unique_ptr<ItemDB> items = choreotool::LoadItems(disc / "data/itemdb", &reason);
    if (items == nullptr) {
        std::fprintf(err, "playergen: %s\n", reason.c_str());
        return 1;
    }
    // Holds the choreography's bytes from either source; from here on both kinds go through the
    // same reader.
    std::vector<uint8_t> record;
    if (!args.chor.empty()) {
        if (!ReadSavedRecord(args, &record, &reason)) {
            std::fprintf(err, "playergen: %s: %s\n", args.chor.c_str(), reason.c_str());
            return 1;
        }
    } else {
        bigtool::MemberRead member = bigtool::ReadArchiveMember(
            (disc / ChoreoManager::kArchivePath).string(), args.choreo + ".bct");
        if (member.status != bigtool::MemberReadStatus::kOk) {
            std::fprintf(err, "playergen: no record %s.bct in %s\n", args.choreo.c_str(),
                         (disc / ChoreoManager::kArchivePath).c_str());
            return 1;
        }
        record = std::move(member.bytes);
    }
    char folder[8];
    std::snprintf(folder, sizeof folder, "%03d", static_cast<int>(songId));
    std::string trackInfo, session, milestones;
    gesturegen::Recipe recipe;
    if (!ReadText((disc / "data/audio/Music" / folder / "track.inf").string(), &trackInfo, err) ||
        !ReadText(args.session, &session, err) || !ReadText(args.milestones, &milestones, err)) {
        return 1;
    }
    if (!gesturegen::LoadRecipe(args.recipe, &recipe, &reason)) {
        std::fprintf(err, "playergen: %s: %s\n", args.recipe.c_str(), reason.c_str());
        return 1;
    }
    int64_t musicStart = 0;
    // Searches for this choreography's own song, not the first one started as the tutorial does,
    // so the log may have other songs' music before it.
    if (!FindMusicStart(milestones, songId, &musicStart)) {
        std::fprintf(err, "playergen: %s has no \"music start %d\"\n", args.milestones.c_str(),
                     static_cast<int>(songId));
        return 1;
    }

    Plan plan;
    bool parsed = false;
    toolmachine::RunOnToolMachine([&] {
        std::unique_ptr<SoundtrackBeats> beats =
            SoundtrackBeats::Parse(trackInfo.data(), static_cast<int>(trackInfo.size()));
        if (beats == nullptr) {
            return;
        }
        // Set as soon as the beats exist, before the record is read: a record that fails to load
        // is reported through the plan's skipped lines, not as missing beats.
        parsed = true;
        ItemDB* previousItems = ItemDB::spInstance;
        ItemDB::spInstance = items.get();
        // Must come before the reader loads the record, as the reader needs both the item database
        // and the beats in place.
        SetSongBeats(beats.get());
        auto timeline = std::make_unique<MoveTimeline>(t2Vector(0, 0), t2Vector(0, 0), true);
        const eDancer dancer = static_cast<eDancer>(args.dancer);
        // The reader fills the timeline through a plain pointer; the timeline stays owned by the
        // lambda and must outlive both the reading and PlanDance.
        ChoreoFileHandler reader(timeline.get(), dancer, kParseEverything);
        if (reader.LoadFromBuffer(record.data(), static_cast<uint32_t>(record.size()))) {
            PlanOptions options;
            options.sloppy = args.sloppy;
            // Separate starting seeds keep the sloppy dancer from repeating the good one's
            // performances: one draws from 8001 on, the other from 7001.
            options.firstSeed = args.sloppy ? kSloppyFirstSeed : kGoodFirstSeed;
            options.dancer = dancer;
            plan = PlanDance(*timeline, *beats, recipe, options);
        } else {
            // The plan keeps no actions in this case, and the line is printed with the other
            // skipped ones below.
            plan.skipped.push_back("the record is shorter than a header");
        }
        // Same order as for the tutorial: the globals are released while the beats still exist.
        SetSongBeats(nullptr);
        ItemDB::spInstance = previousItems;
    });
    if (!parsed) {
        std::fprintf(err, "playergen: song %s's track.inf has no beats\n", folder);
        return 1;
    }
    for (const std::string& line : plan.skipped) {
        std::fprintf(err, "playergen: %s: %s\n", name.c_str(), line.c_str());
    }
    std::string text;
    // The remote becomes the script's channel. A second dancer is added by giving an earlier run's
    // output as the session and choosing another remote.
    if (!WriteSession(session, plan, musicStart, &text, &reason, args.remote)) {
        std::fprintf(err, "playergen: %s: %s\n", args.session.c_str(), reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(args.out, text.data(), text.size())) {
        std::fprintf(err, "playergen: cannot write %s\n", args.out.c_str());
        return 1;
    }
    // Sized by the last enumerator, so a kind added after kContinue needs this bound changed, or
    // the counting below would write past the array.
    int counts[static_cast<int>(Action::eKind::kContinue) + 1] = {};
    for (const Action& action : plan.actions) {
        ++counts[static_cast<int>(action.kind)];
    }
    // The indices follow the order of Action::eKind, from kGroovy at 0 to kFlourish at 4, so
    // reordering the enum would mislabel the numbers. kContinue is counted but not printed.
    std::fprintf(out,
                 "playergen: %s%s from %lld ms: %d groovies, %d steps, %d charges, %d swings, "
                 "%d flourish presses (dancer %d on remote %d)\n",
                 args.out.c_str(), args.sloppy ? " (sloppy)" : "",
                 static_cast<long long>(musicStart), counts[0], counts[1], counts[2], counts[3],
                 counts[4], static_cast<int>(args.dancer), static_cast<int>(args.remote));
    return 0;
}

}  // namespace playergen
