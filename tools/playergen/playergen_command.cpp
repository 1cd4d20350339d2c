#include "playergen_command.h"

#include <charconv>
#include <filesystem>
#include <memory>

#include "dance/moves/ChoreoFileHandler.h"
#include "dance_plan.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "host/host_file.h"
#include "itemdb_check.h"
#include "member_reader.h"
#include "song_beats.h"
#include "toolmachine/tool_machine.h"

namespace playergen {

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxTextBytes = 64u << 20;
constexpr int32_t kMaxRemote = 3;
constexpr int32_t kMaxDancer = 1;

void Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool playergen --disc DIR --choreo NAME --recipe FILE "
                 "--session FILE --milestones FILE --out FILE [--sloppy] [--remote N] "
                 "[--dancer N]\n");
}

struct Arguments {
    std::string disc, choreo, recipe, session, milestones, out;
    bool sloppy = false;
    // The remote the dancer holds (0-3) and which dancer of the
    // choreography it dances (0, or 1 of a two-player one).
    int32_t remote = 0;
    int32_t dancer = 0;
};

// A whole number from `min` to `max`, nothing after it.
bool ParseIndex(const std::string& text, int32_t min, int32_t max, int32_t* value) {
    int32_t parsed = 0;
    const auto [stop, failure] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (failure != std::errc() || stop != text.data() + text.size() || parsed < min ||
        parsed > max) {
        return false;
    }
    *value = parsed;
    return true;
}

bool ParseArguments(const std::vector<std::string>& arguments, Arguments* parsed) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--sloppy") {
            parsed->sloppy = true;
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
        std::string* value = option == "--disc"         ? &parsed->disc
                             : option == "--choreo"     ? &parsed->choreo
                             : option == "--recipe"     ? &parsed->recipe
                             : option == "--session"    ? &parsed->session
                             : option == "--milestones" ? &parsed->milestones
                             : option == "--out"        ? &parsed->out
                                                        : nullptr;
        if (value == nullptr || i + 1 >= arguments.size()) {
            return false;
        }
        *value = arguments[++i];
    }
    return !parsed->disc.empty() && !parsed->choreo.empty() && !parsed->recipe.empty() &&
           !parsed->session.empty() && !parsed->milestones.empty() && !parsed->out.empty();
}

// The song id a prebuilt choreography's name starts with ("030_1_5_00")
// and its player count, the digit after it.
bool SongIdOf(const std::string& name, int32_t* id, int32_t* players) {
    if (name.size() < 6 || name[3] != '_' || name[5] != '_' || name[4] < '1' || name[4] > '2') {
        return false;
    }
    *players = name[4] - '0';
    const auto [stop, failure] = std::from_chars(name.data(), name.data() + 3, *id);
    return failure == std::errc() && stop == name.data() + 3;
}

bool ReadText(const std::string& path, std::string* text, std::FILE* err) {
    std::string reason;
    if (!host::ReadHostFile(path, *text, &reason, kMaxTextBytes)) {
        std::fprintf(err, "playergen: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

}  // namespace

int RunPlayerGenCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    Arguments args;
    if (!ParseArguments(arguments, &args)) {
        Usage(err);
        return 2;
    }
    int32_t songId = 0;
    int32_t players = 0;
    if (!SongIdOf(args.choreo, &songId, &players)) {
        std::fprintf(err, "playergen: %s is not a prebuilt choreography's name (SSS_P_L_II)\n",
                     args.choreo.c_str());
        return 2;
    }
    if (args.dancer >= players) {
        std::fprintf(err, "playergen: %s is danced by %d player%s; it has no dancer %d\n",
                     args.choreo.c_str(), static_cast<int>(players), players == 1 ? "" : "s",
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
    const bigtool::MemberRead record = bigtool::ReadArchiveMember(
        (disc / ChoreoManager::kArchivePath).string(), args.choreo + ".bct");
    if (record.status != bigtool::MemberReadStatus::kOk) {
        std::fprintf(err, "playergen: no record %s.bct in %s\n", args.choreo.c_str(),
                     (disc / ChoreoManager::kArchivePath).c_str());
        return 1;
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
        parsed = true;
        ItemDB* previousItems = ItemDB::spInstance;
        ItemDB::spInstance = items.get();
        SetSongBeats(beats.get());
        auto timeline = std::make_unique<MoveTimeline>(t2Vector(0, 0), t2Vector(0, 0), true);
        const eDancer dancer = static_cast<eDancer>(args.dancer);
        ChoreoFileHandler reader(timeline.get(), dancer, kParseEverything);
        if (reader.LoadFromBuffer(record.bytes.data(),
                                  static_cast<uint32_t>(record.bytes.size()))) {
            PlanOptions options;
            options.sloppy = args.sloppy;
            options.firstSeed = args.sloppy ? kSloppyFirstSeed : kGoodFirstSeed;
            options.dancer = dancer;
            plan = PlanDance(*timeline, *beats, recipe, options);
        } else {
            plan.skipped.push_back("the record is shorter than a header");
        }
        SetSongBeats(nullptr);
        ItemDB::spInstance = previousItems;
    });
    if (!parsed) {
        std::fprintf(err, "playergen: song %s's track.inf has no beats\n", folder);
        return 1;
    }
    for (const std::string& line : plan.skipped) {
        std::fprintf(err, "playergen: %s: %s\n", args.choreo.c_str(), line.c_str());
    }
    std::string text;
    if (!WriteSession(session, plan, musicStart, &text, &reason, args.remote)) {
        std::fprintf(err, "playergen: %s: %s\n", args.session.c_str(), reason.c_str());
        return 1;
    }
    if (!host::WriteHostFile(args.out, text.data(), text.size())) {
        std::fprintf(err, "playergen: cannot write %s\n", args.out.c_str());
        return 1;
    }
    int counts[static_cast<int>(Action::eKind::kFlourish) + 1] = {};
    for (const Action& action : plan.actions) {
        ++counts[static_cast<int>(action.kind)];
    }
    std::fprintf(out,
                 "playergen: %s%s from %lld ms: %d groovies, %d steps, %d charges, %d swings, "
                 "%d flourish presses (dancer %d on remote %d)\n",
                 args.out.c_str(), args.sloppy ? " (sloppy)" : "",
                 static_cast<long long>(musicStart), counts[0], counts[1], counts[2], counts[3],
                 counts[4], static_cast<int>(args.dancer), static_cast<int>(args.remote));
    return 0;
}

}  // namespace playergen
