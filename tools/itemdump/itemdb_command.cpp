#include "itemdb_command.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/xml/ParseXML.h"
#include "gamedata/itemdb/ItemDB.h"
#include "host/host_file.h"

namespace itemdump {

namespace {

namespace fs = std::filesystem;

// Item files are small; anything larger is not one.
constexpr uint64_t kMaxItemFileBytes = 16u << 20;

// Reads a file with the game's reader and keeps the first error it reports.
class ErrorCheck final : public cParseXML {
public:
    void OnParseFatalError(const char* message) override {
        if (!mFailed) {
            mFailed = true;
            mMessage = message;
        }
    }
    bool mFailed = false;
    std::string mMessage;
};

std::optional<std::string> ReadText(const fs::path& path, std::string* error) {
    std::error_code code;
    if (!fs::exists(path, code)) {
        return std::nullopt;  // missing: the game reads it as absent too
    }
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(path.string(), text, &reason, kMaxItemFileBytes)) {
        *error = path.string() + ": " + reason;
        return std::nullopt;
    }
    return text;
}

void Print(const ItemDB& db, std::FILE* out) {
    std::fprintf(out, "textures %d\n", db.GetNumTextures());
    for (int i = 0; i < db.GetNumTextures(); ++i) {
        const ItemDB::Texture& t = *db.GetTexture(i);
        std::fprintf(out,
                     "  texture %d: id %d character %d bodypart %d mesh %d variation %d level %d "
                     "style %d\n",
                     i, t.mGId, t.mCharacter, t.mBodyPart, t.mMesh, t.mVariation, t.mLevel,
                     static_cast<int>(t.mDanceStyle));
    }
    std::fprintf(out, "stages %d\n", db.GetNumStages());
    for (int i = 0; i < db.GetNumStages(); ++i) {
        std::fprintf(out, "  stage %d: id %d\n", i, db.GetStage(i)->mGId);
    }
    std::fprintf(out, "songs %d\n", db.GetNumSongs());
    for (int i = 0; i < db.GetNumSongs(); ++i) {
        const ItemDB::Song& s = *db.GetSongAtIndex(i);
        std::fprintf(out,
                     "  song %d: id %d level %d style %d sku %d preview %.3f type %d cheat %d\n", i,
                     s.mGId, s.mLevel, static_cast<int>(s.mDanceStyle), s.mSku,
                     static_cast<double>(s.mPreviewStartTime), s.mType, s.mCheat);
    }
    std::fprintf(out, "sequences %d\n", db.GetNumSequences());
    for (int i = 0; i < db.GetNumSequences(); ++i) {
        const ItemDB::Sequence& q = *db.GetSequence(i);
        std::fprintf(out, "  sequence %d: id %d style %d level %d\n", i, q.mGId,
                     static_cast<int>(q.mDanceStyle), q.mLevel);
        for (int set = 0; set < ItemDB::kNumMoveSets; ++set) {
            std::fprintf(out, "    set %d (%d motions):", set, q.mMotionCount[set]);
            for (int slot = 0; slot < ItemDB::kNumMoveSlots; ++slot) {
                std::fprintf(out, " %d", static_cast<int>(q.mSwings[set][slot]));
            }
            std::fprintf(out, "\n");
        }
    }
    std::fprintf(out, "displacements %d\n", db.GetNumDisplacements());
    for (int i = 0; i < db.GetNumDisplacements(); ++i) {
        const ItemDB::Displacement& d = *db.GetDisplacement(i);
        std::fprintf(out, "  displacement %d: id %d level %d\n", i, d.mGId, d.mLevel);
    }
    std::fprintf(out, "groovies %d\n", db.GetNumGroovies());
    for (int i = 0; i < db.GetNumGroovies(); ++i) {
        const ItemDB::Groovy& g = *db.GetGroovy(i);
        std::fprintf(out,
                     "  groovy %d: id %d text %d level %d cue %d metronome %d style %d beats %d "
                     "anim %d girl %d/%d guy %d/%d trainer %d/%d\n",
                     i, g.mGId, g.mHalId, g.mLevel, g.mCueSoundId, g.mMetronomeType,
                     static_cast<int>(g.mDanceStyle), g.mBeatCount, g.mAnimId, g.mGirlAnimBeatCount,
                     g.mGirlFlourishAnimBeatCount, g.mGuyAnimBeatCount, g.mGuyFlourishAnimBeatCount,
                     g.mTrainerAnimId, g.mTrainerAnimBeatCount);
    }
    std::fprintf(out, "svm moves %d\n", db.GetNumSvmMoves());
    for (int i = 0; i < db.GetNumSvmMoves(); ++i) {
        const ItemDB::SvmMove& m = *db.GetSvmMove(i);
        std::fprintf(out, "  svm move %d: svm %d groovy %d\n", i, m.mSvmId, m.mGroovyId);
    }
}

}  // namespace

int RunItemDbCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 1) {
        std::fprintf(err, "usage: encore-tool itemdb DIR\n");
        return 2;
    }
    fs::path folder = arguments[0];
    if (fs::is_directory(folder / "data" / "itemdb")) {
        folder = folder / "data" / "itemdb";
    }
    if (!fs::is_directory(folder)) {
        std::fprintf(err, "itemdb: %s is not a folder\n", arguments[0].c_str());
        return 1;
    }

    std::array<std::optional<std::string>, ItemDB::kNumItemFiles> texts;
    for (int i = 0; i < ItemDB::kNumItemFiles; ++i) {
        const fs::path name = fs::path(ItemDB::sItemFileNames[i]).filename();
        std::string error;
        texts[i] = ReadText(folder / name, &error);
        if (!error.empty()) {
            std::fprintf(err, "itemdb: %s\n", error.c_str());
            return 1;
        }
        if (!texts[i]) {
            std::fprintf(err, "itemdb: %s is missing; read as empty\n", name.c_str());
            continue;
        }
        ErrorCheck check;
        check.ParseXmlBuffer(name.c_str(), texts[i]->data(), static_cast<int>(texts[i]->size()));
        if (check.mFailed) {
            std::fprintf(err, "itemdb: %s is malformed: %s\n", name.c_str(),
                         check.mMessage.c_str());
            return 1;
        }
    }

    ItemDB::tItemFileText files[ItemDB::kNumItemFiles];
    for (int i = 0; i < ItemDB::kNumItemFiles; ++i) {
        files[i] = texts[i]
                       ? ItemDB::tItemFileText{texts[i]->data(), static_cast<int>(texts[i]->size())}
                       : ItemDB::tItemFileText{nullptr, 0};
    }
    auto db = std::make_unique<ItemDB>(files);
    Print(*db, out);
    return 0;
}

}  // namespace itemdump
