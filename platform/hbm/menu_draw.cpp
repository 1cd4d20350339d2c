#include "hbm/menu_draw.h"

#include <vector>

#include "hbm/menu_font.h"
#include "rvl/gx.h"
#include "rvl/mtx.h"

namespace hbm {
namespace {

struct Quad {
    MenuRect rect;
    uint32_t rgba;
};

uint32_t Packed(GXColor c) {
    return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a;
}

MenuRect Inset(const MenuRect& r, float by) {
    return {r.left + by, r.bottom + by, r.right - by, r.top - by};
}

// Font pixels across a line of a label (up to the line feed or the end).
int LineWidth(const char* line) {
    int glyphs = 0;
    for (; *line != '\0' && *line != '\n'; ++line) {
        ++glyphs;
    }
    return glyphs == 0 ? 0 : glyphs * kGlyphAdvance - 1;
}

int LineCount(const char* text) {
    int lines = 1;
    for (; *text != '\0'; ++text) {
        lines += *text == '\n' ? 1 : 0;
    }
    return lines;
}

// Adds one quad per horizontal run of ink, so a glyph row costs one quad per
// stroke rather than one per pixel. Each line is centred on (cx, cy) as a
// block; characters the font lacks leave a blank cell.
void AddLabel(std::vector<Quad>& quads, const char* text, float cx, float cy) {
    const uint32_t ink = Packed(kLabelInk);
    const int lines = LineCount(text);
    const float blockHeight = static_cast<float>((lines - 1) * kLineAdvance + kGlyphHeight);
    float lineTop = cy + 0.5f * blockHeight * kLabelScale;
    const char* line = text;
    for (int l = 0; l < lines; ++l) {
        float penX = cx - 0.5f * static_cast<float>(LineWidth(line)) * kLabelScale;
        const char* c = line;
        for (; *c != '\0' && *c != '\n'; ++c) {
            const char* const* rows = GlyphRows(*c);
            for (int y = 0; rows != nullptr && y < kGlyphHeight; ++y) {
                const float top = lineTop - static_cast<float>(y) * kLabelScale;
                for (int x = 0; x < kGlyphWidth;) {
                    if (rows[y][x] != '#') {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < kGlyphWidth && rows[y][end] == '#') {
                        ++end;
                    }
                    quads.push_back({{penX + static_cast<float>(x) * kLabelScale, top - kLabelScale,
                                      penX + static_cast<float>(end) * kLabelScale, top},
                                     ink});
                    x = end;
                }
            }
            penX += static_cast<float>(kGlyphAdvance) * kLabelScale;
        }
        line = *c == '\n' ? c + 1 : c;
        lineTop -= static_cast<float>(kLineAdvance) * kLabelScale;
    }
}

}  // namespace

float LayoutHalfWidth(bool adjust, float adjustX) {
    if (!adjust || !(adjustX >= 1.0f && adjustX <= 2.0f)) {
        return kHalfWidth43;
    }
    return kHalfWidth43 * adjustX;
}

MenuRect PanelRect(int32_t choice, float halfWidth) {
    // Column centres at -2/3, 0 and 2/3 of the half width: the middles of the
    // pointer's thirds.
    const float cx = static_cast<float>(choice - 1) * 2.0f / 3.0f * halfWidth;
    return {cx - 0.5f * kPanelWidth, -0.5f * kPanelHeight, cx + 0.5f * kPanelWidth,
            0.5f * kPanelHeight};
}

const char* PanelLabel(int32_t choice) {
    switch (choice) {
        case kChoiceReturnToMenu:
            return "SYSTEM\nMENU";
        case kChoiceReset:
            return "RESET";
        default:
            return "CLOSE";
    }
}

void DrawMenu(int32_t cursor, float halfWidth) {
    // The positions are already in the projection's units; the menu's own
    // matrix in the slot the game made current is the identity.
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX1);
    // The descriptor is whatever the game drew last with (its background has
    // texture coordinates); the menu's vertices are position and colour.
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);

    std::vector<Quad> quads;
    quads.reserve(256);
    for (int32_t choice = 0; choice < kChoiceCount; ++choice) {
        const bool selected = choice == cursor;
        const MenuRect panel = PanelRect(choice, halfWidth);
        quads.push_back({panel, Packed(selected ? kSelectedEdge : kPanelEdge)});
        quads.push_back(
            {Inset(panel, kPanelBorder), Packed(selected ? kSelectedFill : kPanelFill)});
        // Everything is drawn at one depth; with the game's less-or-equal
        // test, later quads (fill over edge, ink over fill) win.
        AddLabel(quads, PanelLabel(choice), 0.5f * (panel.left + panel.right),
                 0.5f * (panel.bottom + panel.top));
    }

    GXBegin(GX_QUADS, GX_VTXFMT4, static_cast<uint16_t>(quads.size() * 4));
    for (const Quad& q : quads) {
        // Top-left, top-right, bottom-right, bottom-left: clockwise on the
        // screen, so a back-face cull keeps them.
        GXPosition2f32(q.rect.left, q.rect.top);
        GXColor1u32(q.rgba);
        GXPosition2f32(q.rect.right, q.rect.top);
        GXColor1u32(q.rgba);
        GXPosition2f32(q.rect.right, q.rect.bottom);
        GXColor1u32(q.rgba);
        GXPosition2f32(q.rect.left, q.rect.bottom);
        GXColor1u32(q.rgba);
    }
    GXEnd();
}

}  // namespace hbm
