#pragma once

// "FECharacter": the character-creation screens edit the custom characters
// of the 20 profile slots, list them and the roster's outfit textures and
// colours, and drive the 3D character control and the colour pickers (both
// reached through fe_character_links.h).
//
// A part's colour is picked in a triangle of three colours: the row's base
// colour and two variants of it made by HSL offsets. `PackColors` gives the
// movies the triangle's corners; "GetColorValueFromCoords" turns weights in
// it back into a packed ARGB colour.
//
// Indexes from the movies are checked: a profile slot outside 0-19, a body
// part outside 0-3, a remembered profile outside 0-3 or a picker outside 0-1
// answers undefined and changes nothing.

#include <cstdint>

#include "core/hash/Colour.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

class cCharacterCmdTranslator final : public cVexBaseCmdTranslator {
public:
    struct tNative {
        const char* name;
        VexNativeFunctionPointer function;
    };

    cCharacterCmdTranslator();
    ~cCharacterCmdTranslator() override;
    void Initialize() override;

    // The natives in the order the object takes them as members.
    static const tNative kNatives[];
    static const int32_t kNumNatives;

    // A colour triangle object {"r0" ... "b2"}: the base colour, then the
    // base moved by each offset.
    static VexValue* PackColors(const tRGB& base, const tHSL& offset1, const tHSL& offset2);

    static VexValue* sMethod_GetCustomCharacters(VexValue*, int);
    static VexValue* sMethod_SetOrderAppearance(VexValue*, int);
    static VexValue* sMethod_Reset3DCharacterPart(VexValue*, int);
    static VexValue* sMethod_Set3DCharacter(VexValue*, int);
    static VexValue* sMethod_Add3DTexture(VexValue*, int);
    static VexValue* sMethod_Remove3DTexture(VexValue*, int);
    static VexValue* sMethod_Load3DCharacter(VexValue*, int);
    static VexValue* sMethod_Update3DCharacterColor(VexValue*, int);
    static VexValue* sMethod_Unload3DCharacter(VexValue*, int);
    static VexValue* sMethod_Is3DCharacterLoaded(VexValue*, int);
    static VexValue* sMethod_GetCharacters(VexValue*, int);
    static VexValue* sMethod_SetName(VexValue*, int);
    static VexValue* sMethod_SetMesh(VexValue*, int);
    static VexValue* sMethod_SetAnimation(VexValue*, int);
    static VexValue* sMethod_RememberProfile(VexValue*, int);
    static VexValue* sMethod_GetRememberProfile(VexValue*, int);
    static VexValue* sMethod_SetAnimationCallback(VexValue*, int);
    static VexValue* sMethod_GetXYFromCoords(VexValue*, int);
    static VexValue* sMethod_GetColorValueFromCoords(VexValue*, int);
    static VexValue* sMethod_SetColorPickerColors(VexValue*, int);
    static VexValue* sMethod_GetColorPickerCoords(VexValue*, int);
    static VexValue* sMethod_SetBodyPartColor(VexValue*, int);
    static VexValue* sMethod_SetSkinColor(VexValue*, int);
    static VexValue* sMethod_GetPresetOutfit(VexValue*, int);
    static VexValue* sMethod_Set3DTexture(VexValue*, int);
    static VexValue* sMethod_Preload(VexValue*, int);
    static VexValue* sMethod_IsPreloaded(VexValue*, int);
};
