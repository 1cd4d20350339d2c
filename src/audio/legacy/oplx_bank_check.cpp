/*
 * Walks a big-endian bank image in place and collects into a BankPlan the offsets, sizes and
 * counts it reads on the way. The stages run in a fixed order and share state: the header stage
 * sets the limits the later stages test against, the sample stage sets the sample count that
 * player tables are checked with, and the binding stage fills the list that class checks search
 * for handles. Within a class, subscriptions are laid out first and the program is then followed
 * one instruction at a time, each matched to the state it works on. The first failure ends the
 * walk with a message and an offset, and the plan keeps whatever was gathered before it.
 */
#include "audio/legacy/oplx_bank_check.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/HwSampleLayout.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/legacy/oplx_bank_format.h"
#include "core/files/ByteOrder.h"

namespace oplx {
namespace {

// Holds a borrowed image pointer and references to the caller's plan and failure, so all three
// must outlive the object. Results are appended to the plan's vectors, which is why a checker is
// meant for a single Run over an empty plan.
class Checker {
public:
    Checker(const uint8_t* image, uint32_t size, BankPlan& plan, CheckFailure& failure)
        : mpImage(image), mSize(size), mPlan(plan), mFailure(failure) {}

    bool Run();

private:
    // Returns false so that a check can report and leave in one statement. Offsets are computed in
    // 64 bits and may exceed the 32-bit field, so they are clamped to UINT32_MAX instead of
    // wrapping to a small, misleading position.
    bool Fail(const char* what, uint64_t offset) {
        mFailure.what = what;
        mFailure.offset = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
        return false;
    }
    // Whether [offset, offset + bytes) lies inside the first `limit` bytes.
    static bool Inside(uint64_t offset, uint64_t bytes, uint64_t limit) {
        // The first test must come first, since it keeps the subtraction from wrapping; adding
        // offset and bytes could overflow instead. With limit 100, offset 90 and 10 bytes pass, 11
        // bytes fail, and offset 100 passes only with 0 bytes.
        return offset <= limit && bytes <= limit - offset;
    }
    // Neither Word nor Read tests bounds, so the caller must have shown with Inside, or by the
    // header length check, that the bytes exist before calling them.
    uint32_t Word(uint64_t offset) const { return JX::Endian::big_get(mpImage + offset, 4); }
    uint32_t Read(uint64_t offset, uint32_t width) const {
        return JX::Endian::big_get(mpImage + offset, width);
    }

    bool CheckHeader();
    bool CheckSamples();
    bool CheckTable(uint32_t headerField, uint32_t entryBytes, const char* name, uint32_t& count,
                    uint32_t& first);
    bool CheckFixups();
    bool CheckRelocations();
    bool CheckBindings();
    bool CheckClasses();
    bool CheckSubscriptions(PlanClass& klass, uint32_t globals, uint32_t functions, bool destructor,
                            bool data);
    bool CheckProgram(PlanClass& klass);
    bool CheckOperation(const PlanClass& klass, uint8_t opcode, uint32_t state,
                        PlanInstruction& instruction);
    bool CheckBankReference(uint32_t word, uint64_t bytes, const char* what, uint64_t at);
    bool CheckSampleEntries(uint32_t table, uint64_t at);

    // Linear search of the bindings accepted so far, by exact offset. The result is 64 bits wide
    // so that -1 for "not bound" stays apart from every 32-bit offset. CheckBindings uses it to
    // find duplicates; the class checks use it to link states to handles, which needs the complete
    // list.
    int64_t HandleAt(uint32_t residentOffset) const {
        for (const PlanBinding& binding : mPlan.bindings) {
            if (binding.handleOffset == residentOffset) {
                return binding.handleOffset;
            }
        }
        return -1;
    }

    const uint8_t* mpImage;
    uint32_t mSize;
    BankPlan& mPlan;
    CheckFailure& mFailure;
    // Bytes of the resident part and the sample block together, set by CheckHeader. It bounds
    // relocated words, weight tables, value tables and sample-entry tables, whereas the load-only
    // tables may lie anywhere in the image.
    uint32_t mMemorySize = 0;
};

bool Checker::Run() {
    // The order matters: && stops at the first failure, so each stage can rely on the sizes,
    // sample count and bindings that earlier stages have checked.
    return CheckHeader() && CheckSamples() && CheckFixups() && CheckRelocations() &&
           CheckBindings() && CheckClasses();
}

bool Checker::CheckHeader() {
    // This has to precede any field read, because it is what makes the fixed header offsets
    // readable.
    if (mSize < kHeaderBytes) {
        return Fail("image shorter than the bank header", mSize);
    }
    if (Word(kHeaderMagic) != kMagicWord || Read(kHeaderVersion, 2) != kFormatVersion) {
        return Fail("not a module bank of format 1", kHeaderMagic);
    }
    mPlan.residentSize = Word(kHeaderResidentSize);
    mPlan.sampleBlock = Word(kHeaderSampleBlock);
    mPlan.sampleBlockSize = Word(kHeaderSampleBlockSize);
    mPlan.bankSize = Word(kHeaderBankSize);
    if (mPlan.residentSize < kHeaderBytes || mPlan.residentSize > mSize) {
        return Fail("resident size outside the image", kHeaderResidentSize);
    }
    // Zero can stand for "no sample block" because a real block starts at the resident size, which
    // is at least the header length. Requiring the two to be equal makes the resident part and the
    // block one contiguous range.
    if (mPlan.sampleBlock == 0) {
        if (mPlan.sampleBlockSize != 0) {
            return Fail("sample-block size without a sample block", kHeaderSampleBlockSize);
        }
    } else if (mPlan.sampleBlock != mPlan.residentSize) {
        return Fail("sample-block offset differs from the resident size", kHeaderSampleBlock);
    }
    if (!Inside(mPlan.residentSize, mPlan.sampleBlockSize, mSize)) {
        return Fail("sample block outside the image", kHeaderSampleBlockSize);
    }
    // The sum cannot wrap: the test above has shown that it is at most mSize. A resident size of
    // 1000 and a block of 500 give 1500, and the bank size must then lie between 1500 and the
    // image size.
    mMemorySize = mPlan.residentSize + mPlan.sampleBlockSize;
    if (mPlan.bankSize < mMemorySize || mPlan.bankSize > mSize) {
        return Fail("bank size outside the image", kHeaderBankSize);
    }
    return true;
}

bool Checker::CheckSamples() {
    // Without a block the sample count stays 0, so a sample-entry table may then hold no index but
    // -1.
    if (mPlan.sampleBlock == 0) {
        return true;
    }
    const uint64_t block = mPlan.sampleBlock;
    const uint32_t blockSize = mPlan.sampleBlockSize;
    if (blockSize < kSampleBlockHeaderBytes) {
        return Fail("sample block shorter than its header", block);
    }
    const uint32_t count = Word(block);
    // The count is widened before the multiplication so that a huge value cannot wrap to a small
    // table size. A count of 3 needs 12 + 12 = 24 bytes of block.
    if (!Inside(kSampleBlockHeaderBytes, uint64_t{count} * 4u, blockSize)) {
        return Fail("sample offsets outside the sample block", block);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = block + kSampleBlockHeaderBytes + 4u * i;
        const uint32_t offset = Word(at);
        // Offsets count from the block start. Refusing one equal to the block size leaves at least
        // one byte for the header reader, which is given the rest of the block as its length.
        if (offset >= blockSize) {
            return Fail("sample header outside the sample block", at);
        }
        // Read as the players read it.
        qz::audio::core::SndPlayer1::FileInfo info;
        if (!qz::audio::core::SndPlayer1::GetFileInfo(mpImage + block + offset, blockSize - offset,
                                                      &info) ||
            info.mSampleRate == 0) {
            return Fail("unreadable sample header", block + offset);
        }
        // The hardware voices read a DSP-ADPCM sample's channels straight from
        // the bank: every record and channel must lie inside the block.
        qz::audio::core::HwSampleLayout layout;
        if (info.mCodec == qz::audio::core::kCodecNumberDspAdpcm &&
            !qz::audio::core::ReadHwSampleLayout(mpImage + block + offset, blockSize - offset,
                                                 &layout)) {
            return Fail("DSP-ADPCM sample data outside the sample block", block + offset);
        }
        // The software players walk a memory sample's chunks in place.
        if (info.mCodec != qz::audio::core::kCodecNumberDspAdpcm &&
            !qz::audio::core::SndPlayer1::CheckMemorySample(mpImage + block + offset,
                                                            blockSize - offset)) {
            return Fail("sample chunks outside the sample block", block + offset);
        }
    }
    mPlan.sampleCount = count;
    return true;
}

// Checks a table made of a count word followed by fixed-size entries, and hands back the count and
// the offset of the first entry. A table at 200 with 3 entries of 4 bytes gives first 204 and must
// fit up to 216. A count of 0 passes and a negative one is refused; the outputs are written only
// on success. `name` serves as the failure message.
bool Checker::CheckTable(uint32_t headerField, uint32_t entryBytes, const char* name,
                         uint32_t& count, uint32_t& first) {
    const uint32_t table = Word(headerField);
    if (!Inside(table, 4, mSize)) {
        return Fail(name, headerField);
    }
    const int32_t signedCount = static_cast<int32_t>(Word(table));
    if (signedCount < 0 ||
        !Inside(uint64_t{table} + 4u, uint64_t(signedCount) * entryBytes, mSize)) {
        return Fail(name, table);
    }
    count = static_cast<uint32_t>(signedCount);
    first = table + 4u;
    return true;
}

bool Checker::CheckFixups() {
    uint32_t count = 0;
    uint32_t first = 0;
    if (!CheckTable(kHeaderFixups, 4, "fix-up table outside the image", count, first)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Word(first + 4u * i);
        // The table itself may lie anywhere in the image, but the word an entry names must be in
        // the resident part and hold an operation number, 0 to 39. The bounds test comes first
        // because the second test reads that word.
        if (!Inside(offset, 4, mPlan.residentSize) || Word(offset) >= kOperationCount) {
            return Fail("fix-up word outside the resident part or not an operation",
                        first + 4u * i);
        }
    }
    return true;
}

bool Checker::CheckRelocations() {
    uint32_t count = 0;
    uint32_t first = 0;
    if (!CheckTable(kHeaderRelocations, 4, "relocation table outside the image", count, first)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = Word(first + 4u * i);
        // Here the named word holds an offset itself, which must fall inside the resident part or
        // the sample block. An offset equal to mMemorySize is already one past the end and fails.
        if (!Inside(offset, 4, mPlan.residentSize) || Word(offset) >= mMemorySize) {
            return Fail("relocated word outside the bank", first + 4u * i);
        }
    }
    return true;
}

bool Checker::CheckBindings() {
    uint32_t count = 0;
    uint32_t first = 0;
    if (!CheckTable(kHeaderBindings, kBindingBytes, "binding table outside the image", count,
                    first)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = first + kBindingBytes * i;
        PlanBinding binding;
        binding.handleOffset = Word(at);
        binding.idRecord = Word(at + 4u);
        binding.kind = static_cast<uint8_t>(Read(at + 8u, 1));
        if (!Inside(binding.handleOffset, 8, mPlan.residentSize)) {
            return Fail("bound handle outside the resident part", at);
        }
        // Four bytes precede the text and at least one must follow, hence 5. That also keeps the
        // length given to memchr from wrapping and makes it at least 1. The search runs to the end
        // of the image, so the terminator may lie beyond the resident part.
        if (!Inside(binding.idRecord, 5, mSize) ||
            std::memchr(mpImage + binding.idRecord + 4u, 0, mSize - binding.idRecord - 4u) ==
                nullptr) {
            return Fail("interface-id record not terminated inside the image", at + 4u);
        }
        // Asked before the push, so the binding is compared only with earlier ones. Handles are
        // looked up by offset later, and a repeated offset would make that lookup ambiguous.
        if (HandleAt(binding.handleOffset) >= 0) {
            return Fail("handle bound twice", at);
        }
        mPlan.bindings.push_back(binding);
    }
    return true;
}

// Records follow one another without gaps, each as long as its own state lists make it, so a
// record's counts are needed to find the next. A class enters the plan only after its
// subscriptions and program have passed.
bool Checker::CheckClasses() {
    const uint32_t count = Read(kHeaderClassCount, 2);
    uint64_t record = Word(kHeaderFirstClass);
    for (uint32_t c = 0; c < count; ++c) {
        // The fixed part is tested first because the two counts that give the full length are read
        // from it. With 2 players and 1 control the record takes 60 + 4 * 3 = 72 bytes, and the
        // next class starts there.
        if (!Inside(record, kRecordStateOffsets, mPlan.residentSize)) {
            return Fail("class record outside the resident part", record);
        }
        const uint32_t players = Read(record + kRecordPlayerStates, 1);
        const uint32_t controls = Read(record + kRecordControlStates, 1);
        const uint64_t recordBytes = kRecordStateOffsets + 4u * (players + controls);
        if (!Inside(record, recordBytes, mPlan.residentSize)) {
            return Fail("class record outside the resident part", record);
        }
        PlanClass klass;
        klass.record = static_cast<uint32_t>(record);
        klass.maxInstances = static_cast<int16_t>(Read(record + kRecordMaxInstances, 2));
        klass.programOffset = Word(record + kRecordProgram);
        klass.templateOffset = Word(record + kRecordTemplate);
        klass.instanceSize = Word(record + kRecordInstanceSize);
        klass.destroyOffset = Word(record + kRecordDestroyBlock);
        if (klass.instanceSize < kInstanceFirstState ||
            !Inside(klass.templateOffset, klass.instanceSize, mPlan.residentSize)) {
            return Fail("instance template outside the resident part", record + kRecordTemplate);
        }
        // The 16-byte destroy block may not overlap the first 24 bytes of the instance, so
        // together with the size test an accepted instance has at least 40 bytes.
        if (klass.destroyOffset < kInstanceFirstState ||
            !Inside(klass.destroyOffset, kDestroyBlockBytes, klass.instanceSize)) {
            return Fail("destroy block outside the instance", record + kRecordDestroyBlock);
        }
        for (uint32_t i = 0; i < players + controls; ++i) {
            const uint32_t offset = Word(record + kRecordStateOffsets + 4u * i);
            if (offset < kInstanceFirstState || !Inside(offset, 8, klass.instanceSize)) {
                return Fail("player or control state outside the instance",
                            record + kRecordStateOffsets + 4u * i);
            }
            (i < players ? klass.players : klass.controls).push_back(offset);
        }
        // Subscriptions must be laid out before the program is checked, because CheckOperation
        // looks up their offsets and kinds to give subscription instructions their slots.
        if (!CheckSubscriptions(klass, Read(record + kRecordGlobalStates, 2),
                                Read(record + kRecordFunctionStates, 2),
                                Read(record + kRecordDestructorFlag, 1) == 1,
                                Read(record + kRecordDataFlag, 1) == 1) ||
            !CheckProgram(klass)) {
            return false;
        }
        mPlan.classes.push_back(std::move(klass));
        record += recordBytes;
    }
    return true;
}

// Subscription states sit back to back from offset 24 in a fixed order: destructor, global
// variables, class data, functions. With a destructor, one global and class data of 2 members they
// start at 24, 44 and 72, and the next state is at 100. Changing the order here would shift every
// later offset.
bool Checker::CheckSubscriptions(PlanClass& klass, uint32_t globals, uint32_t functions,
                                 bool destructor, bool data) {
    const uint64_t base = klass.templateOffset;
    uint64_t state = kInstanceFirstState;
    const auto add = [&](eSubscription kind, uint64_t bytes, bool handle) {
        if (!Inside(state, bytes, klass.instanceSize)) {
            return Fail("subscription state outside the instance", base + state);
        }
        PlanSubscription subscription;
        subscription.stateOffset = static_cast<uint32_t>(state);
        subscription.kind = kind;
        if (handle) {
            // The handle is looked up at the start of the state, with the template offset added to
            // turn an instance offset into a resident one. An unbound handle is kept as -1 and is
            // not a failure here.
            subscription.handleOffset = HandleAt(static_cast<uint32_t>(base + state));
        }
        klass.subscriptions.push_back(subscription);
        state += bytes;
        return true;
    };
    if (destructor && !add(eSubscription::kDestructor, kDestructorStateBytes, false)) {
        return false;
    }
    for (uint32_t i = 0; i < globals; ++i) {
        if (!add(eSubscription::kGlobalVariable, kGlobalStateBytes, true)) {
            return false;
        }
    }
    if (data) {
        // The member count lies inside the fixed part, so it is read only when that part fits.
        // Otherwise 0 is used and add reports the failure, since the fixed size alone is already
        // too large.
        const uint64_t count =
            Inside(state, kDataStateBytes, klass.instanceSize) ? Read(base + state + 16u, 1) : 0u;
        if (!add(eSubscription::kClassData, kDataStateBytes + 4u * count, false)) {
            return false;
        }
    }
    for (uint32_t i = 0; i < functions; ++i) {
        const uint64_t count = Inside(state, kFunctionStateBytes, klass.instanceSize)
                                   ? Read(base + state + 24u, 1)
                                   : 0u;
        if (!add(eSubscription::kFunction, kFunctionStateBytes + 4u * count, true)) {
            return false;
        }
    }
    return true;
}

// Follows two cursors: `at` moves through the instructions in the resident part, and `state` moves
// through the instance by each instruction's signed step. The loop ends because `at` grows by at
// least 8 bytes a turn and must stay inside the resident part.
bool Checker::CheckProgram(PlanClass& klass) {
    uint64_t at = klass.programOffset;
    uint64_t state = kInstanceFirstState;
    for (;;) {
        if (!Inside(at, 1, mPlan.residentSize)) {
            return Fail("program runs past the resident part", at);
        }
        const uint8_t opcode = static_cast<uint8_t>(Read(at, 1));
        // Tested before the range check, which would otherwise refuse 255 as an unknown operation.
        // The end marker needs just its own byte, with no copies or step after it.
        if (opcode == kEndOfProgram) {
            return true;
        }
        if (opcode >= kOperationCount) {
            return Fail("unknown operation", at);
        }
        const uint32_t copies = Read(at + 1u, 1);
        // Header, copies, then the step word. Two copies make 4 + 16 + 4 = 24 bytes, with the step
        // at offset 20.
        const uint64_t bytes = kInstructionHeaderBytes + uint64_t{kCopyBytes} * copies + 4u;
        if (!Inside(at, bytes, mPlan.residentSize)) {
            return Fail("program runs past the resident part", at);
        }
        if (state < kInstanceFirstState || state >= klass.instanceSize) {
            return Fail("module state outside the instance", at);
        }
        PlanInstruction instruction;
        instruction.instruction.opcode = opcode;
        instruction.instruction.copyCount = static_cast<uint8_t>(copies);
        instruction.instruction.stateOffset = static_cast<uint32_t>(state);
        instruction.instruction.copiesOffset = static_cast<uint32_t>(at + kInstructionHeaderBytes);
        if (!CheckOperation(klass, opcode, static_cast<uint32_t>(state), instruction)) {
            return false;
        }
        for (uint32_t i = 0; i < copies; ++i) {
            const uint64_t copy = at + kInstructionHeaderBytes + uint64_t{kCopyBytes} * i;
            // Both offsets are signed and relative to the current state, so a copy may reach
            // backwards. At state 40 a source of -8 reads bytes 32 to 35. The source value -1
            // selects the operation's result instead of a word in the instance, so it skips the
            // range test; the destination is always tested.
            const int64_t source = static_cast<int32_t>(Word(copy));
            const int64_t destination = static_cast<int32_t>(Word(copy + 4u));
            const int64_t from = static_cast<int64_t>(state) + source;
            const int64_t to = static_cast<int64_t>(state) + destination;
            if ((source != kCopyResult && (from < 0 || from + 4 > klass.instanceSize)) || to < 0 ||
                to + 4 > klass.instanceSize) {
                return Fail("copy outside the instance", copy);
            }
        }
        const int64_t step = static_cast<int32_t>(Word(at + bytes - 4u));
        const int64_t next = static_cast<int64_t>(state) + step;
        // A step may land exactly on the instance end, since the last instruction has no further
        // state to point at. If another instruction follows instead of the end marker, the state
        // test at the top of the next turn refuses it.
        if (next < kInstanceFirstState || next > klass.instanceSize) {
            return Fail("step leaves the instance", at + bytes - 4u);
        }
        state = static_cast<uint64_t>(next);
        klass.program.push_back(instruction);
        at += bytes;
    }
}

bool Checker::CheckBankReference(uint32_t word, uint64_t bytes, const char* what, uint64_t at) {
    if (!Inside(word, bytes, mMemorySize)) {
        return Fail(what, at);
    }
    return true;
}

// Needs the sample count from CheckSamples. A table must have at least one entry; an index of -1
// is accepted without a sample, and others must be below the count. With 4 samples, -1 to 3 pass.
bool Checker::CheckSampleEntries(uint32_t table, uint64_t at) {
    if (!CheckBankReference(table, 4, "sample-entry table outside the bank", at)) {
        return false;
    }
    const int32_t count = static_cast<int32_t>(Word(table));
    if (count < 1 ||
        !Inside(uint64_t{table} + 4u, uint64_t(count) * kSampleEntryBytes, mMemorySize)) {
        return Fail("sample-entry table empty or outside the bank", at);
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t entry = uint64_t{table} + 4u + uint64_t{kSampleEntryBytes} * uint32_t(i);
        const int16_t index = static_cast<int16_t>(Read(entry, 2));
        if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= mPlan.sampleCount)) {
            return Fail("sample index beyond the sample block", entry);
        }
    }
    return true;
}

// First shows that the whole state fits in the instance, then checks what the particular operation
// refers to and fills in its slot or handle. CheckProgram has already ensured that the state lies
// below the instance size, so the space left cannot wrap.
bool Checker::CheckOperation(const PlanClass& klass, uint8_t opcode, uint32_t state,
                             PlanInstruction& instruction) {
    const uint64_t base = uint64_t{klass.templateOffset} + state;
    struct Context {
        const Checker* checker;
        uint64_t base;
        uint32_t available;
    } context{this, base, klass.instanceSize - state};
    const auto read = [](const void* raw, uint32_t offset, uint32_t width) -> uint32_t {
        const auto* c = static_cast<const Context*>(raw);
        // A count past the instance end reads as 0. That cannot hide a short state, because
        // StateBytes still returns the fixed size, which covers the position of the count and so
        // fails the Inside test below.
        if (uint64_t{offset} + width > c->available) {
            return 0;
        }
        return c->checker->Read(c->base + offset, width);
    };
    const uint32_t bytes = StateBytes(opcode, read, &context);
    if (!Inside(state, bytes, klass.instanceSize)) {
        return Fail("module state outside the instance", base);
    }
    const auto slotOf = [&](const std::vector<uint32_t>& offsets) -> int16_t {
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (offsets[i] == state) {
                return static_cast<int16_t>(i);
            }
        }
        return -1;
    };
    // A field at `field` of the state that names another word of it.
    const auto indirect = [&](uint32_t field, uint64_t words) {
        const uint64_t target = uint64_t{state} + Read(base + field, 2);
        return Inside(target, 4u * words, klass.instanceSize);
    };
    Instruction& out = instruction.instruction;
    switch (opcode) {
        case kOpClassDestructor:
        case kOpClassData:
        case kOpGlobalVariable:
        case kOpFunction: {
            const eSubscription kind = opcode == kOpClassDestructor ? eSubscription::kDestructor
                                       : opcode == kOpClassData     ? eSubscription::kClassData
                                       : opcode == kOpGlobalVariable
                                           ? eSubscription::kGlobalVariable
                                           : eSubscription::kFunction;
            // Offset and kind must both match. Subscription states never share an offset, as each
            // takes some bytes, so at most one entry can set the slot.
            for (size_t i = 0; i < klass.subscriptions.size(); ++i) {
                if (klass.subscriptions[i].stateOffset == state &&
                    klass.subscriptions[i].kind == kind) {
                    out.slot = static_cast<int16_t>(i);
                }
            }
            if (out.slot < 0) {
                return Fail("subscription module on a state the class does not subscribe", base);
            }
            return true;
        }
        case kOpCallFunction:
        case kOpSetGlobalVariable:
            // The handle is the first thing in the state. One without a binding leaves -1 in the
            // plan and does not fail the check.
            instruction.handleOffset = HandleAt(static_cast<uint32_t>(base));
            return true;
        case kOpControlClass:
            instruction.handleOffset = HandleAt(static_cast<uint32_t>(base));
            out.slot = slotOf(klass.controls);
            return out.slot >= 0 ? true : Fail("control module not listed by its class", base);
        case kOpPlayer:
            out.slot = slotOf(klass.players);
            if (out.slot < 0) {
                return Fail("player module not listed by its class", base);
            }
            return CheckSampleEntries(Word(base + kPlayerSampleTable), base + kPlayerSampleTable);
        case kOpRandomShuffle:
            return indirect(0, 1) ? true : Fail("shuffle trigger outside the instance", base);
        case kOpStateGenerator:
            return indirect(0, Read(base + 2u, 1))
                       ? true
                       : Fail("state-generator triggers outside the instance", base);
        case kOpEnvelope:
            return indirect(0, 1) ? true : Fail("envelope gate outside the instance", base);
        case kOpDelayLine:
            if (Read(base + 2u, 2) == 0) {
                return Fail("delay line without capacity", base);
            }
            return indirect(0, 2) ? true : Fail("delay-line input outside the instance", base);
        case kOpRandomWeighted: {
            // The count is signed and a negative one is taken as 0, so the 16 fixed bytes are
            // required in any case. A count of 5 needs 21 bytes.
            const int32_t count = static_cast<int32_t>(Word(base + 8u));
            return CheckBankReference(Word(base), 16u + static_cast<uint32_t>(std::max(count, 0)),
                                      "weight table outside the bank", base);
        }
        case kOpTable: {
            const uint32_t table = Word(base);
            if (!CheckBankReference(table, 16, "table outside the bank", base)) {
                return false;
            }
            const uint32_t type = Read(table, 1);
            // Type 1 has 1-byte elements, type 2 has 2-byte ones and all other types 4-byte ones.
            // Ten elements of type 2 need 16 + 20 = 36 bytes. The 16-byte header had to be checked
            // first, as type and count are read from it.
            const uint32_t width = type == 1 ? 1u : type == 2 ? 2u : 4u;
            const uint32_t count = Read(uint64_t{table} + 2u, 2);
            if (count == 0) {
                return Fail("table without elements", table);
            }
            return CheckBankReference(table, 16u + uint64_t{width} * count,
                                      "table elements outside the bank", base);
        }
        // For the remaining operations the size check above is the whole check.
        default:
            return true;
    }
}

}  // namespace

bool CheckBank(const uint8_t* image, uint32_t size, BankPlan& plan, CheckFailure& failure) {
    // Clears results of an earlier call, since the checker only appends to the vectors. `failure`
    // is written only when a check fails, so it has meaning only after a false result.
    plan = BankPlan{};
    return Checker(image, size, plan, failure).Run();
}

}  // namespace oplx
