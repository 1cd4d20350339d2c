#include "movie_build.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

#include "chunk_writer.h"
#include "exception_font_table.h"
#include "locale_writer.h"
#include "movie_mux.h"
#include "movie_source.h"
#include "song_source.h"
#include "song_writer.h"
#include "vp6_encoder.h"

namespace movietool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMovieSuffix = ".movie.txt";

// The subtitle files' language codes and the locale sources they take their
// texts from.
struct Language {
    const char* code;
    const char* locale;
};
constexpr Language kLanguages[] = {{"en", "en.txt"}, {"fr", "fr.txt"}, {"ge", "de.txt"},
                                   {"es", "es.txt"}, {"it", "it.txt"}, {"du", "nl.txt"}};

bool ReadLocale(const fs::path& path, std::map<std::string, std::u16string>* texts,
                std::string* error) {
    std::string text;
    if (!localewriter::ReadTextFile(path, &text)) {
        *error = path.string() + ": cannot be read";
        return false;
    }
    std::vector<localewriter::tLocaleEntry> entries;
    if (!localewriter::ParseLocaleSource(text, path.string(), &entries, error)) {
        return false;
    }
    for (auto& entry : entries) {
        (*texts)[entry.key] = entry.text;
    }
    return true;
}

// The locale sources' forced line break (two backslashes) becomes the two
// units the subtitle drawer breaks a line on.
std::u16string SubtitleText(const std::u16string& text) {
    std::u16string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == u'\\' && at + 1 < text.size() && text[at + 1] == u'\\') {
            out += u"\\n";
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

bool SynthesiseSound(const fs::path& songPath, int samples,
                     std::vector<std::vector<int16_t>>* stereo, std::string* error) {
    std::string text;
    if (!localewriter::ReadTextFile(songPath, &text)) {
        *error = songPath.string() + ": cannot be read";
        return false;
    }
    songgen::SongSource song;
    std::string why;
    if (!songgen::ParseSongSource(text, &song, &why)) {
        *error = songPath.string() + ": " + why;
        return false;
    }
    const auto channels = songgen::SynthesiseSong(song);
    stereo->assign(2, std::vector<int16_t>(static_cast<size_t>(samples), 0));
    for (size_t channel = 0; channel < 2 && channel < channels.size(); ++channel) {
        const size_t count = std::min(channels[channel].size(), static_cast<size_t>(samples));
        std::copy_n(channels[channel].begin(), count, (*stereo)[channel].begin());
    }
    return true;
}

}  // namespace

bool BuildMovie(const fs::path& source, const fs::path& localeFolder, const std::string& fontFile,
                std::vector<BuiltFile>* files, std::string* error) {
    const std::string fileName = source.filename().string();
    if (fileName.size() <= std::string(kMovieSuffix).size() ||
        fileName.compare(fileName.size() - std::string(kMovieSuffix).size(), std::string::npos,
                         kMovieSuffix) != 0) {
        *error = source.string() + ": a movie source is named NAME.movie.txt";
        return false;
    }
    const std::string name = fileName.substr(0, fileName.size() - std::string(kMovieSuffix).size());
    std::string text;
    if (!localewriter::ReadTextFile(source, &text)) {
        *error = source.string() + ": cannot be read";
        return false;
    }
    MovieSource movie;
    if (!ParseMovieSource(text, source.string(), &movie, error)) {
        return false;
    }

    // The subtitles of every language, the English texts first so that a
    // key missing there is reported as such.
    std::vector<std::vector<moviewriter::Subtitle>> subtitles;
    for (const Language& language : kLanguages) {
        std::map<std::string, std::u16string> texts;
        if (!ReadLocale(localeFolder / language.locale, &texts, error)) {
            return false;
        }
        // The subtitle decoder replaces a subtitle as soon as it does not
        // apply, so the file covers every frame in order: an empty text fills
        // each gap, from frame 0 to the end of the movie.
        std::vector<moviewriter::Subtitle> lines;
        int covered = 0;
        const auto fill = [&](int until) {
            if (until > covered) {
                moviewriter::Subtitle gap;
                gap.startFrame = covered;
                gap.endFrame = until;
                lines.push_back(gap);
            }
        };
        for (const MovieSubtitleLine& line : movie.subtitles) {
            const auto found = texts.find(line.key);
            if (found == texts.end()) {
                *error = line.where + "no text for \"" + line.key + "\" in " +
                         (localeFolder / language.locale).string();
                return false;
            }
            if (line.first < covered) {
                *error = line.where + "subtitles go in frame order without overlapping";
                return false;
            }
            fill(line.first);
            moviewriter::Subtitle subtitle;
            subtitle.startFrame = line.first;
            subtitle.endFrame = line.last + 1;
            std::copy(std::begin(line.colour), std::end(line.colour), subtitle.colour);
            subtitle.horizontal = line.horizontal;
            subtitle.vertical = line.vertical;
            subtitle.x = static_cast<uint32_t>(line.x);
            subtitle.y = static_cast<uint32_t>(line.y);
            subtitle.text = SubtitleText(found->second);
            lines.push_back(subtitle);
            covered = line.last + 1;
        }
        fill(movie.frames);
        subtitles.push_back(std::move(lines));
    }

    moviewriter::MovieContents contents;
    contents.header.codec = "VP60";
    contents.header.width = static_cast<uint16_t>(movie.width);
    contents.header.height = static_cast<uint16_t>(movie.height);
    contents.header.rate = static_cast<uint32_t>(movie.rate);
    contents.header.scale = 1;
    for (int frame = 0; frame < movie.frames; ++frame) {
        vp6enc::Picture picture;
        if (!RenderMovieFrame(movie, frame, fontFile, &picture, error)) {
            *error = source.string() + ": " + *error;
            return false;
        }
        moviewriter::MuxFrame muxFrame;
        if (!vp6enc::EncodeKeyFrame(picture, &muxFrame.payload, error)) {
            *error = source.string() + ": " + *error;
            return false;
        }
        muxFrame.key = true;
        contents.frames.push_back(std::move(muxFrame));
    }
    if (!movie.sound.empty()) {
        const int samples = static_cast<int>(static_cast<long long>(movie.frames) *
                                             songgen::kSampleRate / movie.rate);
        contents.hasAudio = true;
        contents.audio.sampleRate = songgen::kSampleRate;
        if (!SynthesiseSound(source.parent_path() / movie.sound, samples, &contents.audio.channels,
                             error)) {
            return false;
        }
    }
    const moviewriter::MuxResult muxed = moviewriter::MuxMovie(contents);
    files->clear();
    files->push_back({name + "na.vp6", muxed.movie});
    files->push_back({name + "eu.vp6", muxed.movie});
    for (size_t n = 0; n < subtitles.size(); ++n) {
        files->push_back(
            {name + kLanguages[n].code + ".sub", moviewriter::SubtitleFile(subtitles[n], "ST00")});
    }
    return true;
}

bool WriteMovies(const fs::path& content, const fs::path& disc, int* count, std::string* error) {
    const fs::path folder = content / "data" / "movies";
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
        return true;
    }
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > std::string(kMovieSuffix).size() &&
            name.compare(name.size() - std::string(kMovieSuffix).size(), std::string::npos,
                         kMovieSuffix) == 0) {
            sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());
    const fs::path out = disc / "data" / "movies";
    fs::create_directories(out, code);
    for (const fs::path& source : sources) {
        std::vector<BuiltFile> files;
        if (!BuildMovie(source, content / "locale", fontraster::kDefaultFontFile, &files, error)) {
            return false;
        }
        for (const BuiltFile& file : files) {
            std::ofstream stream(out / file.name, std::ios::binary | std::ios::trunc);
            stream.write(reinterpret_cast<const char*>(file.bytes.data()),
                         static_cast<std::streamsize>(file.bytes.size()));
            if (!stream) {
                *error = (out / file.name).string() + ": cannot be written";
                return false;
            }
            ++*count;
        }
    }
    return true;
}

}  // namespace movietool
