/*
 * Loads an item database from a folder, checks its records for broken references and out-of-range
 * values, then checks the prebuilt choreographies against it. The checks report into one Checker
 * and carry on after a problem, so a run can list many; the verdict is whether its count is above
 * zero. An absent choreography index is only noted, but an item file that exists and cannot be
 * read ends the run before the checks. The "check" word is handled here, and other arguments go on
 * to itemdump.
 */
#include "itemdb_check.h"

#include <memory>
#include <optional>

#include "choreo_tool_world.h"
#include "dance/moves/ChoreoFileHandler.h"
#include "gamedata/backend/BEImage.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "host/host_file.h"
#include "itemdb_command.h"
#include "member_reader.h"

namespace choreotool {

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMaxItemFileBytes = 16u << 20;
// Sequence ids with animations.
constexpr int kMaxSequenceId = 14;

class Checker {
public:
    Checker(std::FILE* err) : mErr(err) {}
    // The arguments go to fprintf unchanged, so a format and its values must agree in type; pass
    // c_str(), not a std::string. One call adds one line and one problem.
    template <typename... Args>
    void Fail(const char* format, Args... args) {
        std::fprintf(mErr, "itemdb check: ");
        std::fprintf(mErr, format, args...);
        std::fprintf(mErr, "\n");
        ++mProblems;
    }
    int Problems() const { return mProblems; }

private:
    std::FILE* mErr;
    int mProblems = 0;
};

// Takes either a disc root or the item folder itself, so both kinds of DIR work on the command
// line.
fs::path ItemFolder(const fs::path& dir) {
    return fs::is_directory(dir / "data/itemdb") ? dir / "data/itemdb" : dir;
}

void CheckRecords(const ItemDB& db, Checker& check) {
    for (int i = 0; i < db.GetNumSvmMoves(); ++i) {
        const ItemDB::SvmMove& svm = *db.GetSvmMove(i);
        // A groovy is named by its index, so the count itself is already out of range: with 10
        // groovies, 9 is the last valid number.
        if (svm.mGroovyId < 0 || svm.mGroovyId >= db.GetNumGroovies()) {
            check.Fail("svm move %d (label %d) names groovy %d, which does not exist", i,
                       svm.mSvmId, svm.mGroovyId);
        }
    }
    for (int i = 0; i < db.GetNumGroovies(); ++i) {
        const ItemDB::Groovy& groovy = *db.GetGroovy(i);
        if (groovy.mDanceStyle < 0 || groovy.mDanceStyle > 2) {
            check.Fail("groovy %d has style %d (0-2)", i, static_cast<int>(groovy.mDanceStyle));
        }
        if (groovy.mLevel < 0 || groovy.mLevel > 5) {
            check.Fail("groovy %d has level %d (0-5)", i, groovy.mLevel);
        }
        if (groovy.mBeatCount <= 0) {
            check.Fail("groovy %d has %d beats (above 0)", i, groovy.mBeatCount);
        }
    }
    for (int i = 0; i < db.GetNumSequences(); ++i) {
        const ItemDB::Sequence& sequence = *db.GetSequence(i);
        if (sequence.mGId < 0 || sequence.mGId > kMaxSequenceId) {
            check.Fail("sequence %d has id %d (0-%d)", i, sequence.mGId, kMaxSequenceId);
        }
        for (int set = 0; set < ItemDB::kNumMoveSets; ++set) {
            const int count = sequence.mMotionCount[set];
            if (count != sequence.mMotionCount[0]) {
                check.Fail("sequence %d: set %d has %d swings, set 0 has %d", i, set, count,
                           sequence.mMotionCount[0]);
            }
            // A count beyond the array must not reach the slot loop, which would read past the end
            // of the set's swings, hence the continue.
            if (count < 0 || count > ItemDB::kMaxMotionsPerSet) {
                check.Fail("sequence %d: set %d has %d swings (at most %d)", i, set, count,
                           ItemDB::kMaxMotionsPerSet);
                continue;
            }
            for (int slot = 0; slot < count; ++slot) {
                const int swing = sequence.mSwings[set][slot];
                if (swing < 0 || swing > 5) {
                    check.Fail("sequence %d: set %d slot %d is swing %d (0-5)", i, set, slot,
                               swing);
                }
            }
        }
    }
    for (int i = 0; i < db.GetNumSongs(); ++i) {
        const ItemDB::Song& song = *db.GetSongAtIndex(i);
        // Songs are walked by index, but the id is what matters here, since choreography headers
        // name songs by id.
        if (song.mGId < 0 || song.mGId >= ChoreoManager::kSongCount) {
            check.Fail("song %d has id %d (0-71)", i, song.mGId);
        }
        if (song.mLevel < 1 || song.mLevel > 5) {
            check.Fail("song %d has level %d (1-5)", song.mGId, song.mLevel);
        }
    }
    for (int id : {30, 7}) {
        if (db.GetSongWithId(id) == nullptr) {
            check.Fail("song %d is missing", id);
        }
    }
}

// Reads one dancer's section with the game's reader and checks its moves.
void CheckChoreography(const std::string& name, const std::vector<uint8_t>& bytes, eDancer dancer,
                       Checker& check) {
    auto timeline = std::make_unique<MoveTimeline>(t2Vector(0, 0), t2Vector(0, 0), true);
    ChoreoFileHandler reader(timeline.get(), dancer, kParseEverything);
    // Loading also fills in the timeline's dance style, so it must come before m_danceStyle is
    // read.
    if (!reader.LoadFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        check.Fail("%s is shorter than a header", name.c_str());
        return;
    }
    const DanceStyle style = timeline->m_danceStyle;
    const iSongBeats& beats = SongBeats();
    for (int i = 1; i < timeline->GetCount(); ++i) {
        const MoveTimeline::Event& event = *timeline->GetEventAt(i);
        const int beat = beats.getBeatNumber(static_cast<uint32_t>(event.time));
        if (event.type == MoveTimeline::kGroovy) {
            const GroovyMove groovy(event.AsGroovy().GetId());
            // Validity and style depend on the global ItemDB, so the caller must have installed
            // the database under test. IsValid comes first, so the style of an unknown id is not
            // asked for.
            if (!groovy.IsValid() || groovy.GetDanceStyle() != style) {
                check.Fail("%s: dancer %d's groovy at beat %d is no groovy of style %d",
                           name.c_str(), dancer, beat, static_cast<int>(style));
            }
        } else if (event.type == MoveTimeline::kSequenceTrigger && !event.AsSequence().IsValid()) {
            check.Fail("%s: dancer %d's combo at beat %d names no sequence", name.c_str(), dancer,
                       beat);
        }
    }
}

void CheckPrebuilt(const fs::path& dir, ItemDB& db, Checker& check, std::FILE* out) {
    const fs::path list = dir / ChoreoManager::kIndexPath;
    std::error_code code;
    // A disc without an index is allowed: this prints a note and adds no problem.
    if (!fs::exists(list, code)) {
        std::fprintf(out, "itemdb check: no %s: no prebuilt choreographies to check\n",
                     ChoreoManager::kIndexPath);
        return;
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    // The size test also keeps the `bytes.size() - 4` below from wrapping. If the read worked but
    // the file is too short, there is no reason to show and "no count" is printed.
    if (!host::ReadHostFile(list.string(), bytes, &reason, 1u << 20) || bytes.size() < 4) {
        check.Fail("%s: %s", list.c_str(), reason.empty() ? "no count" : reason.c_str());
        return;
    }
    const uint32_t count = BEImage::Get32(bytes.data());
    // The count must match the entries exactly. 16 bytes hold 3 entries; 18 bytes also divide to
    // 3, but the remainder of 2 fails the second test.
    if (count != (bytes.size() - 4) / 4 || (bytes.size() - 4) % 4 != 0) {
        check.Fail("%s lists %u choreographies in %zu bytes", list.c_str(), count, bytes.size());
        return;
    }
    // Here the loaded database is installed in place of the catalogue, so the ids in a
    // choreography are judged by this disc's own items.
    ScopedToolWorld world(120.0f, &db);
    for (uint32_t i = 0; i < count; ++i) {
        ChoreoHeader header;
        // Four bytes per entry after the count, in the order WriteChoreoDisc stores them: song,
        // level, index, players.
        header.songId = bytes[4 + 4 * i];
        header.level = bytes[5 + 4 * i];
        header.index = bytes[6 + 4 * i];
        header.numPlayers = bytes[7 + 4 * i];
        char name[16];
        ChoreoManager::ConstructFilenameFromHeader(header, name);
        // A missing song is reported, yet the record is still read and checked; only a failed
        // member read skips to the next entry.
        if (db.GetSongWithId(header.songId) == nullptr) {
            check.Fail("choreography %s is for song %d, which does not exist", name, header.songId);
        }
        const bigtool::MemberRead read = bigtool::ReadArchiveMember(
            (dir / ChoreoManager::kArchivePath).string(), std::string(name) + ".bct");
        if (read.status != bigtool::MemberReadStatus::kOk) {
            check.Fail("choreography %s: no record %s.bct in %s", name, name,
                       ChoreoManager::kArchivePath);
            continue;
        }
        if (read.bytes.size() > ChoreoManager::kRecordSize) {
            check.Fail("choreography %s: %zu bytes, a record holds %u", name, read.bytes.size(),
                       ChoreoManager::kRecordSize);
        }
        CheckChoreography(name, read.bytes, kDancerFirst, check);
        if (header.numPlayers == 2) {
            CheckChoreography(name, read.bytes, kDancerSecond, check);
        }
    }
    std::fprintf(out, "itemdb check: %u prebuilt choreographies\n", count);
}

}  // namespace

std::unique_ptr<ItemDB> LoadItems(const fs::path& folder, std::string* error) {
    std::optional<std::string> texts[ItemDB::kNumItemFiles];
    ItemDB::tItemFileText files[ItemDB::kNumItemFiles] = {};
    for (int i = 0; i < ItemDB::kNumItemFiles; ++i) {
        const fs::path path = folder / fs::path(ItemDB::sItemFileNames[i]).filename();
        std::error_code code;
        // A missing item file is not an error: its entry stays empty, like the ones MakeCatalogue
        // passes, and ItemDB is built from the rest.
        if (!fs::exists(path, code)) {
            continue;
        }
        std::string text;
        std::string reason;
        if (!host::ReadHostFile(path.string(), text, &reason, kMaxItemFileBytes)) {
            *error = path.string() + ": " + reason;
            return nullptr;
        }
        // texts owns the characters that files points at, so it must live until the ItemDB
        // constructor is done. The pointer is taken after the move, because moving a short string
        // can change the address of its characters.
        texts[i] = std::move(text);
        files[i] = {texts[i]->data(), static_cast<int>(texts[i]->size())};
    }
    return std::make_unique<ItemDB>(files);
}

bool CheckItemDb(const fs::path& dir, std::FILE* out, std::FILE* err) {
    std::error_code code;
    if (!fs::is_directory(dir, code)) {
        std::fprintf(err, "itemdb check: %s is not a folder\n", dir.c_str());
        return false;
    }
    std::string reason;
    const std::unique_ptr<ItemDB> db = LoadItems(ItemFolder(dir), &reason);
    if (db == nullptr) {
        std::fprintf(err, "itemdb check: %s\n", reason.c_str());
        return false;
    }
    Checker check(err);
    CheckRecords(*db, check);
    // The choreography check gets dir itself, not the item folder, because the index and archive
    // paths are joined to the disc root.
    CheckPrebuilt(dir, *db, check, out);
    if (check.Problems() > 0) {
        std::fprintf(err, "itemdb check: %d problems in %s\n", check.Problems(), dir.c_str());
        return false;
    }
    std::fprintf(out, "itemdb check: %s is consistent\n", dir.c_str());
    return true;
}

int RunItemDbToolCommand(const std::vector<std::string>& arguments, std::FILE* out,
                         std::FILE* err) {
    if (!arguments.empty() && arguments[0] == "check") {
        if (arguments.size() != 2) {
            std::fprintf(err, "usage: encore-tool itemdb check DIR\n");
            return 2;
        }
        return CheckItemDb(arguments[1], out, err) ? 0 : 1;
    }
    return itemdump::RunItemDbCommand(arguments, out, err);
}

}  // namespace choreotool
