#include "ui/natives/cCharacterCmdTranslator.h"

#include <cstdio>
#include <vector>

#include "characters/appearance/CharOutfit.h"
#include "characters/appearance/CharTexture.h"
#include "characters/population/FEFastLoad.h"
#include "core/hash/Random.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/characters/CharColourRows.h"
#include "gamedata/itemdb/ItemDB.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/fe_character_links.h"
#include "ui/natives/game_natives_support.h"
#include "ui/natives/utf8_text.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexValueFactory.h"

namespace {

// GetCharacters gives five members to each outfit texture and one to each
// skin row; the object is made with room for all of them.
constexpr long kCharactersObjectSize = 8160;
constexpr int32_t kSkinColorRows = 6;
constexpr int32_t kNameUnits = 64;

using gamenatives::BoolArgument;
using gamenatives::IntArgument;
using gamenatives::Undefined;

VexValue* Argument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexValue(index);
}

// The profile slot of argument `index`, or -1 outside 0-19.
int32_t SlotArgument(int32_t index) {
    const int32_t slot = IntArgument(index);
    return slot >= 0 && slot < kProfileSlotCount ? slot : -1;
}

bool IsPart(int32_t part) {
    return part >= 0 && part < kRecipeBodyParts;
}

bool IsPicker(int32_t picker) {
    return picker >= 0 && picker < iFECharacterControls::kColorPickers;
}

// A script number as the console's signed char: its low eight bits.
int8_t SignedByte(int32_t value) {
    return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// A coordinate object {"coord0", "coord1", "coord2"}.
t3Vector ReadCoords(VexValue* value) {
    return t3Vector(cVexBaseCmdTranslator::GetVexFloat(value, "coord0"),
                    cVexBaseCmdTranslator::GetVexFloat(value, "coord1"),
                    cVexBaseCmdTranslator::GetVexFloat(value, "coord2"));
}

VexValue* MakeCoords(const float coord[3]) {
    VexValue* object = VexExtObject::CreateNewVexObject(3);
    cVexBaseCmdTranslator::AddReturnParam(object, "coord0", coord[0]);
    cVexBaseCmdTranslator::AddReturnParam(object, "coord1", coord[1]);
    cVexBaseCmdTranslator::AddReturnParam(object, "coord2", coord[2]);
    return object;
}

// Corner `corner` (0-2) of a colour triangle object.
tRGB ReadCorner(VexValue* triangle, int corner) {
    char name[4] = {'r', static_cast<char>('0' + corner), '\0', '\0'};
    tRGB colour;
    colour.r = cVexBaseCmdTranslator::GetVexFloat(triangle, name);
    name[0] = 'g';
    colour.g = cVexBaseCmdTranslator::GetVexFloat(triangle, name);
    name[0] = 'b';
    colour.b = cVexBaseCmdTranslator::GetVexFloat(triangle, name);
    return colour;
}

void AddCorner(VexValue* triangle, int corner, const tRGB& colour) {
    char name[4] = {'r', static_cast<char>('0' + corner), '\0', '\0'};
    cVexBaseCmdTranslator::AddReturnParam(triangle, name, colour.r);
    name[0] = 'g';
    cVexBaseCmdTranslator::AddReturnParam(triangle, name, colour.g);
    name[0] = 'b';
    cVexBaseCmdTranslator::AddReturnParam(triangle, name, colour.b);
}

// 255 times a colour component as a byte: clamped, then truncated. A NaN
// reads as 0.
uint32_t ColourByte(float component) {
    const float scaled = 255.0f * component;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

VexValue* MakeCustomCharacter(const tBECustomCharacterData& record) {
    VexValue* object = VexExtObject::CreateNewVexObject(9);
    cVexBaseCmdTranslator::AddReturnParam(object, "characterType",
                                          static_cast<int32_t>(record.character));
    // A name read from a save may fill the field without a terminator.
    char16_t name[kCustomCharacterNameUnits + 1] = {};
    for (int unit = 0; unit < kCustomCharacterNameUnits && record.name[unit] != u'\0'; ++unit) {
        name[unit] = record.name[unit];
    }
    cVexBaseCmdTranslator::AddReturnParam(object, "name", static_cast<const char16_t*>(name));
    cVexBaseCmdTranslator::AddReturnParam(object, "orderAppearance",
                                          static_cast<int32_t>(record.orderOfAppearance));
    int32_t meshes[kRecipeBodyParts];
    VexValue* primary[kRecipeBodyParts];
    VexValue* secondary[kRecipeBodyParts];
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        meshes[part] = record.meshes[part];
        primary[part] = MakeCoords(record.primaryCoord[part]);
        secondary[part] = MakeCoords(record.secondaryCoord[part]);
    }
    cVexBaseCmdTranslator::AddReturnParam(
        object, "meshes", cVexBaseCmdTranslator::CreateVexValue(meshes, kRecipeBodyParts));
    cVexBaseCmdTranslator::AddReturnParam(
        object, "tex", cVexBaseCmdTranslator::CreateVexValue(record.textures, kRecipeBodyParts));
    cVexBaseCmdTranslator::AddReturnParam(object, "skinCoords", MakeCoords(record.skinCoord));
    cVexBaseCmdTranslator::AddReturnParam(
        object, "primaryCoords", cVexBaseCmdTranslator::CreateVexValue(primary, kRecipeBodyParts));
    cVexBaseCmdTranslator::AddReturnParam(
        object, "secondaryCoords",
        cVexBaseCmdTranslator::CreateVexValue(secondary, kRecipeBodyParts));
    cVexBaseCmdTranslator::AddReturnParam(object, "avatarId", record.avatarId);
    return object;
}

// Stores argument 2 as the texture of argument 1's part in argument 0's slot.
VexValue* SetTexture() {
    const int32_t slot = SlotArgument(0);
    const int32_t part = IntArgument(1);
    if (slot >= 0 && IsPart(part)) {
        cCommonBE::setCustomCharacterTexture(slot, static_cast<eBodyPart>(part), IntArgument(2));
    }
    return Undefined();
}

}  // namespace

const cCharacterCmdTranslator::tNative cCharacterCmdTranslator::kNatives[] = {
    {"GetCustomCharacters", &sMethod_GetCustomCharacters},
    {"SetOrderAppearance", &sMethod_SetOrderAppearance},
    {"Reset3DCharacterPart", &sMethod_Reset3DCharacterPart},
    {"Set3DCharacter", &sMethod_Set3DCharacter},
    {"Add3DTexture", &sMethod_Add3DTexture},
    {"Remove3DTexture", &sMethod_Remove3DTexture},
    {"Load3DCharacter", &sMethod_Load3DCharacter},
    {"Update3DCharacterColor", &sMethod_Update3DCharacterColor},
    {"Unload3DCharacter", &sMethod_Unload3DCharacter},
    {"Is3DCharacterLoaded", &sMethod_Is3DCharacterLoaded},
    {"GetCharacters", &sMethod_GetCharacters},
    {"SetName", &sMethod_SetName},
    {"SetMesh", &sMethod_SetMesh},
    {"SetAnimation", &sMethod_SetAnimation},
    {"RememberProfile", &sMethod_RememberProfile},
    {"GetRememberProfile", &sMethod_GetRememberProfile},
    {"SetAnimationCallback", &sMethod_SetAnimationCallback},
    {"GetXYFromCoords", &sMethod_GetXYFromCoords},
    {"GetColorValueFromCoords", &sMethod_GetColorValueFromCoords},
    {"SetColorPickerColors", &sMethod_SetColorPickerColors},
    {"GetColorPickerCoords", &sMethod_GetColorPickerCoords},
    {"SetBodyPartColor", &sMethod_SetBodyPartColor},
    {"SetSkinColor", &sMethod_SetSkinColor},
    {"GetPresetOutfit", &sMethod_GetPresetOutfit},
    {"Set3DTexture", &sMethod_Set3DTexture},
    {"Preload", &sMethod_Preload},
    {"IsPreloaded", &sMethod_IsPreloaded},
};

const int32_t cCharacterCmdTranslator::kNumNatives =
    static_cast<int32_t>(sizeof(kNatives) / sizeof(kNatives[0]));

cCharacterCmdTranslator::cCharacterCmdTranslator() : cVexBaseCmdTranslator("FECharacter") {
    Zetl::Singleton<cCharacterCmdTranslator>::mSingleton = this;
}

cCharacterCmdTranslator::~cCharacterCmdTranslator() {
    if (Zetl::Singleton<cCharacterCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cCharacterCmdTranslator>::mSingleton = nullptr;
    }
}

void cCharacterCmdTranslator::Initialize() {
    for (const tNative& native : kNatives) {
        RegisterNative(native.name, native.function);
    }
}

VexValue* cCharacterCmdTranslator::PackColors(const tRGB& base, const tHSL& offset1,
                                              const tHSL& offset2) {
    VexValue* triangle = CreateNewVexObject(9);
    AddCorner(triangle, 0, base);
    AddCorner(triangle, 1, ApplyHSLOffset(base, offset1));
    AddCorner(triangle, 2, ApplyHSLOffset(base, offset2));
    return triangle;
}

// --- Profile edits ----------------------------------------------------------

VexValue* cCharacterCmdTranslator::sMethod_SetName(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    if (slot >= 0) {
        const cVKString text = GetVexString(1);
        char16_t name[kNameUnits];
        WidenUtf8(text.c_str(), name, kNameUnits);
        // The back end keeps the first eight units.
        cCommonBE::setCustomCharacterName(slot, name);
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_SetMesh(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    const int32_t part = IntArgument(1);
    if (slot >= 0 && IsPart(part)) {
        cCommonBE::setCustomCharacterMesh(slot, static_cast<eBodyPart>(part),
                                          static_cast<eCharacterMesh>(IntArgument(2)));
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_Add3DTexture(VexValue*, int) {
    return SetTexture();
}

VexValue* cCharacterCmdTranslator::sMethod_Set3DTexture(VexValue*, int) {
    return SetTexture();
}

// The movies pass a slot, a part and a texture (Remove3DTexture) or a slot
// and a part (Reset3DCharacterPart); neither changes the record.
VexValue* cCharacterCmdTranslator::sMethod_Remove3DTexture(VexValue*, int) {
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_Reset3DCharacterPart(VexValue*, int) {
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_SetSkinColor(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    if (slot >= 0) {
        cCommonBE::setCustomCharacterPaletteCoordSkin(slot, ReadCoords(Argument(1)));
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_SetBodyPartColor(VexValue*, int) {
    const int32_t slot = SlotArgument(0);
    const int32_t part = IntArgument(1);
    if (slot < 0 || !IsPart(part)) {
        return Undefined();
    }
    const t3Vector coord = ReadCoords(Argument(3));
    if (BoolArgument(2)) {
        cCommonBE::setCustomCharacterPaletteCoordPrimary(slot, static_cast<eBodyPart>(part), coord);
    } else {
        cCommonBE::setCustomCharacterPaletteCoordSecondary(slot, static_cast<eBodyPart>(part),
                                                           coord);
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_SetOrderAppearance(VexValue*, int) {
    // A shorter array leaves the slots it does not reach as they were.
    int32_t orders[kProfileSlotCount] = {};
    const int32_t count = GetVexArray(orders, kProfileSlotCount, Argument(0), nullptr);
    for (int32_t slot = 0; slot < count; ++slot) {
        if (tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(slot)) {
            record->orderOfAppearance = SignedByte(orders[slot]);
        }
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_RememberProfile(VexValue*, int) {
    const int32_t index = IntArgument(0);
    if (index >= 0 && index < cFeBE::kRememberedProfileCount) {
        cFeBE::Data.rememberedProfiles[index] = IntArgument(1);
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_GetRememberProfile(VexValue*, int) {
    const int32_t index = IntArgument(0);
    if (index < 0 || index >= cFeBE::kRememberedProfileCount) {
        return Undefined();
    }
    VexValue* result = CreateNewVexObject(1);
    AddReturnParam(result, "slotId", cFeBE::Data.rememberedProfiles[index]);
    return result;
}

// --- Lists ------------------------------------------------------------------

VexValue* cCharacterCmdTranslator::sMethod_GetCustomCharacters(VexValue*, int) {
    // Element i is always slot i: a free slot is an undefined element.
    VexValue* slots[kProfileSlotCount];
    for (int32_t slot = 0; slot < kProfileSlotCount; ++slot) {
        const tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(slot);
        slots[slot] = record != nullptr ? MakeCustomCharacter(*record) : Undefined();
    }
    return CreateVexValue(slots, kProfileSlotCount);
}

VexValue* cCharacterCmdTranslator::sMethod_GetCharacters(VexValue*, int) {
    VexValue* result = CreateNewVexObject(kCharactersObjectSize);
    if (const ItemDB* db = ItemDB::Instance()) {
        for (int i = 0; i < db->GetNumTextures(); ++i) {
            const ItemDB::Texture& texture = *db->GetTexture(i);
            const int c = texture.mCharacter;
            const int p = texture.mBodyPart;
            const int m = texture.mMesh;
            const int v = texture.mVariation;
            char name[64];
            std::snprintf(name, sizeof name, "tex_%d_%d_%d_%d_id", c, p, m, v);
            AddReturnParam(result, name, texture.mGId);
            std::snprintf(name, sizeof name, "tex_%d_%d_%d_%d_level", c, p, m, v);
            AddReturnParam(result, name, texture.mLevel);
            std::snprintf(name, sizeof name, "tex_%d_%d_%d_%d_dancestyle", c, p, m, v);
            AddReturnParam(result, name, static_cast<int32_t>(texture.mDanceStyle));
            const CharTexture::PartColor* colour =
                gCharTexture.getPartColor(static_cast<eCharacter>(c), static_cast<eBodyPart>(p),
                                          static_cast<eCharacterMesh>(m), v);
            std::snprintf(name, sizeof name, "tex_%d_%d_%d_%d_pri_colors", c, p, m, v);
            AddReturnParam(result, name,
                           PackColors(colour->primaryBase, colour->primaryA, colour->primaryB));
            std::snprintf(name, sizeof name, "tex_%d_%d_%d_%d_sec_colors", c, p, m, v);
            AddReturnParam(
                result, name,
                PackColors(colour->secondaryBase, colour->secondaryA, colour->secondaryB));
        }
    }
    for (int32_t i = 0; i < kSkinColorRows; ++i) {
        const CharTexture::SkinColor* skin = gCharTexture.getSkinColor(static_cast<eCharacter>(i));
        char name[32];
        std::snprintf(name, sizeof name, "skin_colors_%d", static_cast<int>(i));
        AddReturnParam(result, name, PackColors(skin->base, skin->directionA, skin->directionB));
    }
    return result;
}

VexValue* cCharacterCmdTranslator::sMethod_GetPresetOutfit(VexValue*, int) {
    const auto character = static_cast<eCharacter>(IntArgument(0));
    int32_t outfit = IntArgument(1);
    if (BoolArgument(2)) {
        // A uniformly chosen outfit other than the given one; with no other
        // outfit the given one stays.
        std::vector<int32_t> others;
        for (int32_t o = 0; o < gCharPresetOutfit.outfitCount(character); ++o) {
            if (o != outfit) {
                others.push_back(o);
            }
        }
        if (!others.empty()) {
            outfit = others[VKrand() % others.size()];
        }
    }
    const CharOutfit::tPresetOufit* preset =
        gCharPresetOutfit.getPresetOutfit(character, static_cast<eOutfit>(outfit));
    if (preset == nullptr) {
        return Undefined();
    }
    VexValue* parts[kRecipeBodyParts];
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        const tPresetOutfitPart& entry = preset->parts[part];
        parts[part] = CreateNewVexObject(4);
        AddReturnParam(parts[part], "mesh", entry.mesh);
        AddReturnParam(parts[part], "variation", entry.texture);
        AddReturnParam(parts[part], "primaryCoords", MakeCoords(entry.primary));
        AddReturnParam(parts[part], "secondaryCoords", MakeCoords(entry.secondary));
    }
    VexValue* result = CreateNewVexObject(2);
    AddReturnParam(result, "id", outfit);
    AddReturnParam(result, "outfit", CreateVexValue(parts, kRecipeBodyParts));
    return result;
}

// --- The 3D character control and preloading ---------------------------------

VexValue* cCharacterCmdTranslator::sMethod_Set3DCharacter(VexValue*, int) {
    // -1 shows the trainer.
    const int32_t slot = IntArgument(0);
    if (slot >= -1 && slot < kProfileSlotCount) {
        FECharacterControls().Set3DCharacter(slot);
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_Load3DCharacter(VexValue*, int) {
    FECharacterControls().Load();
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_Unload3DCharacter(VexValue*, int) {
    FECharacterControls().Unload(0);
    FECharacterControls().Unload(1);
    if (Population::FEFastLoad* preloader = Population::FEFastLoad::instance()) {
        preloader->purge();
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_Is3DCharacterLoaded(VexValue*, int) {
    return VexValueFactory::CreateBoolean(FECharacterControls().IsCurrentCharacterLoaded());
}

VexValue* cCharacterCmdTranslator::sMethod_Update3DCharacterColor(VexValue*, int) {
    const tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(SlotArgument(0));
    if (record == nullptr) {
        return Undefined();
    }
    iFECharacterControls& control = FECharacterControls();
    control.SetSkinColor(
        t3Vector(record->skinCoord[0], record->skinCoord[1], record->skinCoord[2]));
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        const float* primary = record->primaryCoord[part];
        const float* secondary = record->secondaryCoord[part];
        control.UpdateBodyPartColors(static_cast<eBodyPart>(part),
                                     t3Vector(primary[0], primary[1], primary[2]),
                                     t3Vector(secondary[0], secondary[1], secondary[2]));
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_SetAnimation(VexValue*, int) {
    FECharacterControls().SetAnimationType(IntArgument(0));
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_SetAnimationCallback(VexValue*, int) {
    FECharacterControls().SetAnimationCallback(IntArgument(0));
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_Preload(VexValue*, int) {
    if (Population::FEFastLoad* preloader = Population::FEFastLoad::instance()) {
        preloader->preload(static_cast<eCharacter>(IntArgument(0)));
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_IsPreloaded(VexValue*, int) {
    Population::FEFastLoad* preloader = Population::FEFastLoad::instance();
    return VexValueFactory::CreateBoolean(preloader != nullptr && preloader->isPreloaded());
}

// --- Colour pickers ---------------------------------------------------------

VexValue* cCharacterCmdTranslator::sMethod_SetColorPickerColors(VexValue*, int) {
    const int32_t picker = IntArgument(0);
    if (IsPicker(picker)) {
        VexValue* triangle = Argument(1);
        FECharacterControls().SetColors(picker, ReadCorner(triangle, 0), ReadCorner(triangle, 1),
                                        ReadCorner(triangle, 2));
    }
    return Undefined();
}

VexValue* cCharacterCmdTranslator::sMethod_GetColorPickerCoords(VexValue*, int) {
    const int32_t picker = IntArgument(0);
    if (!IsPicker(picker)) {
        return Undefined();
    }
    t3Vector weights(0.0f, 0.0f, 0.0f);
    const bool valid =
        FECharacterControls().GetBarycentricCoords(picker, IntArgument(1), IntArgument(2), weights);
    const float coord[3] = {weights.x, weights.y, weights.z};
    VexValue* result = CreateNewVexObject(2);
    AddReturnParam(result, "coords", MakeCoords(coord));
    AddReturnParam(result, "valid", valid);
    return result;
}

VexValue* cCharacterCmdTranslator::sMethod_GetXYFromCoords(VexValue*, int) {
    const int32_t picker = IntArgument(0);
    if (!IsPicker(picker)) {
        return Undefined();
    }
    int32_t x = 0;
    int32_t y = 0;
    FECharacterControls().GetVexCoords(picker, ReadCoords(Argument(1)), x, y);
    VexValue* result = CreateNewVexObject(2);
    AddReturnParam(result, "x", x);
    AddReturnParam(result, "y", y);
    return result;
}

VexValue* cCharacterCmdTranslator::sMethod_GetColorValueFromCoords(VexValue*, int) {
    // Each corner as (1, r, g, b), weighted and summed; without weights
    // every component is 1, which packs as opaque white.
    float sum[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (VexValue* coords = Argument(0)) {
        const t3Vector w = ReadCoords(coords);
        const float weights[3] = {w.x, w.y, w.z};
        VexValue* triangle = Argument(1);
        sum[0] = sum[1] = sum[2] = sum[3] = 0.0f;
        for (int corner = 0; corner < 3; ++corner) {
            const tRGB colour = ReadCorner(triangle, corner);
            sum[0] += weights[corner];
            sum[1] += weights[corner] * colour.r;
            sum[2] += weights[corner] * colour.g;
            sum[3] += weights[corner] * colour.b;
        }
    }
    const uint32_t packed = ColourByte(sum[0]) << 24 | ColourByte(sum[1]) << 16 |
                            ColourByte(sum[2]) << 8 | ColourByte(sum[3]);
    return VexValueFactory::CreateInteger(static_cast<int32_t>(packed));
}
