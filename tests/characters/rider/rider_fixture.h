#pragma once

// Small characters for the on-stage character tests: models whose parts
// carry a layout's bone names, a renderer that records what a character
// draws, and a game that records its render-state queries.

#include <memory>
#include <string>
#include <vector>

#include "characters/model/AnimModel.h"
#include "characters/model/MdfArchive.h"
#include "characters/rider/rider_render.h"
#include "characters/rider/rider_services.h"

namespace rider_test {

// One model part level to add: part id, bone names (a chain), level, kind,
// and whether the level carries the alternate-level flag.
struct tPartRecipe {
    int partId;
    std::vector<std::string> bones;
    int level = 0;
    int kind = 0;
    bool alternate = false;
};

// A compiled model and the parts it was built from (kept alive with it).
struct tBuiltModel {
    std::vector<std::unique_ptr<tMdfPart>> parts;
    std::unique_ptr<cAnimModel> model;
};

tBuiltModel BuildModel(const std::vector<tPartRecipe>& recipes);

// The girls' layout (characters 0-3, 9, 10): spine, neck and head bones in
// parts 0 and 1, enough for the landmarks the spine aim asks for.
tBuiltModel GirlModel();

struct tDraw {
    bool shadow;
    int32_t shader;
    float intensity;
    t4Vector tint;
    int32_t layer;  // of the draw state in force
    bool culling;
    int32_t alphaBlend;
};

class cRecordingRenderer final : public iRiderRenderer {
public:
    void DrawCharModel(const tAnimModelRenderPart& part, int32_t shader, float intensity,
                       const t4Vector& tint) override;
    void DrawCharShadowModel(const tAnimModelRenderPart& part, float strength) override;
    void PushDrawState(const tRiderDrawState& state) override;
    void PopDrawState() override;
    int32_t ClipBoundBox(const t4Vector&, const t4Vector&) override { return clipResult; }
    int32_t ShaderIndex(eRiderShader shader) override { return 100 + shader; }
    void ReflectionTint(float rgb[3]) override {
        for (int c = 0; c < 3; ++c) {
            rgb[c] = reflectionTint[c];
        }
    }
    bool CharacterReflectionsDisabled() override { return reflectionsDisabled; }
    void ResetDrawState() override { ++resets; }

    std::vector<tDraw> draws;
    std::vector<tRiderDrawState> states;
    int32_t clipResult = 0;
    float reflectionTint[3] = {1.0f, 1.0f, 1.0f};
    bool reflectionsDisabled = false;
    int resets = 0;
};

// Installs a renderer for the test's lifetime.
struct tRendererScope {
    explicit tRendererScope(iRiderRenderer* renderer) { SetRiderRenderer(renderer); }
    ~tRendererScope() { SetRiderRenderer(nullptr); }
};

class cRecordingGame final : public iRiderGame {
public:
    bool inFrontEnd() override { return frontEnd; }
    bool viewCameraPosition(int32_t view, t4Vector& position) override;
    tInstanceRecord* worldInstance(uint64_t hash) override;

    bool frontEnd = false;
    std::vector<t4Vector> cameras;
    // Instances by name hash.
    std::vector<std::pair<uint64_t, tInstanceRecord*>> instances;
};

struct tGameScope {
    explicit tGameScope(iRiderGame* game) { SetRiderGame(game); }
    ~tGameScope() { SetRiderGame(nullptr); }
};

}  // namespace rider_test
