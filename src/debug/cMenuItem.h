#pragma once

// The base of every debug-menu row: the flags, the key results every row
// shares, the row measuring and drawing helpers, and the pool the single
// rows are made from.

#include <cstddef>
#include <cstdint>

#include "debug/menu_constants.h"
#include "render/ngc_graphics_man.h"

class cMenu;
class cMenuSys;
class cFont;

// Why an item gains the focus.
enum tMIGainFocus : int32_t {
    kMIFromPrevious = 0,  // the user moved down onto it
    kMIFromNext = 1,      // the user moved up onto it
    kMIDirect = 2,        // set directly, or the menu was shown
};

class cMenuItem {
public:
    static constexpr int32_t kFlagActive = 1;
    static constexpr int32_t kFlagReadOnly = 2;
    static constexpr int32_t kFlagLocked = 8;

    explicit cMenuItem(int id) : m_Id(id) {}
    cMenuItem(const cMenuItem&) = delete;
    cMenuItem& operator=(const cMenuItem&) = delete;
    virtual ~cMenuItem() = default;

    // Single rows come from the "MenuItemAllocator" pool (made on first use);
    // a block the pool cannot give comes from its parent heap, and null when
    // that fails too.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual int input();
    virtual bool canHaveFocus() { return isActive() && !isLocked(); }
    virtual tRect preRender() = 0;
    virtual void render(const tRect& rect) = 0;
    virtual void render(const tRect& rect, bool /*highlighted*/) { render(rect); }
    virtual void gainFocus(tMIGainFocus /*reason*/) {}
    virtual void loseFocus() {}
    virtual void zeroValue() {}

    bool isActive() const { return (m_Flags & kFlagActive) != 0; }
    bool isReadOnly() const { return (m_Flags & kFlagReadOnly) != 0; }
    bool isLocked() const { return (m_Flags & kFlagLocked) != 0; }

    // Through menu -> menu system; neutral values while the menu is not shown.
    cMenuSys* menuSys() const;
    cFont* font() const;
    int getKey() const;
    float getLeft() const;
    float getRight() const;
    float getUp() const;
    float getDown() const;
    bool getLeftShift() const;
    bool getRightShift() const;

    // This row is its menu's focus item.
    bool isFocusItem() const;

    // The font's line height at its current scale (0 without a font).
    float lineHeight() const;
    float textWidth(const char* text) const;
    // The size of a row holding up to three texts (any may be null).
    tRect textPreRender(const char* left, const char* centre, const char* right) const;
    // The room a row of width `width` leaves its left label beside the other
    // texts, and how many bytes of `label` fit in it (all when it fits).
    float labelRoom(float width, const char* centre, const char* right) const;
    size_t fittingLength(const char* label, float room) const;
    void textRender(const tRect& rect, const char* left, const char* centre, const char* right,
                    const tARGB& boxColour, const tMenuRGB& textColour);
    // Colours by focus: the selected pair when this row is the focus item or
    // highlighted is set.
    void textRender(const tRect& rect, const char* left, const char* centre, const char* right,
                    bool highlighted = false);

    cMenu* m_Menu = nullptr;
    int32_t m_Flags = kFlagActive;
    int32_t m_Id;
};

// Every single-row kind is checked to fit one block of the pool.
constexpr std::size_t kMenuItemBlockBytes = 256;
#define MENU_ITEM_FITS_POOL(Type)                            \
    static_assert(sizeof(Type) <= kMenuItemBlockBytes, #Type \
                  " must fit one block "                     \
                  "of the menu-item pool")

// Sets the font's colour and shadow for a row's text and back (shadow off).
void BeginRowText(cFont& font, const tMenuRGB& colour);
void EndRowText(cFont& font);
