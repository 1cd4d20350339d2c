#include "roster_scene.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character_scenes.h"
#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "core/memory/MemorySystem.h"
#include "figure.h"
#include "figure_archives.h"
#include "gamedata/characters/CharacterTypes.h"
#include "host/host_file.h"
#include "render/DeferMan.h"
#include "render/ngc_graphics_man.h"

namespace renderscene {

namespace {

constexpr int kShaderPlayerQOX = 13;
constexpr int kStageRampSlot = 17;
constexpr float kSpacing = 62.0f;

struct RosterFigure {
    std::vector<std::unique_ptr<tMdfPart>> parts;
    cAnimModel model;
    int32_t textures[4] = {-1, -1, -1, -1};
};

struct Roster {
    RosterFigure figures[kCharacterCount];
};

Roster* gRoster = nullptr;

// One flat RGBA8 texture of 8 × 4 texels, or the cel ramp.
int FlatTexture(const char* name, uint32_t rgb, bool ramp) {
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    auto* texels =
        static_cast<uint8_t*>(operator new[](static_cast<size_t>(kWidth * kHeight * 4), 0, 32));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int at = (y / 4) * (kWidth / 4) * 64 + (x / 4) * 64 + ((y % 4) * 4 + x % 4) * 2;
            const float shade =
                ramp ? (0.3f + 0.1f * static_cast<float>(x)) * (1.0f - 0.2f * static_cast<float>(y))
                     : 1.0f;
            texels[at] = 255;
            texels[at + 1] = static_cast<uint8_t>(static_cast<float>((rgb >> 16) & 255) * shade);
            texels[at + 32] = static_cast<uint8_t>(static_cast<float>((rgb >> 8) & 255) * shade);
            texels[at + 33] = static_cast<uint8_t>(static_cast<float>(rgb & 255) * shade);
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels), name, kWidth, kHeight,
                                      0, GM_TEXFMT_RGBA8, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE,
                                      true, true, -1);
}

// The colour a texture of the source fills with ("fill BAND"): the band's
// colour line of that texture; grey when the source does not say.
uint32_t FillColour(const std::string& source, const std::string& texture) {
    std::istringstream in(source);
    std::string line;
    bool inside = false;
    std::string bands[3];  // secondary, primary, skin
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "texture") {
            std::string name;
            words >> name;
            inside = name == texture;
        } else if (inside && (word == "secondary" || word == "primary" || word == "skin")) {
            words >> bands[word == "secondary" ? 0 : word == "primary" ? 1 : 2];
        } else if (inside && word == "fill") {
            std::string band;
            words >> band;
            const std::string& colour = bands[band == "secondary" ? 0 : band == "primary" ? 1 : 2];
            return colour.empty()
                       ? 0x808080u
                       : static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16));
        }
    }
    return 0x808080u;
}

// Character c's body row of the content table, or as modelled.
void BodyRow(int c, float& shape, float scale[3]) {
    shape = 0.0f;
    scale[0] = scale[1] = scale[2] = 1.0f;
    std::string text;
    if (!host::ReadHostFile(std::string(ENCORE_CONTENT_DIR) + "/data/char/bodyshapes.txt", text)) {
        return;
    }
    std::istringstream in(text);
    int character = 0;
    float values[4] = {};
    while (in >> character >> values[0] >> values[1] >> values[2] >> values[3]) {
        if (character == c) {
            shape = values[0];
            scale[0] = values[1];
            scale[1] = values[2];
            scale[2] = values[3];
        }
    }
}

bool BuildFigure(int c, RosterFigure& figure) {
    std::string name = CACCharacterName(c);
    for (char& letter : name) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    const std::string folder = std::string(ENCORE_CONTENT_DIR) + "/char/" + name;
    mdfgen::Figure source;
    std::string textures;
    if (!mdfgen::ReadFigure(folder + "/figure.txt", source, nullptr) ||
        !mdfgen::LoadFigureParts(source, figure.parts) ||
        !host::ReadHostFile(folder + "/textures.txt", textures)) {
        return false;
    }
    const char* bodyParts[4] = {"body", "head", "legs", "shoe"};
    int32_t keys[4];
    for (int k = 0; k < 4; ++k) {
        const std::string texture = std::string(bodyParts[k]) + "_" + name + "_m1t0";
        figure.textures[k] = FlatTexture(bodyParts[k], FillColour(textures, texture), false);
        keys[k] = static_cast<int32_t>(mdfgen::TagCode(bodyParts[k]));
    }
    float shape = 0.0f;
    BodyRow(c, shape, figure.model.mScale);
    figure.model.init(static_cast<int>(figure.parts.size()) + 1);
    for (auto& part : figure.parts) {
        figure.model.addModelPart(0, &part->header, shape, 0);
    }
    return figure.model.compile(keys, figure.textures, true);
}

}  // namespace

void DrawRosterLineup() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.1f, 0.1f, 0.2f});
    if (gRoster == nullptr) {
        gRoster = new Roster;
        for (int c = 0; c < kCharacterCount; ++c) {
            RosterFigure& figure = gRoster->figures[c];
            if (!BuildFigure(c, figure)) {
                std::fprintf(stderr, "roster-lineup: character %d did not build\n", c);
                continue;
            }
            PoseBind(figure.model);
            // Side by side in roster order, Kit on the left as the camera
            // (looking down -z, x turned) sees them.
            const float x = (5.0f - static_cast<float>(c)) * kSpacing;
            figure.model.applyOffset(t4Vector(x, 0.0f, 0.0f, 0.0f));
        }
        man.setEffectTexMap(kStageRampSlot, FlatTexture("ramp", 0xFFFFFFu, true));
        man.mCelStageLight = [](cNGCGraphicsMan::tCelLight& light) {
            light.colour[0] = 1.0f;
            light.colour[1] = 0.95f;
            light.colour[2] = 0.9f;
            light.direction = t3Vector(-200.0f, 300.0f, 400.0f);
            return true;
        };
        man.SetupCelShading(0);
    }
    man.SetViewportPerspective(0.7f, 10.0f, 3000.0f, 640.0f / 448.0f);
    t4Matrix view = t4mat::Identity;
    view.m[0][0] = -1.0f;
    view.m[2][2] = -1.0f;
    view.m[3][1] = -95.0f;
    view.m[3][2] = 560.0f;
    man.SetView(view);
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, static_cast<uint32_t>(GM_LAYER_WORLD));
    DS_SET(state, 2, ALPHASORTKEY, 100u);
    for (RosterFigure& figure : gRoster->figures) {
        if (!figure.model.isCompiled()) {
            continue;
        }
        tAnimModelRenderPart records[cAnimModel::kMaxRenderParts];
        const int count = figure.model.buildRenderPartList(0, records, cAnimModel::kMaxRenderParts,
                                                           nullptr, 0, 0);
        for (int k = 0; k < count; ++k) {
            man.PushDrawState();
            man.DrawCharModel(&records[k], kShaderPlayerQOX, false, 1.0f, t4Vector(1, 1, 1, 1));
            man.PopDrawState();
        }
    }
    man.PopDrawState();
}

void FinishRosterLineup() {
    delete gRoster;
    gRoster = nullptr;
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mCelStageLight = nullptr;
    }
}

}  // namespace renderscene
