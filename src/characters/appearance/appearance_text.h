#pragma once

// Shared reading steps of the appearance tables' text files.

#include <cstdint>

#include "core/hash/Colour.h"
#include "core/string/TextParser.h"

namespace appearance_text {

// Reads a whole file of the disc (flags 0x8100); null and length 0 when it
// is missing. The caller frees the buffer with FreeText.
char* LoadText(const char* path, int& length);
void FreeText(char* text);

// Loads the file, hands its text to `read(text, length)` (null and 0 when
// it is missing) and frees it.
template <typename Read>
void ReadFile(const char* path, Read read) {
    int length = 0;
    char* text = LoadText(path, length);
    read(text, length);
    FreeText(text);
}

// True when the text holds another row: white space up to the end of the
// text is not a row.
bool AtRow(cTextParser& parser);

tRGB ReadRGB(cTextParser& parser);
tHSL ReadHSL(cTextParser& parser);

// A count read from a file, clamped to 0 … the text's length: no row is
// shorter than one byte, so a larger count could never be filled.
int ClampCount(int32_t count, int length);

}  // namespace appearance_text
