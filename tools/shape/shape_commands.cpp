#include "shape_commands.h"

#include <cstdint>
#include <filesystem>
#include <sstream>

#include "host_file.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shape_recipe.h"

namespace shapetool {

namespace {

const char* KindName(int kind) {
    switch (kind) {
        case KilnShape::kShapeFileShp:
            return "Shp";
        case KilnShape::kShapeFileSsf:
            return "Ssf";
        case KilnShape::kShapeFileFnt:
            return "Fnt";
        case KilnShape::kShapeFileRiff:
            return "RIFF";
        case KilnShape::kShapeFileShpUpper:
            return "SHP";
        case KilnShape::kShapeFileBig:
            return "Big";
        default:
            return "unknown";
    }
}

const char* TypeName(int type) {
    switch (type) {
        case 16:
            return "L4";
        case 17:
            return "L8";
        case 18:
            return "AL44";
        case 19:
        case 48:
            return "AL88";
        case 20:
        case 49:
            return "565";
        case 21:
        case 50:
            return "5A3";
        case 22:
        case 51:
            return "8888";
        case 24:
            return "I4";
        case 25:
            return "I8";
        case 30:
            return "DXT1";
        default:
            return "?";
    }
}

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: encore-tool shape create OUT.gsh RECIPE [--embed NAME]\n"
                 "       encore-tool shape list FILE\n");
    return 2;
}

}  // namespace

std::string ListShapeFile(const std::vector<uint8_t>& file) {
    const KilnShape::ShapeFile shapeFile(file.data(), static_cast<int>(file.size()));
    std::ostringstream text;
    const int count = shapeFile.GetEntryCount();
    text << "kind " << shapeFile.GetKind() << " (" << KindName(shapeFile.GetKind()) << "), "
         << count << " entries\n";
    for (int i = 0; i < count; ++i) {
        int offset = 0;
        int size = 0;
        const char* name = nullptr;
        shapeFile.GetEntry(i, offset, size, name);
        text << "  " << i << " \"" << (name != nullptr ? name : "") << "\" offset " << offset
             << " size " << size << "\n";
        if (size == 0) {
            continue;
        }
        const KilnShape::Shape shape = KilnShape::Shape::InImage(file.data() + offset, size);
        for (KilnShape::ShapeElement e = shape.First(); e; e = e.GetNext()) {
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%05x", e.GetFlags());
            switch (e.GetElementType()) {
                case KilnShape::kKindTexture: {
                    const KilnShape::TextureElement t(e);
                    text << "    texture " << TypeName(t.GetType()) << " (" << t.GetType() << ") "
                         << t.GetWidth() << "x" << t.GetHeight() << " mips " << t.GetMipCount()
                         << (t.IsSwizzled() ? " tiled" : " linear") << " flags " << flags << "\n";
                    break;
                }
                case KilnShape::kKindClut: {
                    const KilnShape::ClutElement c(e);
                    text << "    palette " << TypeName(c.GetClutType()) << " (" << c.GetClutType()
                         << ") " << c.GetCount() << " entries"
                         << (c.IsSwizzled() ? " tiled" : " linear") << " flags " << flags << "\n";
                    break;
                }
                default:
                    text << "    element type " << e.GetTypeCode() << " size " << e.GetSize()
                         << " flags " << flags << "\n";
                    break;
            }
        }
    }
    return text.str();
}

std::string EmbedBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::ostringstream text;
    text << "// Written by encore-tool shape create --embed; do not edit.\n\n"
         << "#include <cstddef>\n\n"
         << "alignas(32) extern const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        text << (i % 12 == 0 ? "\n    " : " ") << static_cast<int>(bytes[i]) << ",";
    }
    text << "\n};\nextern const std::size_t " << name << "_size = " << bytes.size() << ";\n";
    return text.str();
}

int RunShapeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() >= 3 && arguments[0] == "create") {
        std::string embed;
        if (arguments.size() == 5 && arguments[3] == "--embed") {
            embed = arguments[4];
        } else if (arguments.size() != 3) {
            return Usage(err);
        }
        std::vector<uint8_t> recipe;
        if (!bigtool::ReadHostFile(arguments[2], recipe)) {
            std::fprintf(err, "shape: cannot read %s\n", arguments[2].c_str());
            return 1;
        }
        std::vector<uint8_t> file;
        std::string error;
        const std::string text(recipe.begin(), recipe.end());
        if (!BuildShapeFile(text, std::filesystem::path(arguments[2]).parent_path(), &file,
                            &error)) {
            std::fprintf(err, "shape: %s: %s\n", arguments[2].c_str(), error.c_str());
            return 1;
        }
        if (!embed.empty()) {
            const std::string source = EmbedBytes(file, embed);
            file.assign(source.begin(), source.end());
        }
        if (!bigtool::WriteHostFile(arguments[1], file)) {
            std::fprintf(err, "shape: cannot write %s\n", arguments[1].c_str());
            return 1;
        }
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "list") {
        std::vector<uint8_t> file;
        if (!bigtool::ReadHostFile(arguments[1], file)) {
            std::fprintf(err, "shape: cannot read %s\n", arguments[1].c_str());
            return 1;
        }
        std::fputs(ListShapeFile(file).c_str(), out);
        return 0;
    }
    return Usage(err);
}

}  // namespace shapetool
