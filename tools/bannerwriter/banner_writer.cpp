#include "banner_writer.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "rgb5a3_tiles.h"
#include "text_picture.h"

namespace bannerwriter {

namespace {

namespace fs = std::filesystem;

// A text picture of the banner's size with every texel its own key would be
// a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxSourceBytes = 4u << 20;

struct Source {
    const char* name;    // under the content folder
    const char* target;  // under the disc folder
    uint32_t width;
    uint32_t height;
    uint32_t frames;
};

constexpr Source kBanner = {"memcard/banner.txt", "data/memcard/banner.gci", kBannerWidth,
                            kBannerHeight, 1};
constexpr Source kIcons = {"memcard/icon.txt", "data/memcard/icon.gci", kIconSide, kIconSide,
                           kIconFrames};

bool Convert(const fs::path& contentDir, const Source& source, std::vector<uint8_t>* bytes,
             std::string* error) {
    const fs::path path = contentDir / source.name;
    std::error_code code;
    const std::uintmax_t size = fs::file_size(path, code);
    if (code) {
        *error = path.string() + ": " + code.message();
        return false;
    }
    if (size > kMaxSourceBytes) {
        *error = path.string() + ": too large for a text picture";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        *error = path.string() + ": cannot read the file";
        return false;
    }
    TextPicture picture;
    std::string problem;
    if (!ParseTextPicture(text, &picture, &problem)) {
        *error = path.string() + ": " + problem;
        return false;
    }
    if (picture.width != source.width || picture.height != source.height ||
        picture.frames.size() != source.frames) {
        *error = path.string() + ": " + std::to_string(picture.frames.size()) + " frames of " +
                 std::to_string(picture.width) + "x" + std::to_string(picture.height) + ", " +
                 std::to_string(source.frames) + " of " + std::to_string(source.width) + "x" +
                 std::to_string(source.height) + " expected";
        return false;
    }
    bytes->clear();
    for (const std::vector<Rgba>& frame : picture.frames) {
        const std::vector<uint8_t> tiles = TileRgb5a3(frame, picture.width, picture.height);
        bytes->insert(bytes->end(), tiles.begin(), tiles.end());
    }
    return true;
}

bool Write(const fs::path& discDir, const Source& source, const std::vector<uint8_t>& bytes,
           std::string* error) {
    const fs::path path = discDir / source.target;
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (code) {
        *error = path.parent_path().string() + ": " + code.message();
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        *error = path.string() + ": cannot write the file";
        return false;
    }
    return true;
}

}  // namespace

bool WriteBannerFiles(const fs::path& contentDir, const fs::path& discDir, std::string* error) {
    std::string ignored;
    std::string* message = error != nullptr ? error : &ignored;
    // Both sources are converted before anything is written, so a bad one
    // writes neither file rather than half a pair.
    std::vector<uint8_t> banner;
    std::vector<uint8_t> icons;
    if (!Convert(contentDir, kBanner, &banner, message) ||
        !Convert(contentDir, kIcons, &icons, message)) {
        return false;
    }
    return Write(discDir, kBanner, banner, message) && Write(discDir, kIcons, icons, message);
}

}  // namespace bannerwriter
