#pragma once

// Font recipes: a file "NAME.gfn.txt" becomes the bitmap font NAME.gfn,
// rasterised from a TrueType face by the font writer.
//
//   # a comment
//   face FILE      the TrueType face (absolute, or beside the recipe)
//   pixels N       the pixel size, 4-128
//   cover PATH     a text source or folder of them (beside the recipe)
//                  whose characters the font must draw (text_codes.h);
//                  repeatable. A character the face lacks stops the build.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mkdisc {

bool WriteFontFromSource(const std::vector<uint8_t>& source, const std::filesystem::path& folder,
                         const std::string& name, std::vector<uint8_t>& out, std::string* error);

}  // namespace mkdisc
