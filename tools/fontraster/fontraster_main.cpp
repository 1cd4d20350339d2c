// fontraster exception-font [--font FILE] OUT: writes the error-screen font's
// glyph table (exception_font_table.h).

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "exception_font_table.h"

// Returns 0 when the table is written, 1 when rasterising or writing fails and 2 for wrong usage.
int main(int argc, char** argv) {
    std::string font = fontraster::kDefaultFontFile;
    int at = 2;
    if (argc == 5 && std::strcmp(argv[2], "--font") == 0) {
        font = argv[3];
        at = 4;
    }
    // OUT must be the last argument: index 2 of three, or index 4 of five after --font FILE.
    if (argc < 3 || std::strcmp(argv[1], "exception-font") != 0 || at != argc - 1) {
        std::fprintf(stderr, "usage: fontraster exception-font [--font FILE] OUT\n");
        return 2;
    }
    std::string table;
    std::string error;
    if (!fontraster::WriteExceptionFontTable(font, table, &error)) {
        std::fprintf(stderr, "fontraster: %s\n", error.c_str());
        return 1;
    }
    // Opened only once the table is complete, so a font that cannot be rasterised leaves an
    // existing file untouched.
    std::ofstream out(argv[at], std::ios::binary | std::ios::trunc);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    if (!out) {
        std::fprintf(stderr, "fontraster: cannot write %s\n", argv[at]);
        return 1;
    }
    return 0;
}
