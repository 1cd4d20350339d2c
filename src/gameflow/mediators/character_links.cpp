#include "gameflow/mediators/character_links.h"

#include <string>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "characters/appearance/AvatarTexture.h"
#include "characters/rider/PopulationMan.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "gameflow/kvt_app.h"
#include "render/ngc_graphics_man.h"

namespace {

Audio::cQoxMusic* Music() {
    Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
    return audio != nullptr ? audio->GetQoxMusic() : nullptr;
}

cCharFXMan* CharacterFX() {
    Population::cPopulationMan* population = Population::cPopulationMan::m_populationMan;
    return population != nullptr ? &population->m_charFXMan : nullptr;
}

iCharacterLinks gDefaultLinks;
iCharacterLinks* gLinks = &gDefaultLinks;

}  // namespace

cInput* iCharacterLinks::Input(int32_t channel) {
    return KVTApp != nullptr ? KVTApp->getInput(channel) : nullptr;
}

cInputMap* iCharacterLinks::InputMap() {
    return KVTApp != nullptr ? KVTApp->getInputMap() : nullptr;
}

cPadDevice* iCharacterLinks::Remote(int32_t channel) {
    return PadCache != nullptr ? PadCache->device(channel) : nullptr;
}

bool iCharacterLinks::SongIsPlaying() {
    Audio::cQoxMusic* music = Music();
    return music != nullptr && music->IsPlaying();
}

float iCharacterLinks::SongTempo() {
    Audio::cQoxMusic* music = Music();
    if (music == nullptr || !music->isSoundtrackDataAvailable()) {
        return 0.0f;
    }
    const Audio::cSoundtrackData* data = music->getSoundtrackData();
    return data != nullptr ? data->GetBPM() : 0.0f;
}

void iCharacterLinks::LoadSvm(const char* name, DanceStyle style) {
    cNWiiPadDevice::loadSvm(std::string(name), style);
}

// Only the main thread makes and drops the shared classifier, so it may look
// at the pointer without the lock; without a classifier there is nothing to
// finish or drop.
void iCharacterLinks::ProcessLoadedSvm() {
    if (cNWiiPadDevice::sClassifier != nullptr) {
        cNWiiPadDevice::processLoadedSvm();
    }
}

void iCharacterLinks::ClearSvm() {
    if (cNWiiPadDevice::sClassifier != nullptr) {
        cNWiiPadDevice::clearSvm();
    }
}

void iCharacterLinks::SetAvatarIds(int32_t player0, int32_t player1) {
    gAvatarTexture.setAvatarId(player0, player1);
}

void iCharacterLinks::ResetAvatars() {
    gAvatarTexture.reset();
}

void iCharacterLinks::SetupCelShading(eStage stage) {
    if (GrMan != nullptr) {
        GrMan->SetupCelShading(static_cast<int>(stage));
    }
}

void iCharacterLinks::SetupCharacterFX() {
    if (cCharFXMan* effects = CharacterFX()) {
        effects->setup();
    }
}

void iCharacterLinks::ResetCharacterFX(const cRider* character) {
    if (cCharFXMan* effects = CharacterFX()) {
        effects->resetMyFX(character);
    }
}

iCharacterLinks& CharacterLinks() {
    return *gLinks;
}

void SetCharacterLinks(iCharacterLinks* links) {
    gLinks = links != nullptr ? links : &gDefaultLinks;
}
