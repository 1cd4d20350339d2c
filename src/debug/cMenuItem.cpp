#include "debug/cMenuItem.h"

#include <cstring>

#include "core/memory/Allocators.h"
#include "core/memory/FixedSizeAllocator.h"
#include "debug/cMenu.h"
#include "debug/cMenuSys.h"
#include "debug/menu_draw.h"
#include "render/cFont.h"

using namespace menu;

void* cMenuItem::operator new(std::size_t size) noexcept {
    // The pool claims its array the first time a row is made, so the order
    // in which units start does not matter.
    fixedSizeAllocator_MenuItemAllocator.initAllocator();
    return vkNew(size, 0, fixedSizeAllocator_MenuItemAllocator);
}

void cMenuItem::operator delete(void* block) noexcept {
    vkDelete(block, fixedSizeAllocator_MenuItemAllocator);
}

int cMenuItem::input() {
    switch (getKey()) {
        case kKeyBack:
            return kResultBack;
        case kKeyDone:
            return kResultDone;
        case kKeyDown:
            return kResultNext;
        case kKeyUp:
            return kResultPrevious;
        default:
            return kResultNone;
    }
}

cMenuSys* cMenuItem::menuSys() const {
    return m_Menu != nullptr ? m_Menu->menuSys() : nullptr;
}

cFont* cMenuItem::font() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr ? sys->m_Font : nullptr;
}

int cMenuItem::getKey() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr ? sys->getKey() : kKeyNone;
}

float cMenuItem::getLeft() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr ? sys->getLeft() : 0.0f;
}

float cMenuItem::getRight() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr ? sys->getRight() : 0.0f;
}

float cMenuItem::getUp() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr ? sys->getUp() : 0.0f;
}

float cMenuItem::getDown() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr ? sys->getDown() : 0.0f;
}

bool cMenuItem::getLeftShift() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr && sys->getLeftShift();
}

bool cMenuItem::getRightShift() const {
    cMenuSys* sys = menuSys();
    return sys != nullptr && sys->getRightShift();
}

bool cMenuItem::isFocusItem() const {
    return m_Menu != nullptr && m_Menu->getFocusItem() == this;
}

float cMenuItem::lineHeight() const {
    const cFont* f = font();
    return f != nullptr ? static_cast<float>(f->m_LineHeight) * f->m_Scale.y : 0.0f;
}

float cMenuItem::textWidth(const char* text) const {
    const cFont* f = font();
    if (f == nullptr || text == nullptr) {
        return 0.0f;
    }
    return f->textExtent(f->m_Scale.x, f->m_Scale.y, text, nullptr, false);
}

tRect cMenuItem::textPreRender(const char* left, const char* centre, const char* right) const {
    tRect rect{0.0f, 0.0f, 0.0f, lineHeight()};
    if (left != nullptr && centre != nullptr && right != nullptr) {
        const float l = textWidth(left);
        const float r = textWidth(right);
        rect.w = 2.0f * (l > r ? l : r) + textWidth(centre) + 32.0f;
    } else {
        int given = 0;
        for (const char* text : {left, centre, right}) {
            if (text != nullptr) {
                rect.w += textWidth(text);
                ++given;
            }
        }
        if (given >= 2) {
            rect.w += 16.0f;
        }
    }
    rect.h += 2.0f * kMenuItemGapY;
    rect.w = (rect.w > 100.0f ? rect.w : 100.0f) + 2.0f * kMenuItemGapX;
    return rect;
}

float cMenuItem::labelRoom(float width, const char* centre, const char* right) const {
    float room = width - 2.0f * kMenuItemGapX;
    if (right != nullptr) {
        room -= textWidth(right) + 16.0f;
    }
    if (centre != nullptr) {
        const float beside = 0.5f * (width - textWidth(centre)) - kMenuItemGapX - 16.0f;
        room = beside < room ? beside : room;
    }
    return room;
}

size_t cMenuItem::fittingLength(const char* label, float room) const {
    const size_t whole = std::strlen(label);
    if (textWidth(label) <= room) {
        return whole;
    }
    // Longest start that fits, measured on a copy; the cut never splits a
    // UTF-8 sequence.
    char start[kMaxLabelBytes];
    size_t length = whole < sizeof start - 1 ? whole : sizeof start - 1;
    while (length > 0) {
        while (length > 0 && (static_cast<unsigned char>(label[length]) & 0xC0u) == 0x80u) {
            --length;
        }
        std::memcpy(start, label, length);
        start[length] = 0;
        if (textWidth(start) <= room) {
            break;
        }
        --length;
    }
    return length;
}

void BeginRowText(cFont& font, const tMenuRGB& colour) {
    font.m_Colour = tARGB(1.0f, colour.r, colour.g, colour.b);
    font.m_ShadowOffset = t2Vector(2.0f, 2.0f);
}

void EndRowText(cFont& font) {
    font.m_ShadowOffset = t2Vector(0.0f, 0.0f);
}

void cMenuItem::textRender(const tRect& rect, const char* left, const char* centre,
                           const char* right, const tARGB& boxColour, const tMenuRGB& textColour) {
    if (m_Menu != nullptr) {
        m_Menu->drawBox(rect, boxColour);
    }
    cFont* f = font();
    if (f == nullptr) {
        return;
    }
    BeginRowText(*f, textColour);
    const float y = rect.y + kMenuItemGapY - 1.0f;
    if (left != nullptr) {
        // A row wider than the screen's panel keeps its value and loses its
        // label's end: the panel is held to the screen (cMenu::layOut).
        const size_t length = fittingLength(left, labelRoom(rect.w, centre, right));
        if (left[length] == 0) {
            DrawText(*f, rect.x + kMenuItemGapX, y, left);
        } else {
            char start[kMaxLabelBytes];
            std::memcpy(start, left, length);
            start[length] = 0;
            DrawText(*f, rect.x + kMenuItemGapX, y, start);
        }
    }
    if (centre != nullptr) {
        DrawText(*f, rect.x + (rect.w - textWidth(centre)) * 0.5f, y, centre);
    }
    if (right != nullptr) {
        DrawText(*f, rect.x + rect.w - textWidth(right) - kMenuItemGapX, y, right);
    }
    EndRowText(*f);
}

void cMenuItem::textRender(const tRect& rect, const char* left, const char* centre,
                           const char* right, bool highlighted) {
    const bool selected = highlighted || isFocusItem();
    textRender(rect, left, centre, right, selected ? kBoxSelectedColor : kBoxUnselectedColor,
               selected ? kTextSelectedColor : kTextUnselectedColor);
}
