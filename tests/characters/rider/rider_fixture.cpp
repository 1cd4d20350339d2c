/*
 * Builds small compiled character models from lists of bone names, and records what a character
 * asks of its renderer and its game. Each recorded draw copies the draw state on top of a stack,
 * so tests can check layer, culling and blend without a graphics manager. The game answers camera
 * and instance queries from lists the test fills. Before the first test runs, the character code
 * is pointed at the plain model table.
 */
#include "rider_fixture.h"

#include <gtest/gtest.h>

#include "characters/rider/rider_services.h"
#include "model_fixture.h"

namespace rider_test {

tBuiltModel BuildModel(const std::vector<tPartRecipe>& recipes) {
    tBuiltModel built;
    for (const tPartRecipe& recipe : recipes) {
        mdfgen::Part part = model_test::SimplePart(recipe.partId, model_test::Chain(recipe.bones));
        part.flags = recipe.alternate ? 1 : 0;
        built.parts.push_back(model_test::Load(part));
    }
    built.model = std::make_unique<cAnimModel>();
    built.model->init(static_cast<int>(recipes.size()) + 1);
    for (size_t k = 0; k < recipes.size(); ++k) {
        // Parts are held by unique_ptr, so the header addresses handed over here stay good when
        // built is returned. EXPECT is used because a fatal ASSERT cannot leave a function that
        // returns a value.
        EXPECT_TRUE(built.model->addModelPart(recipes[k].level, &built.parts[k]->header, 0.0f,
                                              recipes[k].kind));
    }
    EXPECT_TRUE(built.model->compile({}, nullptr, true));
    return built;
}

tBuiltModel GirlModel() {
    return BuildModel({{0, {"master", "girl_submaster", "girl_spine1", "girl_spine2", "girl_neck"}},
                       {1, {"girl_head", "tongue"}}});
}

void cRecordingRenderer::DrawCharModel(const tAnimModelRenderPart&, int32_t shader, float intensity,
                                       const t4Vector& tint) {
    const tRiderDrawState state = states.empty() ? tRiderDrawState{} : states.back();
    draws.push_back({false, shader, intensity, tint, state.layer, state.culling, state.alphaBlend});
}

void cRecordingRenderer::DrawCharShadowModel(const tAnimModelRenderPart&, float strength) {
    const tRiderDrawState state = states.empty() ? tRiderDrawState{} : states.back();
    draws.push_back(
        {true, -1, strength, t4Vector(0, 0, 0, 0), state.layer, state.culling, state.alphaBlend});
}

void cRecordingRenderer::PushDrawState(const tRiderDrawState& state) {
    states.push_back(state);
}

void cRecordingRenderer::PopDrawState() {
    // An unmatched pop fails the test and returns before pop_back touches an empty vector.
    ASSERT_FALSE(states.empty());
    states.pop_back();
}

bool cRecordingGame::viewCameraPosition(int32_t view, t4Vector& position) {
    if (view < 0 || static_cast<size_t>(view) >= cameras.size()) {
        return false;
    }
    position = cameras[static_cast<size_t>(view)];
    return true;
}

tInstanceRecord* cRecordingGame::worldInstance(uint64_t hash) {
    for (const auto& [key, instance] : instances) {
        if (key == hash) {
            return instance;
        }
    }
    return nullptr;
}

}  // namespace rider_test

namespace {

// The characters here are bound to models the tests build and place by hand,
// not to the character-model manager's streamed slots.
class cHandSetModels final : public ::testing::Environment {
public:
    void SetUp() override { SetRiderModelSource(&RiderModelTable()); }
    void TearDown() override { SetRiderModelSource(nullptr); }
};

// Registering during static initialisation gets the environment in before the tests run;
// googletest owns and deletes it.
[[maybe_unused]] ::testing::Environment* const gHandSetModels =
    ::testing::AddGlobalTestEnvironment(new cHandSetModels);

}  // namespace
