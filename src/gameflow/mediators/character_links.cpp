#include "gameflow/mediators/character_links.h"

#include <string>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "characters/appearance/AvatarTexture.h"
#include "characters/rider/PopulationMan.h"
#include "core/hash/HashName.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "gameflow/kvt_app.h"
#include "render/ngc_graphics_man.h"
#include "world/stream/cWorld.h"
#include "world/world_records.h"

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

namespace {

// The stage's cel light: the loaded world's light "_light_cell" (colour 0-1
// and its vector). No world or no such light: the renderer keeps the set it
// had.
bool StageCelLight(cNGCGraphicsMan::tCelLight& light) {
    static const uint64_t kCelLightHash = GetHashValue64("_light_cell");
    cWorld* world = cWorld::m_pTheWorld;
    const tLightRecord* record = world != nullptr ? world->getLightByHash(kCelLightHash) : nullptr;
    if (record == nullptr) {
        return false;
    }
    for (int c = 0; c < 3; ++c) {
        light.colour[c] = record->m_colour[c];
    }
    light.direction = t3Vector(record->m_vector[0], record->m_vector[1], record->m_vector[2]);
    return true;
}

}  // namespace

void iCharacterLinks::SetupCelShading(eStage stage) {
    if (GrMan == nullptr) {
        return;
    }
    GrMan->mCelStageLight = &StageCelLight;
    // The stage's set reads its ramp from the effect-texture slots the effect
    // loader bound at start-up.
    GrMan->SetupCelShading(static_cast<int>(stage));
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
