#pragma once

// What the back-end data and the save layer ask of the subsystems above
// them: localised text, the preset outfits of the roster, the UI movie's
// script functions and input levels, and the application's options and
// controller locks. Those subsystems install their implementation with
// SetGameDataServices once they exist; until then a quiet stand-in answers
// (no texts, no outfits, calls that go nowhere). Tests install a recording
// implementation.

#include <cstdint>

#include "gamedata/backend/BETypes.h"

// One text replacement of a localised string: a tag such as "<BLOCK>" and
// the text that replaces it.
struct tSwitchableTags {
    char tag[100];
    char value[100];
};

// One body part of a preset outfit: head, body, legs, shoe in that order.
struct tPresetOutfitPart {
    int32_t mesh;
    int32_t texture;
    float primary[3];
    float secondary[3];
};

struct tPresetOutfit {
    tPresetOutfitPart parts[kRecipeBodyParts];
};

class iGameDataServices {
public:
    virtual ~iGameDataServices() = default;

    // Localisation: the UI language (0 English … 5 Dutch).
    virtual int GetLanguage() = 0;
    // The key's UTF-16 text, or null when it has none. With `skipTilde` a
    // leading "~" of the key is not part of its hash.
    virtual const char16_t* GetStringByName(const char* key, bool skipTilde) = 0;
    // The key's text as 8-bit characters with each tag replaced, at most
    // `outSize` bytes including the terminator; an empty text when it has none.
    virtual void GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount,
                                 char* out, int outSize, bool skipTilde) = 0;

    // The preset outfit `outfit` of `character`, or null when there is none.
    virtual const tPresetOutfit* GetPresetOutfit(eCharacter character, eOutfit outfit) = 0;

    // Calls a script function of the UI movie with string arguments, no
    // target clip and no result.
    virtual void VexCallFunction(const char* path, int argumentCount,
                                 const char* const* arguments) = 0;

    // The UI's input levels. A push returns the level it pushed (-1 when no
    // UI takes input), so its owner can later remove that level and no other
    // even when more levels were pushed on top of it meanwhile.
    virtual int PushInputState() = 0;
    virtual void SetActiveStatus(int controller, bool enable) = 0;
    virtual void ReleaseAll() = 0;
    virtual void PopInputState(int level) = 0;

    // The application: apply the options record to the audio, and clear the
    // unplug monitor's controller locks (nothing when it does not exist).
    virtual void ActivateBEOptions() = 0;
    virtual void ClearLockedControllers() = 0;
};

// The quiet stand-in: no texts, no outfits, calls that go nowhere. A base
// for stand-ins that answer only some questions.
class cQuietGameDataServices : public iGameDataServices {
public:
    int GetLanguage() override { return 0; }
    const char16_t* GetStringByName(const char*, bool) override { return nullptr; }
    void GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount, char* out,
                         int outSize, bool skipTilde) override;
    const tPresetOutfit* GetPresetOutfit(eCharacter, eOutfit) override { return nullptr; }
    void VexCallFunction(const char*, int, const char* const*) override {}
    int PushInputState() override { return -1; }
    void SetActiveStatus(int, bool) override {}
    void ReleaseAll() override {}
    void PopInputState(int) override {}
    void ActivateBEOptions() override {}
    void ClearLockedControllers() override {}
};

// Hands every call to the services installed before it (`mNext`, set by
// the installer): a base for services that answer only some questions.
class cChainedGameDataServices : public iGameDataServices {
public:
    iGameDataServices* mNext = nullptr;

    int GetLanguage() override { return mNext->GetLanguage(); }
    const char16_t* GetStringByName(const char* key, bool skipTilde) override {
        return mNext->GetStringByName(key, skipTilde);
    }
    void GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount, char* out,
                         int outSize, bool skipTilde) override {
        mNext->GetStringByName(key, tags, tagCount, out, outSize, skipTilde);
    }
    const tPresetOutfit* GetPresetOutfit(eCharacter character, eOutfit outfit) override {
        return mNext->GetPresetOutfit(character, outfit);
    }
    void VexCallFunction(const char* path, int argumentCount,
                         const char* const* arguments) override {
        mNext->VexCallFunction(path, argumentCount, arguments);
    }
    int PushInputState() override { return mNext->PushInputState(); }
    void SetActiveStatus(int controller, bool enable) override {
        mNext->SetActiveStatus(controller, enable);
    }
    void ReleaseAll() override { mNext->ReleaseAll(); }
    void PopInputState(int level) override { mNext->PopInputState(level); }
    void ActivateBEOptions() override { mNext->ActivateBEOptions(); }
    void ClearLockedControllers() override { mNext->ClearLockedControllers(); }
};

// The implementation in use; the quiet stand-in when none was installed.
iGameDataServices& GameDataServices();
// Installs an implementation (null restores the stand-in). The object must
// outlive its use.
void SetGameDataServices(iGameDataServices* services);
