#pragma once

// The "vex" commands of encore-tool:
//   vex asm SOURCE.vexs -o DIR|PACKAGE.big [-I DIR]...
//   vex dis IMAGE.vex|PACKAGE.big [--items] [--check]
// `arguments` start after the word "vex". Returns the exit code: a
// malformed source or image is refused with its reason on `err` (exit 1)
// and nothing is written.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vex_movie_print.h"
#include "vex_movie_writer.h"

namespace vextool {

int RunVexCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// The package of a movie: a BIG kind 0 archive with members SHORT.vex,
// SHORT.const and SHORT.geo, each packed when that makes it smaller.
bool WritePackage(const std::string& shortName, const vexmovie::Images& images,
                  std::vector<uint8_t>& bytes, std::string* error);

// Assembles a source file into a package or a folder of loose files.
bool AssembleFile(const std::string& sourcePath, const std::string& output,
                  const std::vector<std::string>& includeDirectories, std::string* error);

// mkdisc's writer of "NAME.vexs": the package NAME.big. Includes are found
// beside the source and in the "ui/lib" folder of any folder above it. UI
// package names on the disc are lower case; a source named otherwise is
// refused.
bool WriteVexPackageFromSource(const std::vector<uint8_t>& source,
                               const std::filesystem::path& folder, const std::string& name,
                               std::vector<uint8_t>& out, std::string* error);

// Reads a package or a loose ".vex" with its ".const" and ".geo" beside it.
bool ReadMovieFiles(const std::string& path, vexmovie::MovieFiles& files, std::string* error);

}  // namespace vextool
