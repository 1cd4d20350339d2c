#include "mkdisc.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "anim_banks.h"
#include "banner_writer.h"
#include "char_textures.h"
#include "choreo_disc.h"
#include "content_packers.h"
#include "disc_table_writer.h"
#include "figure_archives.h"
#include "gesture_command.h"
#include "host_file.h"
#include "inputmap_command.h"
#include "itemdb_check.h"
#include "locale_writer.h"
#include "movie_build.h"
#include "music_disc.h"
#include "script_archive.h"
#include "song_writer.h"
#include "world_commands.h"

namespace fs = std::filesystem;

namespace mkdisc {

namespace {

// The folder of the choreography sources, and of what they become on the disc.
const fs::path kChoreoSources = "data/choreo";

struct GeneratedFile {
    const char* path;  // relative to the disc root
    uint64_t size;
};

// The disc-error recovery reads the first three to spin the disc up again;
// the fourth stays open for the whole run and its eject probe walks through
// the first five million bytes of it.
constexpr GeneratedFile kSpinUpFiles[] = {
    {"data/audio/Music/00_BeatTrack/stream-info0a-start.txt", 4096},
    {"data/char/stream-info1a-start.txt", 4096},
    {"data/worlds/stream-info2a-start.txt", 4096},
    {"data/worlds/stream-info3a-start.txt", 5'000'000},
};

// Stages that are another stage's world and cameras under their own names.
// A world's archive names its members after the world, so the world is
// built again from its source under the new name; a camera file is copied.
struct StageCopy {
    const char* from;  // relative to the content folder for a world, else the disc root
    const char* to;    // relative to the disc root
};
constexpr StageCopy kStageWorlds[] = {
    {"data/worlds/vaduzaderozurid.world.txt", "data/worlds/trainingd.big"},
};
constexpr StageCopy kStageCopies[] = {
    {"data/worlds/vaduzaderozuri.cam", "data/worlds/training.cam"},
};

// Numbered text lines, cut at exactly `size` bytes: the same bytes on every
// build, readable when someone opens the file.
bool WriteFillerText(const fs::path& target, uint64_t size) {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    const std::string name = target.filename().string();
    uint64_t written = 0;
    char line[96];
    for (uint32_t number = 0; written < size; ++number) {
        const int length =
            std::snprintf(line, sizeof(line), "%s spin-up line %08u\n", name.c_str(), number);
        if (length <= 0) {
            return false;
        }
        uint64_t count = static_cast<uint64_t>(length);
        if (count > size - written) {
            count = size - written;
        }
        out.write(line, static_cast<std::streamsize>(count));
        written += count;
    }
    return static_cast<bool>(out);
}

}  // namespace

int RunMkdisc(const fs::path& content, const fs::path& disc, std::FILE* out, std::FILE* err) {
    std::error_code error;
    if (!fs::is_directory(content, error)) {
        std::fprintf(err, "mkdisc: %s is not a folder\n", content.c_str());
        return 1;
    }
    // The locale sources are checked before the old disc goes: a translation
    // that lacks a key leaves the disc folder as it was.
    std::vector<localewriter::tBuiltLocaleFile> localeFiles;
    std::string localeError;
    if (!localewriter::BuildLocaleFiles(content, &localeFiles, &localeError)) {
        std::fprintf(err, "mkdisc: %s\n", localeError.c_str());
        return 1;
    }
    fs::remove_all(disc, error);
    fs::create_directories(disc, error);
    if (error) {
        std::fprintf(err, "mkdisc: cannot create %s: %s\n", disc.c_str(), error.message().c_str());
        return 1;
    }
    int files = 0;
    std::string packError;
    for (auto entry = fs::recursive_directory_iterator(content);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path relative = fs::relative(entry->path(), content);
        // Notes and the picture sources that writers below convert stay off
        // the disc.
        if (relative.filename() == "README.md" || *relative.begin() == "memcard" ||
            *relative.begin() == "locale" || *relative.begin() == adfgen::kAnimSourceFolder ||
            *relative.begin() == songgen::kSongSourceFolder ||
            *relative.begin() == musicmap::kMusicSourceFolder || *relative.begin() == "svm" ||
            *relative.begin() == kScriptListFolder) {
            continue;
        }
        // Movie sources and their song sources become the movies written
        // below.
        if (relative.parent_path() == "data/movies" && relative.extension() == ".txt") {
            continue;
        }
        // Character figures become the model archives written below.
        if (relative.filename() == mdfgen::kFigureSourceName &&
            *relative.begin() == mdfgen::kFigureSourceFolder) {
            continue;
        }
        // Choreography sources become the archive and index written below.
        if (relative == kChoreoSources) {
            entry.disable_recursion_pending();
            continue;
        }
        const fs::path target = disc / relative;
        if (IsArchiveFolder(entry->path())) {
            // The folder's files are the archive's members, not disc files.
            entry.disable_recursion_pending();
            if (!PackArchiveFolder(entry->path(), target, &packError)) {
                std::fprintf(err, "mkdisc: %s\n", packError.c_str());
                return 1;
            }
            ++files;
        } else if (entry->is_directory()) {
            fs::create_directories(target, error);
        } else if (const SourceWriter* writer = FindSourceWriter(relative);
                   writer != nullptr && entry->is_regular_file()) {
            if (!WriteFromSource(*writer, entry->path(), SourceTarget(*writer, target),
                                 &packError)) {
                std::fprintf(err, "mkdisc: %s\n", packError.c_str());
                return 1;
            }
            ++files;
        } else if (entry->is_regular_file()) {
            fs::create_directories(target.parent_path(), error);
            fs::copy_file(entry->path(), target, fs::copy_options::overwrite_existing, error);
            ++files;
        }
        if (error) {
            std::fprintf(err, "mkdisc: %s: %s\n", target.c_str(), error.message().c_str());
            return 1;
        }
    }
    // The input map is compiled at start-up with no one to read its
    // messages: a map that does not compile cleanly never reaches the disc.
    const fs::path inputMap = disc / "data/config/input1.cfg";
    if (fs::is_regular_file(inputMap, error) &&
        !inputmaptool::CheckInputMap(inputMap.string(), out, err)) {
        std::fprintf(err, "mkdisc: %s does not compile; disc refused\n", inputMap.c_str());
        return 1;
    }
    for (const GeneratedFile& file : kSpinUpFiles) {
        const fs::path target = disc / file.path;
        if (!WriteFillerText(target, file.size)) {
            std::fprintf(err, "mkdisc: cannot write %s\n", target.c_str());
            return 1;
        }
        ++files;
    }
    // The save banner and icon pictures become the console's texture images.
    std::string bannerError;
    if (!bannerwriter::WriteBannerFiles(content, disc, &bannerError)) {
        std::fprintf(err, "mkdisc: %s\n", bannerError.c_str());
        return 1;
    }
    files += 2;
    // The locale sources become the six language files.
    if (!localewriter::WriteBuiltLocaleFiles(localeFiles, disc, &localeError)) {
        std::fprintf(err, "mkdisc: %s\n", localeError.c_str());
        return 1;
    }
    files += static_cast<int>(localeFiles.size());
    // The animation recipes become the banks of "data/char/anmb.big".
    std::string animError;
    if (!adfgen::WriteAnimBanks(content, disc, &files, &animError)) {
        std::fprintf(err, "mkdisc: %s\n", animError.c_str());
        return 1;
    }
    // The character figures become the model archives "data/char/NAME_mdlngc.big".
    std::string figureError;
    if (!mdfgen::WriteFigureArchives(content, disc, &files, &figureError)) {
        std::fprintf(err, "mkdisc: %s\n", figureError.c_str());
        return 1;
    }
    // The character texture sources become "data/char/NAME_texngc.big".
    std::string textureError;
    if (!chartex::WriteTextureArchives(content, disc, &files, &textureError)) {
        std::fprintf(err, "mkdisc: %s\n", textureError.c_str());
        return 1;
    }
    // The song sources become the song folders and the song list.
    std::string songError;
    if (!songgen::WriteSongs(content, disc, &files, &songError)) {
        std::fprintf(err, "mkdisc: %s\n", songError.c_str());
        return 1;
    }
    // The movie sources become the chunk-container movies and their
    // subtitle files in "data/movies".
    std::string movieError;
    if (!movietool::WriteMovies(content, disc, &files, &movieError)) {
        std::fprintf(err, "mkdisc: %s\n", movieError.c_str());
        return 1;
    }
    // The interactive-music sources become the front-end song folders.
    std::string musicError;
    if (!musicmap::WriteFeMusic(content, disc, &files, &musicError)) {
        std::fprintf(err, "mkdisc: %s\n", musicError.c_str());
        return 1;
    }
    // The cut scenes' songs, named by the scripts' headers.
    if (!musicmap::WriteCutSceneMusic(content, disc, &files, &musicError)) {
        std::fprintf(err, "mkdisc: %s\n", musicError.c_str());
        return 1;
    }
    // The gesture recipes become the classifier archives of "data/svm".
    std::string gestureError;
    if (!gesturetrain::WriteGestureArchives(content, disc, &files, &gestureError)) {
        std::fprintf(err, "mkdisc: %s\n", gestureError.c_str());
        return 1;
    }
    std::string choreoError;
    if (fs::is_directory(content / kChoreoSources, error) &&
        !choreotool::WriteChoreoDisc(content / kChoreoSources, disc / kChoreoSources, &files,
                                     &choreoError)) {
        std::fprintf(err, "mkdisc: %s\n", choreoError.c_str());
        return 1;
    }
    // The training stage (stage 9, "trainingd") is the demo world again
    // under its own name, with its camera file (a stage's camera file drops
    // the world name's last letter).
    for (const auto& [from, to] : kStageWorlds) {
        std::vector<uint8_t> source;
        if (!bigtool::ReadHostFile((content / from).string(), source)) {
            continue;
        }
        std::vector<uint8_t> archive;
        std::string worldError;
        const std::string name = fs::path(to).stem().string() + ".world.txt";
        if (!worldgen::WriteWorldFromSource(source, name, archive, &worldError) ||
            !bigtool::WriteHostFile((disc / to).string(), archive)) {
            std::fprintf(err, "mkdisc: %s: %s\n", (disc / to).c_str(),
                         worldError.empty() ? "cannot write" : worldError.c_str());
            return 1;
        }
        ++files;
    }
    for (const auto& [from, to] : kStageCopies) {
        if (!fs::is_regular_file(disc / from, error)) {
            continue;
        }
        fs::copy_file(disc / from, disc / to, fs::copy_options::overwrite_existing, error);
        if (error) {
            std::fprintf(err, "mkdisc: %s: %s\n", (disc / to).c_str(), error.message().c_str());
            return 1;
        }
        ++files;
    }
    // The dance code trusts the item files and choreographies to fit
    // together: a disc with item files where they do not is refused.
    if (fs::is_directory(disc / "data/itemdb", error) && !choreotool::CheckItemDb(disc, out, err)) {
        std::fprintf(err, "mkdisc: the item database check failed; disc refused\n");
        return 1;
    }
    // The script list becomes the front end's script archive, from the files
    // written above.
    std::string scriptError;
    if (!WriteScriptArchive(content, disc, &files, &scriptError)) {
        std::fprintf(err, "mkdisc: %s\n", scriptError.c_str());
        return 1;
    }
    // Last, the disc's table of its own bytes, which the drive checks every
    // read against.
    std::string tableError;
    if (!disctable::WriteDiscTable(disc, &tableError)) {
        std::fprintf(err, "mkdisc: %s\n", tableError.c_str());
        return 1;
    }
    std::fprintf(out, "mkdisc: %d files into %s\n", files, disc.c_str());
    return 0;
}

}  // namespace mkdisc
