// Render-target captures inside a frame: what the frame draws after a
// capture list, and screen grabs in the anti-aliased mode's two halves.

#include <gtest/gtest.h>

#include <algorithm>

#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render_fixture.h"
#include "rvl/gx.h"
#include "rvl/vi.h"

namespace {

void WaitForPipe(cNGCGraphicsMan& man) {
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
}

const uint8_t* PixelAt(const host::video::Picture& picture, int x, int y) {
    return &picture.rgb[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 3];
}

// Texel (x, y) of an 8-bit texture in the pipe's 8 × 4 tiles.
uint8_t TiledByte(const tTextureRecord& record, int x, int y) {
    const int tilesPerRow = (record.width + 7) / 8;
    return record.texels[((y / 4) * tilesPerRow + x / 8) * 32 + (y % 4) * 8 + x % 8];
}

// A near red quad, then a farther green one over it, both in the default
// depth test (less or equal, writing depth) and on one layer, so they draw
// in queue order: depth alone keeps the red in front.
void QueueNearThenFar() {
    renderscene::UseScreenProjection();
    renderscene::QuadStyle near;
    near.depth = 0.2f;
    renderscene::QueueColourQuad(near, 100.0f, 100.0f, 200.0f, 200.0f, 220, 30, 30, 255);
    renderscene::QuadStyle far = near;
    far.depth = 0.8f;
    renderscene::QueueColourQuad(far, 150.0f, 150.0f, 200.0f, 200.0f, 30, 220, 30, 255);
}

// The copy that ends a capture list turns depth compare off to clear the
// depth buffer; the draw-state cache must not go on believing the state its
// last element loaded, or the frame's elements of that same state draw
// without depth test.
TEST(Captures, TheFrameAfterACaptureListTestsDepthAsItsDrawStateSays) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
        const int target = man.RenderTextureCreate(32, 32, GM_TEXFMT_COPY_R8, 0);
        ASSERT_GE(target, 0);
        for (const bool capture : {false, true}) {
            for (int frame = 0; frame < 2; ++frame) {
                while (!man.IsRenderReady()) {
                    VIWaitForRetrace();
                }
                if (capture) {
                    // Captured in the same draw state as the frame's quads.
                    man.RenderTextureLock(target, false);
                    renderscene::UseScreenProjection();
                    renderscene::QuadStyle style;
                    renderscene::QueueColourQuad(style, 0.0f, 0.0f, 32.0f, 32.0f, 200, 200, 200,
                                                 255);
                    man.RenderTextureUnlock();
                }
                QueueNearThenFar();
                man.DrawFrame();
            }
            const host::video::Picture picture = renderscene::ReadShownPicture(man);
            const uint8_t* overlap = PixelAt(picture, 200, 200);
            EXPECT_GT(overlap[0], 150) << "red in front, capture " << capture;
            EXPECT_LT(overlap[1], 80) << "green hidden behind it, capture " << capture;
            const uint8_t* farOnly = PixelAt(picture, 320, 320);
            EXPECT_GT(farOnly[1], 150) << "the far quad outside the near one";
        }
        WaitForPipe(man);
        EXPECT_EQ(TiledByte(*man.TextureRecord(target), 16, 16), 200) << "the capture itself";
    });
}

// In the anti-aliased mode each half pass draws the layers again and a
// whole-frame grab copies its half: the upper half of the texture from the
// first pass, the lower half from the second.
TEST(Captures, AntiAliasedGrabFillsTheUpperThenTheLowerHalf) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.EnableAA(true);
        ASSERT_TRUE(man.IsAntiAliased());
        tScreenGrabHandle grab;
        ASSERT_GE(man.CreateScreenGrabTexture(grab, 0, 0, -1, GM_TEXFMT_COPY_R8, nullptr), 0);
        const tTextureRecord& record = *man.TextureRecord(grab.id);
        ASSERT_EQ(record.width, 640);
        ASSERT_EQ(record.height, 448);
        man.SetClearColour(GXColor{10, 0, 0, 255});
        renderscene::UseScreenProjection();
        renderscene::QuadStyle style;
        // Red levels the mode's 5-bit frame buffer holds exactly.
        renderscene::QueueColourQuad(style, 0.0f, 0.0f, 640.0f, 200.0f, 206, 0, 0, 255);
        renderscene::QueueColourQuad(style, 0.0f, 248.0f, 640.0f, 200.0f, 90, 0, 0, 255);
        man.TakeScreenGrab(grab, false, static_cast<eGMDrawLayer>(22));
        man.DrawFrame();
        WaitForPipe(man);
        struct Probe {
            int x, y;
            uint8_t expected;
        };
        for (const Probe p : {Probe{20, 20, 206}, Probe{600, 190, 206}, Probe{320, 224, 10},
                              Probe{20, 260, 90}, Probe{600, 440, 90}}) {
            EXPECT_EQ(TiledByte(record, p.x, p.y), p.expected) << p.x << ", " << p.y;
        }
        man.RemoveScreenGrabTexture(grab);
    });
}

// A 5-bit red level widened as the frame buffers of both modes keep it.
uint8_t RedLevel(int level) {
    return static_cast<uint8_t>(level << 3 | level >> 2);
}

// The red level of picture line y in the banded frame below: bands seven
// lines tall (so no band lines up with the texture's four-row tiles), never
// the clear colour's level 0.
uint8_t BandRed(int y) {
    return RedLevel(1 + (y / 7) % 31);
}

// The display modes' line counts, changed for one test and put back after.
class ModeLines {
public:
    ModeLines() : mSaved{GXNtsc480IntDf, GXNtsc480IntAa, GXNtsc480Prog, GXNtsc480ProgAa} {}
    ~ModeLines() {
        GXNtsc480IntDf = mSaved[0];
        GXNtsc480IntAa = mSaved[1];
        GXNtsc480Prog = mSaved[2];
        GXNtsc480ProgAa = mSaved[3];
    }
    // Lines before the manager's overscan trim: the picture's, and the
    // aliased modes' frame buffer (scaled up to the picture when shown); the
    // anti-aliased modes get half the picture plus the two overlap lines.
    static void Set(uint16_t xfbLines, uint16_t efbLines) {
        for (GXRenderModeObj* mode : {&GXNtsc480IntDf, &GXNtsc480Prog}) {
            mode->xfbHeight = xfbLines;
            mode->efbHeight = efbLines;
        }
        for (GXRenderModeObj* mode : {&GXNtsc480IntAa, &GXNtsc480ProgAa}) {
            mode->xfbHeight = xfbLines;
            mode->efbHeight = static_cast<uint16_t>(xfbLines / 2 + 2);
        }
    }

private:
    GXRenderModeObj mSaved[4];
};

// A whole-frame grab holds every line of the frame it grabbed, the last
// ones too: in the aliased mode, in both halves of the anti-aliased one, in
// a 574-line picture drawn into a 528-line frame buffer, and in a taller
// anti-aliased picture.
TEST(Captures, WholeFrameGrabHoldsEveryLineOfTheFrame) {
    struct Case {
        const char* name;
        uint16_t xfbLines;  // before the 16-line overscan trim; 0 keeps the modes
        uint16_t efbLines;
        bool antiAliased;
        int pictureLines;  // the frame's lines, as grabbed
        int textureRows;
    };
    for (const Case c :
         {Case{"aliased", 0, 0, false, 448, 448}, Case{"anti-aliased", 0, 0, true, 448, 448},
          Case{"574-line picture", 606, 556, false, 528, 528},
          Case{"576-line anti-aliased", 608, 0, true, 576, 576}}) {
        ModeLines lines;
        if (c.xfbLines != 0) {
            ModeLines::Set(c.xfbLines, c.efbLines);
        }
        render_test::WithManager([&c](cNGCGraphicsMan& man) {
            man.EnableAA(c.antiAliased);
            ASSERT_EQ(man.IsAntiAliased(), c.antiAliased) << c.name;
            const GXRenderModeObj& mode = *man.GetRenderMode();
            ASSERT_EQ(c.antiAliased ? mode.xfbHeight : mode.efbHeight, c.pictureLines) << c.name;
            tScreenGrabHandle grab;
            ASSERT_GE(man.CreateScreenGrabTexture(grab, 0, 0, -1, GM_TEXFMT_COPY_R8, nullptr), 0);
            const tTextureRecord& record = *man.TextureRecord(grab.id);
            ASSERT_EQ(record.width, 640);
            ASSERT_EQ(record.height, c.textureRows) << c.name;
            man.SetClearColour(GXColor{0, 0, 0, 255});
            // One projection unit per frame line.
            const auto frameLines = static_cast<float>(c.pictureLines);
            man.SetViewportOrthographic(0.0f, 0.0f, 640.0f, frameLines, 0.0f, 1.0f, false, false);
            man.SetViewportWindow(0.0f, 0.0f, 640.0f, frameLines, true);
            man.IdentityView();
            renderscene::QuadStyle style;
            for (int y = 0; y < c.pictureLines; y += 7) {
                const float h = static_cast<float>(std::min(7, c.pictureLines - y));
                renderscene::QueueColourQuad(style, 0.0f, static_cast<float>(y), 640.0f, h,
                                             BandRed(y), 0, 0, 255);
            }
            man.TakeScreenGrab(grab, false, static_cast<eGMDrawLayer>(22));
            man.DrawFrame();
            WaitForPipe(man);
            int wrongLines = 0;
            int firstWrong = -1;
            for (int y = 0; y < c.pictureLines; ++y) {
                for (const int x : {0, 321, 639}) {
                    if (TiledByte(record, x, y) != BandRed(y)) {
                        ++wrongLines;
                        firstWrong = firstWrong < 0 ? y : firstWrong;
                        break;
                    }
                }
            }
            EXPECT_EQ(wrongLines, 0) << "first differing line " << firstWrong << " holds "
                                     << int{TiledByte(record, 0, std::max(firstWrong, 0))};
            const int last = c.pictureLines - 1;
            EXPECT_EQ(TiledByte(record, 320, last), BandRed(last)) << c.name << ": the bottom line";
            man.RemoveScreenGrabTexture(grab);
        });
    }
}

// A whole-frame grab (no size of its own) into a texture half the frame's
// width takes every second column: the left half of the screen fills the
// whole texture.
TEST(Captures, WholeFrameGrabIntoAHalfWidthTextureHalves) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        tScreenGrabHandle grab;
        ASSERT_GE(man.CreateScreenGrabTexture(grab, 320, 224, -1, GM_TEXFMT_COPY_R8, nullptr), 0);
        const tTextureRecord& record = *man.TextureRecord(grab.id);
        ASSERT_EQ(record.width, 320);
        man.SetClearColour(GXColor{40, 0, 0, 255});
        man.DrawFrame();  // the clear colour reaches the frame buffer
        renderscene::UseScreenProjection();
        renderscene::QuadStyle style;
        renderscene::QueueColourQuad(style, 0.0f, 0.0f, 320.0f, 448.0f, 200, 0, 0, 255);
        man.TakeScreenGrab(grab, false, static_cast<eGMDrawLayer>(22));
        man.DrawFrame();
        WaitForPipe(man);
        EXPECT_EQ(TiledByte(record, 100, 100), 200) << "screen x 200";
        EXPECT_EQ(TiledByte(record, 200, 100), 40) << "screen x 400, right of the quad";
        EXPECT_EQ(TiledByte(record, 150, 200), 200) << "screen (300, 400)";
        man.RemoveScreenGrabTexture(grab);
    });
}

}  // namespace
