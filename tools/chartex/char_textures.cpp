#include "char_textures.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include "host/host_file.h"
#include "render/shape/ARGB.h"
#include "render/shape/Shape.h"
#include "shape_allocator.h"
#include "shape_file_writer.h"
#include "shape_recipe.h"

namespace chartex {

namespace fs = std::filesystem;

namespace {

constexpr int kIndexed8 = 25;
constexpr int kLuminance8 = 17;
constexpr int kClut5A3 = 50;
constexpr const char* kBandNames[] = {"secondary", "primary", "skin", "fixed"};
constexpr const char* kBodyParts[] = {"head", "body", "legs", "shoe"};

bool Number(const std::string& word, int low, int high, int& value) {
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size() && value >= low &&
           value <= high;
}

bool Colour(const std::string& word, uint32_t& colour) {
    if (word.size() != 6) {
        return false;
    }
    const auto result = std::from_chars(word.data(), word.data() + 6, colour, 16);
    return result.ec == std::errc() && result.ptr == word.data() + 6;
}

int BandOf(const std::string& word) {
    for (int b = 0; b < 4; ++b) {
        if (word == kBandNames[b]) {
            return b;
        }
    }
    return -1;
}

// The palette entry of a band's shade, or of a fixed colour.
int EntryOf(int band, int shade) {
    return band == 3 ? kFixedFirst + shade : band * kBandShades + shade;
}

uint8_t Luminance(int entry) {
    if (entry >= kFixedFirst) {
        return 255;
    }
    return static_cast<uint8_t>(64 + (entry % kBandShades) * 3);
}

class Reader {
public:
    Reader(std::vector<CharTexture>& textures, std::string* error)
        : mTextures(textures), mError(error) {}

    bool Line(const std::vector<std::string>& words) {
        const std::string& kind = words[0];
        if (kind == "texture") {
            return Texture(words);
        }
        if (mOpen == nullptr) {
            return Fail("\"" + kind + "\" outside a texture");
        }
        if (kind == "end") {
            mOpen = nullptr;
            return words.size() == 1 || Fail("end takes nothing");
        }
        const int band = BandOf(kind);
        if (band >= 0 && band < 3) {
            return (words.size() == 2 && Colour(words[1], mOpen->bands[band])) ||
                   Fail(kind + " RRGGBB");
        }
        if (kind == "fixed") {
            for (size_t i = 1; i < words.size(); ++i) {
                uint32_t colour = 0;
                if (!Colour(words[i], colour) ||
                    mOpen->fixed.size() >= static_cast<size_t>(kFixedColours)) {
                    return Fail("fixed RRGGBB ..., 60 colours at most");
                }
                mOpen->fixed.push_back(colour);
            }
            return true;
        }
        if (kind == "fill" || kind == "rect") {
            return Paint(words);
        }
        return Fail("unknown record \"" + kind + "\"");
    }

    bool Finish() { return mOpen == nullptr || Fail("the last texture has no end"); }

    int line = 0;

private:
    bool Fail(const std::string& why) {
        if (mError != nullptr) {
            *mError = "line " + std::to_string(line) + ": " + why;
        }
        return false;
    }

    bool Texture(const std::vector<std::string>& words) {
        if (mOpen != nullptr) {
            return Fail("texture inside a texture");
        }
        CharTexture texture;
        if (words.size() != 4 || !Number(words[2], 1, kMaxSide, texture.width) ||
            !Number(words[3], 1, kMaxSide, texture.height)) {
            return Fail("texture FILE WIDTH HEIGHT, sides 1 to 512");
        }
        texture.file = words[1];
        bool named = false;
        for (const char* part : kBodyParts) {
            named = named || texture.file.compare(0, 4, part) == 0;
        }
        if (!named || texture.file.size() < 5) {
            return Fail("a texture's name begins with head, body, legs or shoe");
        }
        for (const CharTexture& other : mTextures) {
            if (other.file == texture.file) {
                return Fail("texture \"" + texture.file + "\" twice");
            }
        }
        texture.indices.assign(static_cast<size_t>(texture.width * texture.height), 0);
        mTextures.push_back(std::move(texture));
        mOpen = &mTextures.back();
        return true;
    }

    bool Paint(const std::vector<std::string>& words) {
        const bool rect = words[0] == "rect";
        const size_t count = rect ? 7 : 3;
        int area[4] = {0, 0, mOpen->width, mOpen->height};
        if (words.size() != count) {
            return Fail(rect ? "rect X Y W H BAND SHADE" : "fill BAND SHADE");
        }
        for (int i = 0; rect && i < 4; ++i) {
            if (!Number(words[1 + static_cast<size_t>(i)], 0, kMaxSide, area[i])) {
                return Fail("rect X Y W H BAND SHADE, numbers 0 to 512");
            }
        }
        const int band = BandOf(words[count - 2]);
        int shade = 0;
        const int shades = band == 3   ? static_cast<int>(mOpen->fixed.size())
                           : band >= 0 ? kBandShades
                                       : 0;
        if (band < 0 || !Number(words[count - 1], 0, 255, shade) || shade >= shades) {
            return Fail(
                "BAND is secondary, primary, skin or fixed; SHADE 0-63 or a fixed "
                "colour given above");
        }
        const auto entry = static_cast<uint8_t>(EntryOf(band, shade));
        for (int y = area[1]; y < area[1] + area[3] && y < mOpen->height; ++y) {
            for (int x = area[0]; x < area[0] + area[2] && x < mOpen->width; ++x) {
                mOpen->indices[static_cast<size_t>(y * mOpen->width + x)] = entry;
            }
        }
        return true;
    }

    std::vector<CharTexture>& mTextures;
    std::string* mError;
    CharTexture* mOpen = nullptr;
};

// One tiled texture shape: 8-bit indices with the band palette, or 8-bit
// luminance.
bool BuildShape(const CharTexture& texture, bool luminance, std::vector<uint8_t>& bytes) {
    KilnShape::CreateStruct request;
    request.elementMask = KilnShape::kKindTexture;
    request.texelType = luminance ? kLuminance8 : kIndexed8;
    request.width = texture.width;
    request.height = texture.height;
    if (!luminance) {
        request.elementMask |= KilnShape::kKindClut;
        request.clutType = kClut5A3;
        request.clutCount = 256;
    }
    KilnShape::Shape shape = KilnShape::Shape::Create(request, 0);
    if (!shape) {
        return false;
    }
    unsigned char* texels = shape.GetTexture().GetData();
    for (size_t i = 0; i < texture.indices.size(); ++i) {
        texels[i] = luminance ? Luminance(texture.indices[i]) : texture.indices[i];
    }
    if (!luminance) {
        const std::vector<uint32_t> palette = BandPalette(texture);
        unsigned char* entries = shape.GetClut().GetData();
        for (size_t i = 0; i < palette.size(); ++i) {
            const uint32_t c = palette[i];
            const unsigned int entry =
                KilnShape::ARGB(255, static_cast<int>(c >> 16 & 255),
                                static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255))
                    .GetTexel5A3();
            entries[2 * i] = static_cast<unsigned char>(entry >> 8);
            entries[2 * i + 1] = static_cast<unsigned char>(entry);
        }
    }
    if (shape.InPlaceSwizzle() != 1) {
        shape.Destroy();
        return false;
    }
    return shapetool::StoreShape(shape, &bytes);
}

}  // namespace

bool ParseTextures(const std::string& text, std::vector<CharTexture>& textures,
                   std::string* error) {
    textures.clear();
    Reader reader(textures, error);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        ++reader.line;
        const size_t hash = line.find('#');
        std::istringstream words(line.substr(0, hash));
        std::vector<std::string> split;
        for (std::string word; words >> word;) {
            split.push_back(word);
        }
        if (!split.empty() && !reader.Line(split)) {
            return false;
        }
    }
    if (!reader.Finish()) {
        return false;
    }
    if (textures.empty()) {
        if (error != nullptr) {
            *error = "no texture";
        }
        return false;
    }
    return true;
}

std::vector<uint32_t> BandPalette(const CharTexture& texture) {
    std::vector<uint32_t> palette(256, 0);
    for (int band = 0; band < 3; ++band) {
        const uint32_t c = texture.bands[band];
        for (int s = 0; s < kBandShades; ++s) {
            // From 30 % of the colour at shade 0 to all of it at shade 63.
            const auto shade = [s](uint32_t channel) {
                return (channel * static_cast<uint32_t>(19 + s)) / 82;
            };
            palette[static_cast<size_t>(EntryOf(band, s))] =
                shade(c >> 16 & 255) << 16 | shade(c >> 8 & 255) << 8 | shade(c & 255);
        }
    }
    for (size_t i = 0; i < texture.fixed.size(); ++i) {
        palette[kFixedFirst + i] = texture.fixed[i];
    }
    return palette;
}

bool TextureMembers(const std::vector<CharTexture>& textures, std::vector<bigtool::Member>& members,
                    std::string* error) {
    shapetool::ShapeAllocatorScope allocator;
    members.clear();
    for (const CharTexture& texture : textures) {
        for (const bool luminance : {false, true}) {
            // "head_kit_m1t0" has the companion "headg_kit_m1t0".
            const std::string name =
                luminance ? texture.file.substr(0, 4) + "g" + texture.file.substr(4) : texture.file;
            shapetool::ShpEntry entry{name, {}};
            if (!BuildShape(texture, luminance, entry.bytes)) {
                if (error != nullptr) {
                    *error = "cannot build " + name;
                }
                return false;
            }
            members.push_back({name + ".gsh", shapetool::WriteShpFile({entry}), false});
        }
    }
    return true;
}

bool BuildTextureArchive(const std::string& text, std::vector<uint8_t>& archive,
                         std::string* error) {
    std::vector<CharTexture> textures;
    std::vector<bigtool::Member> members;
    bigtool::Archive written;
    if (!ParseTextures(text, textures, error) || !TextureMembers(textures, members, error) ||
        !bigtool::WriteArchive(members, bigtool::WriteOptions{}, written, error)) {
        return false;
    }
    archive = std::move(written.bytes);
    return true;
}

bool WriteTextureArchives(const fs::path& content, const fs::path& disc, int* files,
                          std::string* error) {
    const fs::path folder = content / "char";
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) {
        return true;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failure)) {
        const fs::path source = entry.path() / "textures.txt";
        if (!entry.is_directory() || !fs::is_regular_file(source, failure)) {
            continue;
        }
        std::string text;
        std::string reason;
        std::vector<uint8_t> archive;
        if (!host::ReadHostFile(source.string(), text, &reason) ||
            !BuildTextureArchive(text, archive, &reason)) {
            *error = source.string() + ": " + reason;
            return false;
        }
        const fs::path target =
            disc / "data/char" / (entry.path().filename().string() + "_texngc.big");
        fs::create_directories(target.parent_path(), failure);
        if (!host::WriteHostFile(target.string(), archive)) {
            *error = "cannot write " + target.string();
            return false;
        }
        ++*files;
    }
    return true;
}

}  // namespace chartex
