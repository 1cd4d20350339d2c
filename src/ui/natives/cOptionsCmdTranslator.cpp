/*
 * Script natives over the shared options record cOptionsBE::Data. Each setter with a record field
 * writes that one field; the music and sound setters also push the record to the game at once,
 * while the others only store. DataPrev is the reference copy: RestoreOptions copies it over Data,
 * ResetRamDirtyFlag copies Data into it, and IsRamDirty tells whether the two differ. ApplyOptions
 * activates whatever Data holds at that moment and leaves the reference copy to the script.
 */
#include "ui/natives/cOptionsCmdTranslator.h"

#include <cstring>

#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/PersistImage.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/ui_host_links.h"
#include "ui/vex/VexObject.h"

namespace {

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

float FloatArgument() {
    return cVexBaseCmdTranslator::GetVexFloat(cVexBaseCmdTranslator::GetVexValue(0), nullptr);
}

// The flag is passed as the text "1" or "0" in the member isdirtyflag, not as a boolean. Both
// dirty queries answer in this shape.
VexValue* DirtyFlag(bool dirty) {
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    cVexBaseCmdTranslator::AddReturnParam(result, "isdirtyflag", dirty ? "1" : "0");
    return result;
}

}  // namespace

cOptionsCmdTranslator::cOptionsCmdTranslator() : cVexBaseCmdTranslator("Options") {
    Zetl::Singleton<cOptionsCmdTranslator>::mSingleton = this;
}

cOptionsCmdTranslator::~cOptionsCmdTranslator() {
    // If a newer translator has taken the pointer since, it stays registered.
    if (Zetl::Singleton<cOptionsCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cOptionsCmdTranslator>::mSingleton = nullptr;
    }
}

void cOptionsCmdTranslator::Initialize() {
    RegisterNative("GetOptionsSettings", &sMethod_GetOptionsSettings);
    RegisterNative("ResetOptions", &sMethod_ResetOptions);
    RegisterNative("RestoreOptions", &sMethod_RestoreOptions);
    RegisterNative("ApplyOptions", &sMethod_ApplyOptions);
    RegisterNative("SetMusicVolume", &sMethod_SetMusicVolume);
    RegisterNative("SetSoundVolume", &sMethod_SetSoundVolume);
    RegisterNative("SetVocalAssistType", &sMethod_SetVocalAssistType);
    RegisterNative("SetMicVolume", &sMethod_SetMicVolume);
    RegisterNative("SetScreenMode", &sMethod_SetScreenMode);
    RegisterNative("SetScreenPosition", &sMethod_SetScreenPosition);
    RegisterNative("IsRamDirtyFlag", &sMethod_IsRamDirtyFlag);
    RegisterNative("ResetRamDirtyFlag", &sMethod_ResetRamDirtyFlag);
    RegisterNative("IsMemCardDirtyFlag", &sMethod_IsMemCardDirtyFlag);
}

// Compares the two records as saved bytes, so struct padding and fields outside the image cannot
// count as a change. The buffers start uninitialised, so WriteOptions has to fill all kOptionsSize
// bytes.
bool cOptionsCmdTranslator::IsRamDirty() {
    uint8_t now[BESaveImage::kOptionsSize];
    uint8_t previous[BESaveImage::kOptionsSize];
    BESaveImage::WriteOptions(cOptionsBE::Data, now);
    BESaveImage::WriteOptions(cOptionsBE::DataPrev, previous);
    return std::memcmp(now, previous, sizeof now) != 0;
}

VexValue* cOptionsCmdTranslator::sMethod_GetOptionsSettings(VexValue*, int) {
    const cOptionsBE::tOptionsData& data = cOptionsBE::Data;
    VexValue* result = CreateNewVexObject(5);
    AddReturnParam(result, "language", static_cast<int32_t>(cOptionsBE::getLanguage()));
    AddReturnParam(result, "music", data.musicVolume);
    AddReturnParam(result, "sound", data.soundVolume);
    AddReturnParam(result, "vocalAssistType", static_cast<int32_t>(data.vocalAssistType));
    AddReturnParam(result, "mic", data.micVolume);
    return result;
}

VexValue* cOptionsCmdTranslator::sMethod_ResetOptions(VexValue*, int) {
    cFeBE::initNewOptions();
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_RestoreOptions(VexValue*, int) {
    // Undoes every stored change since DataPrev was last taken: with 0.5 there and 0.8 set since,
    // the volume is 0.5 again. Nothing is activated here, so a volume already pushed needs
    // ApplyOptions afterwards.
    cOptionsBE::Data = cOptionsBE::DataPrev;
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_ApplyOptions(VexValue*, int) {
    UiHostLinks().InitLocale();
    GameDataServices().ActivateBEOptions();
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_SetMusicVolume(VexValue*, int) {
    cOptionsBE::Data.musicVolume = FloatArgument();
    GameDataServices().ActivateBEOptions();
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_SetSoundVolume(VexValue*, int) {
    cOptionsBE::Data.soundVolume = FloatArgument();
    GameDataServices().ActivateBEOptions();
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_SetVocalAssistType(VexValue*, int) {
    // A negative number wraps in the unsigned field: -1 is stored as 4294967295, and
    // GetOptionsSettings casts it back to -1.
    cOptionsBE::Data.vocalAssistType = static_cast<uint32_t>(GetVexInt(GetVexValue(0), nullptr));
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_SetMicVolume(VexValue*, int) {
    // Stored only; unlike music and sound, no activation follows here.
    cOptionsBE::Data.micVolume = FloatArgument();
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_SetScreenMode(VexValue*, int) {
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_SetScreenPosition(VexValue*, int) {
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_IsRamDirtyFlag(VexValue*, int) {
    return DirtyFlag(IsRamDirty());
}

VexValue* cOptionsCmdTranslator::sMethod_ResetRamDirtyFlag(VexValue*, int) {
    // From here on IsRamDirty answers false until Data changes, and RestoreOptions returns to
    // these values.
    cOptionsBE::DataPrev = cOptionsBE::Data;
    return Undefined();
}

VexValue* cOptionsCmdTranslator::sMethod_IsMemCardDirtyFlag(VexValue*, int) {
    return DirtyFlag(cMemCardBE::isMCOptionsDataDirty());
}
