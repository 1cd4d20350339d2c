#include "font_source.h"

#include "font_writer.h"
#include "source_lines.h"
#include "text_codes.h"

namespace mkdisc {

bool WriteFontFromSource(const std::vector<uint8_t>& source, const std::filesystem::path& folder,
                         const std::string& name, std::vector<uint8_t>& out, std::string* error) {
    fontwriter::FontRequest request;
    bool hasFace = false;
    bool hasPixels = false;
    const bool parsed = ForEachSourceLine(
        std::string(source.begin(), source.end()), name,
        [&](const SourceLine& line, std::string* why) {
            const std::vector<std::string>& words = line.words;
            if (words.size() != 2) {
                return Fail(why, line.where + "one setting and its value a line");
            }
            if (words[0] == "face") {
                const std::filesystem::path face(words[1]);
                request.face = (face.is_absolute() ? face : folder / face).string();
                hasFace = true;
                return true;
            }
            if (words[0] == "cover") {
                const std::filesystem::path cover(words[1]);
                std::string codesWhy;
                if (!fontwriter::AddTextCodes(cover.is_absolute() ? cover : folder / cover,
                                              request.textCodes, &codesWhy)) {
                    return Fail(why, line.where + codesWhy);
                }
                return true;
            }
            long long pixels = 0;
            if (words[0] == "pixels" && ParseSourceNumber(words[1], 4, 128, pixels)) {
                request.pixelSize = static_cast<int>(pixels);
                hasPixels = true;
                return true;
            }
            return Fail(why, line.where + "unknown setting \"" + words[0] + " " + words[1] + "\"");
        },
        error);
    if (!parsed) {
        return false;
    }
    if (!hasFace || !hasPixels) {
        return Fail(error, name + ": a font recipe names its face and its pixel size");
    }
    std::string why;
    if (!fontwriter::WriteFont(request, out, &why)) {
        return Fail(error, name + ": " + why);
    }
    return true;
}

}  // namespace mkdisc
