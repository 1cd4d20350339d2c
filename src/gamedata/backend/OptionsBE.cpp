#include "gamedata/backend/OptionsBE.h"

#include "gamedata/backend/GameDataServices.h"

cOptionsBE::tOptionsData cOptionsBE::Data{};
cOptionsBE::tOptionsData cOptionsBE::DataPrev{};
bool cOptionsBE::IsInitialized = false;

void cOptionsBE::init() {
    resetToDefault(true);
    DataPrev = Data;
    IsInitialized = true;
}

void cOptionsBE::resetToDefault(bool) {
    Data.musicVolume = 1.0f;
    Data.soundVolume = 1.0f;
    Data.micVolume = kDefaultMicInputVolume;
    Data.vocalAssistType = 0;
}

void cOptionsBE::applyPersistOptionsData(const tOptionsData* data) {
    if (data == nullptr) {
        return;
    }
    Data = *data;
    DataPrev = Data;
}

int cOptionsBE::getLanguage() {
    return GameDataServices().GetLanguage();
}
