#include "movie_commands.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "exception_font_table.h"
#include "host/host_file.h"
#include "movie_build.h"
#include "movie_info.h"
#include "movie_mux.h"
#include "movie_play.h"
#include "wav_file.h"

namespace movietool {

namespace {

using moviewriter::Bytes;

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: movie mux [--codec FOURCC] --width W --height H [--rate R] [--scale S]\n"
                 "                 [--key-interval N] [--wav IN.wav] [--raw-blocks]\n"
                 "                 [--chunk-samples N] [--stream-id XY] [--audio-out FILE]\n"
                 "                 [--data-id ABCD --data FILE]... [--avi] [--junk] OUT FRAME...\n"
                 "       movie sub [--id ST00] LIST OUT\n"
                 "       movie info FILE\n"
                 "       movie build SOURCE OUT_DIR\n"
                 "       movie play FILE [--disc DIR] [--sub FILE] [--tv pal] [--aspect 16:9]\n"
                 "                  [--shot LIST --shot-dir DIR] [--wav OUT]\n");
    return 2;
}

int Refuse(std::FILE* err, const std::string& message) {
    std::fprintf(err, "movie: %s; nothing written\n", message.c_str());
    return 1;
}

// A whole decimal number within [0, limit].
bool ParseCount(const std::string& text, unsigned long limit, unsigned long* value) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::strtoul(text.c_str(), nullptr, 10);
    return *value <= limit;
}

bool ParseSigned(const std::string& text, long* value) {
    if (text.empty() || text.size() > 11) {
        return false;
    }
    const size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() == digits ||
        text.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
    }
    *value = std::strtol(text.c_str(), nullptr, 10);
    return *value >= INT32_MIN && *value <= INT32_MAX;
}

bool IsFourCharacters(const std::string& text, size_t length = 4) {
    if (text.size() != length) {
        return false;
    }
    for (char c : text) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

int Mux(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    moviewriter::MovieContents contents;
    moviewriter::AviOptions avi;
    bool asAvi = false;
    std::string wavPath;
    std::string audioOut;
    unsigned long keyInterval = 0;
    bool haveWidth = false;
    bool haveHeight = false;
    std::vector<std::string> positional;
    std::vector<std::string> dataFiles;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        unsigned long number = 0;
        auto value = [&]() -> const std::string& { return arguments[++i]; };
        if (word == "--avi") {
            asAvi = true;
        } else if (word == "--junk") {
            avi.junk = true;
        } else if (word == "--raw-blocks") {
            contents.audio.kind = moviewriter::XaChannelEncoder::BlockKind::kRaw;
        } else if (!hasValue && word.rfind("--", 0) == 0) {
            return Refuse(err, word + " needs a value");
        } else if (word == "--codec") {
            contents.header.codec = value();
            if (!IsFourCharacters(contents.header.codec)) {
                return Refuse(err, "--codec takes four characters");
            }
        } else if (word == "--width" || word == "--height") {
            if (!ParseCount(value(), 0xFFFF, &number) || number == 0) {
                return Refuse(err, word + " takes 1 to 65535");
            }
            (word == "--width" ? contents.header.width : contents.header.height) =
                static_cast<uint16_t>(number);
            (word == "--width" ? haveWidth : haveHeight) = true;
        } else if (word == "--rate") {
            if (!ParseCount(value(), 0xFFFFFFFFul, &number) || number == 0) {
                return Refuse(err, "--rate takes a whole number above 0");
            }
            contents.header.rate = static_cast<uint32_t>(number);
        } else if (word == "--scale") {
            if (!ParseCount(value(), 0xFFFF, &number) || number == 0) {
                return Refuse(err, "--scale takes 1 to 65535");
            }
            contents.header.scale = static_cast<uint16_t>(number);
        } else if (word == "--key-interval") {
            if (!ParseCount(value(), 0xFFFFFFFFul, &keyInterval)) {
                return Refuse(err, "--key-interval takes a whole number");
            }
        } else if (word == "--wav") {
            wavPath = value();
        } else if (word == "--chunk-samples") {
            if (!ParseCount(value(), 0xFFFFFF, &number) || number == 0 || number % 28 != 0) {
                return Refuse(err, "--chunk-samples takes a multiple of 28");
            }
            contents.audio.samplesPerChunk = static_cast<uint32_t>(number);
        } else if (word == "--stream-id") {
            contents.audioStreamId = value();
            if (!IsFourCharacters(contents.audioStreamId, 2)) {
                return Refuse(err, "--stream-id takes two characters");
            }
        } else if (word == "--audio-out") {
            audioOut = value();
            contents.separateAudio = true;
        } else if (word == "--data-id") {
            contents.dataChunkId = value();
            if (!IsFourCharacters(contents.dataChunkId)) {
                return Refuse(err, "--data-id takes four characters");
            }
        } else if (word == "--data") {
            dataFiles.push_back(value());
        } else if (word.rfind("--", 0) == 0) {
            return Refuse(err, "unknown option " + word);
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() < 2) {
        return Usage(err);
    }
    if (!haveWidth || !haveHeight) {
        return Refuse(err, "--width and --height are needed");
    }
    if (!dataFiles.empty() && contents.dataChunkId.empty()) {
        return Refuse(err, "--data needs --data-id");
    }
    if (asAvi && (!wavPath.empty() || !dataFiles.empty() || contents.separateAudio)) {
        return Refuse(err, "--avi wraps pictures only");
    }
    std::string reason;
    for (size_t k = 1; k < positional.size(); ++k) {
        moviewriter::MuxFrame frame;
        if (!host::ReadHostFile(positional[k], frame.payload, &reason)) {
            return Refuse(err, "cannot read frame " + positional[k] + ": " + reason);
        }
        frame.key = k == 1 || (keyInterval != 0 && (k - 1) % keyInterval == 0);
        contents.frames.push_back(std::move(frame));
    }
    for (const std::string& path : dataFiles) {
        Bytes data;
        if (!host::ReadHostFile(path, data, &reason)) {
            return Refuse(err, "cannot read data " + path + ": " + reason);
        }
        contents.dataChunks.push_back(std::move(data));
    }
    if (!wavPath.empty()) {
        Bytes bytes;
        if (!host::ReadHostFile(wavPath, bytes, &reason)) {
            return Refuse(err, "cannot read " + wavPath + ": " + reason);
        }
        samplewriter::PcmWav wav;
        std::string error;
        if (!samplewriter::ReadPcmWav(bytes, &wav, &error)) {
            return Refuse(err, wavPath + ": " + error);
        }
        // The movie's sound header holds the rate in 16 bits, and its
        // decoder takes at most six channels.
        if (wav.channels.size() > 6 || wav.sampleRate < 16 || wav.sampleRate > 0xFFFF) {
            return Refuse(err, wavPath + ": a movie's sound has 1 to 6 channels at 16 to 65535 Hz");
        }
        contents.hasAudio = true;
        contents.audio.sampleRate = wav.sampleRate;
        contents.audio.channels = std::move(wav.channels);
    }
    if (contents.separateAudio && !contents.hasAudio) {
        return Refuse(err, "--audio-out needs --wav");
    }

    if (asAvi) {
        const Bytes file = moviewriter::MuxAvi(contents, avi);
        if (!host::WriteHostFile(positional[0], file)) {
            return Refuse(err, "cannot write " + positional[0]);
        }
        std::fprintf(out, "movie: %zu pictures as RIFF/AVI, %zu bytes\n", contents.frames.size(),
                     file.size());
        return 0;
    }
    const moviewriter::MuxResult result = moviewriter::MuxMovie(contents);
    if (contents.separateAudio && !host::WriteHostFile(audioOut, result.audio)) {
        return Refuse(err, "cannot write " + audioOut);
    }
    if (!host::WriteHostFile(positional[0], result.movie)) {
        return Refuse(err, "cannot write " + positional[0]);
    }
    std::fprintf(out, "movie: %zu pictures, %s, %zu bytes\n", contents.frames.size(),
                 contents.hasAudio ? "with sound" : "silent", result.movie.size());
    return 0;
}

// UTF-8 to UTF-16; false for malformed text.
bool Widen(const std::string& text, std::u16string* wide) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t length = 0;
        if (byte < 0x80) {
            code = byte;
            length = 1;
        } else if ((byte & 0xE0) == 0xC0) {
            code = byte & 0x1F;
            length = 2;
        } else if ((byte & 0xF0) == 0xE0) {
            code = byte & 0x0F;
            length = 3;
        } else if ((byte & 0xF8) == 0xF0) {
            code = byte & 0x07;
            length = 4;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        if (code >= 0x110000 || (code >= 0xD800 && code < 0xE000)) {
            return false;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            wide->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            wide->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            wide->push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
}

// One subtitle line; an error message when it is malformed.
bool ParseSubtitle(const std::string& line, moviewriter::Subtitle* subtitle, std::string* error) {
    std::istringstream fields(line);
    std::string start, end, colour, justification, x, y;
    if (!(fields >> start >> end >> colour >> justification >> x >> y)) {
        *error = "needs START END RRGGBBAA HV X Y TEXT";
        return false;
    }
    long startFrame = 0;
    long endFrame = 0;
    unsigned long xValue = 0;
    unsigned long yValue = 0;
    if (!ParseSigned(start, &startFrame) || !ParseSigned(end, &endFrame)) {
        *error = "frames must be whole numbers";
        return false;
    }
    if (colour.size() != 8 ||
        colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        *error = "the colour is eight hex digits RRGGBBAA";
        return false;
    }
    if (justification.size() != 2 || std::strchr("LCR", justification[0]) == nullptr ||
        std::strchr("TCB", justification[1]) == nullptr) {
        *error = "the justification is one of L, C, R then one of T, C, B";
        return false;
    }
    if (!ParseCount(x, 0xFFFFFFFFul, &xValue) || !ParseCount(y, 0xFFFFFFFFul, &yValue)) {
        *error = "the position is two whole numbers";
        return false;
    }
    std::string text;
    std::getline(fields, text);
    if (!text.empty() && text[0] == ' ') {
        text.erase(0, 1);
    }
    subtitle->text.clear();
    if (!Widen(text, &subtitle->text)) {
        *error = "the text is not UTF-8";
        return false;
    }
    subtitle->startFrame = static_cast<int32_t>(startFrame);
    subtitle->endFrame = static_cast<int32_t>(endFrame);
    const unsigned long rgba = std::strtoul(colour.c_str(), nullptr, 16);
    for (int i = 0; i < 4; ++i) {
        subtitle->colour[i] = static_cast<uint8_t>(rgba >> (24 - 8 * i));
    }
    subtitle->horizontal = justification[0];
    subtitle->vertical = justification[1];
    subtitle->x = static_cast<uint32_t>(xValue);
    subtitle->y = static_cast<uint32_t>(yValue);
    return true;
}

int Sub(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::string id = "ST00";
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--id" && i + 1 < arguments.size()) {
            id = arguments[++i];
            if (!IsFourCharacters(id) || id.compare(0, 2, "ST") != 0) {
                return Refuse(err, "--id takes four characters starting with ST");
            }
        } else if (arguments[i].rfind("--", 0) == 0) {
            return Refuse(err, "unknown option " + arguments[i]);
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2) {
        return Usage(err);
    }
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(positional[0], text, &reason)) {
        return Refuse(err, "cannot read " + positional[0] + ": " + reason);
    }
    std::vector<moviewriter::Subtitle> subtitles;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") == std::string::npos ||
            line[line.find_first_not_of(" \t")] == '#') {
            continue;
        }
        moviewriter::Subtitle subtitle;
        std::string error;
        if (!ParseSubtitle(line, &subtitle, &error)) {
            return Refuse(err, positional[0] + ":" + std::to_string(number) + ": " + error);
        }
        if (subtitle.text.size() > 1023) {
            return Refuse(err, positional[0] + ":" + std::to_string(number) +
                                   ": a subtitle holds at most 1,023 units of text");
        }
        subtitles.push_back(std::move(subtitle));
    }
    if (subtitles.empty()) {
        return Refuse(err, positional[0] + ": no subtitles");
    }
    const Bytes file = moviewriter::SubtitleFile(subtitles, id);
    if (!host::WriteHostFile(positional[1], file)) {
        return Refuse(err, "cannot write " + positional[1]);
    }
    std::fprintf(out, "movie: %zu subtitles, %zu bytes\n", subtitles.size(), file.size());
    return 0;
}

int Info(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 1) {
        return Usage(err);
    }
    Bytes bytes;
    std::string reason;
    if (!host::ReadHostFile(arguments[0], bytes, &reason)) {
        std::fprintf(err, "movie: cannot read %s: %s\n", arguments[0].c_str(), reason.c_str());
        return 1;
    }
    std::string error;
    if (!PrintMovieInfo(bytes, out, &error)) {
        std::fprintf(err, "movie: %s: %s\n", arguments[0].c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// mkdisc's movie step for one source: its locale sources are the content
// folder's (SOURCE sits in content/data/movies).
int Build(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2) {
        return Usage(err);
    }
    const std::filesystem::path source = arguments[0];
    const std::filesystem::path content =
        std::filesystem::absolute(source).parent_path().parent_path().parent_path();
    std::vector<BuiltFile> files;
    std::string error;
    if (!BuildMovie(source, content / "locale", fontraster::kDefaultFontFile, &files, &error)) {
        std::fprintf(err, "movie: %s\n", error.c_str());
        return 1;
    }
    std::error_code code;
    std::filesystem::create_directories(arguments[1], code);
    for (const BuiltFile& file : files) {
        const std::filesystem::path path = std::filesystem::path(arguments[1]) / file.name;
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file.bytes.data()),
                     static_cast<std::streamsize>(file.bytes.size()));
        if (!stream) {
            std::fprintf(err, "movie: %s: cannot be written\n", path.c_str());
            return 1;
        }
        std::fprintf(out, "%s\n", path.c_str());
    }
    return 0;
}

}  // namespace

int RunMovieCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments[0] == "mux") {
        return Mux(rest, out, err);
    }
    if (arguments[0] == "sub") {
        return Sub(rest, out, err);
    }
    if (arguments[0] == "play") {
        return PlayMovie(std::vector<std::string>(arguments.begin() + 1, arguments.end()), out,
                         err);
    }
    if (arguments[0] == "info") {
        return Info(rest, out, err);
    }
    if (arguments[0] == "build") {
        return Build(rest, out, err);
    }
    return Usage(err);
}

}  // namespace movietool
