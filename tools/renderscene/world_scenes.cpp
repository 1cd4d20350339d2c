#include "world_scenes.h"

#include <cstring>
#include <new>

#include "core/files/ByteOrder.h"
#include "core/memory/Allocators.h"
#include "core/memory/MemorySystem.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/ngc_graphics_man.h"
#include "world/cTexFlipModifier.h"
#include "world/cUVScrollModifier.h"
#include "world/tModifierBlock.h"

namespace renderscene {

namespace {

constexpr uint32_t kPositions = 0;   // 4 × 6 bytes
constexpr uint32_t kTexCoords = 32;  // 4 × 8 bytes
constexpr uint32_t kLists = 64;      // one 32-byte list per part
constexpr uint32_t kListBytes = 32;

uint8_t* NewGxBytes(size_t size) {
    if (Memory::generalAllocator_Mem1.isInitialised()) {
        return new (0, 32) uint8_t[size];
    }
    return new (std::nothrow) uint8_t[size];
}

void PutFloat(uint8_t* at, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    JX::Endian::big_put(at, bits, 4);
}

// The table entry nearest -z.
uint8_t FacingNormal() {
    int best = 0;
    float bestZ = -2.0f;
    for (int i = 0; i < kNormalSphereCount; ++i) {
        float n[3];
        NormalSphereEntry(i, n);
        if (-n[2] > bestZ) {
            bestZ = -n[2];
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

WorldSquareModel::WorldSquareModel(int parts, float half, uint32_t modelFlags) {
    const uint32_t size = kLists + kListBytes * static_cast<uint32_t>(parts);
    m_bytes = NewGxBytes(size);
    if (m_bytes == nullptr) {
        return;
    }
    std::memset(m_bytes, 0, size);
    // The order that faces the camera across the view's depth flip.
    static const float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (uint32_t v = 0; v < 4; ++v) {
        for (int c = 0; c < 2; ++c) {
            const auto coordinate = static_cast<int16_t>(kCorners[v][c] * half);
            JX::Endian::big_put(m_bytes + kPositions + 6 * v + 2 * c,
                                static_cast<uint16_t>(coordinate), 2);
            PutFloat(m_bytes + kTexCoords + 8 * v + 4 * c, kCorners[v][c] > 0 ? 1.0f : 0.0f);
        }
    }
    const uint8_t normal = FacingNormal();
    m_model.m_flags = modelFlags;
    m_model.m_vertexCount = 4;
    m_model.m_texCoordCount = 4;
    m_model.m_positions = {m_bytes + kPositions, 24};
    m_model.m_texCoords = {m_bytes + kTexCoords, 32};
    m_model.m_displayData = {m_bytes + kLists, kListBytes * static_cast<uint32_t>(parts)};
    for (int p = 0; p < parts; ++p) {
        uint8_t* list = m_bytes + kLists + kListBytes * static_cast<uint32_t>(p);
        list[0] = kWorldQuadOpcode;
        list[2] = 4;
        for (uint8_t v = 0; v < 4; ++v) {
            uint8_t* vertex = list + 3 + kWorldListVertexBytes * v;
            vertex[1] = v;
            vertex[2] = normal;
            vertex[4] = v;
            vertex[6] = v;
        }
        tModelPart part;
        part.m_mesh = p;
        m_model.m_parts.push_back(part);
        tMeshGroup group;
        group.m_material = static_cast<int16_t>(p);
        group.m_displayListOffset = kListBytes * static_cast<uint32_t>(p);
        group.m_displayListSize = kListBytes;
        m_model.m_meshes.push_back(tMeshRecord{{group}});
    }
    m_materials.resize(static_cast<size_t>(parts));
    m_instance.m_visibility = 1.0f;
    m_instance.m_scale = 1.0f;
    link();
}

WorldSquareModel::~WorldSquareModel() {
    delete[] m_bytes;
}

void WorldSquareModel::link() {
    tMaterialBlockRecord& block = m_model.m_materialBlock;
    block.m_materials.assign(m_materials.size(), kNoResourceID);
    block.m_records.clear();
    for (const tMaterialRecord& material : m_materials) {
        block.m_records.push_back(&material);
    }
    m_instance.m_model = m_bytes != nullptr ? &m_model : nullptr;
    m_instance.m_materialBlock = &block;
}

// ---------------------------------------------------------------------------
// The scene

namespace {

struct Kind {
    uint32_t materialFlags;
    uint32_t modelFlags;
};

// Left to right, the far row then the near one: plain, cut-out, blended,
// additive; unfogged, incidence, reflective, scrolling.
constexpr Kind kKinds[8] = {
    {0, 0},
    {kMaterialCutOut, 0},
    {kMaterialBlended, 0},
    {kMaterialAdditive, 0},
    {0, kModelUnfogged},
    {kMaterialIncidence, 0},
    {0x200000, 0},
    {kMaterialAnimated, 0},
};

struct WorldScene {
    std::vector<std::unique_ptr<WorldSquareModel>> models;
    int base = -1;
    int lightMap = -1;
    int environment = -1;
};

WorldScene* gWorld = nullptr;

// An 8 × 8 RGBA8 texture whose texel (x, y) is `colour(x, y)` (red,
// green, blue, alpha).
template <class Colour>
int AddPattern(const char* name, Colour colour) {
    constexpr int kSide = 8;
    auto* texels = static_cast<uint8_t*>(operator new[](kSide* kSide * 4, 0, 32));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint8_t* c = colour(x, y);
            // RGBA8 tiles of 4 × 4 texels: AR then GB halves of 32 bytes.
            const int tile = (y / 4) * (kSide / 4) + x / 4;
            const int at = tile * 64 + ((y % 4) * 4 + x % 4) * 2;
            texels[at] = c[3];
            texels[at + 1] = c[0];
            texels[at + 32] = c[1];
            texels[at + 33] = c[2];
        }
    }
    return TheGraphicsMan->AddTexture(reinterpret_cast<const char*>(texels), name, kSide, kSide, 0,
                                      GM_TEXFMT_RGBA8, GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, true,
                                      true, -1);
}

// A checker of two colours with their alphas, two texels a square.
int AddChecker(const char* name, const uint8_t a[4], const uint8_t b[4]) {
    return AddPattern(name, [a, b](int x, int y) { return ((x / 2 + y / 2) % 2 == 0) ? a : b; });
}

void BuildScene(WorldScene& scene) {
    const uint8_t orange[4] = {240, 140, 40, 255};
    const uint8_t clear[4] = {40, 90, 220, 40};  // below the cut-out's 64
    scene.base = AddChecker("world_base", orange, clear);
    const uint8_t grey[4] = {128, 128, 128, 255};
    scene.lightMap = AddChecker("world_light", grey, grey);
    const uint8_t sky[4] = {120, 220, 255, 255};
    const uint8_t dusk[4] = {90, 40, 160, 255};
    scene.environment = AddChecker("world_env", sky, dusk);
    for (int k = 0; k < 8; ++k) {
        auto model = std::make_unique<WorldSquareModel>(1, 60.0f, kKinds[k].modelFlags);
        tMaterialRecord& material = model->m_materials[0];
        material.m_textureIds[0] = static_cast<int16_t>(scene.base);
        material.m_textureIds[1] = static_cast<int16_t>(scene.lightMap);
        material.m_textureIds[2] = static_cast<int16_t>(scene.environment);
        material.m_flags = kKinds[k].materialFlags;
        // Scrolling: half a texture a second along u, a swing along v.
        material.m_values[1] = 0.25f;
        material.m_values[3] = 2.0f;
        material.m_values[4] = 0.5f;
        // The far row stands deeper in the fog than the near one; both are
        // turned a little so incidence and reflection vary across them.
        const int column = k % 4;
        const bool far = k < 4;
        t4Matrix& m = model->m_instance.m_matrix;
        m = t4mat::Identity;
        const float turn = 0.35f;
        m.m[0][0] = 1.0f - turn * turn / 2.0f;
        m.m[0][2] = turn;
        m.m[2][0] = -turn;
        m.m[2][2] = 1.0f - turn * turn / 2.0f;
        m.m[3][0] = -225.0f + 150.0f * static_cast<float>(column);
        m.m[3][1] = far ? 80.0f : -80.0f;
        m.m[3][2] = far ? 700.0f : 450.0f;
        scene.models.push_back(std::move(model));
    }
}

}  // namespace

void DrawWorldMaterials() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.2f, 0.2f, 0.25f});
    if (gWorld == nullptr) {
        gWorld = new WorldScene;
        BuildScene(*gWorld);
    }
    man.mGameFrame = 30;  // half a second of scrolling
    // Warm grey fog from 300 units to 1,200 over the world layer (view 0's
    // column of the render settings).
    using Core = cGraphicsManCore<cNGCGraphicsMan>;
    const float fog[6][2] = {{Core::kFogRed, 0.55f},   {Core::kFogGreen, 0.5f},
                             {Core::kFogBlue, 0.45f},  {Core::kFogDensity, 20.0f},
                             {Core::kFogNear, 300.0f}, {Core::kFogFar, 1200.0f}};
    for (const auto& setting : fog) {
        man.mRenderSettings[static_cast<int>(setting[0])][12] = setting[1];
    }
    man.SetViewportPerspective(0.9f, 10.0f, 3000.0f, 640.0f / 448.0f);
    man.IdentityView();
    for (const auto& model : gWorld->models) {
        man.RenderModel(&model->m_instance, nullptr, nullptr, 0);
    }
}

void FinishWorldMaterials() {
    delete gWorld;
    gWorld = nullptr;
}

namespace {

// Four squares with modifier blocks, as moving world objects carry them:
// two UV scrolls of one setting at two times, two texture flips likewise.
struct ModifierScene {
    std::vector<std::unique_ptr<WorldSquareModel>> models;
    std::vector<std::unique_ptr<tModifierBlock>> blocks;
};

ModifierScene* gModifiers = nullptr;

void BuildModifierScene(ModifierScene& scene) {
    const uint8_t grey[4] = {128, 128, 128, 255};
    const int lightMap = AddChecker("mod_light", grey, grey);
    // The scroll's picture: a yellow stripe two texels wide on dark blue,
    // so a shift along u shows.
    const int stripe = AddPattern("mod_stripe", [](int x, int) {
        static const uint8_t kYellow[4] = {250, 210, 40, 255};
        static const uint8_t kBlue[4] = {30, 50, 120, 255};
        return x < 2 ? kYellow : kBlue;
    });
    // The flip's three frames: red, green and blue checkers.
    const uint8_t white[4] = {235, 235, 235, 255};
    const uint8_t frames[3][4] = {{220, 50, 50, 255}, {50, 200, 70, 255}, {60, 90, 230, 255}};
    const char* names[3] = {"mod_flip0", "mod_flip1", "mod_flip2"};
    std::vector<int16_t> flipList;
    for (int f = 0; f < 3; ++f) {
        flipList.push_back(static_cast<int16_t>(AddChecker(names[f], frames[f], white)));
    }
    // Mode 6 scrolls half a texture's width in its first phase at most
    // 0.04 an update; 30 updates reach the middle of the phase (0.5 s), 45
    // three quarters of it. The flip steps every ten updates: 10 and 20
    // updates show frames 1 and 2.
    const int updates[4] = {30, 45, 10, 20};
    for (int k = 0; k < 4; ++k) {
        auto model = std::make_unique<WorldSquareModel>(1, 60.0f);
        tMaterialRecord& material = model->m_materials[0];
        const bool scroll = k < 2;
        material.m_textureIds[0] = scroll ? static_cast<int16_t>(stripe) : flipList[0];
        material.m_textureIds[1] = static_cast<int16_t>(lightMap);
        if (!scroll) {
            material.m_hasFlipList = true;
            material.m_flipList = flipList;
        }
        t4Matrix& m = model->m_instance.m_matrix;
        m = t4mat::Identity;
        m.m[3][0] = k % 2 == 0 ? -75.0f : 75.0f;  // this view shows +x on the right
        m.m[3][1] = scroll ? 70.0f : -70.0f;
        m.m[3][2] = 260.0f;
        auto block = std::make_unique<tModifierBlock>();
        if (scroll) {
            block->m_uvScroll = new cUVScrollModifier;
            block->m_uvScroll->m_mode = kUVScrollEasedPingPong;
            block->m_uvScroll->m_onTime = 1.0f;
            block->m_uvScroll->m_velocity = t2Vector(0.04f, 0.0f);
        } else {
            block->m_texFlip = new cTexFlipModifier(&model->m_instance, 3);
            block->m_texFlip->m_mode = kTexFlipSteady;
            block->m_texFlip->m_rate = 0.1f;
            block->m_texFlip->setTexIndex(0);
        }
        for (int u = 0; u < updates[k]; ++u) {
            block->preUpdate();
        }
        scene.models.push_back(std::move(model));
        scene.blocks.push_back(std::move(block));
    }
}

}  // namespace

void DrawWorldModifiers() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.2f, 0.2f, 0.25f});
    if (gModifiers == nullptr) {
        gModifiers = new ModifierScene;
        BuildModifierScene(*gModifiers);
    }
    man.SetViewportPerspective(0.9f, 10.0f, 3000.0f, 640.0f / 448.0f);
    man.IdentityView();
    // What a moving node hands the renderer: the scroll's texture matrix
    // and the flip's own copy of the materials. The model drawing makes
    // each material's own scroll stage 0's texture matrix in its place, so
    // the scroll's squares show their texture unmoved.
    for (size_t k = 0; k < gModifiers->models.size(); ++k) {
        const tInstanceRecord& instance = gModifiers->models[k]->m_instance;
        const tModifierBlock& block = *gModifiers->blocks[k];
        t4Matrix textureMatrix;
        const t4Matrix* scroll = nullptr;
        if (block.m_uvScroll != nullptr) {
            block.m_uvScroll->getTextureMat(textureMatrix);
            scroll = &textureMatrix;
        }
        const tMaterialBlockRecord* materials =
            block.m_texFlip != nullptr ? &block.m_texFlip->m_materials : instance.m_materialBlock;
        man.RenderModel(&instance, materials, instance.m_matrix, 1.0f, nullptr, scroll, 0);
    }
}

void FinishWorldModifiers() {
    delete gModifiers;
    gModifiers = nullptr;
}

}  // namespace renderscene
