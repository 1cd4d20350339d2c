// The FECharacter natives as the character screens call them: the profile
// edits on the back-end records, the lists, the colour packing, and what
// reaches the 3D character control and the colour pickers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "characters/appearance/CharOutfit.h"
#include "characters/appearance/CharTexture.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "natives_fixture.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/cCharacterCmdTranslator.h"
#include "ui/natives/fe_character_links.h"
#include "ui/vex/JXStringC.h"

namespace {

using nativestest::NativesRuntime;
using N = NativesRuntime;

// Each test calls its natives on the object of this name, so the calls go through the same lookup
// by object and method name as a movie's.
constexpr const char* kObject = "FECharacter";

// Looks a member up with the translator base's own GetVexValue, so nested results are read by the
// same code the natives are built on.
VexValue* Member(VexValue* object, const char* member) {
    return cVexBaseCmdTranslator::GetVexValue(object, member);
}

// A null pointer does not count as undefined, so a call that hands back nothing at all fails the
// refusal checks instead of passing them.
bool IsUndefined(VexValue* value) {
    return value != nullptr && value->isUndefined();
}

// The weights of a point in a colour triangle, one for each corner. The skin and body part natives
// take the same three keys as their coordinates.
VexValue* Coords(float a, float b, float c) {
    return N::Obj({{"coord0", N::F(a)}, {"coord1", N::F(b)}, {"coord2", N::F(c)}});
}

// Three corner colours as nine flat members, the digit being the corner: g2 is the green of corner
// 2. Corner() reads the same layout back.
VexValue* Triangle(const tRGB& a, const tRGB& b, const tRGB& c) {
    return N::Obj({{"r0", N::F(a.r)},
                   {"g0", N::F(a.g)},
                   {"b0", N::F(a.b)},
                   {"r1", N::F(b.r)},
                   {"g1", N::F(b.g)},
                   {"b1", N::F(b.b)},
                   {"r2", N::F(c.r)},
                   {"g2", N::F(c.g)},
                   {"b2", N::F(c.b)}});
}

// The ASSERT leaves this helper before a null object is read, but it does not end the calling
// test, which goes on with its next check.
void ExpectCoords(VexValue* object, float a, float b, float c) {
    ASSERT_NE(object, nullptr);
    EXPECT_FLOAT_EQ(N::Float(object, "coord0"), a);
    EXPECT_FLOAT_EQ(N::Float(object, "coord1"), b);
    EXPECT_FLOAT_EQ(N::Float(object, "coord2"), c);
}

// Corner `corner` of a colour triangle object.
tRGB Corner(VexValue* triangle, int corner) {
    // Builds the key's digit from one character, so corner must be a single digit. The triangles
    // hold 0 to 2; corner 1 gives the keys r1, g1 and b1.
    const std::string digit(1, static_cast<char>('0' + corner));
    return {N::Float(triangle, ("r" + digit).c_str()), N::Float(triangle, ("g" + digit).c_str()),
            N::Float(triangle, ("b" + digit).c_str())};
}

// Compares with a tolerance because the shifted colours come from floating-point hue, saturation
// and lightness arithmetic, which need not land on the exact value.
void ExpectColour(const tRGB& colour, const tRGB& expected) {
    EXPECT_NEAR(colour.r, expected.r, 1e-4f);
    EXPECT_NEAR(colour.g, expected.g, 1e-4f);
    EXPECT_NEAR(colour.b, expected.b, 1e-4f);
}

// What the natives ask of the 3D control and the pickers, in order.
class RecordingControls final : public iFECharacterControls {
public:
    // Being alive is what installs the recorder: the constructor registers it and the destructor
    // sets the pointer back to null. Declare it before the calls it should hear. Two at once do
    // not nest, since the end of either one clears the registration.
    RecordingControls() { SetFECharacterControls(this); }
    ~RecordingControls() override { SetFECharacterControls(nullptr); }

    void Set3DCharacter(int32_t slot) override { Log("set " + std::to_string(slot)); }
    void Load() override { Log("load"); }
    void Unload(int32_t modelSlot) override { Log("unload " + std::to_string(modelSlot)); }
    // Answers from the flag and logs nothing, so asking whether the character is loaded does not
    // disturb a comparison of the whole log.
    bool IsCurrentCharacterLoaded() override { return loaded; }
    void SetSkinColor(const t3Vector& c) override { Log("skin " + Text(c)); }
    void UpdateBodyPartColors(eBodyPart part, const t3Vector& primary,
                              const t3Vector& secondary) override {
        Log("part " + std::to_string(part) + " " + Text(primary) + " " + Text(secondary));
    }
    void SetAnimationType(int32_t animation) override {
        Log("animation " + std::to_string(animation));
    }
    void SetAnimationCallback(int32_t animation) override {
        Log("callback " + std::to_string(animation));
    }
    // Only the picker number goes into the log. The colours are kept in corners, where a later
    // call for either picker overwrites them.
    void SetColors(int32_t picker, const tRGB& a, const tRGB& b, const tRGB& c) override {
        Log("colours " + std::to_string(picker));
        corners[0] = a;
        corners[1] = b;
        corners[2] = c;
    }
    // The weights are filled in even when inside is false, so a test can change the verdict alone.
    // The sum is 1, as for a real point in a triangle.
    bool GetBarycentricCoords(int32_t picker, int32_t x, int32_t y, t3Vector& weights) override {
        Log("point " + std::to_string(picker) + " " + std::to_string(x) + "," + std::to_string(y));
        weights = t3Vector(0.25f, 0.5f, 0.25f);
        return inside;
    }
    // Fixed answers that differ in size and sign: swapped axes or a lost minus sign would show in
    // the result the native packs.
    void GetVexCoords(int32_t picker, const t3Vector& weights, int32_t& x, int32_t& y) override {
        Log("xy " + std::to_string(picker) + " " + Text(weights));
        x = 123;
        y = -45;
    }

    std::vector<std::string> log;
    // Tests set loaded and inside directly to choose what the control answers next.
    bool loaded = false;
    bool inside = true;
    tRGB corners[3] = {};

private:
    // %g rounds to six significant digits, so 0.1f * 3 is logged as 0.3 without float noise and
    // the expected strings can be written by hand. A number takes at most 12 characters, so three
    // of them with brackets and spaces fit in the 64 bytes.
    static std::string Text(const t3Vector& v) {
        char text[64];
        std::snprintf(text, sizeof text, "(%g %g %g)", v.x, v.y, v.z);
        return text;
    }
    void Log(const std::string& entry) { log.push_back(entry); }
};

// The back-end records are static and outlive a test, so SetUp initialises both sets before each
// one. The tests rely on that leaving all 20 character slots free; they then fill the slots they
// need with MakeProfile. The natives member is built with the fixture, before SetUp runs.
class CharacterNatives : public testing::Test {
protected:
    void SetUp() override {
        cCommonBE::initPersistGameData();
        cFeBE::init();
    }

    // A profile in `slot` with distinct values in every field the natives
    // read.
    static tBECustomCharacterData& MakeProfile(int slot, eCharacter character) {
        // The slot is asked for explicitly and must come back as the result. This is an EXPECT
        // because gtest's ASSERT macros return without a value and cannot be used in a function
        // that returns a reference.
        EXPECT_EQ(cCommonBE::addCustomCharacter(character, static_cast<eOutfit>(0), 0, slot), slot);
        tBECustomCharacterData& record = cCommonBE::Data.persist.customCharacters[slot];
        // Part 2, for example, gets mesh 12, texture 102 and primary coordinates 0.2, 0.3, 0.4.
        // The secondary coordinates are 0.5, 0.6, 0.7 for each part. The list and control tests
        // below repeat these numbers, so change them together.
        for (int part = 0; part < kRecipeBodyParts; ++part) {
            record.meshes[part] = static_cast<eCharacterMesh>(10 + part);
            record.textures[part] = 100 + part;
            for (int i = 0; i < 3; ++i) {
                record.primaryCoord[part][i] = 0.1f * static_cast<float>(part + i);
                record.secondaryCoord[part][i] = 0.5f + 0.1f * static_cast<float>(i);
            }
        }
        record.skinCoord[0] = 0.2f;
        record.skinCoord[1] = 0.3f;
        record.skinCoord[2] = 0.5f;
        // A negative order shows that the sign survives the way from the record's narrow field to
        // the movie.
        record.orderOfAppearance = -3;
        record.avatarId = 7;
        return record;
    }

    NativesRuntime natives;
};

// Compares the table itself, in order, and then the object built from it. A native that is added,
// dropped or moved has to be changed in this list too.
TEST_F(CharacterNatives, RegistersItsNativesInTheMoviesOrder) {
    const std::vector<std::string> expected = {"GetCustomCharacters",
                                               "SetOrderAppearance",
                                               "Reset3DCharacterPart",
                                               "Set3DCharacter",
                                               "Add3DTexture",
                                               "Remove3DTexture",
                                               "Load3DCharacter",
                                               "Update3DCharacterColor",
                                               "Unload3DCharacter",
                                               "Is3DCharacterLoaded",
                                               "GetCharacters",
                                               "SetName",
                                               "SetMesh",
                                               "SetAnimation",
                                               "RememberProfile",
                                               "GetRememberProfile",
                                               "SetAnimationCallback",
                                               "GetXYFromCoords",
                                               "GetColorValueFromCoords",
                                               "SetColorPickerColors",
                                               "GetColorPickerCoords",
                                               "SetBodyPartColor",
                                               "SetSkinColor",
                                               "GetPresetOutfit",
                                               "Set3DTexture",
                                               "Preload",
                                               "IsPreloaded"};
    std::vector<std::string> registered;
    // Runs to the table's own count and not to the size of the expected list, so an extra entry
    // makes the comparison fail.
    for (int32_t i = 0; i < cCharacterCmdTranslator::kNumNatives; ++i) {
        registered.emplace_back(cCharacterCmdTranslator::kNatives[i].name);
    }
    EXPECT_EQ(registered, expected);

    VexValue* self = natives.Object(kObject);
    ASSERT_NE(self, nullptr);
    // The object the movie finds by name must be the translator singleton itself, not a second
    // instance.
    EXPECT_EQ(self, Zetl::Singleton<cCharacterCmdTranslator>::mSingleton);
    for (const std::string& name : expected) {
        const JXStringC key(name.c_str());
        VexValue* member = self->objectMemberLookup(self, &key);
        EXPECT_TRUE(member != nullptr && member->isNativeFunction()) << name;
    }
}

TEST_F(CharacterNatives, ProfileEditsReachTheRecord) {
    MakeProfile(4, static_cast<eCharacter>(2));
    // A reference into the live data, not a copy, so the checks after each call see what that call
    // wrote.
    const tBECustomCharacterData& record = cCommonBE::Data.persist.customCharacters[4];

    // UTF-8 from the movie, widened; the record keeps eight units.
    natives.Call(kObject, "SetName", {N::I(4), N::S("Zo\xC3\xAB Bright")});
    EXPECT_EQ(std::u16string(record.name), u"Zo\u00EB Brig");

    // The arguments are slot, part and mesh; the texture natives below take slot, part and texture
    // in the same order.
    natives.Call(kObject, "SetMesh", {N::I(4), N::I(2), N::I(5)});
    EXPECT_EQ(record.meshes[2], 5);

    // Add3DTexture and Set3DTexture do the same.
    natives.Call(kObject, "Add3DTexture", {N::I(4), N::I(0), N::I(31)});
    natives.Call(kObject, "Set3DTexture", {N::I(4), N::I(3), N::I(32)});
    EXPECT_EQ(record.textures[0], 31);
    EXPECT_EQ(record.textures[3], 32);

    natives.Call(kObject, "SetSkinColor", {N::I(4), Coords(0.6f, 0.3f, 0.1f)});
    EXPECT_FLOAT_EQ(record.skinCoord[0], 0.6f);
    EXPECT_FLOAT_EQ(record.skinCoord[2], 0.1f);

    // The flag picks the coordinate set: true writes the primary, false the secondary. Both calls
    // use part 1, so the checks below also show that the second write leaves the first set alone.
    natives.Call(kObject, "SetBodyPartColor",
                 {N::I(4), N::I(1), N::B(true), Coords(0.7f, 0.2f, 0.1f)});
    natives.Call(kObject, "SetBodyPartColor",
                 {N::I(4), N::I(1), N::B(false), Coords(0.0f, 0.0f, 1.0f)});
    EXPECT_FLOAT_EQ(record.primaryCoord[1][0], 0.7f);
    EXPECT_FLOAT_EQ(record.primaryCoord[1][2], 0.1f);
    EXPECT_FLOAT_EQ(record.secondaryCoord[1][0], 0.0f);
    EXPECT_FLOAT_EQ(record.secondaryCoord[1][2], 1.0f);

    // Remove3DTexture and Reset3DCharacterPart change nothing.
    const tBECustomCharacterData before = record;
    natives.Call(kObject, "Remove3DTexture", {N::I(4), N::I(0), N::I(31)});
    natives.Call(kObject, "Reset3DCharacterPart", {N::I(4), N::I(0)});
    // A byte comparison of the whole record, so a change in a field this test does not name would
    // be noticed as well.
    EXPECT_EQ(std::memcmp(&before, &record, sizeof before), 0);
}

// Entry i of the array is the order for slot i. Slots 0 and 19 are filled to cover both ends of
// the range, and slot 1 is left free between two used ones.
TEST_F(CharacterNatives, OrderOfAppearanceSkipsFreeSlotsAndShortArrays) {
    MakeProfile(0, static_cast<eCharacter>(0));
    MakeProfile(2, static_cast<eCharacter>(1));
    MakeProfile(19, static_cast<eCharacter>(3));
    std::vector<int32_t> orders(20);
    for (int i = 0; i < 20; ++i) {
        orders[size_t(i)] = 40 + i;
    }
    orders[2] = 200;  // kept as the console's signed char
    natives.Call(kObject, "SetOrderAppearance", {N::IntArray(orders)});
    const auto& slots = cCommonBE::Data.persist.customCharacters;
    EXPECT_EQ(slots[0].orderOfAppearance, 40);
    // 200 does not fit a signed 8-bit field and wraps: 200 - 256 = -56.
    EXPECT_EQ(slots[2].orderOfAppearance, -56);
    EXPECT_EQ(slots[19].orderOfAppearance, 59);
    // The array offered 41 for this slot, but it has no character, so nothing is stored.
    EXPECT_EQ(slots[1].character, kCharacterNone);
    EXPECT_EQ(slots[1].orderOfAppearance, 0) << "a free slot stays untouched";

    // A shorter array leaves the slots past its end as they were.
    natives.Call(kObject, "SetOrderAppearance", {N::IntArray({1, 2, 3})});
    EXPECT_EQ(slots[0].orderOfAppearance, 1);
    // Index 2 is the last entry of the three, so slot 2 is still updated, while slot 19 keeps the
    // 59 from the first call.
    EXPECT_EQ(slots[2].orderOfAppearance, 3);
    EXPECT_EQ(slots[19].orderOfAppearance, 59);
}

// The array is 20 long whatever is filled, and a free slot is a missing index, not an empty
// object. That keeps the index equal to the slot number the other natives take.
TEST_F(CharacterNatives, CustomCharactersListEverySlotInPlace) {
    VexValue* empty = natives.Call(kObject, "GetCustomCharacters");
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArraySize(empty, nullptr), 20);
    for (int slot = 0; slot < 20; ++slot) {
        EXPECT_FALSE(N::Has(empty, std::to_string(slot).c_str())) << slot;
    }

    MakeProfile(3, static_cast<eCharacter>(4));
    // Uses the native to store the name so that the check below covers both directions: UTF-8 to
    // 16-bit units, and back to the same bytes.
    natives.Call(kObject, "SetName", {N::I(3), N::S("Ann\xC3\xA9")});
    VexValue* list = natives.Call(kObject, "GetCustomCharacters");
    ASSERT_EQ(cVexBaseCmdTranslator::GetVexArraySize(list, nullptr), 20);
    for (int slot = 0; slot < 20; ++slot) {
        EXPECT_EQ(N::Has(list, std::to_string(slot).c_str()), slot == 3) << slot;
    }
    VexValue* entry = Member(list, "3");
    EXPECT_EQ(N::Int(entry, "characterType"), 4);
    EXPECT_EQ(N::Text(entry, "name"), "Ann\xC3\xA9");
    EXPECT_EQ(N::Int(entry, "orderAppearance"), -3);
    EXPECT_EQ(N::Int(entry, "avatarId"), 7);
    VexValue* meshes = Member(entry, "meshes");
    VexValue* textures = Member(entry, "tex");
    VexValue* primary = Member(entry, "primaryCoords");
    VexValue* secondary = Member(entry, "secondaryCoords");
    for (int part = 0; part < 4; ++part) {
        SCOPED_TRACE(part);
        const std::string index = std::to_string(part);
        EXPECT_EQ(N::Int(meshes, index.c_str()), 10 + part);
        EXPECT_EQ(N::Int(textures, index.c_str()), 100 + part);
        // The primary coordinates of part 3, for instance, are 0.3, 0.4 and 0.5, as MakeProfile
        // wrote them.
        const float p = 0.1f * static_cast<float>(part);
        ExpectCoords(Member(primary, index.c_str()), p, p + 0.1f, p + 0.2f);
        ExpectCoords(Member(secondary, index.c_str()), 0.5f, 0.6f, 0.7f);
    }
    ExpectCoords(Member(entry, "skinCoords"), 0.2f, 0.3f, 0.5f);

    // A name that fills the field without a terminator (as a save may hold)
    // is read no further than the field.
    auto& name = cCommonBE::Data.persist.customCharacters[3].name;
    // Overwrites the whole array, including the last unit that normally holds the terminator. The
    // field has nine units, so the name read back must be nine letters.
    for (char16_t& unit : name) {
        unit = u'x';
    }
    VexValue* full = Member(natives.Call(kObject, "GetCustomCharacters"), "3");
    EXPECT_EQ(N::Text(full, "name"), std::string(9, 'x'));
}

// The first argument is the index into the remembered profiles, the second the slot to keep there.
// It comes back wrapped in an object under slotId, not as a bare number.
TEST_F(CharacterNatives, RememberedProfilesLiveInTheFrontEndData) {
    natives.Call(kObject, "RememberProfile", {N::I(2), N::I(17)});
    EXPECT_EQ(cFeBE::Data.rememberedProfiles[2], 17);
    EXPECT_EQ(N::Int(natives.Call(kObject, "GetRememberProfile", {N::I(2)}), "slotId"), 17);
}

TEST_F(CharacterNatives, IndexesOutsideTheirRangesChangeNothing) {
    MakeProfile(0, static_cast<eCharacter>(0));
    // Full copies taken after the profile is made, so that slot 0 holds real data which a wrongly
    // accepted call would alter.
    const auto persist = cCommonBE::Data.persist;
    const auto fe = cFeBE::Data;
    RecordingControls controls;

    struct Call {
        const char* method;
        std::vector<VexValue*> arguments;
    };
    // The entries sit just outside the limits: slots run from 0 to 19, parts from 0 to 3, pickers
    // from 0 to 1 and remembered profiles from 0 to 3. Set3DCharacter is tried with -2 because it
    // accepts -1, which stands for the trainer.
    const std::vector<Call> refused = {
        {"SetName", {N::I(20), N::S("Bad")}},
        {"SetName", {N::I(-1), N::S("Bad")}},
        {"SetMesh", {N::I(20), N::I(0), N::I(3)}},
        {"SetMesh", {N::I(0), N::I(4), N::I(3)}},
        {"SetMesh", {N::I(0), N::I(-1), N::I(3)}},
        {"Add3DTexture", {N::I(200), N::I(0), N::I(3)}},
        {"Set3DTexture", {N::I(0), N::I(4), N::I(3)}},
        {"SetSkinColor", {N::I(20), Coords(1, 0, 0)}},
        {"SetBodyPartColor", {N::I(0), N::I(4), N::B(true), Coords(1, 0, 0)}},
        {"SetBodyPartColor", {N::I(-5), N::I(0), N::B(false), Coords(1, 0, 0)}},
        {"RememberProfile", {N::I(4), N::I(1)}},
        {"RememberProfile", {N::I(-1), N::I(1)}},
        {"GetRememberProfile", {N::I(4)}},
        {"Set3DCharacter", {N::I(20)}},
        {"Set3DCharacter", {N::I(-2)}},
        {"Update3DCharacterColor", {N::I(20)}},
        {"Update3DCharacterColor", {N::I(5)}},  // a free slot
        {"SetColorPickerColors", {N::I(2), Triangle({1, 0, 0}, {0, 1, 0}, {0, 0, 1})}},
        {"GetColorPickerCoords", {N::I(-1), N::I(10), N::I(10)}},
        {"GetXYFromCoords", {N::I(2), Coords(1, 0, 0)}},
    };
    for (const Call& call : refused) {
        VexValue* result = natives.Call(kObject, call.method, call.arguments);
        EXPECT_TRUE(IsUndefined(result)) << call.method;
    }
    EXPECT_EQ(std::memcmp(&persist, &cCommonBE::Data.persist, sizeof persist), 0);
    EXPECT_EQ(std::memcmp(fe.rememberedProfiles, cFeBE::Data.rememberedProfiles,
                          sizeof fe.rememberedProfiles),
              0);
    // The message reads the front of the log, which is valid only when there is an entry. gtest
    // evaluates the streamed part only after a failure, and a failure here means the log is not
    // empty.
    EXPECT_TRUE(controls.log.empty()) << controls.log.front();

    // Edits of a free slot in range change nothing either (the back end
    // refuses them).
    natives.Call(kObject, "SetMesh", {N::I(6), N::I(0), N::I(3)});
    natives.Call(kObject, "SetName", {N::I(6), N::S("Free")});
    // These calls pass the natives' range checks, since slot 6 exists, so it is the missing
    // character that must stop them.
    EXPECT_EQ(std::memcmp(&persist, &cCommonBE::Data.persist, sizeof persist), 0);
}

// Checks the whole conversation with the control in one log, so an extra, missing or reordered
// call fails the test.
TEST_F(CharacterNatives, TheCharacterControlHearsTheNatives) {
    RecordingControls controls;
    MakeProfile(1, static_cast<eCharacter>(2));
    natives.Call(kObject, "Set3DCharacter", {N::I(1)});
    natives.Call(kObject, "Set3DCharacter", {N::I(-1)});  // the trainer
    natives.Call(kObject, "Load3DCharacter");
    // One call turns into five: the skin colour first, then the four parts in order, each with its
    // primary and secondary coordinates. They are read from the record in slot 1, although the
    // trainer was the last character set.
    natives.Call(kObject, "Update3DCharacterColor", {N::I(1)});
    natives.Call(kObject, "SetAnimation", {N::I(7)});
    natives.Call(kObject, "SetAnimationCallback", {N::I(1)});
    // Takes no argument and unloads both model slots, 0 and then 1, as the end of the expected log
    // shows.
    natives.Call(kObject, "Unload3DCharacter");
    const std::vector<std::string> expected = {"set 1",
                                               "set -1",
                                               "load",
                                               "skin (0.2 0.3 0.5)",
                                               "part 0 (0 0.1 0.2) (0.5 0.6 0.7)",
                                               "part 1 (0.1 0.2 0.3) (0.5 0.6 0.7)",
                                               "part 2 (0.2 0.3 0.4) (0.5 0.6 0.7)",
                                               "part 3 (0.3 0.4 0.5) (0.5 0.6 0.7)",
                                               "animation 7",
                                               "callback 1",
                                               "unload 0",
                                               "unload 1"};
    EXPECT_EQ(controls.log, expected);

    EXPECT_FALSE(N::Bool(natives.Call(kObject, "Is3DCharacterLoaded"), nullptr));
    // Flipping the flag and asking again shows that the native passes on the control's current
    // answer.
    controls.loaded = true;
    EXPECT_TRUE(N::Bool(natives.Call(kObject, "Is3DCharacterLoaded"), nullptr));
    // Without a preloader nothing is preloaded.
    natives.Call(kObject, "Preload", {N::I(2)});
    EXPECT_FALSE(N::Bool(natives.Call(kObject, "IsPreloaded"), nullptr));
}

// Covers both directions: colours going out to the control, and the weights and screen positions
// it fills in coming back as objects.
TEST_F(CharacterNatives, ThePickersHearTheNatives) {
    RecordingControls controls;
    natives.Call(kObject, "SetColorPickerColors",
                 {N::I(1), Triangle({1.0f, 0.5f, 0.0f}, {0.0f, 0.25f, 1.0f}, {0.5f, 0.5f, 0.5f})});
    ExpectColour(controls.corners[0], {1.0f, 0.5f, 0.0f});
    ExpectColour(controls.corners[1], {0.0f, 0.25f, 1.0f});
    ExpectColour(controls.corners[2], {0.5f, 0.5f, 0.5f});

    VexValue* inside = natives.Call(kObject, "GetColorPickerCoords", {N::I(0), N::I(10), N::I(20)});
    EXPECT_TRUE(N::Bool(inside, "valid"));
    ExpectCoords(Member(inside, "coords"), 0.25f, 0.5f, 0.25f);
    // A point outside the triangle still yields an object; the movie has to look at its valid
    // member.
    controls.inside = false;
    EXPECT_FALSE(N::Bool(natives.Call(kObject, "GetColorPickerCoords", {N::I(1), N::I(0), N::I(0)}),
                         "valid"));

    VexValue* point = natives.Call(kObject, "GetXYFromCoords", {N::I(1), Coords(0, 1, 0)});
    EXPECT_EQ(N::Int(point, "x"), 123);
    EXPECT_EQ(N::Int(point, "y"), -45);
    // The picker number, the point and the weights must reach the control unchanged. The second
    // lookup uses picker 1 so that a fixed picker number would show.
    const std::vector<std::string> expected = {"colours 1", "point 0 10,20", "point 1 0,0",
                                               "xy 1 (0 1 0)"};
    EXPECT_EQ(controls.log, expected);
}

// No recorder is declared here, so the natives must cope with no controls registered. They still
// return complete objects, with valid false and zeros, and not undefined as for a bad index.
TEST_F(CharacterNatives, WithoutControlsNothingIsShownOrPicked) {
    // The stand-in answers as controls never drawn.
    EXPECT_FALSE(N::Bool(natives.Call(kObject, "Is3DCharacterLoaded"), nullptr));
    VexValue* coords = natives.Call(kObject, "GetColorPickerCoords", {N::I(0), N::I(5), N::I(5)});
    EXPECT_FALSE(N::Bool(coords, "valid"));
    ExpectCoords(Member(coords, "coords"), 0.0f, 0.0f, 0.0f);
    VexValue* point = natives.Call(kObject, "GetXYFromCoords", {N::I(0), Coords(1, 0, 0)});
    EXPECT_EQ(N::Int(point, "x"), 0);
    EXPECT_EQ(N::Int(point, "y"), 0);
}

// PackColors takes a base colour and two offsets and returns a triangle: corner 0 is the base
// unchanged, corners 1 and 2 are the base moved by the first and second offset. Hue offsets are in
// degrees; saturation and lightness offsets run from -1 to 1 here.
TEST_F(CharacterNatives, PackColorsMovesTheBaseByEachOffset) {
    struct Case {
        const char* what;
        tRGB base;
        tHSL offset;
        tRGB expected;
    };
    // Lightness blends towards white or black: at 0.5 each channel goes half of its way to 1, so
    // 0.25 becomes 0.625 and 0 becomes 0.5. Hues wrap at 360: blue is 240, and 240 + 240 = 480 is
    // 120, green; red moved by -120 is 240, blue. Grey has no hue to turn and no saturation to
    // raise, so it stays as it is.
    const Case cases[] = {
        {"no offset", {0.8f, 0.4f, 0.2f}, {0, 0, 0}, {0.8f, 0.4f, 0.2f}},
        {"full lightness is white", {0.3f, 0.6f, 0.1f}, {0, 0, 1}, {1, 1, 1}},
        {"no lightness is black", {0.3f, 0.6f, 0.1f}, {45, 0.5f, -1}, {0, 0, 0}},
        {"half lightness", {0.5f, 0.25f, 0.0f}, {0, 0, 0.5f}, {0.75f, 0.625f, 0.5f}},
        {"grey stays grey", {0.4f, 0.4f, 0.4f}, {120, 0.9f, 0}, {0.4f, 0.4f, 0.4f}},
        {"hue turns red to green", {1, 0, 0}, {120, 0, 0}, {0, 1, 0}},
        {"hue past 360 wraps", {0, 0, 1}, {240, 0, 0}, {0, 1, 0}},
        {"negative hue wraps", {1, 0, 0}, {-120, 0, 0}, {0, 0, 1}},
        // S 0.5 + 0.5 x 0.5^2 / 0.5 = 0.75 at L 0.5.
        {"saturation up", {0.75f, 0.25f, 0.25f}, {0, 0.5f, 0}, {0.875f, 0.125f, 0.125f}},
        // S 0.5 - 0.5 x 0.5 = 0.25 at L 0.5.
        {"saturation down", {0.75f, 0.25f, 0.25f}, {0, -0.5f, 0}, {0.625f, 0.375f, 0.375f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain 60 degree turn fills the offset that is not being checked. It differs from the
        // offsets in the cases, so a mix-up of corners 1 and 2 shows with any coloured base.
        const tHSL other = {60, 0, 0};
        VexValue* triangle = cCharacterCmdTranslator::PackColors(c.base, c.offset, other);
        // PackColors is called directly here and not through natives.Call, so the test hands the
        // new object to Keep itself before reading it.
        natives.Keep(triangle);
        ExpectColour(Corner(triangle, 0), c.base);
        ExpectColour(Corner(triangle, 1), c.expected);
        // The second corner is the base moved by the second offset.
        VexValue* swapped =
            natives.Keep(cCharacterCmdTranslator::PackColors(c.base, other, c.offset));
        ExpectColour(Corner(swapped, 2), c.expected);
    }
}

// Each channel is the weighted sum of the corners times 255, with the fraction cut off, and alpha
// is the sum of the weights. The result is packed as alpha, red, green, blue from the top byte
// down.
TEST_F(CharacterNatives, ColourValuePacksWeightedCorners) {
    struct Case {
        const char* what;
        std::vector<float> weights;  // empty: no coordinate object
        uint32_t expected;
    };
    const tRGB a = {1.0f, 0.5f, 0.0f};
    const tRGB b = {0.0f, 0.0f, 1.0f};
    const tRGB c = {0.2f, 1.0f, 0.6f};
    // At corner 0 green is 0.5 * 255 = 127.5, cut to 7F. With weights -1, 0, 1 alpha sums to 0,
    // red is -1 + 0.2 and clamps to 0, green is -0.5 + 1 = 0.5 or 7F, and blue is 0.6 or 99.
    const Case cases[] = {
        {"corner 0", {1, 0, 0}, 0xFFFF7F00u},
        {"corner 2", {0, 0, 1}, 0xFF33FF99u},
        {"between 0 and 1", {0.5f, 0.5f, 0}, 0xFF7F3F7Fu},
        {"weights below one lower alpha", {0.5f, 0, 0}, 0x7F7F3F00u},
        {"over 255 clamps", {2, 0, 0}, 0xFFFFFF00u},
        {"below 0 clamps", {-1, 0, 1}, 0x00007F99u},
        {"no coordinates is opaque white", {}, 0xFFFFFFFFu},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<VexValue*> arguments;
        // An empty list leaves out both arguments, not just the coordinates; the native must then
        // answer with opaque white.
        if (!k.weights.empty()) {
            arguments = {Coords(k.weights[0], k.weights[1], k.weights[2]), Triangle(a, b, c)};
        }
        VexValue* packed = natives.Call(kObject, "GetColorValueFromCoords", arguments);
        // An alpha of 80 hex or more sets the top bit, so the number arrives as a negative int.
        // The cast brings back the bit pattern for the comparison.
        EXPECT_EQ(static_cast<uint32_t>(N::Int(packed, nullptr)), k.expected);
    }
}

// Item database textures and part colours installed for one test.
class CharacterLists : public CharacterNatives {
protected:
    void SetUp() override {
        CharacterNatives::SetUp();
        // Empty texts for all the item files, so the database holds just the two textures added
        // below.
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        // The values are id, character, part, mesh, variant, level and dance style. The middle
        // four form the member names the list test looks up.
        mDb->AddTexture({501, 1, 2, 3, 0, 4, kDanceStyleHipHop});
        mDb->AddTexture({502, 5, 0, 1, 2, 1, kDanceStyleTeck});
        // The instance pointer is global and mDb dies with the fixture, so TearDown has to put the
        // old pointer back or later tests would use a destroyed database.
        mPrevious = ItemDB::spInstance;
        ItemDB::spInstance = mDb.get();
        // Character 1's legs (part 2), mesh 3, variant 0: a red primary and
        // a grey secondary.
        const char partColours[] =
            "1\n"
            "1 2 3 0  1 0 0  120 0 0  -120 0 0  0.5 0.5 0.5  0 0 1  0 0 -1\n";
        // The size is passed without the string's final null. The first line is the row count; a
        // row holds character, part, mesh and variant, then a base colour with two offsets for the
        // primary and the same again for the secondary.
        gCharTexture.readPartColors(partColours, static_cast<int>(sizeof partColours - 1));
    }
    void TearDown() override {
        gCharTexture.unload();
        ItemDB::spInstance = mPrevious;
    }

    std::unique_ptr<ItemDB> mDb;
    // Only borrowed, to be restored; the fixture does not own it.
    ItemDB* mPrevious = nullptr;
};

// The list is one flat object. A member name joins character, part, mesh and variant with what it
// holds, so tex_1_2_3_0_level is the level of character 1, part 2, mesh 3, variant 0.
TEST_F(CharacterLists, CharactersNameEveryTextureByItsKeys) {
    VexValue* all = natives.Call(kObject, "GetCharacters");
    EXPECT_EQ(N::Int(all, "tex_1_2_3_0_id"), 501);
    EXPECT_EQ(N::Int(all, "tex_1_2_3_0_level"), 4);
    EXPECT_EQ(N::Int(all, "tex_1_2_3_0_dancestyle"), 1);
    EXPECT_EQ(N::Int(all, "tex_5_0_1_2_id"), 502);
    EXPECT_EQ(N::Int(all, "tex_5_0_1_2_dancestyle"), 2);

    VexValue* primary = Member(all, "tex_1_2_3_0_pri_colors");
    // The row's red base is turned by +120 and -120 degrees, giving green and blue. The grey
    // secondary moves by lightness +1 and -1, giving white and black.
    ExpectColour(Corner(primary, 0), {1, 0, 0});
    ExpectColour(Corner(primary, 1), {0, 1, 0});
    ExpectColour(Corner(primary, 2), {0, 0, 1});
    VexValue* secondary = Member(all, "tex_1_2_3_0_sec_colors");
    ExpectColour(Corner(secondary, 0), {0.5f, 0.5f, 0.5f});
    ExpectColour(Corner(secondary, 1), {1, 1, 1});
    ExpectColour(Corner(secondary, 2), {0, 0, 0});
    // A texture without a colour row gets the table's default row (red,
    // moved by +60 and -60 degrees).
    VexValue* fallback = Member(all, "tex_5_0_1_2_pri_colors");
    ExpectColour(Corner(fallback, 1), {1, 1, 0});
    ExpectColour(Corner(fallback, 2), {1, 0, 1});

    // Six skin rows; unread rows are the default (green, +30 and +90).
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(N::Has(all, ("skin_colors_" + std::to_string(i)).c_str())) << i;
    }
    EXPECT_FALSE(N::Has(all, "skin_colors_6"));
    VexValue* skin = Member(all, "skin_colors_0");
    ExpectColour(Corner(skin, 0), {0, 1, 0});
    // Green is at 120 degrees, so +30 gives 150, halfway to cyan, and +90 gives 210, halfway from
    // cyan to blue.
    ExpectColour(Corner(skin, 1), {0, 1, 0.5f});
    ExpectColour(Corner(skin, 2), {0, 0.5f, 1});
}

class PresetOutfits : public CharacterNatives {
protected:
    void SetUp() override {
        CharacterNatives::SetUp();
        // Character 0 has three outfits, character 1 one.
        const char outfits[] =
            "3 1 0 0 0 0\n"
            "0  1 10 0.1 0.2 0.7 0 0 1  2 20 1 0 0 0 1 0  3 30 0 1 0 0 0 1  4 40 0 0 1 1 0 0\n"
            "0  5 11 1 0 0 1 0 0  6 21 1 0 0 1 0 0  7 31 1 0 0 1 0 0  8 41 1 0 0 1 0 0\n"
            "0  9 12 1 0 0 1 0 0  9 22 1 0 0 1 0 0  9 32 1 0 0 1 0 0  9 42 1 0 0 1 0 0\n"
            "1  2 13 1 0 0 1 0 0  2 23 1 0 0 1 0 0  2 33 1 0 0 1 0 0  2 43 1 0 0 1 0 0\n";
        // The first line counts the outfits of six characters. Each further row is a character and
        // four parts of eight numbers: mesh, variation, three primary and three secondary
        // coordinates. Part 0's variation is 10 plus the outfit's index for character 0, which the
        // random test uses to tell the outfits apart.
        gCharPresetOutfit.readOutfits(outfits, static_cast<int>(sizeof outfits - 1));
    }
    void TearDown() override { gCharPresetOutfit.unload(); }
};

TEST_F(PresetOutfits, AnOutfitListsItsFourParts) {
    // The arguments are the character, the outfit and whether to pick a random other one. With
    // false the outfit asked for is returned under the same id.
    VexValue* preset = natives.Call(kObject, "GetPresetOutfit", {N::I(0), N::I(0), N::B(false)});
    EXPECT_EQ(N::Int(preset, "id"), 0);
    VexValue* parts = Member(preset, "outfit");
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArraySize(parts, nullptr), 4);
    const int meshes[4] = {1, 2, 3, 4};
    for (int part = 0; part < 4; ++part) {
        VexValue* entry = Member(parts, std::to_string(part).c_str());
        EXPECT_EQ(N::Int(entry, "mesh"), meshes[part]);
        EXPECT_EQ(N::Int(entry, "variation"), 10 * (part + 1));
    }
    VexValue* head = Member(parts, "0");
    ExpectCoords(Member(head, "primaryCoords"), 0.1f, 0.2f, 0.7f);
    ExpectCoords(Member(head, "secondaryCoords"), 0.0f, 0.0f, 1.0f);

    // No such outfit or character: undefined.
    EXPECT_TRUE(
        IsUndefined(natives.Call(kObject, "GetPresetOutfit", {N::I(0), N::I(3), N::B(false)})));
    // Character 0 has outfits 0 to 2, so 3 above is the first index past its end; character 9 lies
    // beyond the six in the counts line.
    EXPECT_TRUE(
        IsUndefined(natives.Call(kObject, "GetPresetOutfit", {N::I(9), N::I(0), N::B(false)})));
}

TEST_F(PresetOutfits, ARandomOutfitIsAnotherOne) {
    std::set<int32_t> seen;
    // The choice is random, so one call proves little. If both other outfits are equally likely,
    // the chance of missing one in 64 draws is 1 in 2^63.
    for (int i = 0; i < 64; ++i) {
        VexValue* preset = natives.Call(kObject, "GetPresetOutfit", {N::I(0), N::I(1), N::B(true)});
        const int32_t id = N::Int(preset, "id");
        EXPECT_NE(id, 1);
        seen.insert(id);
        // The parts are those of the outfit chosen.
        EXPECT_EQ(N::Int(Member(Member(preset, "outfit"), "0"), "variation"), 10 + id);
    }
    // Leaving out the given outfit must not narrow the choice further: those on either side of it,
    // 0 and 2, both have to turn up.
    EXPECT_EQ(seen, (std::set<int32_t>{0, 2}));

    // With no other outfit the given one stays.
    VexValue* only = natives.Call(kObject, "GetPresetOutfit", {N::I(1), N::I(0), N::B(true)});
    EXPECT_EQ(N::Int(only, "id"), 0);
    // 23 is the variation of part 1 in character 1's single row, so the parts belong to the outfit
    // that was kept.
    EXPECT_EQ(N::Int(Member(Member(only, "outfit"), "1"), "variation"), 23);
}

}  // namespace
