#pragma once

// A UI movie's images back to canonical source text: macros expanded,
// shapes as explicit strips from the geometry, streams as the stream
// assembler's mnemonics. The images are checked by the runtime loader's
// own parser first, so a malformed image is refused with the loader's
// reason.

#include <cstdint>
#include <string>
#include <vector>

namespace vexmovie {

struct MovieFiles {
    std::vector<uint8_t> vex;
    std::vector<uint8_t> constants;
    std::vector<uint8_t> geometry;  // may be empty: shapes then print no fills
    std::vector<uint8_t> textures;  // the ".gsh", may be empty
};

// False with the reason when an image is malformed.
bool PrintSource(const MovieFiles& files, std::string& text, std::string* error = nullptr);

// Checks that reassembling the printed source gives the same bytes (so the
// items are numbered in the loader's walk order and the layout is ours);
// `report` says what differs. False when it does not.
bool CheckCanonical(const MovieFiles& files, std::string& report);

// One line per constant item: its number, the stream that uses it (by
// walk position and image offset) and its value.
bool ListItems(const MovieFiles& files, std::string& text, std::string* error = nullptr);

}  // namespace vexmovie
