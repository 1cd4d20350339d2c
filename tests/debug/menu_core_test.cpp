// The menu core: focus movement and its events, the base key results, row
// sizes, the centred and scrolled layouts with their arrows, and the limits
// of menus and the menu stack.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory/Allocators.h"
#include "core/memory/FixedSizeAllocator.h"
#include "debug/cMenu.h"
#include "debug/cMenuItem.h"
#include "debug/cMenuSys.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuBench;
using menutest::WithMenus;

// A row of a fixed height that records its focus events.
class Row : public cMenuItem {
public:
    explicit Row(float height = 22.0f, int id = 0) : cMenuItem(id), mHeight(height) {}
    tRect preRender() override { return tRect{0.0f, 0.0f, mWidth, mHeight}; }
    void render(const tRect&) override {}
    void gainFocus(tMIGainFocus reason) override {
        events.push_back("gain" + std::to_string(reason));
    }
    void loseFocus() override { events.push_back("lose"); }

    std::vector<std::string> events;
    float mHeight;
    float mWidth = 120.0f;
};

struct Rows {
    std::vector<std::unique_ptr<Row>> rows;
    cMenu menu;
    explicit Rows(int count, float height = 22.0f) {
        for (int i = 0; i < count; ++i) {
            rows.push_back(std::make_unique<Row>(height, i));
            menu.addItem(rows.back().get());
        }
    }
    void ClearEvents() {
        for (auto& row : rows) {
            row->events.clear();
        }
    }
};

TEST(MenuFocus, NextAndPreviousWrapAndSkipRowsThatCannotTakeFocus) {
    WithMenus([](MenuBench&) {
        Rows list(5);
        list.rows[1]->m_Flags |= cMenuItem::kFlagLocked;
        list.rows[3]->m_Flags &= ~cMenuItem::kFlagActive;
        struct Step {
            void (cMenu::*move)();
            int focus;
        };
        const Step steps[] = {{&cMenu::nextFocus, 2}, {&cMenu::nextFocus, 4},
                              {&cMenu::nextFocus, 0}, {&cMenu::prevFocus, 4},
                              {&cMenu::prevFocus, 2}, {&cMenu::prevFocus, 0}};
        for (const Step& step : steps) {
            (list.menu.*step.move)();
            EXPECT_EQ(list.menu.m_Focus, step.focus);
        }
        list.ClearEvents();
        list.menu.nextFocus();
        EXPECT_EQ(list.rows[0]->events, (std::vector<std::string>{"lose"}));
        EXPECT_EQ(list.rows[2]->events, (std::vector<std::string>{"gain0"}));
        list.menu.prevFocus();
        EXPECT_EQ(list.rows[0]->events, (std::vector<std::string>{"lose", "gain1"}));
    });
}

TEST(MenuFocus, OneFocusableRowSendsNoEvents) {
    WithMenus([](MenuBench&) {
        Rows list(3);
        list.rows[0]->m_Flags |= cMenuItem::kFlagLocked;
        list.rows[2]->m_Flags |= cMenuItem::kFlagLocked;
        list.menu.m_Focus = 1;
        list.menu.nextFocus();
        list.menu.prevFocus();
        EXPECT_EQ(list.menu.m_Focus, 1);
        for (auto& row : list.rows) {
            EXPECT_TRUE(row->events.empty());
        }
    });
}

TEST(MenuFocus, SetFocusCountsNegativeIndicesFromTheEnd) {
    WithMenus([](MenuBench&) {
        Rows list(4);
        list.menu.setFocus(-1);
        EXPECT_EQ(list.menu.m_Focus, 3);
        EXPECT_EQ(list.rows[0]->events, (std::vector<std::string>{"lose"}));
        EXPECT_EQ(list.rows[3]->events, (std::vector<std::string>{"gain2"}));
        // A locked target passes the focus on.
        list.rows[1]->m_Flags |= cMenuItem::kFlagLocked;
        list.menu.setFocus(1);
        EXPECT_EQ(list.menu.getFocus(), 2);
        // Out of range after counting from the end: nothing moves.
        list.menu.setFocus(-9);
        list.menu.setFocus(7);
        EXPECT_EQ(list.menu.m_Focus, 2);
    });
}

TEST(MenuFocus, InsertingBeforeTheFocusedRowKeepsItFocused) {
    WithMenus([](MenuBench& bench) {
        Rows list(4);
        bench.sys->pushMenu(&list.menu);
        list.menu.setFocus(2);
        Row inserted;
        list.menu.addItem(&inserted, 1);
        EXPECT_EQ(list.menu.getFocusItem(), list.rows[2].get());
        Row after;
        list.menu.addItem(&after, 5);
        EXPECT_EQ(list.menu.getFocusItem(), list.rows[2].get());
        EXPECT_EQ(list.menu.item(5), &after);
        bench.sys->popMenu();
    });
}

TEST(MenuInput, BaseResultsReachTheCallerOrMoveTheFocus) {
    WithMenus([](MenuBench& bench) {
        Rows list(3);
        bench.sys->pushMenu(&list.menu);
        struct Case {
            int key;
            int result;
            int focus;
        };
        const Case cases[] = {{menu::kKeyBack, 2, 0},   {menu::kKeyDone, 1, 0},
                              {menu::kKeyDown, 0, 1},   {menu::kKeyDown, 0, 2},
                              {menu::kKeyDown, 0, 0},   {menu::kKeyUp, 0, 2},
                              {menu::kKeySelect, 0, 2}, {menu::kKeyNone, 0, 2}};
        for (const Case& c : cases) {
            bench.Key(c.key);
            EXPECT_EQ(list.menu.input(), c.result) << c.key;
            EXPECT_EQ(list.menu.m_Focus, c.focus) << c.key;
        }
        bench.sys->popMenu();
    });
}

// A row measured from its texts.
class TextRow : public cMenuItem {
public:
    TextRow(const char* l, const char* c, const char* r) : cMenuItem(0), mL(l), mC(c), mR(r) {}
    tRect preRender() override { return textPreRender(mL, mC, mR); }
    void render(const tRect& rect) override { textRender(rect, mL, mC, mR); }
    const char *mL, *mC, *mR;
};

TEST(MenuRows, SizeFollowsTheTextsMarginsAndMinimum) {
    WithMenus([](MenuBench& bench) {
        const std::string ten(2, 'a'), fifty(10, 'a'), sixty(12, 'a'), wide(40, 'a');
        struct Case {
            const char *left, *centre, *right;
            float width;
        };
        const Case cases[] = {
            {nullptr, ten.c_str(), nullptr, 100.0f + 32.0f},
            {fifty.c_str(), nullptr, sixty.c_str(), 50.0f + 60.0f + 16.0f + 32.0f},
            {fifty.c_str(), ten.c_str(), sixty.c_str(), 2.0f * 60.0f + 10.0f + 32.0f + 32.0f},
            {nullptr, wide.c_str(), nullptr, 200.0f + 32.0f},
            {nullptr, nullptr, nullptr, 100.0f + 32.0f},
        };
        cMenu menu;
        bench.sys->pushMenu(&menu);
        ASSERT_EQ(bench.font->textExtent(1.0f, 1.0f, ten.c_str(), nullptr, false), 10.0f);
        for (const Case& c : cases) {
            TextRow row(c.left, c.centre, c.right);
            menu.addItem(&row);
            const tRect size = row.preRender();
            EXPECT_EQ(size.w, c.width);
            EXPECT_EQ(size.h, 22.0f);
            menu.remAllItems();
        }
        bench.sys->popMenu();
    });
}

TEST(MenuLayout, AListThatFitsIsCentredBelowTheTopOffsetWithoutArrows) {
    for (const int offset : {0, 40}) {
        WithMenus(
            [offset](MenuBench& bench) {
                Rows list(5);
                bench.sys->pushMenu(&list.menu);
                tMenuLayout layout;
                list.menu.layOut(layout);
                EXPECT_EQ(layout.firstDrawn, 0);
                EXPECT_EQ(layout.lastDrawn, 4);
                EXPECT_FALSE(layout.upArrow);
                EXPECT_FALSE(layout.downArrow);
                const float area = 480.0f - static_cast<float>(offset);
                EXPECT_EQ(layout.rows[0].y, (area - 110.0f) * 0.5f + static_cast<float>(offset));
                EXPECT_EQ(layout.rows[0].x, (640.0f - 120.0f) * 0.5f);
                EXPECT_EQ(layout.rows[4].y, layout.rows[0].y + 88.0f);
                bench.sys->popMenu();
            },
            offset);
    }
}

TEST(MenuLayout, APanelWiderThanTheScreenIsHeldToItFromTheLeftEdge) {
    WithMenus([](MenuBench& bench) {
        struct Case {
            float widest;
            float x;
            float width;
        };
        const Case cases[] = {{500.0f, 70.0f, 500.0f},
                              {640.0f, 0.0f, 640.0f},
                              {641.0f, 0.0f, 640.0f},
                              {900.0f, 0.0f, 640.0f}};
        for (const Case& c : cases) {
            Rows list(3);
            list.rows[1]->mWidth = c.widest;
            bench.sys->pushMenu(&list.menu);
            tMenuLayout layout;
            list.menu.layOut(layout);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(layout.rows[i].x, c.x) << c.widest << " row " << i;
                EXPECT_EQ(layout.rows[i].w, c.width) << c.widest << " row " << i;
            }
            bench.sys->popMenu();
        }
    });
}

TEST(MenuRows, ALabelTooLongForItsRowLosesItsEndAndKeepsTheValue) {
    WithMenus([](MenuBench& bench) {
        // Characters are 5 wide; the row keeps 16 at each side and 16 between
        // label and value.
        const std::string label(120, 'a'), value(5, '9'), title(20, 't');
        struct Case {
            const char* centre;
            const char* right;
            float width;
            size_t drawn;
        };
        const Case cases[] = {
            {nullptr, value.c_str(), 640.0f, (640 - 32 - 25 - 16) / 5},
            {nullptr, nullptr, 500.0f, (500 - 32) / 5},
            {nullptr, value.c_str(), 700.0f, 120},
            {title.c_str(), nullptr, 640.0f, ((640 - 100) / 2 - 16 - 16) / 5},
            {nullptr, value.c_str(), 40.0f, 0},
        };
        cMenu menu;
        bench.sys->pushMenu(&menu);
        for (const Case& c : cases) {
            TextRow row(label.c_str(), c.centre, c.right);
            menu.addItem(&row);
            const float room = row.labelRoom(c.width, c.centre, c.right);
            EXPECT_EQ(row.fittingLength(label.c_str(), room), c.drawn) << c.width;
            menu.remAllItems();
        }
        bench.sys->popMenu();
    });
}

TEST(MenuLayout, AScrolledListKeepsTheFocusedRowAndDrawsArrowsOnlyWhereRowsAreHidden) {
    WithMenus([](MenuBench& bench) {
        Rows list(40);
        bench.sys->pushMenu(&list.menu);
        // 17 rows of 22 fit between the bands of 53: (480 - 106) / 22.
        struct Case {
            int focus;
            int top;
            int last;
            bool up;
            bool down;
        };
        const Case cases[] = {
            {0, 0, 16, false, true},  {20, 4, 20, true, true},  {39, 23, 39, true, false},
            {10, 10, 26, true, true}, {12, 10, 26, true, true}, {27, 11, 27, true, true},
        };
        for (const Case& c : cases) {
            list.menu.setFocus(c.focus);
            tMenuLayout layout;
            list.menu.layOut(layout);
            EXPECT_EQ(layout.top, c.top) << c.focus;
            EXPECT_EQ(layout.firstDrawn, c.top) << c.focus;
            EXPECT_EQ(layout.lastDrawn, c.last) << c.focus;
            EXPECT_EQ(layout.upArrow, c.up) << c.focus;
            EXPECT_EQ(layout.downArrow, c.down) << c.focus;
            EXPECT_EQ(layout.rows[c.top].y, 53.0f) << c.focus;
        }
        bench.sys->popMenu();
    });
}

TEST(MenuLayout, AFocusedRowTallerThanTheRoomIsStillDrawn) {
    WithMenus([](MenuBench& bench) {
        Rows list(3, 22.0f);
        list.rows[2]->mHeight = 500.0f;
        bench.sys->pushMenu(&list.menu);
        list.menu.setFocus(2);
        tMenuLayout layout;
        list.menu.layOut(layout);
        EXPECT_EQ(layout.top, 2);
        EXPECT_EQ(layout.lastDrawn, 2);
        EXPECT_TRUE(layout.upArrow);
        EXPECT_FALSE(layout.downArrow);
        bench.sys->popMenu();
    });
}

TEST(MenuSystem, StackShowsTheTopMenuAndTheActivationFollowsIt) {
    WithMenus([](MenuBench& bench) {
        Rows first(2), second(2);
        cMenuSys& sys = *bench.sys;
        EXPECT_TRUE(sys.pushMenu(&first.menu));
        EXPECT_EQ(first.menu.menuSys(), &sys);
        EXPECT_EQ(sys.m_Active, 1);
        EXPECT_TRUE(sys.pushMenu(&second.menu));
        EXPECT_EQ(first.menu.menuSys(), nullptr);
        EXPECT_EQ(sys.topMenu(), &second.menu);
        sys.popMenu();
        EXPECT_EQ(first.menu.menuSys(), &sys);
        EXPECT_EQ(second.menu.menuSys(), nullptr);
        sys.m_ActivationLock = 1;
        sys.popMenu();
        EXPECT_EQ(sys.m_Active, 1) << "the lock holds the state";
        sys.m_ActivationLock = 0;
        sys.pushMenu(&first.menu);
        sys.popMenu();
        EXPECT_EQ(sys.m_Active, 0);
        EXPECT_EQ(sys.m_Depth, 0);
    });
}

TEST(MenuLimits, EmptyMenusFullMenusAndAFullStackAreHandled) {
    WithMenus([](MenuBench& bench) {
        cMenuSys& sys = *bench.sys;
        // An empty menu ignores input, focus movement and drawing.
        cMenu empty;
        sys.pushMenu(&empty);
        for (const int key : {0, 1, 6, 7, 8}) {
            bench.Key(key);
            EXPECT_EQ(empty.input(), 0);
        }
        empty.nextFocus();
        empty.prevFocus();
        empty.setFocus(-1);
        empty.checkFocus();
        EXPECT_EQ(empty.getFocusItem(), nullptr);
        empty.render();
        sys.popMenu();
        // Popping an empty stack does nothing.
        sys.popMenu();
        EXPECT_EQ(sys.m_Depth, 0);
        // The 257th row is refused.
        Rows full(256);
        Row extra;
        EXPECT_FALSE(full.menu.addItem(&extra));
        EXPECT_EQ(full.menu.count(), 256);
        EXPECT_EQ(extra.m_Menu, nullptr);
        // The 18th menu is refused and the stack is unchanged.
        std::vector<std::unique_ptr<Rows>> menus;
        for (int i = 0; i < 18; ++i) {
            menus.push_back(std::make_unique<Rows>(1));
        }
        for (int i = 0; i < 17; ++i) {
            EXPECT_TRUE(sys.pushMenu(&menus[static_cast<size_t>(i)]->menu));
        }
        EXPECT_FALSE(sys.pushMenu(&menus[17]->menu));
        EXPECT_EQ(sys.m_Depth, 17);
        EXPECT_EQ(sys.topMenu(), &menus[16]->menu);
        EXPECT_EQ(menus[17]->menu.menuSys(), nullptr);
        while (sys.m_Depth > 0) {
            sys.popMenu();
        }
    });
}

TEST(MenuPool, RowsComeFromTheMenuItemPoolAndGoBack) {
    WithMenus([](MenuBench&) {
        Row* row = new Row();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(fixedSizeAllocator_MenuItemAllocator.impl().inArray(row));
        const uint32_t freeBefore = fixedSizeAllocator_MenuItemAllocator.impl().freeCount();
        delete row;
        EXPECT_EQ(fixedSizeAllocator_MenuItemAllocator.impl().freeCount(), freeBefore + 1);
    });
}

}  // namespace
