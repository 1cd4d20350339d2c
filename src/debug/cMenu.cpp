/*
 * Keeps a list of debug menu items with a fixed capacity, tracks which one has focus, and draws
 * the rows that fit on screen. Input goes to the focused item, whose result may move the focus
 * instead of being passed on. render() settles the focus, has layOut() measure the rows and scroll
 * m_Top towards the focused one, then draws items and arrows between preRender() and postRender(),
 * which save and restore the graphics state. onGainFocus() sets m_MenuSys and onLoseFocus() clears
 * it, so code here that uses it allows for null.
 */
#include "debug/cMenu.h"

#include "core/memory/MemorySystem.h"
#include "debug/cMenuSys.h"
#include "debug/menu_draw.h"

using namespace menu;

// When false, drawBox() draws neither frame nor background; the arrows' chevrons are still queued.
bool cMenu::s_BoxEnable = true;
bool cMenu::s_BoxDrawBackground = false;

// As this is noexcept, a new-expression that gets null from it skips the constructor and yields
// null.
void* cMenu::operator new(std::size_t size) noexcept {
    return vkNew(size, 0);
}

void cMenu::operator delete(void* block) noexcept {
    vkSlowDelete(block);
}

bool cMenu::addItem(cMenuItem* item, int index) {
    if (item == nullptr || m_Count >= kMaxItems) {
        return false;
    }
    item->m_Menu = this;
    if (index < 0 || index > m_Count) {
        index = m_Count;
    }
    // Moves from the end down so no pointer is overwritten before it is copied: inserting at 1
    // among 3 items moves 2 to 3, then 1 to 2.
    for (int i = m_Count; i > index; --i) {
        m_Items[i] = m_Items[i - 1];
    }
    m_Items[index] = item;
    // The same row stays focused when one is inserted before it.
    if (m_MenuSys != nullptr && m_Count != 0 && index <= m_Focus) {
        ++m_Focus;
    }
    ++m_Count;
    return true;
}

// The item objects are neither deleted nor told they lost focus. m_Top keeps its old value until
// layOut() corrects it.
void cMenu::remAllItems() {
    m_Count = 0;
    m_Focus = 0;
}

void cMenu::checkFocus() {
    if (m_Count == 0) {
        return;
    }
    if (m_Focus < 0 || m_Focus >= m_Count) {
        m_Focus = 0;
    }
    // nextFocus() keeps the current row when no other one accepts focus, so the focused item may
    // still refuse it afterwards.
    if (!m_Items[m_Focus]->canHaveFocus()) {
        nextFocus();
    }
}

void cMenu::nextFocus() {
    if (m_Count == 0) {
        return;
    }
    const int start = m_Focus < 0 || m_Focus >= m_Count ? 0 : m_Focus;
    m_Focus = start;
    do {
        m_Focus = (m_Focus + 1) % m_Count;
        // Back at the start after a full round: no other item takes focus, so no lose or gain
        // calls are made.
        if (m_Focus == start) {
            return;
        }
    } while (!m_Items[m_Focus]->canHaveFocus());
    m_Items[start]->loseFocus();
    m_Items[m_Focus]->gainFocus(kMIFromPrevious);
}

void cMenu::prevFocus() {
    if (m_Count == 0) {
        return;
    }
    const int start = m_Focus < 0 || m_Focus >= m_Count ? 0 : m_Focus;
    m_Focus = start;
    do {
        // Adding m_Count first keeps the remainder from going negative: with 4 items, row 0 gives
        // (4 + 0 - 1) % 4 = 3.
        m_Focus = (m_Count + m_Focus - 1) % m_Count;
        if (m_Focus == start) {
            return;
        }
    } while (!m_Items[m_Focus]->canHaveFocus());
    m_Items[start]->loseFocus();
    m_Items[m_Focus]->gainFocus(kMIFromNext);
}

void cMenu::setFocus(int index) {
    if (m_Count == 0) {
        return;
    }
    // Negative indices count from the end, so -1 is the last item.
    if (index < 0) {
        index += m_Count;
    }
    if (index < 0 || index >= m_Count) {
        return;
    }
    if (index != m_Focus) {
        if (m_Focus >= 0 && m_Focus < m_Count) {
            m_Items[m_Focus]->loseFocus();
        }
        m_Focus = index;
        m_Items[m_Focus]->gainFocus(kMIDirect);
    }
    // A newly chosen item has gained focus even if it refuses it; this moves on to the next one
    // that accepts.
    checkFocus();
}

int cMenu::getFocus() {
    checkFocus();
    return m_Focus;
}

cMenuItem* cMenu::getFocusItem() {
    if (m_Count == 0) {
        return nullptr;
    }
    return m_Items[getFocus()];
}

int cMenu::input() {
    if (m_Count == 0) {
        return kResultNone;
    }
    checkFocus();
    // Previous and next are used up here by moving the focus; other results go back to the caller.
    const int result = m_Items[m_Focus]->input();
    if (result == kResultPrevious) {
        prevFocus();
        return kResultNone;
    }
    if (result == kResultNext) {
        nextFocus();
        return kResultNone;
    }
    return result;
}

void cMenu::onGainFocus(cMenuSys* menuSys) {
    m_MenuSys = menuSys;
    if (m_Count == 0) {
        m_Focus = 0;
        return;
    }
    if (m_Focus > m_Count - 1) {
        m_Focus = m_Count - 1;
    }
    if (m_Focus < 0) {
        m_Focus = 0;
    }
    m_Items[m_Focus]->gainFocus(kMIDirect);
    checkFocus();
}

void cMenu::onLoseFocus() {
    if (m_Count > 0 && m_Focus >= 0 && m_Focus < m_Count) {
        // The item is told before m_MenuSys is cleared, so the menu still points at its system
        // during the call.
        m_Items[m_Focus]->loseFocus();
    }
    m_MenuSys = nullptr;
}

void cMenu::layOut(tMenuLayout& layout) {
    tRect sizes[kMaxItems];
    float total = 0.0f;
    float width = 0.0f;
    for (int i = 0; i < m_Count; ++i) {
        // Inactive items get a zero size, so they add nothing to the sums while the indices still
        // match m_Items.
        sizes[i] = m_Items[i]->isActive() ? m_Items[i]->preRender() : tRect{0.0f, 0.0f, 0.0f, 0.0f};
        total += sizes[i].h;
        width = sizes[i].w > width ? sizes[i].w : width;
    }
    const float topOffset =
        m_MenuSys != nullptr ? static_cast<float>(m_MenuSys->m_TopOffset) : 0.0f;
    // A panel wider than the screen could not be read: it is held to the
    // screen from x 0, and its widest rows cut their labels' ends to fit.
    width = width < kScreenWidth ? width : kScreenWidth;
    const float x = (kScreenWidth - width) * 0.5f;
    const float area = kScreenHeight - topOffset;
    if (m_Focus < 0 || m_Focus >= m_Count) {
        m_Focus = 0;
    }
    float y;
    if (total <= kScreenHeight - 2.0f * kScreenGapY) {
        m_Top = 0;
        y = (area - total) * 0.5f;
    } else {
        if (m_Top < 0 || m_Top >= m_Count) {
            m_Top = 0;
        }
        if (m_Focus < m_Top) {
            m_Top = m_Focus;
        }
        float shown = 0.0f;
        for (int i = m_Top; i <= m_Focus; ++i) {
            shown += sizes[i].h;
        }
        // Drops rows from the top until the focused one fits. With 360 units of room, rows of 100,
        // m_Top 0 and focus on row 4, 500 shrinks to 300 and m_Top ends at 2.
        while (m_Top < m_Focus && shown > area - 2.0f * kScreenGapY) {
            shown -= sizes[m_Top].h;
            ++m_Top;
        }
        y = kScreenGapY;
    }
    layout.top = m_Top;
    layout.firstDrawn = -1;
    layout.lastDrawn = -1;
    layout.downArrow = false;
    for (int i = m_Top; i < m_Count; ++i) {
        if (!m_Items[i]->isActive()) {
            continue;
        }
        // The focused row is laid out even when it does not fit, so a row taller than the room
        // still gets a rectangle.
        if (i != m_Focus && y + sizes[i].h > area - kScreenGapY) {
            layout.downArrow = true;
            break;
        }
        layout.rows[i] = tRect{x, y + topOffset, width, sizes[i].h};
        if (layout.firstDrawn < 0) {
            layout.firstDrawn = i;
        }
        layout.lastDrawn = i;
        y += sizes[i].h;
    }
    layout.upArrow = m_Top > 0;
}

void cMenu::render() {
    if (m_Count == 0) {
        return;
    }
    checkFocus();
    tMenuLayout layout;
    layOut(layout);
    preRender();
    if (layout.firstDrawn >= 0) {
        for (int i = layout.firstDrawn; i <= layout.lastDrawn; ++i) {
            // layOut() fills no rectangle for inactive items, so they must be skipped here as
            // well.
            if (m_Items[i]->isActive()) {
                m_Items[i]->render(layout.rows[i]);
            }
        }
    }
    const float topOffset =
        m_MenuSys != nullptr ? static_cast<float>(m_MenuSys->m_TopOffset) : 0.0f;
    const float arrowX = 0.5f * (kScreenWidth - kArrowWidth);
    if (layout.upArrow) {
        renderUpArrow(tRect{arrowX, kArrowEdgeOffset + topOffset, kArrowWidth, kArrowHeight});
    }
    if (layout.downArrow) {
        renderDownArrow(tRect{arrowX, kScreenHeight - kArrowHeight - kArrowEdgeOffset, kArrowWidth,
                              kArrowHeight});
    }
    postRender();
}

void cMenu::preRender() {
    if (!CanDraw()) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    // postRender() undoes these three pushes in reverse order; both functions test CanDraw() first
    // so that pushes and pops match.
    man.PushDrawState();
    man.PushViewport();
    man.PushView();
    SetLayer(kMenuLayer);
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_GREATER, 20);
    SetBlend(kBlendAlpha);
    man.SetViewportOrthographic(0.0f, 0.0f, kScreenWidth, kScreenHeight, 0.0f, 1.0f, false, false);
    man.IdentityView();
}

void cMenu::postRender() {
    if (!CanDraw()) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PopView();
    man.PopViewport();
    man.PopDrawState();
}

void cMenu::drawBox(const tRect& rect, const tARGB& colour) {
    if (!s_BoxEnable || !CanDraw()) {
        return;
    }
    tVkVertex v[4];
    for (tVkVertex& vertex : v) {
        SetVertexColour(vertex, colour.r, colour.g, colour.b, colour.a);
    }
    SetBlend(kBlendAlpha);
    SetTexture(m_MenuSys != nullptr ? m_MenuSys->m_BoxTexture : -1);
    // The frame is kBoxFrame thick (never more than half the box); the
    // texture's outer quarter is stretched over it.
    float k = kBoxFrame;
    // Shrinks the frame for small boxes so opposite corners meet but do not overlap: a width of 6
    // holds k to at most 3.
    k = k * 2.0f > rect.w ? rect.w * 0.5f : k;
    k = k * 2.0f > rect.h ? rect.h * 0.5f : k;
    const float x0 = rect.x, x1 = rect.x + k, x2 = rect.x + rect.w - k;
    const float y0 = rect.y, y1 = rect.y + k, y2 = rect.y + rect.h - k;
    const float innerW = rect.w - 2.0f * k;
    const float innerH = rect.h - 2.0f * k;
    // Corners.
    drawRect(v, tRect{x0, y0, k, k}, tRect{0.0f, 0.0f, 0.25f, 0.25f});
    drawRect(v, tRect{x2, y0, k, k}, tRect{0.75f, 0.0f, 0.25f, 0.25f});
    drawRect(v, tRect{x0, y2, k, k}, tRect{0.0f, 0.75f, 0.25f, 0.25f});
    drawRect(v, tRect{x2, y2, k, k}, tRect{0.75f, 0.75f, 0.25f, 0.25f});
    // Edges.
    drawRect(v, tRect{x1, y0, innerW, k}, tRect{0.25f, 0.0f, 0.5f, 0.25f});
    drawRect(v, tRect{x1, y2, innerW, k}, tRect{0.25f, 0.75f, 0.5f, 0.25f});
    drawRect(v, tRect{x0, y1, k, innerH}, tRect{0.0f, 0.25f, 0.25f, 0.5f});
    drawRect(v, tRect{x2, y1, k, innerH}, tRect{0.75f, 0.25f, 0.25f, 0.5f});
    // The texture's middle half is stretched over the whole box, frame included, and is drawn
    // after the frame pieces.
    if (s_BoxDrawBackground) {
        drawRect(v, rect, tRect{0.25f, 0.25f, 0.5f, 0.5f});
    }
}

void cMenu::drawBox(const tRect& rect, bool highlighted) {
    drawBox(rect, highlighted ? kBoxSelectedColor : kBoxUnselectedColor);
}

namespace {

// The six points run in pairs across the band's thickness, at left end, tip and right end, so the
// strip forms two joined slanted bars.
void QueueChevron(const float (&points)[6][2]) {
    tVkVertex v[6];
    for (int i = 0; i < 6; ++i) {
        SetVertexPosition(v[i], points[i][0], points[i][1]);
        SetVertexColour(v[i], kTextSelectedColor.r, kTextSelectedColor.g, kTextSelectedColor.b,
                        1.0f);
    }
    SetTexture(-1);
    SetBlend(kBlendReplace);
    QueueStrip(v, 6);
}

}  // namespace

void cMenu::renderUpArrow(const tRect& r) {
    drawBox(r, kBoxSelectedColor);
    const float e = kArrowEdgeBorder, t = kArrowTopBorder, b = kArrowBotBorder, v = kArrowVertWidth;
    const float points[6][2] = {
        {r.x + e, r.y + r.h - b},        {r.x + e, r.y + r.h - b - v},
        {r.x + r.w / 2.0f, r.y + t + v}, {r.x + r.w / 2.0f, r.y + t},
        {r.x + r.w - e, r.y + r.h - b},  {r.x + r.w - e, r.y + r.h - b - v},
    };
    QueueChevron(points);
}

void cMenu::renderDownArrow(const tRect& r) {
    drawBox(r, kBoxSelectedColor);
    const float e = kArrowEdgeBorder, t = kArrowTopBorder, b = kArrowBotBorder, v = kArrowVertWidth;
    // Mirrors the up arrow: the ends sit at the top and the tip at the bottom.
    const float points[6][2] = {
        {r.x + e, r.y + t},
        {r.x + e, r.y + t + v},
        {r.x + r.w / 2.0f, r.y + r.h - b - v},
        {r.x + r.w / 2.0f, r.y + r.h - b},
        {r.x + r.w - e, r.y + t},
        {r.x + r.w - e, r.y + t + v},
    };
    QueueChevron(points);
}
