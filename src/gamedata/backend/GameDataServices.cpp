#include "gamedata/backend/GameDataServices.h"

namespace {

class cQuietGameDataServices final : public iGameDataServices {
public:
    int GetLanguage() override { return 0; }
    const char16_t* GetStringByName(const char*, bool) override { return nullptr; }
    void GetStringByName(const char*, const tSwitchableTags*, int, char* out, int outSize,
                         bool) override {
        if (out != nullptr && outSize > 0) {
            out[0] = '\0';
        }
    }
    const tPresetOutfit* GetPresetOutfit(eCharacter, eOutfit) override { return nullptr; }
    void VexCallFunction(const char*, int, const char* const*) override {}
    void PushInputState() override {}
    void SetActiveStatus(int, bool) override {}
    void ReleaseAll() override {}
    void PopInputState(int) override {}
    void ActivateBEOptions() override {}
    void ClearLockedControllers() override {}
};

cQuietGameDataServices gQuietServices;
iGameDataServices* gServices = nullptr;

}  // namespace

iGameDataServices& GameDataServices() {
    return gServices != nullptr ? *gServices : gQuietServices;
}

void SetGameDataServices(iGameDataServices* services) {
    gServices = services;
}
