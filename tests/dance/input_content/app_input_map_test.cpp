// The application's loader compiles the input map from the disc through the
// engine's file layer, and a pad cache not yet initialised feeds a player's
// pad no values.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "dance/input/Input.h"
#include "dance/input/InputMap.h"
#include "dance/input/InputPad.h"
#include "dance/input/InputStates.h"
#include "files_fixture.h"
#include "gameflow/kvt_app.h"
#include "dance/pad/PadCache.h"

namespace {

std::string ContentFile(const std::string& relative) {
    std::ifstream in(std::string(ENCORE_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AppInputMap, LoadsTheMapAndItsIncludeFromTheDisc) {
    filestest::DiscDirectory disc;
    disc.Write("data/config/input1.cfg", ContentFile("data/config/input1.cfg"));
    disc.Write("data/config/dance.cfg", ContentFile("data/config/dance.cfg"));
    filestest::RunWithEngineFiles(disc, [&] {
        cKVTApp app;
        std::unique_ptr<cInputMap> map(app.loadInputMap("data/config/input1.cfg"));
        ASSERT_NE(map, nullptr);
        for (int32_t state = 0; state < kNumInputStates; ++state) {
            EXPECT_GE(map->codeOffset(state), 0) << kInputStateNames[state];
        }
        EXPECT_EQ(map->codeCapacity(), map->codeUsed());

        cInputPad pad;
        cInput input(&pad, map.get());
        float values[13] = {};
        values[8] = 1.0f;  // plus
        for (int update = 0; update < 4; ++update) {
            pad.update(13, values);
        }
        EXPECT_TRUE(input.getState(eInputStates::MenuButton));

        // A cache that has not been initialised has no values: the pad is
        // left at rest.
        auto cache = std::make_unique<cPadCache>();
        pad.update(cache->numButtons(0), cache->buttonValues(0));
        EXPECT_EQ(pad.mCount, 0);
        EXPECT_FALSE(input.getState(eInputStates::VexStart));

        // A missing map gives a map whose every state reads 0.
        std::unique_ptr<cInputMap> missing(app.loadInputMap("data/config/none.cfg"));
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->codeOffset(0), -1);
        EXPECT_EQ(missing->codeUsed(), 0);
        EXPECT_EQ(missing->getValue(&pad, static_cast<int32_t>(eInputStates::MenuButton)), 0.0f);
    });
}

}  // namespace
