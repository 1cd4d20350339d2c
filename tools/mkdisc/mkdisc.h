#pragma once

// Builds the demo disc from content/. Files without a writer of their own are
// copied as they are; folders named "NAME.big" become archives and
// files with a source suffix (".zindle-source", ".parts-source",
// ".registry-source") are written by their writer (content_packers.h);
// each content format adds its writer here as the game learns to load it.
// Files whose bytes do not matter to the game (the disc spin-up files) are
// generated rather than kept in content/.

#include <cstdio>
#include <filesystem>

namespace mkdisc {

// Empties `disc` and writes the disc into it. Returns the exit code, with
// the reason for a failure on `err`.
int RunMkdisc(const std::filesystem::path& content, const std::filesystem::path& disc,
              std::FILE* out, std::FILE* err);

}  // namespace mkdisc
