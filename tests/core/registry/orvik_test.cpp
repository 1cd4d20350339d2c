#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/registry/Orvik.h"
#include "core/registry/OrvikTestAccess.h"
#include "csi_writer.h"
#include "support/machine.h"

namespace {

using csiwriter::tCsiEntry;
using csiwriter::WriteCsi;

// A core allocator over the host heap that counts what it hands out and can
// be told to refuse.
class CountingAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char*, unsigned int) override {
        return Alloc(size, nullptr, 0, 16, 0);
    }
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int,
                unsigned int) override {
        if (refuse) {
            return nullptr;
        }
        ++live;
        return std::malloc(size == 0 ? 1 : size);
    }
    void Free(void* block, unsigned long) override {
        --live;
        ++frees;
        std::free(block);
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

    int live = 0;
    int frees = 0;
    bool refuse = false;
};

constexpr int16_t kSfxSystem = 7;

// Boots a machine, starts the registry as the audio start-up does, and
// subscribes `blocks` (kept alive by the caller) before running the body.
void RunWithRegistry(CountingAllocator& allocator, std::vector<std::vector<uint8_t>>& blocks,
                     const std::function<void()>& body) {
    support::RunOnMachine([&] {
        Orvik::System::ResetForTests();
        ASSERT_EQ(Orvik::System::SetAllocator(&allocator), Orvik::kResultOk);
        ASSERT_EQ(Orvik::System::Init(), Orvik::kResultOk);
        for (auto& block : blocks) {
            ASSERT_EQ(Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(block.size())),
                      Orvik::kResultOk);
        }
        body();
        Orvik::System::ResetForTests();
    });
}

std::vector<uint8_t> SfxSchema() {
    return WriteCsi(kSfxSystem, {{"stop_crowd", 3}, {"play", 4}},
                    {{"crowd_single", 1}, {"crowd_persistent", 2}}, {{"volume", 5, 40}});
}

// Records the order in which callbacks run.
struct CallLog {
    std::vector<std::string> calls;
};

void LogName(void*, void* user) {
    auto* pair = static_cast<std::pair<CallLog*, std::string>*>(user);
    pair->first->calls.push_back(pair->second);
}

TEST(OrvikBinding, FindsEntriesByNameIdAndSystem) {
    CountingAllocator allocator;
    // The older block carries the sound-effects system id; the newer one
    // publishes the same entries under another id.
    std::vector<std::vector<uint8_t>> blocks = {
        SfxSchema(), WriteCsi(99, {{"stop_crowd", 3}}, {}, {{"only_here", 9, 0}})};
    RunWithRegistry(allocator, blocks, [] {
        struct Case {
            Orvik::InterfaceId id;
            int32_t expected;
            const char* why;
        };
        const Case cases[] = {
            {{"stop_crowd", kSfxSystem, 3}, Orvik::kResultOk, "first pass"},
            {{"stop_crowd", 42, 3}, Orvik::kResultOk, "no system 42: second pass"},
            {{"play", 42, 4}, Orvik::kResultOk, "second pass reaches the older block"},
            {{"Stop_Crowd", kSfxSystem, 3}, Orvik::kResultNotFound, "names are case-sensitive"},
            {{"stop_crowd", kSfxSystem, 4}, Orvik::kResultNotFound, "entry id must match"},
            {{"crowd_single", kSfxSystem, 1}, Orvik::kResultNotFound, "a class is no function"},
        };
        for (const Case& c : cases) {
            Orvik::FunctionHandle handle;
            EXPECT_EQ(handle.Set(c.id), c.expected) << c.why;
            if (c.expected != Orvik::kResultOk) {
                EXPECT_EQ(handle.mKey, Orvik::kResultUnset) << c.why << ": handle unchanged";
                EXPECT_EQ(handle.mpEntry, nullptr) << c.why;
            } else {
                EXPECT_EQ(handle.mKey, handle.mpEntry->KeyWord()) << c.why;
                EXPECT_EQ(handle.mKey >> 16, c.id.entryId) << c.why;
            }
        }

        // The first pass prefers the matching system id over the newer block.
        Orvik::FunctionHandle sfx;
        Orvik::FunctionHandle other;
        ASSERT_EQ(sfx.Set({"stop_crowd", kSfxSystem, 3}), Orvik::kResultOk);
        ASSERT_EQ(other.Set({"stop_crowd", 99, 3}), Orvik::kResultOk);
        EXPECT_NE(sfx.mpEntry, other.mpEntry);

        Orvik::GlobalVariableHandle variable;
        EXPECT_EQ(variable.Set({"only_here", kSfxSystem, 9}), Orvik::kResultOk);
        Orvik::ClassHandle crowd;
        EXPECT_EQ(crowd.Set({"crowd_persistent", kSfxSystem, 2}), Orvik::kResultOk);
    });
}

TEST(OrvikBinding, UnboundAndStaleHandlesAreRefused) {
    CountingAllocator allocator;
    std::vector<std::vector<uint8_t>> blocks = {SfxSchema()};
    RunWithRegistry(allocator, blocks, [] {
        Orvik::FunctionHandle function;
        Orvik::ClassHandle klass;
        Orvik::GlobalVariableHandle variable;
        Orvik::FunctionClient client;
        Orvik::ClassConstructorClient constructor;
        Orvik::Class* instance = reinterpret_cast<Orvik::Class*>(&client);
        const int32_t value = 1;
        EXPECT_EQ(Orvik::Function::Call(function, nullptr), Orvik::kResultUnset);
        EXPECT_EQ(Orvik::Function::SubscribeFast(function, &client), Orvik::kResultUnset);
        EXPECT_EQ(Orvik::Class::CreateInstance(klass, nullptr, &instance), Orvik::kResultUnset);
        EXPECT_EQ(instance, nullptr) << "out is cleared first";
        EXPECT_EQ(Orvik::Class::SubscribeConstructorFast(klass, &constructor), Orvik::kResultUnset);
        EXPECT_EQ(Orvik::GlobalVariable::Set(variable, &value), Orvik::kResultUnset);
        EXPECT_EQ(Orvik::GlobalVariable::Subscribe(variable, &client), Orvik::kResultUnset);

        // A key without an entry, and a key that no longer matches its entry.
        Orvik::FunctionHandle keyOnly;
        keyOnly.mKey = 5;
        EXPECT_EQ(keyOnly.Valid(), Orvik::kResultNoEntry);
        Orvik::FunctionHandle stale;
        ASSERT_EQ(stale.Set({"play", kSfxSystem, 4}), Orvik::kResultOk);
        stale.mKey ^= 1;
        EXPECT_EQ(Orvik::Function::Call(stale, nullptr), Orvik::kResultUnset);
        EXPECT_EQ(stale.mKey, Orvik::kResultUnset);
        EXPECT_EQ(stale.mpEntry, nullptr);
    });
}

TEST(OrvikFunction, CallsSubscribersNewestFirstAndReportsNone) {
    CountingAllocator allocator;
    std::vector<std::vector<uint8_t>> blocks = {SfxSchema()};
    RunWithRegistry(allocator, blocks, [] {
        Orvik::FunctionHandle handle;
        ASSERT_EQ(handle.Set({"play", kSfxSystem, 4}), Orvik::kResultOk);
        EXPECT_EQ(Orvik::Function::Call(handle, nullptr), Orvik::kResultNoSubscriber);

        CallLog log;
        std::pair<CallLog*, std::string> first{&log, "first"};
        std::pair<CallLog*, std::string> second{&log, "second"};
        Orvik::FunctionClient a;
        a.callback = &LogName;
        a.user = &first;
        Orvik::FunctionClient b;
        b.callback = &LogName;
        b.user = &second;
        ASSERT_EQ(Orvik::Function::SubscribeFast(handle, &a), Orvik::kResultOk);
        ASSERT_EQ(Orvik::Function::SubscribeFast(handle, &b), Orvik::kResultOk);
        EXPECT_EQ(Orvik::Function::Call(handle, nullptr), Orvik::kResultOk);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"second", "first"}));

        log.calls.clear();
        ASSERT_EQ(Orvik::Function::UnsubscribeFast(handle, &b), Orvik::kResultOk);
        EXPECT_EQ(Orvik::Function::Call(handle, nullptr), Orvik::kResultOk);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"first"}));
        ASSERT_EQ(Orvik::Function::UnsubscribeFast(handle, &a), Orvik::kResultOk);
        EXPECT_EQ(Orvik::Function::Call(handle, nullptr), Orvik::kResultNoSubscriber);

        // The lock is recursive for its owner: game code holding the audio
        // lock may still use the locked forms.
        Orvik::System::Lock();
        Orvik::System::Lock();
        EXPECT_EQ(Orvik::Function::Call(handle, nullptr), Orvik::kResultNoSubscriber);
        Orvik::System::Unlock();
        Orvik::System::Unlock();
    });
}

struct VariableWatch {
    std::vector<int32_t> seen;
};

void RecordValue(void* value, void* user) {
    static_cast<VariableWatch*>(user)->seen.push_back(*static_cast<int32_t*>(value));
}

TEST(OrvikGlobalVariable, PushesChangesOnly) {
    CountingAllocator allocator;
    std::vector<std::vector<uint8_t>> blocks = {SfxSchema()};
    RunWithRegistry(allocator, blocks, [] {
        Orvik::GlobalVariableHandle handle;
        ASSERT_EQ(handle.Set({"volume", kSfxSystem, 5}), Orvik::kResultOk);
        VariableWatch early;
        Orvik::FunctionClient earlyClient;
        earlyClient.callback = &RecordValue;
        earlyClient.user = &early;
        ASSERT_EQ(Orvik::GlobalVariable::Subscribe(handle, &earlyClient), Orvik::kResultOk);
        EXPECT_EQ(early.seen, (std::vector<int32_t>{40})) << "called once with the file's value";

        const int32_t same = 40;
        EXPECT_EQ(Orvik::GlobalVariable::Set(handle, &same), Orvik::kResultOk);
        EXPECT_EQ(early.seen.size(), 1u) << "an unchanged value notifies nobody";

        const int32_t changed = -12;
        EXPECT_EQ(Orvik::GlobalVariable::Set(handle, &changed), Orvik::kResultOk);
        EXPECT_EQ(early.seen, (std::vector<int32_t>{40, -12}));

        VariableWatch late;
        Orvik::FunctionClient lateClient;
        lateClient.callback = &RecordValue;
        lateClient.user = &late;
        ASSERT_EQ(Orvik::GlobalVariable::Subscribe(handle, &lateClient), Orvik::kResultOk);
        EXPECT_EQ(late.seen, (std::vector<int32_t>{-12}));
        EXPECT_EQ(early.seen.size(), 2u) << "a new subscriber does not re-notify the others";

        ASSERT_EQ(Orvik::GlobalVariable::Unsubscribe(handle, &earlyClient), Orvik::kResultOk);
        const int32_t third = 3;
        EXPECT_EQ(Orvik::GlobalVariable::Set(handle, &third), Orvik::kResultOk);
        EXPECT_EQ(early.seen.size(), 2u);
        EXPECT_EQ(late.seen, (std::vector<int32_t>{-12, 3}));
    });
}

TEST(OrvikKeys, WrapFrom32767ToOne) {
    support::RunOnMachine([] {
        Orvik::System::ResetForTests();
        int16_t key = Orvik::GenerateUniqueKeyId();
        EXPECT_EQ(key, 1);
        while (key != INT16_MAX) {
            const int16_t next = Orvik::GenerateUniqueKeyId();
            ASSERT_EQ(next, key + 1);
            key = next;
        }
        EXPECT_EQ(Orvik::GenerateUniqueKeyId(), 1);
        EXPECT_EQ(Orvik::GenerateUniqueKeyId(), 2);
        Orvik::System::ResetForTests();
    });
}

// A sound module's class: the constructor subscribes a member-data client and
// two destructor clients that unsubscribe themselves when called.
struct ModuleInstance {
    Orvik::FunctionClient memberData;
    Orvik::ClassDestructorClient destructors[2];
    std::vector<int> parameters;
    int destructorVisits[2] = {0, 0};
    std::vector<std::string>* order = nullptr;
};

void OnMemberData(void* block, void* user) {
    static_cast<ModuleInstance*>(user)->parameters.push_back(*static_cast<int*>(block));
}

struct DestructorUser {
    ModuleInstance* module;
    int index;
    Orvik::ClassDestructorClient* client;
};

void OnDestroyCounted(Orvik::Class* instance, void* user) {
    auto* who = static_cast<DestructorUser*>(user);
    who->module->destructorVisits[who->index] += 1;
    instance->UnsubscribeDestructorFast(who->client);
}

struct ConstructorUser {
    ModuleInstance* module;
    DestructorUser users[2];
    std::vector<std::string>* order;
    const char* name;
};

void OnConstruct(Orvik::Class* instance, void*, void* user) {
    auto* self = static_cast<ConstructorUser*>(user);
    self->order->push_back(self->name);
    if (self->module == nullptr) {
        return;
    }
    ModuleInstance& module = *self->module;
    module.memberData.callback = &OnMemberData;
    module.memberData.user = &module;
    instance->SubscribeMemberDataFast(&module.memberData);
    for (int i = 0; i < 2; ++i) {
        self->users[i] = {&module, i, &module.destructors[i]};
        module.destructors[i].callback = &OnDestroyCounted;
        module.destructors[i].user = &self->users[i];
        instance->SubscribeDestructorFast(&module.destructors[i]);
    }
}

TEST(OrvikClass, CreateAndReleaseWithSelfUnsubscribingDestructors) {
    CountingAllocator allocator;
    std::vector<std::vector<uint8_t>> blocks = {SfxSchema()};
    RunWithRegistry(allocator, blocks, [&allocator] {
        Orvik::ClassHandle handle;
        ASSERT_EQ(handle.Set({"crowd_persistent", kSfxSystem, 2}), Orvik::kResultOk);

        std::vector<std::string> order;
        ModuleInstance module;
        ConstructorUser older{&module, {}, &order, "older"};
        ConstructorUser newer{nullptr, {}, &order, "newer"};
        Orvik::ClassConstructorClient olderClient;
        olderClient.callback = &OnConstruct;
        olderClient.user = &older;
        Orvik::ClassConstructorClient newerClient;
        newerClient.callback = &OnConstruct;
        newerClient.user = &newer;
        ASSERT_EQ(Orvik::Class::SubscribeConstructorFast(handle, &olderClient), Orvik::kResultOk);
        ASSERT_EQ(Orvik::Class::SubscribeConstructorFast(handle, &newerClient), Orvik::kResultOk);

        const int liveBefore = allocator.live;
        int parameters = 17;
        Orvik::Class* instance = nullptr;
        ASSERT_EQ(Orvik::Class::CreateInstance(handle, &parameters, &instance), Orvik::kResultOk);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(order, (std::vector<std::string>{"newer", "older"}));
        EXPECT_EQ(module.parameters, (std::vector<int>{17})) << "creation parameters reach "
                                                                "the member-data subscriber";
        int32_t references = 0;
        instance->GetRefCount(&references);
        EXPECT_EQ(references, 4) << "creator, one member-data and two destructor subscribers";

        parameters = 23;
        EXPECT_EQ(instance->SetMemberData(&parameters), Orvik::kResultOk);
        EXPECT_EQ(module.parameters, (std::vector<int>{17, 23}));

        // The member-data subscriber lets go first; then the creator releases.
        instance->UnsubscribeMemberDataFast(&module.memberData);
        const int freesBefore = allocator.frees;
        EXPECT_EQ(instance->Release(), Orvik::kResultOk);
        EXPECT_EQ(module.destructorVisits[0], 1);
        EXPECT_EQ(module.destructorVisits[1], 1);
        EXPECT_EQ(allocator.frees, freesBefore + 1) << "the last reference frees the instance";
        EXPECT_EQ(allocator.live, liveBefore);
    });
}

TEST(OrvikClass, AllocationFailureAndLateAllocator) {
    CountingAllocator allocator;
    std::vector<std::vector<uint8_t>> blocks = {SfxSchema()};
    RunWithRegistry(allocator, blocks, [&allocator] {
        Orvik::ClassHandle handle;
        ASSERT_EQ(handle.Set({"crowd_single", kSfxSystem, 1}), Orvik::kResultOk);
        allocator.refuse = true;
        Orvik::Class* instance = nullptr;
        EXPECT_EQ(Orvik::Class::CreateInstance(handle, nullptr, &instance),
                  Orvik::kResultAllocFailed);
        EXPECT_EQ(instance, nullptr);
        EXPECT_EQ(Orvik::System::Alloc(12), nullptr);
        allocator.refuse = false;

        CountingAllocator other;
        EXPECT_EQ(Orvik::System::SetAllocator(&other), Orvik::kResultAllocatorLocked);
        void* block = Orvik::System::Alloc(12);
        EXPECT_NE(block, nullptr) << "still the first allocator";
        Orvik::System::Free(block);
        EXPECT_EQ(other.live, 0);
    });
}

TEST(OrvikSchema, MalformedBlocksAreRefusedAndBlocksStayUntouched) {
    support::RunOnMachine([] {
        CountingAllocator allocator;
        Orvik::System::ResetForTests();
        Orvik::System::SetAllocator(&allocator);
        Orvik::System::Init();

        const std::vector<uint8_t> good = SfxSchema();
        auto withU32 = [&good](size_t at, uint32_t value) {
            std::vector<uint8_t> bytes = good;
            bytes[at] = static_cast<uint8_t>(value >> 24);
            bytes[at + 1] = static_cast<uint8_t>(value >> 16);
            bytes[at + 2] = static_cast<uint8_t>(value >> 8);
            bytes[at + 3] = static_cast<uint8_t>(value);
            return bytes;
        };
        std::vector<uint8_t> countTooLarge = good;
        countTooLarge[0x0B] = 0xFF;
        std::vector<uint8_t> unterminated = good;
        unterminated.back() = 'x';
        struct Case {
            std::vector<uint8_t> bytes;
            const char* why;
        };
        const Case cases[] = {
            {std::vector<uint8_t>(good.begin(), good.begin() + 0x27), "shorter than the header"},
            {countTooLarge, "function table runs past the end"},
            {withU32(0x28 + 4, static_cast<uint32_t>(good.size())), "name offset at the end"},
            {withU32(0x28 + 4, 0xFFFFFFF0u), "name offset far outside"},
            {unterminated, "last name not terminated"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(
                Orvik::System::Subscribe(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
                Orvik::kResultBadBlock)
                << c.why;
        }
        EXPECT_EQ(allocator.live, 0) << "nothing kept of a refused block";

        Orvik::FunctionHandle handle;
        EXPECT_EQ(handle.Set({"stop_crowd", kSfxSystem, 3}), Orvik::kResultNotFound);

        const std::vector<uint8_t> copy = good;
        ASSERT_EQ(Orvik::System::Subscribe(good.data(), static_cast<uint32_t>(good.size())),
                  Orvik::kResultOk);
        EXPECT_EQ(good, copy) << "the block stays read-only";
        EXPECT_EQ(handle.Set({"stop_crowd", kSfxSystem, 3}), Orvik::kResultOk);
        Orvik::System::ResetForTests();
    });
}

}  // namespace
