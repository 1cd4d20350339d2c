// The Home Button menu's drawing, read back from the embedded frame buffer:
// the game sets up the projection and vertex format as it does before
// HBMDraw, the menu draws its three panels with the selection highlighted and
// their labels, and the pixels show it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hbm/menu_draw.h"
#include "hbm/menu_font.h"
#include "host/gx.h"
#include "rvl/gx.h"
#include "rvl/hbm.h"
#include "rvl/kpad.h"
#include "rvl/mtx.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr GXColor kBackground = {10, 90, 20, 255};
constexpr float kWideAdjustX = 1.3684211f;  // what the game hands the menu

bool Same(GXColor a, GXColor b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Screen layout: 304 units to the side on 4:3, 416 on 16:9, 228 to the top.
struct Screen {
    float halfWidth;

    // The pixel under a point of the menu's layout (y up, origin centred).
    std::pair<int, int> Pixel(float x, float y) const {
        return {static_cast<int>((x / halfWidth + 1.0f) * 0.5f * kWidth),
                static_cast<int>((1.0f - y / 228.0f) * 0.5f * kHeight)};
    }
    GXColor At(float x, float y) const {
        auto [px, py] = Pixel(x, y);
        return host::gx::ReadEfbColour(px, py);
    }
};

// What the game leaves behind and sets up before HBMDraw: its background
// quad's descriptor (with a texture coordinate) and a matrix of its own in
// slot 3, then the menu's viewport, projection, vertex format 4 (float x, y
// and an RGBA8 colour), one colour channel from the vertex, a blend stage
// passing it, no blending, depth test less-or-equal with updates, current
// matrix 3. Culling stays at the pipe's default (back faces).
void SetUpLikeTheGame(float halfWidth) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    Mtx stray;
    PSMTXTrans(stray, 5000.0f, 0.0f, 0.0f);
    GXLoadPosMtxImm(stray, GX_PNMTX1);

    GXSetViewport(0.0f, 0.0f, kWidth, kHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, kWidth, kHeight);
    Mtx44 ortho;
    C_MTXOrtho(ortho, 228.0f, -228.0f, -halfWidth, halfWidth, 0.0f, 500.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
    GXSetCurrentMtx(GX_PNMTX1);
}

// Waits until the graphics processor has worked through everything sent.
void Finish() {
    GXSetDrawSync(0x4d31);
    GXFlush();
    for (int i = 0; i < 1000 && GXReadDrawSync() != 0x4d31; ++i) {
        OSSleepMilliseconds(1);
    }
    EXPECT_EQ(GXReadDrawSync(), 0x4d31);
}

// One remote in the menu's hands, driven by hand.
class Remote {
public:
    Remote() {
        status_.devType = WPAD_DEVICE_REMOTE;
        data_.remotes[0].status = &status_;
        Calc();  // the menu's first look only notes what is held
    }
    void Press(uint32_t button) {
        status_.hold = button;
        Calc();
        status_.hold = 0;
        Calc();
    }
    void PointAt(float x) {
        status_.dpdValid = 1;
        status_.pos = {x, 0.0f};
        Calc();
    }
    int32_t Calc() { return HBMCalc(&data_); }

private:
    KPADStatus status_{};
    HBMControllerData data_{};
};

void OpenMenu(bool wide) {
    HBMDataInfo info{};
    info.region = 1;
    info.frameDelta = 1.0f;
    info.adjustX = kWideAdjustX;
    info.adjustY = 1.0f;
    ASSERT_TRUE(HBMCreate(&info));
    HBMSetAdjustFlag(wide ? TRUE : FALSE);
    HBMInit();
}

// Boots a machine, clears the frame buffer to the background, lets `drive`
// set the menu up (with the game's GX state in place) and draw, waits for the
// drawing and hands the result to `inspect`.
template <typename Drive, typename Inspect>
void OnMachine(float halfWidth, Drive drive, Inspect inspect) {
    EXPECT_EQ(0, support::RunOnMachine([&] {
                  std::vector<uint8_t> fifo(1u << 20);
                  GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
                  GXSetCopyClear(kBackground, 0xFFFFFF);
                  std::vector<uint8_t> scratch(kWidth * kHeight * 2);
                  GXSetDispCopySrc(0, 0, kWidth, kHeight);
                  GXSetDispCopyDst(kWidth, kHeight);
                  GXCopyDisp(scratch.data(), TRUE);
                  SetUpLikeTheGame(halfWidth);
                  drive();
                  Finish();
                  inspect();
              }));
}

// Label ink inside a panel's inner area, as offsets from the panel's centre
// pixel.
std::set<std::pair<int, int>> InkOf(const Screen& screen, const hbm::MenuRect& panel) {
    auto [x0, y0] = screen.Pixel(panel.left + hbm::kPanelBorder, panel.top - hbm::kPanelBorder);
    auto [x1, y1] = screen.Pixel(panel.right - hbm::kPanelBorder, panel.bottom + hbm::kPanelBorder);
    auto [cx, cy] = screen.Pixel(0.5f * (panel.left + panel.right), 0.0f);
    std::set<std::pair<int, int>> ink;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (Same(host::gx::ReadEfbColour(x, y), hbm::kLabelInk)) {
                ink.insert({x - cx, y - cy});
            }
        }
    }
    return ink;
}

// Reads a panel's label back from the pixels: the label is laid out like
// `shape` (same lines, same lengths), centred on the panel, and each cell's
// 5×7 font pixels, sampled at their centres, are matched against the glyphs
// of the font. '~' stands for a cell that matches no glyph.
std::string ReadLabel(const Screen& screen, const hbm::MenuRect& panel, const std::string& shape) {
    std::vector<size_t> lengths{0};
    for (char c : shape) {
        if (c == '\n') {
            lengths.push_back(0);
        } else {
            ++lengths.back();
        }
    }
    const float unit = hbm::kLabelScale;
    const float cx = 0.5f * (panel.left + panel.right);
    const float cy = 0.5f * (panel.bottom + panel.top);
    const float blockHeight = static_cast<float>(
        (static_cast<int>(lengths.size()) - 1) * hbm::kLineAdvance + hbm::kGlyphHeight);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-!?:/";
    std::string text;
    for (size_t line = 0; line < lengths.size(); ++line) {
        if (line > 0) {
            text += '\n';
        }
        const float width = static_cast<float>(lengths[line]) * hbm::kGlyphAdvance - 1.0f;
        const float top =
            cy + 0.5f * blockHeight * unit - static_cast<float>(line * hbm::kLineAdvance) * unit;
        for (size_t cell = 0; cell < lengths[line]; ++cell) {
            const float left =
                cx - 0.5f * width * unit + static_cast<float>(cell * hbm::kGlyphAdvance) * unit;
            bool lit[hbm::kGlyphHeight][hbm::kGlyphWidth];
            for (int y = 0; y < hbm::kGlyphHeight; ++y) {
                for (int x = 0; x < hbm::kGlyphWidth; ++x) {
                    lit[y][x] = Same(screen.At(left + (static_cast<float>(x) + 0.5f) * unit,
                                               top - (static_cast<float>(y) + 0.5f) * unit),
                                     hbm::kLabelInk);
                }
            }
            char read = '~';
            for (char candidate : alphabet) {
                const char* const* rows = hbm::GlyphRows(candidate);
                bool match = rows != nullptr;
                for (int y = 0; match && y < hbm::kGlyphHeight; ++y) {
                    for (int x = 0; match && x < hbm::kGlyphWidth; ++x) {
                        match = lit[y][x] == (rows[y][x] == '#');
                    }
                }
                if (match) {
                    read = candidate;
                    break;
                }
            }
            text += read;
        }
    }
    return text;
}

const char* const kLabels[] = {"SYSTEM\nMENU", "RESET", "CLOSE"};

// Which panels show the highlight: fill and edge sampled away from the label.
std::vector<bool> Highlighted(const Screen& screen) {
    std::vector<bool> highlighted;
    for (int32_t choice = 0; choice < hbm::kChoiceCount; ++choice) {
        const hbm::MenuRect p = hbm::PanelRect(choice, screen.halfWidth);
        const GXColor fill =
            screen.At(p.left + hbm::kPanelBorder + 6.0f, p.bottom + hbm::kPanelBorder + 6.0f);
        const GXColor edge = screen.At(p.left + 0.5f * hbm::kPanelBorder, 0.0f);
        const bool selected = Same(fill, hbm::kSelectedFill) && Same(edge, hbm::kSelectedEdge);
        const bool plain = Same(fill, hbm::kPanelFill) && Same(edge, hbm::kPanelEdge);
        EXPECT_TRUE(selected || plain) << "choice " << choice << " fill " << int{fill.r} << ","
                                       << int{fill.g} << "," << int{fill.b};
        highlighted.push_back(selected);
    }
    return highlighted;
}

TEST(HomeMenuDrawing, PanelsWithLabelsAndTheFirstChoiceHighlighted) {
    struct Case {
        const char* label;
        bool wide;
        float halfWidth;
    };
    for (const Case& test : {Case{"4:3", false, 304.0f}, Case{"16:9", true, 416.0f}}) {
        SCOPED_TRACE(test.label);
        const Screen screen{test.halfWidth};
        OnMachine(
            test.halfWidth,
            [&] {
                OpenMenu(test.wide);
                HBMDraw();
            },
            [&] {
                EXPECT_EQ(Highlighted(screen), (std::vector<bool>{true, false, false}));
                for (int32_t choice = 0; choice < hbm::kChoiceCount; ++choice) {
                    SCOPED_TRACE(choice);
                    const hbm::MenuRect p = hbm::PanelRect(choice, test.halfWidth);
                    // Each panel stands in the third of the screen where the
                    // pointer selects it, wholly on the screen.
                    const float middle = 0.5f * (p.left + p.right) / test.halfWidth;
                    const float thirdLeft = -1.0f + static_cast<float>(choice) * 2.0f / 3.0f;
                    EXPECT_GT(middle, thirdLeft);
                    EXPECT_LT(middle, thirdLeft + 2.0f / 3.0f);
                    EXPECT_GT(p.left, -test.halfWidth);
                    EXPECT_LT(p.right, test.halfWidth);

                    // The label is there, centred on its panel.
                    const auto ink = InkOf(screen, p);
                    ASSERT_GT(ink.size(), 100u);
                    int left = 1000, right = -1000, top = 1000, bottom = -1000;
                    for (auto [x, y] : ink) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                    EXPECT_NEAR(left + right, 0, 4);
                    EXPECT_NEAR(top + bottom, 0, 4);
                    EXPECT_EQ(ReadLabel(screen, p, kLabels[choice]), kLabels[choice]);
                }

                // Around and between the panels the game's picture is kept.
                const hbm::MenuRect first = hbm::PanelRect(0, test.halfWidth);
                const hbm::MenuRect second = hbm::PanelRect(1, test.halfWidth);
                for (auto [x, y] : {std::pair{0.5f * (first.right + second.left), 0.0f},
                                    std::pair{0.0f, 0.5f * hbm::kPanelHeight + 20.0f},
                                    std::pair{0.0f, -0.5f * hbm::kPanelHeight - 20.0f},
                                    std::pair{first.left - 10.0f, 0.0f}}) {
                    EXPECT_TRUE(Same(screen.At(x, y), kBackground)) << x << "," << y;
                }
                EXPECT_TRUE(Same(host::gx::ReadEfbColour(2, 2), kBackground));
                EXPECT_TRUE(Same(host::gx::ReadEfbColour(kWidth - 3, kHeight - 3), kBackground));
            });
    }
}

TEST(HomeMenuDrawing, MovingTheSelectionMovesTheHighlight) {
    struct Case {
        const char* label;
        std::vector<uint32_t> presses;
        float pointAt;  // pointer x; 0 for no pointer
        int32_t highlighted;
    };
    const Case cases[] = {
        {"right", {WPAD_BUTTON_RIGHT}, 0.0f, 1},
        {"right twice", {WPAD_BUTTON_RIGHT, WPAD_BUTTON_RIGHT}, 0.0f, 2},
        {"right past the last", {WPAD_BUTTON_RIGHT, WPAD_BUTTON_RIGHT, WPAD_BUTTON_RIGHT}, 0.0f, 2},
        {"right then left", {WPAD_BUTTON_RIGHT, WPAD_BUTTON_LEFT}, 0.0f, 0},
        {"pointer in the middle", {}, 0.05f, 1},
        {"pointer on the right", {}, 0.8f, 2},
        {"pointer on the left after right", {WPAD_BUTTON_RIGHT}, -0.7f, 0},
    };
    const Screen screen{304.0f};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        OnMachine(
            304.0f,
            [&] {
                OpenMenu(false);
                Remote remote;
                for (uint32_t button : test.presses) {
                    remote.Press(button);
                }
                if (test.pointAt != 0.0f) {
                    remote.PointAt(test.pointAt);
                }
                EXPECT_EQ(remote.Calc(), HBM_RESULT_NONE);  // still open
                HBMDraw();
            },
            [&] {
                std::vector<bool> expected(hbm::kChoiceCount, false);
                expected[static_cast<size_t>(test.highlighted)] = true;
                EXPECT_EQ(Highlighted(screen), expected);
                // The labels stay readable on the highlight.
                for (int32_t choice = 0; choice < hbm::kChoiceCount; ++choice) {
                    EXPECT_EQ(ReadLabel(screen, hbm::PanelRect(choice, 304.0f), kLabels[choice]),
                              kLabels[choice]);
                }
            });
    }
}

TEST(HomeMenuDrawing, AMenuThatIsNotOpenDrawsNothing) {
    struct Case {
        const char* label;
        void (*drive)();
    };
    const Case cases[] = {
        {"never created", [] { HBMDraw(); }},
        {"created, not opened",
         [] {
             HBMDataInfo info{};
             ASSERT_TRUE(HBMCreate(&info));
             HBMDraw();
         }},
        {"closed with Home",
         [] {
             OpenMenu(false);
             Remote remote;
             remote.Press(WPAD_BUTTON_HOME);
             HBMDraw();
         }},
        {"deleted",
         [] {
             OpenMenu(false);
             HBMDelete();
             HBMDraw();
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        OnMachine(304.0f, test.drive, [] {
            const std::vector<uint8_t> rows = host::gx::ReadEfb(0, 0, kWidth, kHeight);
            size_t changed = 0;
            for (size_t i = 0; i < rows.size(); i += 4) {
                changed += Same({rows[i], rows[i + 1], rows[i + 2], 255}, kBackground) ? 0 : 1;
            }
            EXPECT_EQ(changed, 0u);
        });
    }
}

}  // namespace
