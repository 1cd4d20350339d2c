// The YUV frame drawer on the host's graphics pipe: the colour its four TEV
// stages give, where and how tall the frame is drawn, and which frames it
// hands back to the core.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/machine.h"
#include "host/video.h"
#include "movie/VideoRenderable.h"
#include "movieplayer/VideoRenderer.h"
#include "picture_compare.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/DrawState.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/vi.h"

namespace {

using qz::movie::VideoRenderable;

constexpr uint32_t kMovieLayer = 15;

// A frame of one flat colour in the layout the game's frame memory gives.
struct FlatFrame {
    std::vector<uint8_t> block;
    VideoRenderable frame;

    FlatFrame(uint32_t width, uint32_t height, uint8_t y, uint8_t u, uint8_t v)
        : block(width * height * 3 / 2) {
        std::fill(block.begin(), block.begin() + width * height, y);
        std::fill(block.begin() + width * height, block.begin() + width * height * 5 / 4, u);
        std::fill(block.begin() + width * height * 5 / 4, block.end(), v);
        frame.mBufferCount = 3;
        frame.mPlanes[0] = block.data();
        frame.mPlanes[1] = block.data() + width * height;
        frame.mPlanes[2] = block.data() + width * height * 5 / 4;
        frame.mWidth = width;
        frame.mHeight = height;
        frame.mFormat = VideoRenderable::kColorSpaceYuv420PlanarTiled;
        frame.mFlipped = 1;
    }
};

// Draws the frame from inside the deferred pass, as the movie element does.
class FrameElement : public tDeferredElement {
public:
    void Render() override {
        tDeferredElement::Render();
        mRenderer->Render(mFrame);
    }
    VideoRenderer* mRenderer = nullptr;
    VideoRenderable* mFrame = nullptr;
};

void QueueFrame(VideoRenderer& renderer, VideoRenderable& frame) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushViewport();
    man.PushView();
    man.PushDrawState();
    renderscene::UseScreenProjection();
    *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
    DS_SET(*man.CurrentDrawState(), 2, LAYER, kMovieLayer);
    auto* element = tDeferredElement::New<FrameElement>();
    if (element != nullptr) {
        element->mRenderer = &renderer;
        element->mFrame = &frame;
        gDeferMan.FillHeader(*element, cShaderMan::kCLR);
        gDeferMan.Queue(*element);
    }
    man.PopDrawState();
    man.PopView();
    man.PopViewport();
}

// Boots a machine with the graphics manager, draws the frame for two
// frames on a display of the given format and returns the screen.
// Eight full-range colour bars (white, yellow, cyan, green, magenta, red,
// blue, black) in tiled planes, the way the VP6 glue writes them.
void FillColourBars(FlatFrame& frame, uint32_t width, uint32_t height) {
    constexpr int kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    auto tiled = [](uint32_t x, uint32_t y, uint32_t planeWidth) {
        return ((y / 4) * (planeWidth / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8;
    };
    auto clampByte = [](double value) {
        return static_cast<uint8_t>(value < 0.0 ? 0.0 : value > 255.0 ? 255.0 : value + 0.5);
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const int* rgb = kBars[x * 8 / width];
            const double luma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
            frame.frame.mPlanes[0][tiled(x, y, width)] = clampByte(luma);
            if (x % 2 == 0 && y % 2 == 0) {
                const size_t at = tiled(x / 2, y / 2, width / 2);
                frame.frame.mPlanes[1][at] = clampByte(128.0 + (rgb[2] - luma) / 1.772);
                frame.frame.mPlanes[2][at] = clampByte(128.0 + (rgb[0] - luma) / 1.402);
            }
        }
    }
}

host::video::Picture DrawFrame(int32_t displayFormat, uint32_t width, uint32_t height, uint8_t y,
                               uint8_t u, uint8_t v, uint8_t firstHalfY = 0,
                               bool colourBars = false) {
    host::video::Picture picture;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        man->SetTVDisplayFormat(displayFormat);
        VideoRenderer renderer;
        renderer.Init(nullptr, width, height);
        FlatFrame frame(width, height, y, u, v);
        if (colourBars) {
            FillColourBars(frame, width, height);
        }
        if (firstHalfY != 0) {
            // Tiles run band by band from the first row, so the first half
            // of the plane is the first half of the rows.
            std::fill(frame.block.begin(), frame.block.begin() + width * height / 2, firstHalfY);
        }
        for (int pass = 0; pass < 2; ++pass) {
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            QueueFrame(renderer, frame.frame);
            man->DrawFrame();
        }
        picture = renderscene::ReadShownPicture(*man);
        return 0;
    });
    return picture;
}

struct Rgb {
    int r;
    int g;
    int b;
};

Rgb PixelAt(const host::video::Picture& picture, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

bool IsBlack(const host::video::Picture& picture, int x, int y) {
    const Rgb pixel = PixelAt(picture, x, y);
    return pixel.r <= 3 && pixel.g <= 3 && pixel.b <= 3;
}

TEST(VideoRenderer, FlatColoursComeOutOfTheStages) {
    struct Case {
        const char* name;
        uint8_t y, u, v;
        Rgb expected;
    };
    const Case cases[] = {
        {"mid grey", 128, 128, 128, {128, 127, 127}},
        {"black", 0, 128, 128, {0, 0, 0}},
        {"white", 255, 128, 128, {255, 254, 254}},
        // Red about Y + 1.404 (V - 128), green Y - 0.345 (U - 128) - 0.714
        // (V - 128), blue Y + 1.773 (U - 128).
        {"red", 81, 90, 240, {238, 14, 13}},
        {"blue", 41, 240, 110, {15, 14, 238}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::video::Picture picture = DrawFrame(0, 320, 240, c.y, c.u, c.v);
        ASSERT_EQ(picture.width, 640);
        const Rgb pixel = PixelAt(picture, 320, 224);
        // The external frame buffer keeps colour as 4:2:2 YUV: a flat area
        // comes back within a step or two.
        EXPECT_NEAR(pixel.r, c.expected.r, 2);
        EXPECT_NEAR(pixel.g, c.expected.g, 2);
        EXPECT_NEAR(pixel.b, c.expected.b, 2);
    }
}

TEST(VideoRenderer, FrameIsCentredAndShorterOnAFourByThreeDisplay) {
    struct Case {
        const char* name;
        int32_t displayFormat;
        int top;     // first row of the frame
        int bottom;  // first row below it
    };
    // The screen is 640 x 448; a 320 x 240 frame is 180 rows tall at 4:3.
    const Case cases[] = {
        {"4:3", 0, 134, 314},
        {"16:9", 1, 104, 344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::video::Picture picture = DrawFrame(c.displayFormat, 320, 240, 200, 128, 128);
        EXPECT_TRUE(IsBlack(picture, 320, c.top - 2));
        EXPECT_FALSE(IsBlack(picture, 320, c.top + 1));
        EXPECT_FALSE(IsBlack(picture, 320, c.bottom - 2));
        EXPECT_TRUE(IsBlack(picture, 320, c.bottom + 1));
        EXPECT_TRUE(IsBlack(picture, 157, 224));
        EXPECT_FALSE(IsBlack(picture, 162, 224));
        EXPECT_FALSE(IsBlack(picture, 477, 224));
        EXPECT_TRUE(IsBlack(picture, 482, 224));
    }
}

TEST(VideoRenderer, FlippedFrameHasItsFirstRowAtTheBottom) {
    const host::video::Picture picture = DrawFrame(1, 320, 240, 40, 128, 128, 220);
    EXPECT_GT(PixelAt(picture, 320, 330).g, 200);
    EXPECT_LT(PixelAt(picture, 320, 120).g, 60);
}

// The whole drawing path in one picture: colour bars at 4:3, 0.75 as tall
// and centred, black around them. After a deliberate change, look at the
// picture the test leaves in movie-drawn-PID/ (temporary folder) and copy it over the golden one.
TEST(VideoRenderer, ColourBarsMatchTheGoldenPicture) {
    const host::video::Picture picture = DrawFrame(0, 320, 240, 0, 128, 128, 0, true);
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                  picture, std::string(ENCORE_MOVIE_GOLDEN_DIR) + "/movie-colour-bars.png",
                  "movie-drawn", "movie-colour-bars"),
              "");
}

std::vector<VideoRenderable*> gReleased;
void RecordRelease(VideoRenderable* frame, void* user) {
    EXPECT_EQ(user, &gReleased);
    gReleased.push_back(frame);
}

TEST(VideoRenderer, HandsBackTheFrameBeforeOnceTheNextIsDrawn) {
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [] {
        renderscene::StartGraphicsManager();
        FlatFrame first(16, 16, 10, 128, 128);
        FlatFrame second(16, 16, 20, 128, 128);
        gReleased.clear();
        VideoRenderer renderer;
        renderer.Init(nullptr, 16, 16);
        EXPECT_EQ(renderer.GetNumberOfVideoBuffers(VideoRenderable::kColorSpaceYuv420Planar), 3u);
        EXPECT_EQ(renderer.GetRenderingDelay(), 0.0f);

        // Without a callback nothing is handed back.
        renderer.Render(&first.frame);
        renderer.Render(&second.frame);
        EXPECT_TRUE(gReleased.empty());

        renderer.SetReleaseRenderableCallback(&RecordRelease, &gReleased);
        renderer.Shutdown();
        EXPECT_EQ(gReleased, std::vector<VideoRenderable*>{&second.frame});
        gReleased.clear();
        // Nothing held: nothing handed back.
        renderer.Shutdown();
        EXPECT_TRUE(gReleased.empty());

        renderer.Render(&first.frame);
        EXPECT_TRUE(gReleased.empty());
        renderer.Render(&second.frame);
        EXPECT_EQ(gReleased, std::vector<VideoRenderable*>{&first.frame});
        // The same frame twice: handed back once, and held again.
        renderer.Render(&second.frame);
        EXPECT_EQ(gReleased, (std::vector<VideoRenderable*>{&first.frame, &second.frame}));
        renderer.Shutdown();
        EXPECT_EQ(gReleased,
                  (std::vector<VideoRenderable*>{&first.frame, &second.frame, &second.frame}));
        return 0;
    });
}

}  // namespace
