#include "effect_textures.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/ngc_graphics_man.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shape_recipe.h"

namespace renderscene {

void BindEffectTextures(std::initializer_list<tEffectTexture> wanted) {
    const std::string folder = std::string(ENCORE_CONTENT_DIR) + "/data/textures/tex.big";
    std::ifstream in(folder + "/effects.gsh.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!shapetool::BuildShapeFile(text.str(), folder, &bytes, &error)) {
        std::fprintf(stderr, "renderscene: effects.gsh: %s; the effects draw untextured\n",
                     error.c_str());
        return;
    }
    // The manager copies the texels it binds.
    const uint8_t* image = bytes.data();
    const KilnShape::ShapeFile file(image, static_cast<int>(bytes.size()));
    cNGCGraphicsMan& man = *TheGraphicsMan;
    for (int i = 0; i < file.GetEntryCount(); ++i) {
        int offset = 0;
        int length = 0;
        const char* name = nullptr;
        file.GetEntry(i, offset, length, name);
        if (name == nullptr) {
            break;
        }
        for (const tEffectTexture& texture : wanted) {
            if (std::strcmp(name, texture.name) == 0) {
                const KilnShape::Shape shape = KilnShape::Shape::InImage(image + offset, length);
                man.setEffectTexMap(texture.slot,
                                    man.AddTexture(&shape, texture.name, GM_TEXLOCK_NONE, true, -1),
                                    false);
            }
        }
    }
}

int AddContentPicture(const char* recipe, const char* name) {
    const std::filesystem::path path = std::filesystem::path(ENCORE_CONTENT_DIR) / recipe;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!in || !shapetool::BuildShapeFile(text.str(), path.parent_path(), &bytes, &error)) {
        std::fprintf(stderr, "renderscene: %s: %s; drawn without it\n", recipe,
                     error.empty() ? "cannot be read" : error.c_str());
        return -1;
    }
    const KilnShape::ShapeFile file(bytes.data(), static_cast<int>(bytes.size()));
    int offset = 0;
    int length = 0;
    const char* entry = nullptr;
    if (file.GetEntryCount() < 1) {
        return -1;
    }
    file.GetEntry(0, offset, length, entry);
    const KilnShape::Shape shape = KilnShape::Shape::InImage(bytes.data() + offset, length);
    return TheGraphicsMan->AddTexture(&shape, name, GM_TEXLOCK_NONE, true, -1);
}

}  // namespace renderscene
