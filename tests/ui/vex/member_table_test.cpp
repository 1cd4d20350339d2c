/*
 * Exercises the hash table that holds script members, first on its own and then through the
 * objects built around it. The early cases choose keys by their hash, so growth, slot reuse and
 * remembered slots can be asserted exactly. Later ones go through findChild, objectMemberLookup
 * and objectMemberSet, where special names, the prototype chain and the global object take part.
 * The fixture's runtime has hooks that stand in for the host: levels, the this stack and call
 * arguments are set there before the lookup that reads them. Reference counts are checked beside
 * the lookups, because a stored value costs the table one reference, given back on removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexExtObject.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueFactory.h"
#include "ui/vex/VexValueVector.h"

namespace {

// googletest builds a new fixture for each test, so each one starts with a runtime of its own.
class VexMemberTableTest : public ::testing::Test {
protected:
    // The object comes with a GC root and one reference, which these tests do not give back.
    // Counts asserted on such an object therefore start at 1: a constructor held by one other
    // owner reads 2.
    VexObject* NewObject(int size = 8) {
        VexObject* object = VexCreateObject(size);
        object->incGCRoot();
        object->AddRef();
        return object;
    }
    support::VexTestRuntime runtime;
};

// All 18 names have zero in the low five bits, so in a table of 32 they start from slot 0.
// Seventeen fill slots 0 to 16, the whole window; the eighteenth finds no room there and doubles
// the table to 64, although 15 slots are still free.
TEST_F(VexMemberTableTest, FullWindowExpandsAndKeepsEveryKeyAndCount) {
    const std::vector<std::string> names = support::NamesWithHash(0, 31, 18);
    ASSERT_EQ(names.size(), 18u);
    VexNativeHash table(32);
    std::vector<VexValue*> values;
    for (int i = 0; i < 17; ++i) {
        JXStringC key(names[size_t(i)].c_str());
        VexValue* value = VexInteger::Create(i);
        values.push_back(value);
        table.Set(&key, value);
    }
    // Colliding keys take the next free slot in turn, so the order of insertion is the order of
    // the slots: names[5] sits in slot 5.
    for (int i = 0; i < 17; ++i) {
        ASSERT_NE(table.GetItem(i), nullptr);
        EXPECT_STREQ(table.GetItem(i)->key.c_str(), names[size_t(i)].c_str()) << "slot " << i;
    }
    EXPECT_EQ(table.GetCapacity(), 32);
    JXStringC last(names[17].c_str());
    VexValue* lastValue = VexInteger::Create(17);
    values.push_back(lastValue);
    table.Set(&last, lastValue);
    EXPECT_EQ(table.GetCapacity(), 64);
    for (int i = 0; i < 18; ++i) {
        JXStringC key(names[size_t(i)].c_str());
        EXPECT_EQ(table.Lookup(&key), values[size_t(i)]) << names[size_t(i)];
        // The test takes no reference itself, so the 1 is the table's own. A move to the larger
        // table that added a reference would read 2 here, and one that dropped it would read 0.
        EXPECT_EQ(values[size_t(i)]->getRefCount(), 1) << "expansion keeps every count";
    }
    // This table is a bare local with no object around it, so the test has to make this call
    // itself before the table goes.
    table.DestroyGCPointers();
}

// These names agree in all sixteen hash bits, so no capacity can spread them: they share a
// starting slot at 32, at 64 and beyond. A table that answered a full window only by doubling
// would not stop, hence the upper bound of 64 on the capacity.
TEST_F(VexMemberTableTest, KeysSharingOneHashAreStoredWithoutUnboundedGrowth) {
    const std::vector<std::string> names = support::NamesWithHash(0x1234, 0xFFFF, 20);
    ASSERT_EQ(names.size(), 20u);
    VexObject* object = NewObject(32);
    for (int i = 0; i < 20; ++i) {
        JXStringC key(names[size_t(i)].c_str());
        object->GetHash().Set(&key, VexInteger::Create(i));
    }
    EXPECT_LE(object->GetHash().GetCapacity(), 64);
    for (int i = 0; i < 20; ++i) {
        JXStringC key(names[size_t(i)].c_str());
        VexValue* value = object->GetHash().Lookup(&key);
        ASSERT_NE(value, nullptr) << names[size_t(i)];
        EXPECT_EQ(value->toInteger(), i);
    }
    JXStringC missing("not there");
    EXPECT_EQ(object->GetHash().Lookup(&missing), nullptr);
    // The last name stored came when the shared window was at its most crowded. It must still be
    // removable by name like the others.
    JXStringC outside(names[19].c_str());
    object->GetHash().Unset(&outside);
    EXPECT_EQ(object->GetHash().Lookup(&outside), nullptr);
}

TEST_F(VexMemberTableTest, RememberedSlotsAnswerAsLookupsDoThroughEveryChange) {
    // Each key keeps the slot a read site would remember for it; after every
    // change of the table the remembered read must give what a lookup gives
    // and a write through the slot must land only where the key still is.
    const std::vector<std::string> crowd = support::NamesWithHash(0x0040, 0x003F, 24);
    // The crowd shares its low six bits, so up to a capacity of 64 its keys start from one slot
    // and push one another along.
    ASSERT_EQ(crowd.size(), 24u);
    VexNativeHash table(8);
    std::vector<std::string> names = {"alpha", "beta", "gamma"};
    // An entry of -1 means no slot has been learnt yet. The entries run parallel to names, which
    // ends at 3 + 24 = 27, so 64 is enough; a larger crowd would need more.
    std::vector<int32_t> slots(64, -1);
    // Lookup, which takes no slot, gives the reference answer. LookupAt takes the slot by
    // reference and starts from what the previous step left there, so after a change the first
    // call meets a stale slot and the second the slot the first call wrote back.
    auto checkAll = [&](const char* step) {
        for (size_t i = 0; i < names.size(); ++i) {
            JXStringC key(names[i].c_str());
            VexValue* expected = table.Lookup(&key);
            EXPECT_EQ(table.LookupAt(&key, slots[i]), expected) << step << ": " << names[i];
            // Once more through the slot just learnt.
            EXPECT_EQ(table.LookupAt(&key, slots[i]), expected) << step << ": " << names[i];
        }
    };
    // The vector may move its strings as it grows, which does no harm: the address passed to Set
    // is needed only for the call, as each table item has a key of its own.
    std::vector<JXStringC> keys;
    for (const std::string& name : names) {
        keys.emplace_back(name.c_str());
        table.Set(&keys.back(), VexString::Create(name.c_str()));
    }
    checkAll("filled");
    JXStringC beta("beta");
    // A null value removes the key, so from here on the expected answer for names[1] is null.
    table.Set(&beta, nullptr);
    checkAll("beta removed");
    JXStringC betaAgain("beta");
    EXPECT_FALSE(table.ReplaceAt(&betaAgain, slots[1], VexInteger::Create(1)))
        << "a removed key's old slot takes no write";
    EXPECT_EQ(table.Lookup(&betaAgain), nullptr);
    for (const std::string& name : crowd) {
        JXStringC key(name.c_str());
        table.Set(&key, VexInteger::Create(7));
        names.push_back(name);
    }
    EXPECT_GT(table.GetCapacity(), 8) << "the crowd made the table grow";
    // With beta stored again, its expected answer changes from null to a value. The first three
    // slots were learnt at capacity 8 and are now tried against the larger table.
    table.Set(&betaAgain, VexInteger::Create(2));
    checkAll("grown, beta back");
    JXStringC otherCase("ALPHA");
    int32_t otherSlot = -1;
    EXPECT_EQ(table.LookupAt(&otherCase, otherSlot), table.Lookup(&keys[0]))
        << "another spelling finds the same member";
    VexValue* three = VexInteger::Create(3);
    int32_t gammaSlot = table.FindSlot(&keys[2]);
    ASSERT_TRUE(table.ReplaceAt(&keys[2], gammaSlot, three));
    EXPECT_EQ(table.Lookup(&keys[2]), three);
    JXStringC empty("");
    // Slot 0 is a real index, unlike -1, so it is the empty name itself that has to be turned
    // down. Removed slots carry an empty key, and a plain comparison could take one of them for a
    // match.
    int32_t emptySlot = 0;
    EXPECT_EQ(table.LookupAt(&empty, emptySlot), nullptr);
    EXPECT_FALSE(table.ReplaceAt(&empty, emptySlot, three)) << "the empty name names nothing";
    table.ClearKeepingSlots();
    checkAll("emptied");
    table.DestroyGCPointers();
}

// Both link names are recognised in any of the spellings tried here, and their values go to
// dedicated links instead of slots. Walking the items of an object that has only a prototype
// therefore finds nothing.
TEST_F(VexMemberTableTest, PrototypeNamesUseTheirLinks) {
    VexObject* object = NewObject();
    VexObject* proto = NewObject();
    JXStringC upper("PROTOTYPE");
    object->GetHash().Set(&upper, proto);
    EXPECT_EQ(object->GetHash().GetPrototype(), proto);
    EXPECT_EQ(object->GetHash().GetFirstItem(), nullptr) << "no slot is used";
    JXStringC mixed("Prototype");
    EXPECT_EQ(object->GetHash().Lookup(&mixed), proto);
    JXStringC protoLink("__PROTO__");
    object->GetHash().Set(&protoLink, proto);
    EXPECT_EQ(object->GetHash().Get__Proto__(), proto);
    // One reference is from NewObject, one from the prototype link and one from the __proto__
    // link, which makes 3. Unsetting the prototype link below brings it to 2.
    EXPECT_EQ(proto->getRefCount(), 3);
    object->GetHash().Unset(&mixed);
    EXPECT_EQ(object->GetHash().GetPrototype(), nullptr);
    EXPECT_EQ(proto->getRefCount(), 2);
}

TEST_F(VexMemberTableTest, NullRemovesAndTheDeletedSlotIsReused) {
    // Eight slots: the window is the whole table, so once it is full a new
    // key can only go where a member was removed.
    VexObject* object = NewObject(8);
    VexNativeHash& table = object->GetHash();
    std::vector<VexValue*> values;
    for (int i = 0; i < 8; ++i) {
        JXStringC key(("m" + std::to_string(i)).c_str());
        values.push_back(VexInteger::Create(i));
        table.Set(&key, values.back());
    }
    ASSERT_EQ(table.GetCapacity(), 8);
    JXStringC removed("m3");
    int removedSlot = -1;
    // The test does not know the hash of "m3", so it finds the slot by scanning, and it must do so
    // before the removal empties the key.
    for (int i = 0; i < 8; ++i) {
        if (table.GetItem(i)->key == removed) {
            removedSlot = i;
        }
    }
    ASSERT_GE(removedSlot, 0);
    table.Set(&removed, nullptr);
    EXPECT_EQ(table.Lookup(&removed), nullptr);
    // The table held the only reference, so the count falls to 0. Reading it here relies on the
    // value staying allocated for now after its last reference is gone.
    EXPECT_EQ(values[3]->getRefCount(), 0);
    EXPECT_TRUE(table.GetItem(removedSlot)->key.IsEmpty()) << "the slot is marked deleted";
    // A removed slot must not end a probe the way an unused one may. If it did, members that were
    // pushed past it when they were stored would be lost.
    for (int i : {0, 1, 2, 4, 5, 6, 7}) {
        JXStringC key(("m" + std::to_string(i)).c_str());
        EXPECT_EQ(table.Lookup(&key), values[size_t(i)]) << "keys past the hole are still found";
    }
    JXStringC added("newcomer");
    // Seven members are left in eight slots, so the newcomer fits without growth, but only in the
    // slot that "m3" gave up.
    table.Set(&added, VexInteger::Create(99));
    EXPECT_EQ(table.GetCapacity(), 8);
    EXPECT_TRUE(table.GetItem(removedSlot)->key == added);
}

// A last argument of 0 sets the flag of the named event and 1 clears it. The name must match in
// case for this, while Lookup finds the same member under either spelling.
TEST_F(VexMemberTableTest, EventFlagsMatchCaseSensitivelyLookupsDoNot) {
    VexObject* object = NewObject();
    JXStringC name("onEnterFrame");
    object->GetHash().Set(&name, VexInteger::Create(1));
    JXStringC upper("ONENTERFRAME");
    EXPECT_NE(object->GetHash().Lookup(&upper), nullptr);
    object->GetHash().UpdateObjectMethods(object, &upper, 0);
    EXPECT_EQ(object->GetHash().GetEventFlags(), 0u);
    object->GetHash().UpdateObjectMethods(object, &name, 0);
    EXPECT_EQ(object->GetHash().GetEventFlags(), 0x2u);
    JXStringC release("onRelease");
    object->GetHash().UpdateObjectMethods(object, &release, 0);
    // Both flags are set at this point, 0x2 and 0x800, together 0x802. Clearing onEnterFrame must
    // leave the other alone, so 0x800 remains.
    object->GetHash().UpdateObjectMethods(object, &name, 1);
    EXPECT_EQ(object->GetHash().GetEventFlags(), 0x800u);
    VexCIH* clip = support::MakeClipChain(1)[0];
    VexNativeHash clipTable(4);
    clipTable.UpdateObjectMethods(clip, &name, 0);
    EXPECT_EQ(clipTable.GetEventFlags(), 0u) << "clip instances keep their events elsewhere";
}

TEST_F(VexMemberTableTest, LookupsWithOtherSpellingsKeepTheStoredKeyAsWritten) {
    VexObject* object = NewObject();
    JXStringC stored("Score");
    object->GetHash().Set(&stored, VexInteger::Create(4));
    // Probes with records of their own: the same spelling, another case, a
    // set through another record.
    JXStringC same("Score");
    JXStringC lower("score");
    JXStringC upper("SCORE");
    // The second round repeats the probes to show that the first changed neither the stored key
    // nor the probing strings.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(object->GetHash().Lookup(&same), nullptr);
        EXPECT_EQ(object->GetHash().Lookup(&same)->toInteger(), 4);
        ASSERT_NE(object->GetHash().Lookup(&lower), nullptr);
        EXPECT_EQ(object->GetHash().Lookup(&lower)->toInteger(), 4);
    }
    // Writing through another spelling replaces the value of the existing member. It adds no
    // second one and leaves the stored key as it was.
    object->GetHash().Set(&upper, VexInteger::Create(5));
    std::vector<std::string> keys;
    for (VexHashItem* item = object->GetHash().GetFirstItem(); item != nullptr;
         item = object->GetHash().GetNextItem(item)) {
        keys.emplace_back(item->key.c_str());
    }
    EXPECT_EQ(keys, std::vector<std::string>{"Score"}) << "one member, spelled as first written";
    EXPECT_EQ(object->GetHash().Lookup(&stored)->toInteger(), 5);
    EXPECT_EQ(std::string(stored.c_str()), "Score");
    EXPECT_EQ(std::string(lower.c_str()), "score") << "probes are never rewritten";
}

TEST_F(VexMemberTableTest, RegisterClassMapsAndRemovesClassNames) {
    VexObject* constructor = NewObject();
    JXStringC registerName("registerClass");
    // A new object with no members of its own still answers this name with the shared registration
    // function. The match is exact, so "RegisterClass" gives null.
    VexValue* registerClass = VexCreateObject()->objectMemberLookup(nullptr, &registerName);
    ASSERT_EQ(registerClass, gpObjRegistrationFunc);
    JXStringC wrongCase("RegisterClass");
    EXPECT_EQ(VexCreateObject()->objectMemberLookup(nullptr, &wrongCase), nullptr);

    // The native function receives only the argument count; the values themselves reach it through
    // the runtime's hooks, so they must be set just before the call.
    auto call = [&](const std::vector<VexValue*>& arguments) {
        runtime.hooks.SetCallArguments(arguments);
        return gpObjRegistrationFunc->GetFunction()(nullptr, int(arguments.size()))->toBool();
    };
    VexValue* name = VexString::Create("Button");
    // Registration needs a string name and a second argument. One argument, or a number as the
    // name, returns false; undefined as the second argument removes the entry and still returns
    // true.
    EXPECT_FALSE(call({name}));
    EXPECT_FALSE(call({VexInteger::Create(3), constructor}));
    EXPECT_TRUE(call({name, constructor}));
    JXStringC key("BUTTON");
    // The registry is checked for null before use, and only after a registration has succeeded.
    ASSERT_NE(gpObjRegistrationHash, nullptr);
    EXPECT_EQ(gpObjRegistrationHash->Lookup(&key), constructor);
    EXPECT_TRUE(call({name, gpUndefinedValue}));
    EXPECT_EQ(gpObjRegistrationHash->Lookup(&key), nullptr);
}

TEST_F(VexMemberTableTest, UrlEncodeJoinsMembersInSlotOrder) {
    VexObject* object = NewObject(32);
    const std::vector<std::string> first = support::NamesWithHash(0, 31, 1);
    const std::vector<std::string> second = support::NamesWithHash(9, 31, 1);
    JXStringC a(first[0].c_str()), b(second[0].c_str());
    // The second name is stored first on purpose. Its hash puts it in slot 9 and the other in slot
    // 0, so the output must begin with the member that was stored last.
    object->GetHash().Set(&b, VexString::Create("x"));
    object->GetHash().Set(&a, VexInteger::Create(1));
    // The prototype is held outside the slots, so it must not show up in the encoded text.
    object->GetHash().SetPrototype(NewObject());
    JXStringC encoded;
    object->urlEncode(encoded);
    EXPECT_EQ(std::string(encoded.c_str()), first[0] + "=1&" + second[0] + "=x");
    // The string still holds the previous result, so this also shows that encoding undefined
    // clears its output.
    gpUndefinedValue->urlEncode(encoded);
    EXPECT_TRUE(encoded.IsEmpty());

    VexObject* custom = NewObject();
    JXStringC visible("_visible"), type("_type"), plain("name"), native("_call");
    custom->GetHash().Set(&visible, VexBoolean::Create(true));
    custom->GetHash().Set(&type, VexString::Create("t"));
    custom->GetHash().Set(&plain, VexString::Create("n"));
    custom->GetHash().Set(&native, new VexNativeFunction(_constructorObject));
    // One member of four is written. "_type" and "_call" begin with an underscore as "_visible"
    // does, so that alone does not qualify a name.
    custom->urlEncodeCustomRender(encoded);
    EXPECT_STREQ(encoded.c_str(), "_visible=true");
}

TEST_F(VexMemberTableTest, FindChildResolvesSpecialNamesChainsAndGlobals) {
    std::vector<VexCIH*> clips = support::MakeClipChain(3);
    // Thirteen entries make index 12 valid. A two-digit level shows that the whole number is read:
    // stopping at the first digit would give level 1, which is null.
    runtime.hooks.levels.assign(13, nullptr);
    runtime.hooks.levels[0] = clips[0];
    VexCIH* level12 = support::MakeClipChain(1)[0];
    runtime.hooks.levels[12] = level12;
    VexObject* object = NewObject();

    auto find = [](VexValue* on, const char* name) {
        JXStringC text(name);
        return on->findChild(&text, nullptr);
    };
    EXPECT_EQ(find(object, "_level12"), level12);
    EXPECT_EQ(find(object, "_level0"), clips[0]);
    EXPECT_EQ(find(clips[2], "_root"), clips[0]);
    EXPECT_EQ(find(clips[2], "_parent"), clips[1]);
    EXPECT_EQ(find(clips[0], "_parent"), nullptr);
    EXPECT_EQ(find(object, "_global"), gpGlobalGlobalObject);
    EXPECT_EQ(find(object, "Math"), gpGlobalMathObject);
    // Null means the name was not found. "Mouse" is recognised and answers with the undefined
    // value instead, so callers must tell the two apart.
    EXPECT_EQ(find(object, "Mouse"), gpUndefinedValue);
    EXPECT_EQ(find(object, "_target"), nullptr);

    // "_Root" is no special name: an ordinary member, found along __proto__.
    VexObject* base = NewObject();
    JXStringC rootMember("_Root");
    VexValue* marker = VexString::Create("member");
    base->GetHash().Set(&rootMember, marker);
    object->GetHash().Set__Proto__(base);
    EXPECT_EQ(find(object, "_Root"), marker);
    EXPECT_EQ(find(object, "_root"), clips[0]) << "no clip and no running function: level 0";

    // Misses fall back to the global table; a prototype loop ends.
    JXStringC globalName("score");
    VexValue* score = VexInteger::Create(10);
    gpGlobalGlobalObject->Set(&globalName, score);
    EXPECT_EQ(find(object, "score"), score);
    // object and base now name each other as __proto__, so a walk for a missing name would circle
    // forever unless it is bounded. The link is taken off again before the next checks walk the
    // chain.
    base->GetHash().Set__Proto__(object);
    EXPECT_EQ(find(object, "nothing"), nullptr);
    base->GetHash().Unset__Proto__();

    // "this" is the top of the this stack unless the receiver chain says otherwise.
    runtime.hooks.thisStack.push_back(base);
    EXPECT_EQ(find(object, "this"), object) << "base is on object's prototype chain";
    EXPECT_EQ(find(clips[1], "this"), base);
    runtime.hooks.thisStack.clear();
}

// A return of 1 from objectMemberSet says the prototype dealt with the name itself, and 0 leaves
// it to the member table. Only the exact spelling "__constructor__" is taken. The link counts as a
// reference, so the constructor goes from 1 to 2 and back to 1 at DestroyGCPointers.
TEST_F(VexMemberTableTest, PrototypesKeepTheirConstructorOutsideTheTable) {
    VexPrototype* prototype = new VexPrototype();
    prototype->incGCRoot();
    prototype->AddRef();
    VexObject* constructor = NewObject();
    JXStringC name("__constructor__");
    EXPECT_EQ(prototype->objectMemberSet(nullptr, &name, constructor), 1);
    EXPECT_EQ(prototype->objectMemberLookup(nullptr, &name), constructor);
    EXPECT_EQ(prototype->GetHash().GetFirstItem(), nullptr);
    EXPECT_EQ(constructor->getRefCount(), 2);
    JXStringC other("__Constructor__");
    EXPECT_EQ(prototype->objectMemberSet(nullptr, &other, constructor), 0)
        << "any other name is left to the member table";
    prototype->DestroyGCPointers();
    EXPECT_EQ(constructor->getRefCount(), 1);
    EXPECT_EQ(prototype->objectMemberLookup(nullptr, &name), nullptr);
}

TEST_F(VexMemberTableTest, ImplementedInterfacesComeFromTheChainOrTheInterfaceList) {
    VexObject* iface = NewObject();
    VexObject* other = NewObject();
    VexObject* parent = NewObject();
    VexObject* object = NewObject();
    object->GetHash().Set__Proto__(parent);
    parent->GetHash().Set__Proto__(iface);
    EXPECT_TRUE(object->DoesImplementObject(iface)) << "found along __proto__";
    EXPECT_FALSE(object->DoesImplementObject(other)) << "no interfaces declared";

    // The interface list is an array value.
    VexValue* elements[] = {iface, other};
    VexValue* list = VexValueFactory::CreateArray(2, elements);
    VexObject* declaring = NewObject();
    // The count and not the array's length limits the search: with 1, only iface is seen although
    // the list holds two. Setting the same list again with 2 brings in the other.
    declaring->SetImplementedObjects(list, 1);
    VexValue* stored = nullptr;
    EXPECT_EQ(declaring->GetImplementedObjects(&stored), 1);
    EXPECT_EQ(stored, list) << "__INTERFACEs__ and __INTERFACES__ name one member";
    EXPECT_TRUE(declaring->DoesImplementObject(iface));
    EXPECT_FALSE(declaring->DoesImplementObject(other)) << "only the first count elements";
    declaring->SetImplementedObjects(list, 2);
    EXPECT_TRUE(declaring->DoesImplementObject(other));
}

// An extension whose GetName becomes a name that scripts can look up globally.
class NamedCommands : public VexExtObject {
public:
    NamedCommands() : VexExtObject(8) {}
    const char* GetName() override { return "Game"; }
    void Initialize() override { SetFunction("ping", CreateNewVexFunction(_constructorObject)); }
};

TEST_F(VexMemberTableTest, ExtensionNamesShadowGlobalsAndCannotBeReplaced) {
    // The recorded size asserted below comes from this static, so it is set before the object is
    // built and registered.
    VexExtObject::gnLastEXTObjectAllocSize = sizeof(NamedCommands);
    NamedCommands* commands = new NamedCommands();
    VexRegisterExtension(commands);
    EXPECT_EQ(commands->GetRecordedAllocationSize(), sizeof(NamedCommands));
    JXStringC name("game");
    EXPECT_EQ(gpGlobalGlobalObject->objectMemberLookup(nullptr, &name), commands);
    // The result 1 claims the write as handled, so nothing is stored under the name. The plain
    // Lookup after it finds nothing at all, which also shows that the extension is held outside
    // the member table.
    EXPECT_EQ(gpGlobalGlobalObject->objectMemberSet(nullptr, &name, VexInteger::Create(1)), 1);
    EXPECT_EQ(gpGlobalGlobalObject->Lookup(&name), nullptr) << "the script write was refused";
    EXPECT_EQ(VexCreateObject()->findChild(&name, nullptr), commands);
}

}  // namespace
