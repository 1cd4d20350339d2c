// The console shell's view of the Home Button host.

#include "core/shell/shell_links.h"
#include "render/ngc_graphics_man.h"
#include "shell/cHomeButton.h"

namespace {

// Each query reads the HomeButton global afresh, so the link can be installed before the host
// exists and answers false or null until then.
class cHomeButtonShellLink final : public shell::IHomeButtonLink {
public:
    bool Exists() override { return HomeButton != nullptr; }
    bool IsHBMDisplayed() override { return HomeButton != nullptr && HomeButton->isHBMDisplayed(); }
    bool IsHomeButtonPressed() override {
        return HomeButton != nullptr && HomeButton->isHomeButtonPressed();
    }
    bool HasTextures() override { return HomeButton != nullptr && HomeButton->areTexturesLoaded(); }
    const GXTexObj* GetHBNA() override {
        if (HomeButton == nullptr || TheGraphicsMan == nullptr) {
            return nullptr;
        }
        // The caller gets a pointer into the texture record, not a copy, so it must not outlive
        // that texture.
        const tTextureRecord* icon = TheGraphicsMan->TextureRecord(HomeButton->getHBNA());
        return icon != nullptr ? &icon->texObj : nullptr;
    }
    void Activate() override {
        if (HomeButton != nullptr) {
            HomeButton->activate();
        }
    }
};

cHomeButtonShellLink gHomeButtonLink;

}  // namespace

void InstallHomeButtonShellLink() {
    shell::Links links{};
    // The link object has static storage, so the pointer handed over stays valid while the program
    // runs.
    links.homeButton = &gHomeButtonLink;
    shell::SetLinks(links);
}
