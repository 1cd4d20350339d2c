#pragma once

// Builds a demo-disc movie from its text source (movie_source.h): every
// frame drawn and encoded as a VP6 key frame, the song source synthesised
// into stereo 32 kHz XA sound as long as the pictures, both in the chunk
// container as "NAMEna.vp6" and "NAMEeu.vp6" (the NTSC and PAL files hold
// the same movie), and one subtitle file a language, "NAME" + "en", "fr",
// "ge", "es", "it", "du" + ".sub", with each line's text from that
// language's locale source. The same source gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace movietool {

struct BuiltFile {
    std::string name;  // file name inside data/movies
    std::vector<uint8_t> bytes;
};

// `source` is a "NAME.movie.txt"; `localeFolder` holds en.txt and the other
// languages' sources; `fontFile` draws the text layers. False, with the file,
// line and reason, when the source cannot be used or a subtitle's key is
// missing from a locale source.
bool BuildMovie(const std::filesystem::path& source, const std::filesystem::path& localeFolder,
                const std::string& fontFile, std::vector<BuiltFile>* files, std::string* error);

// mkdisc's step: every "*.movie.txt" of content/data/movies, in name order,
// into disc/data/movies; adds the files written to `count`.
bool WriteMovies(const std::filesystem::path& content, const std::filesystem::path& disc,
                 int* count, std::string* error);

}  // namespace movietool
