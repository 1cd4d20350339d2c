#include "menu_scenes.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <utility>

#include "debug/cRangeGraphMenuItem.h"
#include "debug/navigation_items.h"
#include "debug/tuning_menus.h"
#include "menu_driver.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"

namespace renderscene {

namespace {

// The developer's taps after each scene's own script.
std::vector<int> gExtraKeys;

// The key names of a key script and the raw values they tap.
struct tKeyName {
    const char* name;
    int raw;
};
constexpr tKeyName kKeyNames[] = {
    {"up", menudriver::kPadUp},        {"down", menudriver::kPadDown},
    {"left", menudriver::kPadLeft},    {"right", menudriver::kPadRight},
    {"a", menudriver::kButtonA},       {"b", menudriver::kButtonB},
    {"one", menudriver::kButtonOne},   {"two", menudriver::kButtonTwo},
    {"plus", menudriver::kButtonPlus}, {"minus", menudriver::kButtonMinus},
    {"c", menudriver::kButtonC},       {"z", menudriver::kButtonZ},
};
// More taps than any menu has rows many times over: a longer script is a
// mistake, not a walk.
constexpr int kMostTaps = 4096;

// A falling band of eight points.
struct RangeGraphMenu {
    tRangeGraphPoint points[8];
    cMenu menu;
    cNullMenuItem title{"Range Graph"};
    cSpaceMenuItem space{kTitleSpace};
    std::unique_ptr<cRangeGraphMenuItem> band;

    RangeGraphMenu() {
        for (int i = 0; i < 8; ++i) {
            const auto f = static_cast<float>(i);
            points[i] = tRangeGraphPoint{f * 100.0f / 7.0f, 0.9f - 0.06f * f, 0.1f + 0.03f * f};
        }
        band.reset(new cRangeGraphMenuItem(0, "Spark Fade", points, 8, 0.0f, 0.0f, 100.0f, 1.0f));
        menu.addItem(&title);
        menu.addItem(&space);
        menu.addItem(band.get());
    }
    ~RangeGraphMenu() { menu.remAllItems(); }
};

// What a menu scene keeps between its two frames; made again on each new
// machine.
struct MenuScene {
    cNGCGraphicsMan* owner = nullptr;
    menudriver::tMenuContent content;
    std::unique_ptr<menudriver::cMenuDriver> driver;
    std::unique_ptr<RangeGraphMenu> rangeGraph;
    std::unique_ptr<cVisualEffectsMainMenu> mainMenu;

    void Release() {
        driver.reset();
        rangeGraph.reset();
        mainMenu.reset();
        if (owner != nullptr && owner == TheGraphicsMan && content.boxTexture >= 0) {
            owner->FlushRenderer();
            owner->RemoveTexture(content.boxTexture);
        }
        if (content.font && owner != TheGraphicsMan) {
            // That machine's texture registry is gone.
            content.font->m_TextureId = -1;
        }
        content.font.reset();
        content.map.reset();
        content.boxTexture = -1;
        owner = nullptr;
    }
    ~MenuScene() {
        owner = nullptr;
        Release();
    }
};

MenuScene& Scene() {
    static MenuScene scene;
    return scene;
}

// On the scene's first frame: the content, the driver, the menu pushed from
// its start and the script run without drawing. Null when the content is
// missing (the reason is already on stderr).
menudriver::cMenuDriver* Begin(cMenu* (*makeMenu)(MenuScene&),
                               void (*script)(menudriver::cScriptedPad&)) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.08f, 0.1f, 0.16f});
    MenuScene& scene = Scene();
    if (scene.owner == &man) {
        return scene.driver.get();
    }
    scene.Release();
    scene.owner = &man;
    if (!menudriver::LoadMenuContent(ENCORE_CONTENT_DIR, scene.content)) {
        return nullptr;
    }
    scene.driver = std::make_unique<menudriver::cMenuDriver>(
        scene.content.font.get(), scene.content.map.get(), scene.content.boxTexture);
    cMenu* menu = makeMenu(scene);
    // The static menus keep their focus between runs: each scene starts
    // from the top.
    menu->m_Focus = 0;
    menu->m_Top = 0;
    scene.driver->push(menu);
    script(scene.driver->script());
    for (const int raw : gExtraKeys) {
        scene.driver->script().tap(raw);
    }
    scene.driver->runScript(false);
    return scene.driver.get();
}

void Draw(cMenu* (*makeMenu)(MenuScene&), void (*script)(menudriver::cScriptedPad&)) {
    if (menudriver::cMenuDriver* driver = Begin(makeMenu, script)) {
        driver->frame(true);
    }
}

}  // namespace

bool ParseMenuKeys(const std::string& text, std::vector<int>* taps, std::string* error) {
    std::istringstream lines(text);
    std::vector<int> parsed;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const size_t comment = line.find('#');
        if (comment != std::string::npos) {
            line.erase(comment);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        const tKeyName* found = nullptr;
        for (const tKeyName& name : kKeyNames) {
            if (key == name.name) {
                found = &name;
            }
        }
        if (found == nullptr) {
            *error = "line " + std::to_string(number) + ": no key named \"" + key + "\"";
            return false;
        }
        long count = 1;
        std::string word;
        if (words >> word) {
            char* end = nullptr;
            count = std::strtol(word.c_str(), &end, 10);
            if (end == word.c_str() || *end != '\0' || count < 1 || count > kMostTaps) {
                *error = "line " + std::to_string(number) + ": the count \"" + word +
                         "\" is not a whole number from 1 to " + std::to_string(kMostTaps);
                return false;
            }
        }
        if (words >> word) {
            *error = "line " + std::to_string(number) + ": more than a key and a count";
            return false;
        }
        if (static_cast<long>(parsed.size()) + count > kMostTaps) {
            *error = "line " + std::to_string(number) + ": more than " + std::to_string(kMostTaps) +
                     " taps";
            return false;
        }
        parsed.insert(parsed.end(), static_cast<size_t>(count), found->raw);
    }
    *taps = std::move(parsed);
    return true;
}

void SetMenuSceneKeys(std::vector<int> taps) {
    gExtraKeys = std::move(taps);
}

void DrawMenuRenderToggles() {
    Draw([](MenuScene&) -> cMenu* { return &gRenderTogglesMenu; },
         [](menudriver::cScriptedPad& pad) {
             // From the first value row (row 2) down to row 20.
             for (int i = 0; i < 18; ++i) {
                 pad.tap(menudriver::kPadDown);
             }
         });
}

void DrawMenuDepthFog() {
    Draw(
        [](MenuScene&) -> cMenu* {
            gDepthFogMenu.m_Colour.m_Group.m_Focus = 0;
            return &gDepthFogMenu;
        },
        [](menudriver::cScriptedPad& pad) {
            // Down to the colour row, open it and step to its red channel.
            for (int i = 0; i < 6; ++i) {
                pad.tap(menudriver::kPadDown);
            }
            pad.tap(menudriver::kButtonA);
            pad.tap(menudriver::kPadDown);
        });
}

void DrawMenuRangeGraph() {
    Draw(
        [](MenuScene& scene) -> cMenu* {
            scene.rangeGraph = std::make_unique<RangeGraphMenu>();
            return &scene.rangeGraph->menu;
        },
        [](menudriver::cScriptedPad& pad) {
            // Edit, step to point 1's upper value and raise it a little.
            pad.tap(menudriver::kButtonA);
            pad.tap(menudriver::kButtonPlus);
            pad.tap(menudriver::kButtonPlus);
            pad.hold(menudriver::kStickUp, 0.5f, 12);
        });
}

template <int Index>
void DrawTuningMenuTop() {
    Draw([](MenuScene&) -> cMenu* { return TuningMenus()[Index].menu; },
         [](menudriver::cScriptedPad&) {});
}

template <int Index>
void DrawTuningMenuEnd() {
    Draw([](MenuScene&) -> cMenu* { return TuningMenus()[Index].menu; },
         [](menudriver::cScriptedPad& pad) {
             // From the top to the last row, one d-pad tap a row (the title
             // and the space under it take no focus).
             const int rows = TuningMenus()[Index].menu->count();
             for (int i = 2; i < rows - 1; ++i) {
                 pad.tap(menudriver::kPadDown);
             }
         });
}

// Every tuning menu from its top; the four longer than one screen (render
// toggles, cloth animation, screen lights, screen tint) at their last row.
template void DrawTuningMenuTop<0>();
template void DrawTuningMenuEnd<0>();
template void DrawTuningMenuTop<1>();
template void DrawTuningMenuTop<2>();
template void DrawTuningMenuTop<3>();
template void DrawTuningMenuTop<4>();
template void DrawTuningMenuTop<5>();
template void DrawTuningMenuEnd<5>();
template void DrawTuningMenuTop<6>();
template void DrawTuningMenuTop<7>();
template void DrawTuningMenuTop<8>();
template void DrawTuningMenuTop<9>();
template void DrawTuningMenuTop<10>();
template void DrawTuningMenuEnd<10>();
template void DrawTuningMenuTop<11>();
template void DrawTuningMenuEnd<11>();
template void DrawTuningMenuTop<12>();
template void DrawTuningMenuTop<13>();
template void DrawTuningMenuTop<14>();
template void DrawTuningMenuTop<15>();

void DrawMenuMain() {
    Draw(
        [](MenuScene& scene) -> cMenu* {
            scene.mainMenu.reset(new cVisualEffectsMainMenu());
            return scene.mainMenu.get();
        },
        [](menudriver::cScriptedPad&) {});
}

void DrawMenuMainEnd() {
    Draw(
        [](MenuScene& scene) -> cMenu* {
            scene.mainMenu.reset(new cVisualEffectsMainMenu());
            return scene.mainMenu.get();
        },
        [](menudriver::cScriptedPad& pad) {
            for (int i = 1; i < cVisualEffectsMainMenu::kMenus; ++i) {
                pad.tap(menudriver::kPadDown);
            }
        });
}

void FinishMenuScene() {
    Scene().Release();
}

}  // namespace renderscene
