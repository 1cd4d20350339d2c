/*
 * Sets up a small sound-module runtime around a test body and tears it down in a fixed order.
 * WithRuntime resets and fills the interface registry from the name tables below, then hands the
 * body a Harness that loads banks, runs passes and talks to the registry by name. The same tables
 * give the ids for the schema and for the references built into banks, so the two agree. Bank
 * memory comes from AllocateBank, which finds its settings through a global pointer to the current
 * harness. That memory has to outlast the harness, whose destructor removes the banks still
 * listed.
 */
#include "oplx_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/engine/SubMix.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_runtime.h"
#include "core/registry/OrvikTestAccess.h"
#include "csi_writer.h"
#include "graph_fixture.h"
#include "rvl/os.h"

namespace oplxtest {
namespace {

// Registry allocator on the plain heap. A size of 0 is raised to 1, so that a null result means
// failure alone. The reference counts are constant because the object lives on WithRuntime's stack
// and is not destroyed through Release.
class HeapAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char*, unsigned int) override {
        return std::malloc(size == 0 ? 1 : size);
    }
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int,
                unsigned int) override {
        return std::malloc(size == 0 ? 1 : size);
    }
    void Free(void* block, unsigned long) override { std::free(block); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

// Set only while a test body runs. Load passes no context to the loader, so AllocateBank reads the
// harness's switches through this pointer.
Harness* gHarness = nullptr;
// Heap blocks handed to banks, freed by WithRuntime once the harness is gone. Blocks from the MEM2
// arena are not entered here.
std::vector<void*> gMemories;

// The refusal switch is tested first, so it also wins over the MEM2 one.
void* AllocateBank(void*, int needed, int) {
    if (gHarness != nullptr && gHarness->refuseMemory) {
        return nullptr;
    }
    if (gHarness != nullptr && gHarness->memoryInMem2) {
        return AllocateBankInMem2(nullptr, needed, 0);
    }
    // std::aligned_alloc wants a size that is a multiple of the alignment, so 33 bytes become 64.
    // A request for 0 bytes gets 32.
    const size_t size = (static_cast<size_t>(needed) + 31u) / 32u * 32u;
    void* memory = std::aligned_alloc(32, size == 0 ? 32 : size);
    gMemories.push_back(memory);
    return memory;
}

// Ids start at 1 in all three tables, which leaves 0 free as IdOf's answer for an unknown name.
const std::vector<std::pair<const char*, int16_t>> kClasses = {
    {"beep", 1}, {"other", 2}, {"limited", 3}};
const std::vector<std::pair<const char*, int16_t>> kFunctions = {{"trigger", 1}};
const std::vector<std::pair<const char*, int16_t>> kGlobals = {
    {"volume", 1}, {"out", 2}, {"announcer_pitch", 3}};

int16_t IdOf(const std::vector<std::pair<const char*, int16_t>>& table, const char* name) {
    for (const auto& [entry, id] : table) {
        if (std::strcmp(entry, name) == 0) {
            return id;
        }
    }
    return 0;
}

}  // namespace

void* AllocateBankInMem2(void*, int needed, int) {
    // Banks follow one another off the arena's low end, which moves past
    // each: the arena is the running machine's, so a later test's machine
    // starts from its own.
    const uintptr_t low = (reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) + 31u) & ~uintptr_t{31};
    const uintptr_t high = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi());
    const size_t size = (static_cast<size_t>(std::max(needed, 1)) + 31u) / 32u * 32u;
    // The test of low against high comes before the subtraction, which is unsigned and would wrap
    // to a huge amount of room. On refusal the arena is left as it was.
    if (needed < 0 || low > high || size > high - low) {
        return nullptr;
    }
    // The size is a multiple of 32 and the start was rounded up to one, so the next bank starts
    // aligned without a gap.
    OSSetMEM2ArenaLo(reinterpret_cast<void*>(low + size));
    return reinterpret_cast<void*>(low);
}

oplxasm::tInterfaceRef ClassRef(const char* name) {
    return {kSchemaSystem, IdOf(kClasses, name), name};
}
oplxasm::tInterfaceRef FunctionRef(const char* name) {
    return {kSchemaSystem, IdOf(kFunctions, name), name};
}
oplxasm::tInterfaceRef GlobalRef(const char* name) {
    return {kSchemaSystem, IdOf(kGlobals, name), name};
}

// Handles a test has already removed are still in the list; their requests fail with -10, which is
// ignored here. One pass then completes all the outstanding removals.
Harness::~Harness() {
    for (int handle : mHandles) {
        Aur9::Oplx::BeginRemoveModuleBank(handle);
    }
    Pass();
}

int Harness::Load(const std::vector<uint8_t>& image, const char* streamPath, int streamBase) {
    // The loader takes a writable buffer, so it gets a copy and the caller's image can be loaded
    // again unchanged. The copy ends with this call.
    std::vector<uint8_t> copy = image;
    const int handle = SNDOPLX_addmodulebank(copy.data(), static_cast<uint32_t>(copy.size()),
                                             streamPath, streamBase, AllocateBank);
    if (handle > 0) {
        mHandles.push_back(handle);
    }
    return handle;
}

// Returns the answer to the request, not the outcome of the pass, which runs even if the handle
// was unknown.
int Harness::Remove(int handle) {
    const int result = Aur9::Oplx::BeginRemoveModuleBank(handle);
    Pass();
    return result;
}

void Harness::Pass(int count) {
    for (int i = 0; i < count; ++i) {
        graphtest::Pass(mSystem);
    }
}

int32_t Harness::Global(const char* name) {
    Orvik::GlobalVariableHandle handle;
    handle.Set({name, kSchemaSystem, IdOf(kGlobals, name)});
    // INT32_MIN stands for a variable the registry has no entry for, so a test should not use it
    // as a real value.
    return handle.mpEntry != nullptr ? handle.mpEntry->value : INT32_MIN;
}

void Harness::SetGlobal(const char* name, int32_t value) {
    Orvik::GlobalVariableHandle handle;
    handle.Set({name, kSchemaSystem, IdOf(kGlobals, name)});
    Orvik::GlobalVariable::Set(handle, &value);
}

// The arguments go on as a bare pointer without a count, so the caller must supply as many as the
// function takes: two for "trigger".
int32_t Harness::CallFunction(const char* name, std::vector<int32_t> arguments) {
    Orvik::FunctionHandle handle;
    handle.Set({name, kSchemaSystem, IdOf(kFunctions, name)});
    return Orvik::Function::Call(handle, arguments.data());
}

// The caller owns the instance returned and must call Release on it, even after its bank has been
// removed.
Orvik::Class* Harness::Create(const char* name, std::vector<int32_t> members) {
    Orvik::ClassHandle handle;
    handle.Set({name, kSchemaSystem, IdOf(kClasses, name)});
    Orvik::Class* instance = nullptr;
    return Orvik::Class::CreateInstance(handle, members.data(), &instance) >= 0 ? instance
                                                                                : nullptr;
}

void WithRuntime(const std::function<void(Harness&)>& body) {
    graphtest::WithGraph([&](ac::System* system) {
        HeapAllocator registryAllocator;
        // Clears what an earlier test left in the registry before the new allocator is set.
        Orvik::System::ResetForTests();
        ASSERT_EQ(Orvik::System::SetAllocator(&registryAllocator), Orvik::kResultOk);
        ASSERT_EQ(Orvik::System::Init(), Orvik::kResultOk);
        std::vector<csiwriter::tCsiEntry> functions;
        std::vector<csiwriter::tCsiEntry> classes;
        std::vector<csiwriter::tCsiEntry> globals;
        for (const auto& [name, id] : kFunctions) {
            functions.push_back({name, id, 0});
        }
        for (const auto& [name, id] : kClasses) {
            classes.push_back({name, id, 0});
        }
        for (const auto& [name, id] : kGlobals) {
            globals.push_back({name, id, std::strcmp(name, "volume") == 0 ? 40 : 0});
        }
        const std::vector<uint8_t> schema =
            csiwriter::WriteCsi(kSchemaSystem, functions, classes, globals);
        ASSERT_EQ(Orvik::System::Subscribe(schema.data(), static_cast<uint32_t>(schema.size())),
                  Orvik::kResultOk);
        {
            // The inner scope makes the harness's destructor run its removals and last pass before
            // the lists are checked for being empty.
            Harness harness(system);
            gHarness = &harness;
            body(harness);
            gHarness = nullptr;
        }
        EXPECT_TRUE(oplx::sndoplx().banks.IsEmpty());
        EXPECT_TRUE(oplx::sndoplx().running.IsEmpty());
        // The registry is reset while the allocator and the schema bytes it was given are still in
        // scope.
        Orvik::System::ResetForTests();
        for (void* memory : gMemories) {
            std::free(memory);
        }
        gMemories.clear();
    });
}

// The setters return the object itself, so writes can be chained. They apply in order, and a later
// write wins where two overlap.
StateBytes& StateBytes::I32(uint32_t at, int32_t value) {
    oplxasm::PutU32(bytes, at, static_cast<uint32_t>(value));
    return *this;
}
StateBytes& StateBytes::U16(uint32_t at, uint32_t value) {
    oplxasm::PutU16(bytes, at, value);
    return *this;
}
StateBytes& StateBytes::U8(uint32_t at, uint32_t value) {
    oplxasm::PutU8(bytes, at, value);
    return *this;
}
StateBytes& StateBytes::F32(uint32_t at, float value) {
    oplxasm::PutF32(bytes, at, value);
    return *this;
}

std::vector<uint8_t> OneClassBank(const char* className, int16_t maxInstances,
                                  const std::function<void(oplxasm::ClassBuilder&)>& build,
                                  oplxasm::tRawBank base) {
    oplxasm::ClassBuilder builder(ClassRef(className), maxInstances);
    build(builder);
    // The class is added to whatever the base bank already holds, so tables and samples put there
    // beforehand are kept.
    base.classes.push_back(builder.Build());
    return oplxasm::WriteBank(base);
}

ac::Voice* CaptureDrySubMix(Harness& h, graphtest::CaptureLog& capture) {
    // The sub-mix must come first: it is the plug-in fetched by index 0 below, and the capture
    // after it sees its output. The log is held by pointer, so it must outlive the voice.
    ac::Voice* dry = graphtest::BuildVoice(
        h.System(), 250,
        {{ac::SubMix::GetPlugInDescRunTime(), 6, {ac::Param::FromPointer("Dry")}},
         {graphtest::CaptureDesc(), 6, graphtest::Pointer(&capture)}});
    if (dry != nullptr) {
        h.System()->Lock();
        Aur9::Oplx::SetDrySubMix(dry->GetPlugIn(0));
        h.System()->Unlock();
    }
    return dry;
}

}  // namespace oplxtest
