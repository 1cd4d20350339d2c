// The loaded game frame (the stage of textured instances, two skinned Kits
// and their floor reflections, sprites, text) drawn through the graphics
// manager with different numbers of raster threads: every byte on screen
// and the processor's counters must be those of one thread. The threads
// split the frame buffer between them, so a band drawn out of order, a
// draw state reused too early or a copy that ran before the pixels it
// reads were written shows up here as a changed picture. The same holds
// with the raster threads shading beside the game's CPU: a wait left out
// (a copy or an interrupt reaching the game before the pixels are in)
// shows up the same way. With the command stream on a thread of its own,
// an interrupt out of its place on the timeline shows up in the machine's
// trace (every thread switch and interrupt with its time).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "font_writer.h"
#include "game_frame_scene.h"
#include "gx/raster_workers.h"
#include "host/gx.h"
#include "host/machine.h"
#include "host/video.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/vi.h"

namespace {

using namespace game_frame_scene;

struct FrameOutput {
    bool built = false;
    std::vector<uint8_t> rgb;  // the shown picture after the last frame
    host::gx::GpuStats stats{};
    uint64_t trace = 0;
    int litElements = 0;
};

enum class Shading { AfterEachRun, BesideCpu };
enum class Stream { Inline, BesideCpu };

// Boots a machine and draws `frames` loaded frames, the characters' poses
// moving from one to the next.
FrameOutput DrawGameFrames(int threads, bool antiAliased, int frames,
                           const std::vector<uint8_t>& fontImage,
                           Shading shading = Shading::AfterEachRun,
                           Stream stream = Stream::Inline) {
    gx::SetRasterThreads(threads);
    FrameOutput out;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        host::gx::SetShadingBesideCpu(shading == Shading::BesideCpu);
        host::gx::SetStreamBesideCpu(stream == Stream::BesideCpu);
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        if (antiAliased) {
            man->EnableAA(true);
        }
        std::unique_ptr<cFont> font;
        if (!fontImage.empty()) {
            font = std::make_unique<cFont>("test", reinterpret_cast<const char*>(fontImage.data()),
                                           static_cast<int>(fontImage.size()), 0);
        }
        const int texture = AddPanelTexture(*man);
        const auto stage = BuildStage(texture);
        auto cast = std::make_unique<Characters>();
        out.built = BuildCharacters(*man, *cast);
        if (!out.built) {
            return 0;
        }
        FrameParts parts;
        parts.stage = &stage;
        parts.cast = cast.get();
        parts.font = font.get();
        parts.texture = texture;
        for (int frame = 0; frame < frames; ++frame) {
            while (!man->IsRenderReady()) {
                VIWaitForRetrace();
            }
            QueueGameFrame(*man, parts);
            man->DrawFrame();
        }
        out.rgb = renderscene::ReadShownPicture(*man).rgb;
        out.stats = host::gx::Stats();
        out.trace = host::TraceHash();
        out.litElements = parts.litElements;
        cast.reset();
        font.reset();
        host::gx::SetShadingBesideCpu(false);
        host::gx::SetStreamBesideCpu(false);
        return 0;
    });
    gx::SetRasterThreads(0);
    return out;
}

// The font when the machine has its face; the frame is drawn without text
// otherwise (every other part still runs).
std::vector<uint8_t> FontImage() {
    fontwriter::FontRequest request;
    request.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    request.pixelSize = 20;
    std::vector<uint8_t> image;
    std::string error;
    if (!fontwriter::WriteFont(request, image, &error)) {
        image.clear();
    }
    return image;
}

size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            return i;
        }
    }
    return a.size() == b.size() ? SIZE_MAX : std::min(a.size(), b.size());
}

TEST(GxGameFrameThreads, EveryThreadCountDrawsTheBytesOfOne) {
    const std::vector<uint8_t> font = FontImage();
    for (const bool antiAliased : {false, true}) {
        SCOPED_TRACE(antiAliased ? "anti-aliased" : "plain");
        const FrameOutput one = DrawGameFrames(1, antiAliased, 3, font);
        ASSERT_TRUE(one.built) << "Kit's figure did not build";
        ASSERT_EQ(one.rgb.size(), size_t{640} * 448 * 3);
        // The frame drew something of every part: lit characters and many
        // shaded pixels, and not one colour over the whole screen.
        EXPECT_GT(one.litElements, 0);
        EXPECT_GT(one.stats.pixels, uint64_t{200000});
        EXPECT_NE(FirstDifference(one.rgb, std::vector<uint8_t>(one.rgb.size(), one.rgb[0])),
                  SIZE_MAX);
        struct Case {
            int threads;
            Shading shading;
            Stream stream = Stream::Inline;
            // Who shares the rows of a thread behind at a wait for every
            // job: with `AtOnce` the game's thread at every such wait, with
            // `ThreadsOnly` the threads out of work alone.
            gx::TakeOver takeOver = gx::TakeOver::AfterSpin;
            // Every thread sets each triangle up again from its vertices
            // (the way before the producer's set-up rode in the job).
            bool setUpPerThread = false;
        };
        for (const Case& c :
             {Case{2, Shading::AfterEachRun}, Case{3, Shading::AfterEachRun},
              Case{4, Shading::AfterEachRun}, Case{1, Shading::BesideCpu},
              Case{2, Shading::BesideCpu}, Case{4, Shading::BesideCpu},
              Case{1, Shading::AfterEachRun, Stream::BesideCpu},
              Case{2, Shading::AfterEachRun, Stream::BesideCpu},
              Case{4, Shading::BesideCpu, Stream::BesideCpu},
              Case{2, Shading::AfterEachRun, Stream::Inline, gx::TakeOver::AtOnce},
              Case{4, Shading::AfterEachRun, Stream::Inline, gx::TakeOver::AtOnce},
              Case{3, Shading::AfterEachRun, Stream::Inline, gx::TakeOver::ThreadsOnly},
              Case{4, Shading::AfterEachRun, Stream::Inline, gx::TakeOver::ThreadsOnly},
              Case{1, Shading::AfterEachRun, Stream::Inline, gx::TakeOver::AfterSpin, true},
              Case{4, Shading::AfterEachRun, Stream::Inline, gx::TakeOver::AfterSpin, true}}) {
            const int threads = c.threads;
            SCOPED_TRACE(std::to_string(threads) + " raster threads" +
                         (c.shading == Shading::BesideCpu ? ", shading beside the CPU" : "") +
                         (c.stream == Stream::BesideCpu ? ", stream beside the CPU" : "") +
                         (c.takeOver == gx::TakeOver::AtOnce        ? ", taken over at once"
                          : c.takeOver == gx::TakeOver::ThreadsOnly ? ", shared by threads only"
                                                                    : "") +
                         (c.setUpPerThread ? ", set up again by every thread" : ""));
            gx::SetTakeOver(c.takeOver);
            gx::UseSetUpPerThread(c.setUpPerThread);
            const uint64_t splitBefore = gx::RasterWorkerWaits().splitJobs;
            const FrameOutput many =
                DrawGameFrames(threads, antiAliased, 3, font, c.shading, c.stream);
            const uint64_t split = gx::RasterWorkerWaits().splitJobs - splitBefore;
            gx::SetTakeOver(gx::TakeOver::AfterSpin);
            gx::UseSetUpPerThread(false);
            ASSERT_TRUE(many.built);
            if (c.takeOver != gx::TakeOver::AfterSpin) {
                // Rows of a thread behind were shared.
                EXPECT_GT(split, 0u);
            }
            const size_t at = FirstDifference(one.rgb, many.rgb);
            EXPECT_EQ(at, SIZE_MAX) << "first different byte at " << at << " (pixel "
                                    << at / 3 % 640 << ", " << at / 3 / 640 << ")";
            EXPECT_EQ(many.stats.pixels, one.stats.pixels);
            EXPECT_EQ(many.stats.cycles, one.stats.cycles);
            EXPECT_EQ(many.stats.busyUntil, one.stats.busyUntil);
            EXPECT_EQ(many.trace, one.trace);
            // Every frame's run went on beside the CPU.
            EXPECT_EQ(many.stats.runsBeside >= 3, c.stream == Stream::BesideCpu)
                << many.stats.runsBeside << " runs beside the CPU";
        }
    }
}

}  // namespace
