// The disc's glitter layer ("glit" in the effect pictures' recipe) against
// what the glitter shader makes of it: the shader scrolls two copies of the
// layer in different directions and lights a texel only where both copies
// are dark (half of each added, times four, then four times what is left of
// one). A layer bright everywhere never sparkles; one dark everywhere floods
// the outfit. Followed over a minute of frames at both scroll scales, some
// texel of a tile must light in nearly every frame, and never more than a
// fifth of them (all the specks light together when the copies line up).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shape_recipe.h"

namespace {

namespace fs = std::filesystem;

const shapetool::RecipeShape* FindShape(const std::vector<shapetool::RecipeShape>& shapes,
                                        const std::string& name) {
    for (const shapetool::RecipeShape& shape : shapes) {
        if (shape.name == name) {
            return &shape;
        }
    }
    return nullptr;
}

// The brightness of the layer's texel, wrapped as the glitter repeats it.
float Texel(const shapetool::RecipeShape& layer, int x, int y) {
    const int w = layer.width;
    const int h = layer.height;
    const shapetool::Rgba8& c =
        layer.canvas[static_cast<size_t>(((y % h + h) % h) * w + ((x % w) + w) % w)];
    return static_cast<float>(c.r) / 255.0f;
}

// The glitter shader's first three stages on the two copies' texels.
float GlitterLight(float first, float second) {
    const float both = std::clamp(4.0f * (0.5f * first + 0.5f * second), 0.0f, 1.0f);
    return std::clamp(4.0f * (1.0f - both), 0.0f, 1.0f);
}

TEST(GlitterLayer, SparklesComeAndGoButNeverAllAtOnceNorEverywhere) {
    const fs::path folder = fs::path(ENCORE_CONTENT_DIR) / "data/textures/tex.big";
    std::ifstream in(folder / "effects.gsh.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<shapetool::RecipeShape> shapes;
    std::string error;
    ASSERT_TRUE(shapetool::ParseRecipe(text.str(), folder, &shapes, &error)) << error;
    const shapetool::RecipeShape* layer = FindShape(shapes, "glit");
    ASSERT_NE(layer, nullptr);
    ASSERT_GT(layer->width, 0);
    ASSERT_GT(layer->height, 0);
    const int texels = layer->width * layer->height;

    // The scroll of each copy per frame, in repeats of the layer, and the
    // scales the model draw uses (game clock 3, graphics clock 6).
    constexpr float kFirst[2] = {-1.1f / 250.0f, 1.15f / 250.0f};
    constexpr float kSecond[2] = {1.1666f / 250.0f, -1.1f / 250.0f};
    for (const float scale : {3.0f, 6.0f}) {
        SCOPED_TRACE(scale);
        int dark = 0;
        int most = 0;
        constexpr int kFrames = 3600;
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto t = static_cast<float>(frame);
            const auto shift = [&](const float* speed, int axis, int size) {
                return static_cast<int>(std::lround(speed[axis] * t * scale * size));
            };
            const int x1 = shift(kFirst, 0, layer->width);
            const int y1 = shift(kFirst, 1, layer->height);
            const int x2 = shift(kSecond, 0, layer->width);
            const int y2 = shift(kSecond, 1, layer->height);
            int lit = 0;
            for (int y = 0; y < layer->height; ++y) {
                for (int x = 0; x < layer->width; ++x) {
                    if (GlitterLight(Texel(*layer, x + x1, y + y1), Texel(*layer, x + x2, y + y2)) >
                        0.5f) {
                        ++lit;
                    }
                }
            }
            dark += lit == 0 ? 1 : 0;
            most = std::max(most, lit);
        }
        EXPECT_LE(dark, kFrames / 20) << "frames without a sparkle";
        EXPECT_LE(most, texels / 5) << "texels lit at once";
    }
}

}  // namespace
