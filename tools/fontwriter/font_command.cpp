/*
 * Checks the arguments, has WriteFont build the whole font in memory and then saves it. The output
 * file is opened only after that succeeds, so a bad face does not destroy an existing font.
 */
#include "font_command.h"

#include <cstdlib>

#include "font_writer.h"

namespace fontwriter {

int RunFontCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 3) {
        std::fprintf(err, "usage: font FACE.ttf PIXELS OUT.gfn\n");
        return 2;
    }
    char* end = nullptr;
    const long pixels = std::strtol(arguments[1].c_str(), &end, 10);
    // Refuses text without digits and text with a tail such as "24px". Numbers too large for a
    // long come back as its limits and fail the range test.
    if (end == arguments[1].c_str() || *end != '\0' || pixels < 4 || pixels > 96) {
        std::fprintf(err, "font: the pixel size must be a number from 4 to 96\n");
        return 2;
    }
    FontRequest request;
    request.face = arguments[0];
    request.pixelSize = static_cast<int>(pixels);
    std::vector<uint8_t> image;
    std::string error;
    if (!WriteFont(request, image, &error)) {
        std::fprintf(err, "font: %s: %s\n", request.face.c_str(), error.c_str());
        return 1;
    }
    std::FILE* file = std::fopen(arguments[2].c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // Closing flushes buffered data, so a full disk may show up only here, even after fwrite
    // reported every byte.
    if (file != nullptr && std::fclose(file) != 0) {
        std::fprintf(err, "font: cannot finish %s\n", arguments[2].c_str());
        return 1;
    }
    if (!written) {
        std::fprintf(err, "font: cannot write %s\n", arguments[2].c_str());
        return 1;
    }
    std::fprintf(out, "%s: %zu bytes\n", arguments[2].c_str(), image.size());
    return 0;
}

}  // namespace fontwriter
