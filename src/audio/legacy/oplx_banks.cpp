// Loading, resolving and removing module banks.

#include <cstdio>
#include <cstring>
#include <new>

#include "audio/engine/System.h"
#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_bank_check.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_runtime.h"
#include "core/files/ByteOrder.h"

namespace ac = qz::audio::core;

namespace oplx {

// Loads a module bank in steps: the image is checked into a plan, the caller's allocator supplies
// the bank memory, and one engine allocation, the sidecar, receives native tables built from the
// plan. Resolve then lists the bank in the shared Runtime and subscribes its classes, so that
// constructor calls from the registry create instances. Removal has two halves:
// BeginRemoveModuleBank destroys the instances and posts a command, and UnlistBank later drops the
// bank from the list and frees the sidecar. The module timer is added with the first bank and
// removed with the last.
Runtime& sndoplx() {
    static Runtime runtime;
    return runtime;
}

// Resolve fills this from gAzimuthSpacingsLut, multiplying by 256: 224 becomes 57344 and the
// unused mark 1 becomes 256. Before the first bank load the entries are 0.
int32_t gLegacyAzimuths[6][6] = {};
bool gAreLegacyAzimuthsInitialized = false;

namespace {

constexpr uint32_t kOplxObjectId = ac::MakePlugInId('O', 'P', 'L', 'X');
// Bank handles are not negative, so a caller can tell this result from a handle by its sign.
constexpr int kRefused = -6;
constexpr int kNoSuchBank = -10;

// Row n - 1 gives the speaker azimuths for n output channels; 1 marks an
// unused slot.
constexpr uint8_t gAzimuthSpacingsLut[6][6] = {
    {0, 1, 1, 1, 1, 1},       {224, 32, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1},
    {224, 32, 160, 96, 1, 1}, {1, 1, 1, 1, 1, 1},    {224, 0, 32, 160, 96, 0},
};

// The command that unlists a bank on the audio thread.
struct RemoveBankCommand : ac::Command {
    int32_t unused = 0;
    // The handle travels instead of a pointer, so the handler looks the bank up again and does
    // nothing if it has already been unlisted.
    int32_t handle = 0;
};

// A bank whose removal is pending is still found here until UnlistBank takes it out;
// IsModuleBankRemoved relies on that.
BankState* FindBank(int32_t handle) {
    for (CListDNode* node = sndoplx().banks.head; node != nullptr; node = node->next) {
        BankState* bank = static_cast<BankNode*>(node)->bank;
        if (bank->handle == handle) {
            return bank;
        }
    }
    return nullptr;
}

// Carves the sidecar's arrays out of one engine allocation.
class Carver {
public:
    explicit Carver(uint8_t* base) : mpBase(base) {}
    template <class T>
    T* Take(size_t count) {
        // Rounds the offset up to T's alignment: 10 bytes used with an alignment of 8 gives 16.
        // Only the offset is aligned, so the base itself must be aligned well enough for T.
        mUsed = (mUsed + alignof(T) - 1) / alignof(T) * alignof(T);
        T* first = mpBase != nullptr ? reinterpret_cast<T*>(mpBase + mUsed) : nullptr;
        if (mpBase != nullptr) {
            for (size_t i = 0; i < count; ++i) {
                // The engine allocation is raw memory, so the elements are constructed here before
                // their fields are assigned.
                new (mpBase + mUsed + i * sizeof(T)) T();
            }
        }
        mUsed += count * sizeof(T);
        return first;
    }
    size_t Used() const { return mUsed; }

private:
    uint8_t* mpBase;
    size_t mUsed = 0;
};

// Lays the sidecar out; with a null base only measures it.
BankState* LayOutSidecar(uint8_t* base, const BankPlan& plan, size_t& bytes) {
    Carver carver(base);
    // The bank state comes first, at offset 0, so its address is that of the whole allocation and
    // UnlistBank frees the tables together with it.
    BankState* bank = carver.Take<BankState>(1);
    BoundHandle* handles = carver.Take<BoundHandle>(plan.bindings.size());
    ClassState* classes = carver.Take<ClassState>(plan.classes.size());
    // The Take calls run in the same order whether or not there is a base. The measured size is
    // right only while both passes make identical calls.
    for (size_t c = 0; c < plan.classes.size(); ++c) {
        const PlanClass& source = plan.classes[c];
        SubscriptionSlot* subscriptions =
            carver.Take<SubscriptionSlot>(source.subscriptions.size());
        uint32_t* players = carver.Take<uint32_t>(source.players.size());
        uint32_t* controls = carver.Take<uint32_t>(source.controls.size());
        Instruction* program = carver.Take<Instruction>(source.program.size());
        if (base != nullptr) {
            ClassState& klass = classes[c];
            klass.subscriptions = subscriptions;
            klass.playerOffsets = players;
            klass.controlOffsets = controls;
            klass.program = program;
        }
    }
    bytes = carver.Used();
    if (base != nullptr) {
        bank->handles = handles;
        bank->classes = classes;
    }
    return bank;
}

// Does not return null: a negative or unlisted offset yields the bank's shared unbound handle, so
// users of the result need no null check.
BoundHandle* FindHandle(BankState* bank, int64_t offset) {
    if (offset < 0) {
        return &bank->unbound;
    }
    for (uint32_t i = 0; i < bank->handleCount; ++i) {
        if (bank->handles[i].offset == offset) {
            return &bank->handles[i];
        }
    }
    return &bank->unbound;
}

// Handles are filled before classes, because FindHandle searches them by offset while the class
// tables are being linked.
void FillSidecar(BankState* bank, const BankPlan& plan, const uint8_t* image) {
    bank->handleCount = static_cast<uint32_t>(plan.bindings.size());
    for (size_t i = 0; i < plan.bindings.size(); ++i) {
        const PlanBinding& binding = plan.bindings[i];
        BoundHandle& handle = bank->handles[i];
        handle.offset = binding.handleOffset;
        handle.kind = binding.kind;
        // An id record holds two big-endian 16-bit numbers at 0 and 2 and its characters from 4.
        // The id points at those characters in the image.
        const uint8_t* record = image + binding.idRecord;
        const Orvik::InterfaceId id{reinterpret_cast<const char*>(record + 4),
                                    static_cast<int16_t>(JX::Endian::big_get(record, 2)),
                                    static_cast<int16_t>(JX::Endian::big_get(record + 2, 2))};
        // Results are not checked: an unresolved handle stays unset and its
        // operations fail in the registry.
        if (binding.kind == kBindGlobalVariable) {
            handle.variable.SetFast(id);
        } else if (binding.kind == kBindClass) {
            handle.klass.SetFast(id);
        } else {
            handle.function.SetFast(id);
        }
    }
    bank->classCount = static_cast<uint16_t>(plan.classes.size());
    for (size_t c = 0; c < plan.classes.size(); ++c) {
        const PlanClass& source = plan.classes[c];
        ClassState& klass = bank->classes[c];
        klass.bank = bank;
        klass.recordOffset = source.record;
        klass.templateOffset = source.templateOffset;
        klass.instanceSize = source.instanceSize;
        klass.destroyOffset = source.destroyOffset;
        klass.maxInstances = source.maxInstances;
        klass.classHandle = FindHandle(bank, source.record + kRecordClassHandle);
        klass.subscriptionCount = static_cast<uint16_t>(source.subscriptions.size());
        for (size_t i = 0; i < source.subscriptions.size(); ++i) {
            klass.subscriptions[i].stateOffset = source.subscriptions[i].stateOffset;
            klass.subscriptions[i].kind = source.subscriptions[i].kind;
            klass.subscriptions[i].handle = FindHandle(bank, source.subscriptions[i].handleOffset);
        }
        klass.playerCount = static_cast<uint8_t>(source.players.size());
        std::copy(source.players.begin(), source.players.end(), klass.playerOffsets);
        klass.controlCount = static_cast<uint8_t>(source.controls.size());
        std::copy(source.controls.begin(), source.controls.end(), klass.controlOffsets);
        klass.instructionCount = static_cast<uint32_t>(source.program.size());
        for (size_t i = 0; i < source.program.size(); ++i) {
            // The planned instruction is copied whole, then its handle is replaced: the plan knows
            // the handle by bank offset, while the interpreter needs a pointer into this sidecar.
            klass.program[i] = source.program[i].instruction;
            klass.program[i].handle = FindHandle(bank, source.program[i].handleOffset);
        }
    }
}

// The field is a byte offset from the start of the bank, and the value is stored as four
// big-endian bytes.
void PutHeader(uint8_t* memory, uint32_t field, uint32_t value) {
    JX::Endian::big_put(memory + field, value, 4);
}

void Resolve(BankState* bank, const BankPlan& plan, const uint8_t* image, const char* streamPath,
             int streamBase) {
    ac::System* system = ac::System::spInstance;
    if (!gAreLegacyAzimuthsInitialized) {
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 6; ++column) {
                gLegacyAzimuths[row][column] = gAzimuthSpacingsLut[row][column] * 256;
            }
        }
        gAreLegacyAzimuthsInitialized = true;
    }
    // Listing, table filling and subscribing happen under one lock. CreateModuleInstance takes the
    // same lock, so it does not see half-filled tables from another thread.
    system->Lock();
    system->AddObject(kOplxObjectId, nullptr, SNDOPLXI_restore);
    Runtime& runtime = sndoplx();
    // Read before the push, since afterwards the list is no longer empty and the first bank could
    // not be recognised for adding the timer.
    const bool wasEmpty = runtime.banks.IsEmpty();
    bank->node.bank = bank;
    runtime.banks.Push(&bank->node);
    bank->removalPending = false;
    PutHeader(bank->memory, kHeaderRemovalPending, 0);
    // Fix-up words name update operations; nothing here calls through bank
    // memory, so they were only checked and stay as they are. Relocated
    // words keep their bank offsets for the same reason.
    FillSidecar(bank, plan, image);
    for (uint16_t c = 0; c < bank->classCount; ++c) {
        ClassState& klass = bank->classes[c];
        klass.constructor.callback = CreateModuleInstance;
        // CreateModuleInstance gets this pointer back as its context. The class state lies in the
        // sidecar, so it has to be unsubscribed before the sidecar is freed.
        klass.constructor.user = &klass;
        Orvik::Class::SubscribeConstructorFast(klass.classHandle->klass, &klass.constructor);
    }
    if (streamPath != nullptr && streamPath[0] != '\0') {
        const size_t length = std::strlen(streamPath) + 1;
        // The bank keeps its own copy of the path. If the allocation fails the bank still loads,
        // with a null streamPath.
        bank->streamPath = static_cast<char*>(
            system->Alloc(static_cast<uint32_t>(length), "OPLX Stream File Path", 16));
        if (bank->streamPath != nullptr) {
            std::memcpy(bank->streamPath, streamPath, length);
            bank->streamBase = streamBase;
            // The header receives the mark 1 and not an address; the pointer itself stays in the
            // sidecar.
            PutHeader(bank->memory, kHeaderStreamPath, 1);
            PutHeader(bank->memory, kHeaderStreamBase, static_cast<uint32_t>(streamBase));
        }
    } else {
        PutHeader(bank->memory, kHeaderStreamPath, 0);
    }
    if (wasEmpty) {
        // Records whether the timer was really added, so that UnlistBank does not remove one that
        // was refused.
        runtime.timerRegistered = system->mTimerManager.AddTimer(
                                      &runtime.timer, SNDOPLXI_timerupdate, nullptr, "Oplx Modules",
                                      ac::kTimerStageBeforeCommands, ac::kTimerHidden) >= 0;
    }
    system->Unlock();
}

// The byte count of the command is returned whether or not the bank was still listed.
ac::u32 RemoveModuleBankHandler(const ac::Command* command) {
    const auto* record = static_cast<const RemoveBankCommand*>(command);
    if (BankState* bank = FindBank(record->handle)) {
        UnlistBank(bank);
    }
    return ac::CommandBytes<RemoveBankCommand>();
}

}  // namespace

// Takes the node out of the list before freeing, because the node is part of the bank state. The
// bank memory is not freed here, as it came from the caller's allocator.
void UnlistBank(BankState* bank) {
    Runtime& runtime = sndoplx();
    runtime.banks.Remove(&bank->node);
    ac::System::spInstance->Free(bank);
    if (runtime.banks.IsEmpty() && runtime.timerRegistered) {
        ac::System::spInstance->RemoveTimer(&runtime.timer);
        runtime.timerRegistered = false;
    }
}

// Runs at the start of the timer callback and finishes removals whose command could not be posted.
void UnlistLostRemovals() {
    for (CListDNode* node = sndoplx().banks.head; node != nullptr;) {
        // UnlistBank frees the memory this node lies in, so the next pointer is read first.
        CListDNode* next = node->next;
        BankState* bank = static_cast<BankNode*>(node)->bank;
        if (bank->unlistOnTimer) {
            UnlistBank(bank);
        }
        node = next;
    }
}

}  // namespace oplx

using namespace oplx;

// Returns the new bank's handle or kRefused. Nothing is listed or subscribed before Resolve, so an
// early return leaves no half-loaded bank behind, although it may have used up a handle number.
int SNDOPLX_addmodulebank(void* image, uint32_t imageSize, const char* streamPath, int streamBase,
                          OplxBankAllocate allocate) {
    ac::System* system = ac::System::spInstance;
    if (image == nullptr || allocate == nullptr || system == nullptr) {
        std::fprintf(stderr, "oplx: no bank image or no audio engine; the bank is not loaded\n");
        return kRefused;
    }
    const auto* bytes = static_cast<const uint8_t*>(image);
    BankPlan plan;
    CheckFailure failure;
    if (!CheckBank(bytes, imageSize, plan, failure)) {
        std::fprintf(stderr, "oplx: bank refused (%s, at byte %u); its sounds stay silent\n",
                     failure.what.c_str(), failure.offset);
        return kRefused;
    }
    Runtime& runtime = sndoplx();
    // The addition is unsigned so that it may pass the largest int: 2147483647 + 1 turns negative
    // as int32_t, and numbering restarts at 1.
    int32_t handle = static_cast<int32_t>(static_cast<uint32_t>(runtime.handleCounter) + 1u);
    if (handle < 0) {
        handle = 1;
    }
    runtime.handleCounter = handle;

    const uint32_t needed = plan.residentSize + plan.sampleBlockSize;
    // The allocator is told the bytes to keep and the full bank size. It may hand back the image
    // itself, and then nothing is copied.
    auto* memory = static_cast<uint8_t*>(
        allocate(image, static_cast<int>(needed), static_cast<int>(plan.bankSize)));
    if (memory == nullptr) {
        std::fprintf(stderr, "oplx: no memory for a bank of %u bytes; its sounds stay silent\n",
                     needed);
        return kRefused;
    }
    size_t sidecarBytes = 0;
    // This pass has no base and only measures; the second call below builds the same layout in the
    // allocated block.
    LayOutSidecar(nullptr, plan, sidecarBytes);
    void* sidecar = system->Alloc(static_cast<uint32_t>(sidecarBytes), "OPLX Bank", 16);
    if (sidecar == nullptr) {
        std::fprintf(stderr, "oplx: no memory for a bank's tables; its sounds stay silent\n");
        return kRefused;
    }
    if (memory != bytes) {
        // memmove, because the memory returned by the allocator may overlap the image.
        std::memmove(memory, bytes, needed);
    }
    BankState* bank = LayOutSidecar(static_cast<uint8_t*>(sidecar), plan, sidecarBytes);
    bank->memory = memory;
    bank->residentSize = plan.residentSize;
    bank->memorySize = needed;
    bank->sampleBlock = plan.sampleBlock;
    bank->sampleCount = plan.sampleCount;
    bank->handle = handle;
    // Header words are written after the copy, which would otherwise overwrite them.
    PutHeader(memory, kHeaderHandle, static_cast<uint32_t>(handle));
    // Addresses stay bank offsets in the image.
    PutHeader(memory, kHeaderSampleAddress, plan.sampleBlock);
    Resolve(bank, plan, bytes, streamPath, streamBase);
    return handle;
}

namespace Aur9 {

// Finds a sample's information through the table of big-endian offsets after the block header:
// index 2 reads the word 8 bytes into that table. The offset counts from the start of the block. A
// bad index or a null block leaves null in out.
void GetSampleInfoFromBank(void* block, int index, void** out) {
    if (out == nullptr) {
        return;
    }
    *out = nullptr;
    if (block == nullptr || index < 0) {
        return;
    }
    auto* bytes = static_cast<uint8_t*>(block);
    // The loader checked the count and every offset against the block.
    if (static_cast<uint32_t>(index) >= JX::Endian::big_get(bytes, 4)) {
        return;
    }
    *out = bytes + JX::Endian::big_get(bytes + kSampleBlockHeaderBytes + 4u * uint32_t(index), 4);
}

namespace Oplx {

// Starts the removal and returns 0, also when it is repeated for a bank still pending. The bank
// stays listed until the command or the timer unlists it, so the owner polls IsModuleBankRemoved.
int BeginRemoveModuleBank(int handle) {
    ac::System* system = ac::System::spInstance;
    if (system == nullptr) {
        return kNoSuchBank;
    }
    system->Lock();
    BankState* bank = FindBank(handle);
    if (bank == nullptr) {
        system->Unlock();
        return kNoSuchBank;
    }
    if (bank->removalPending) {
        // Its classes, instances and path copy are already gone.
        system->Unlock();
        return 0;
    }
    for (uint16_t c = 0; c < bank->classCount; ++c) {
        ClassState& klass = bank->classes[c];
        // The constructor goes first, so the registry has no route to a new instance of this class
        // while its live ones are destroyed.
        Orvik::Class::UnsubscribeConstructorFast(klass.classHandle->klass, &klass.constructor);
        for (CListDNode* node = klass.live.head; node != nullptr;) {
            // Destroying the instance frees its node, so the next one is read beforehand.
            CListDNode* next = node->next;
            ModuleInstance* instance = static_cast<InstanceNode*>(node)->instance;
            instance->View(klass.destroyOffset).SetI32(kDestroyTrigger, 1);
            DestroyModuleInstance(instance);
            node = next;
        }
    }
    // The path is an allocation of its own, which UnlistBank does not free.
    if (bank->streamPath != nullptr) {
        system->Free(bank->streamPath);
        bank->streamPath = nullptr;
    }
    // From here on CreateModuleInstance refuses to make instances from this bank.
    bank->removalPending = true;
    PutHeader(bank->memory, kHeaderRemovalPending, 1);
    if (auto* command = system->PostCommand<RemoveBankCommand>(RemoveModuleBankHandler)) {
        command->handle = handle;
    } else {
        // Without its command the bank would stay listed for ever and its
        // owner would wait on it: the module timer unlists it instead.
        bank->unlistOnTimer = true;
    }
    system->Unlock();
    return 0;
}

// True for a handle that was not listed at all and when there is no engine. It is false while a
// removal is pending; after it turns true the bank list no longer refers to the bank's memory.
bool IsModuleBankRemoved(int handle) {
    ac::System* system = ac::System::spInstance;
    if (system == nullptr) {
        return true;
    }
    system->Lock();
    const bool removed = FindBank(handle) == nullptr;
    system->Unlock();
    return removed;
}

}  // namespace Oplx
}  // namespace Aur9
