#include "song_commands.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "audio/game/FileParser.h"
#include "audio/game/cSongInfo.h"
#include "audio/game/cSoundtrackData.h"
#include "core/memory/MemorySystem.h"
#include "host/machine.h"
#include "rvl/os.h"
#include "tool_machine.h"

namespace songgen {

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    text->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

const char* CategoryName(Audio::eTrackCategory category) {
    static constexpr const char* kNames[] = {"in_game", "fe", "tutorial", "in_game_alt"};
    return category >= 0 && category < 4 ? kNames[category] : "?";
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != u'\0'; ++text) {
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    }
    return out;
}

void PrintChartSummary(const Audio::cSongInfo& chart, std::FILE* out) {
    int tubes = 0;
    for (int i = 0; i < chart.GetVertexCount(); ++i) {
        tubes += chart.GetVertexByIndex(i)->mKind == Audio::SongVertex::kTubeStart ? 1 : 0;
    }
    std::fprintf(out, "chart: notes %u-%u, %d vertices, %d tubes, %d pages, %zu lyric units\n",
                 chart.GetHeader().mLowestNote & 0xFFu, chart.GetHeader().mHighestNote & 0xFFu,
                 chart.GetVertexCount(), tubes, chart.GetPageCount(), chart.GetLyricsLength());
}

}  // namespace

int RunSongCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2 || arguments[0] != "info") {
        std::fprintf(err, "usage: encore-tool song info FOLDER\n");
        return 2;
    }
    const fs::path folder = fs::path(arguments[1]).lexically_normal();
    const std::string name = folder.filename().empty() ? folder.parent_path().filename().string()
                                                       : folder.filename().string();
    std::string trackInfo;
    if (!ReadFile(folder / "track.inf", &trackInfo)) {
        std::fprintf(err, "song: %s has no track.inf\n", folder.c_str());
        return 1;
    }
    std::string trackList;
    std::string chartImage;
    const bool haveList = ReadFile(folder.parent_path() / "tracklist.txt", &trackList);
    const bool haveChart = ReadFile(folder / "karaoke.bts", &chartImage);
    toolmachine::RunOnToolMachine([&] {
        if (haveList) {
            Audio::FileParser parser(true, trackList.data(), static_cast<int>(trackList.size()));
            int index = -1;
            int count = 0;
            if (parser.FindSection("TRACKS")) {
                while (!parser.IsEOF()) {
                    if (name == parser.GetName()) {
                        index = index < 0 ? count : index;
                    }
                    ++count;
                }
            }
            if (index >= 0) {
                std::fprintf(out, "song list: entry %d of %d\n", index, count);
            } else {
                std::fprintf(out, "song list: %s is not listed\n", name.c_str());
            }
        } else {
            std::fprintf(out, "song list: no tracklist.txt beside the folder\n");
        }
        Audio::cSoundtrackData* data =
            Audio::cSoundtrackData::Create(trackInfo.data(), static_cast<int>(trackInfo.size()));
        if (data != nullptr) {
            std::fprintf(out, "title: %s\nauthor: %s\nitem id: %d\ncategory: %s\n",
                         data->GetTrackName() != nullptr ? data->GetTrackName() : "(none)",
                         data->GetTrackAuthor() != nullptr ? data->GetTrackAuthor() : "(none)",
                         data->GetItemDbId(), CategoryName(data->GetCategory()));
            std::fprintf(out,
                         "volumes: music %u, vocal %u\nkaraoke: offset %.3f s, displayed %.3f s\n",
                         data->GetMusicVolume(), data->GetVocalVolume(),
                         static_cast<double>(data->GetKaraokeTimeOffset()),
                         static_cast<double>(data->GetKaraokeTimeDisplayed()));
            std::fprintf(out, "beats: %d at %.0f BPM, %s, track length %d ms\n",
                         data->getNumBeats(), static_cast<double>(data->GetBPM()),
                         data->IsLooping() ? "looping" : "standard", data->getTrackLength());
            const Audio::cPhonemeData* phonemes = data->GetPhonemeData();
            std::fprintf(out, "phonemes: %u\n", phonemes != nullptr ? phonemes->Count() : 0u);
            delete data;
        }
        if (!haveChart) {
            std::fprintf(out, "chart: none\n");
            return;
        }
        Audio::cSongInfo chart;
        if (!chart.LoadImage(reinterpret_cast<const uint8_t*>(chartImage.data()),
                             chartImage.size())) {
            std::fprintf(out, "chart: malformed (its counts do not fit the file)\n");
            return;
        }
        PrintChartSummary(chart, out);
    });
    return 0;
}

int RunChartCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2 || arguments[0] != "dump") {
        std::fprintf(err, "usage: encore-tool chart dump FILE\n");
        return 2;
    }
    std::string image;
    if (!ReadFile(arguments[1], &image)) {
        std::fprintf(err, "chart: cannot read %s\n", arguments[1].c_str());
        return 1;
    }
    int result = 0;
    toolmachine::RunOnToolMachine([&] {
        Audio::cSongInfo chart;
        if (!chart.LoadImage(reinterpret_cast<const uint8_t*>(image.data()), image.size())) {
            std::fprintf(err, "chart: %s is malformed: its counts do not fit its %zu bytes\n",
                         arguments[1].c_str(), image.size());
            result = 1;
            return;
        }
        PrintChartSummary(chart, out);
        for (int p = 0; p < chart.GetPageCount(); ++p) {
            std::fprintf(out, "page %d: %.0f ms\n", p,
                         static_cast<double>(*chart.GetScoringPage(p)));
        }
        static constexpr const char* kKinds[] = {"end", "start", "point", "outside"};
        for (int i = 0; i < chart.GetVertexCount(); ++i) {
            const Audio::SongVertex* v = chart.GetVertexByIndex(i);
            std::fprintf(out, "vertex %d: %.0f ms %s note %u singer %u", i,
                         static_cast<double>(v->mTime), v->mKind < 4 ? kKinds[v->mKind] : "?",
                         v->mNote, v->mCoopSinger);
            if (const char16_t* lyric = chart.GetLyricsAt(v->mLyricIndex)) {
                // Where the syllable sits in its word; nothing for a whole word.
                static constexpr const char* kJoins[] = {" (last syllable)", " (first syllable)",
                                                         " (middle syllable)", ""};
                std::fprintf(out, " lyric \"%s\"%s", Narrow(lyric).c_str(),
                             v->mLyricJoin < 4 ? kJoins[v->mLyricJoin] : " (join ?)");
            }
            std::fprintf(out, "\n");
        }
    });
    return result;
}

}  // namespace songgen
