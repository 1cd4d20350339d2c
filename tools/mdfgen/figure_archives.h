#pragma once

// The character model archives of the demo disc: each
// content/char/NAME/figure.txt becomes "data/char/NAME_mdlngc.big", one member
// per part, each an MDF archive of that part named "GEOMETRY.mnf".

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "big_writer.h"
#include "characters/model/MdfArchive.h"
#include "figure.h"

namespace mdfgen {

constexpr const char* kFigureSourceFolder = "char";
constexpr const char* kFigureSourceName = "figure.txt";

// The archive members of one figure.
std::vector<bigtool::Member> FigureMembers(const Figure& figure);

// Reads and builds the figure of a figure.txt; false with a reason.
bool ReadFigure(const std::string& path, Figure& figure, std::string* error);

// The figure's parts as the game loads them from its archive members:
// extracted and resolved, in part order. False (nothing kept) when one is
// refused.
bool LoadFigureParts(const Figure& figure, std::vector<std::unique_ptr<tMdfPart>>& parts);

// Writes every figure's archive; false with a reason when a figure does not
// build or a file cannot be written. Counts the files written.
bool WriteFigureArchives(const std::filesystem::path& content, const std::filesystem::path& disc,
                         int* files, std::string* error);

}  // namespace mdfgen
