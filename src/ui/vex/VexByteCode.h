#pragma once

// Action streams of a movie image, checked and decoded once.
//
// A stored stream is never written: resolving checks the whole stream
// (every opcode a filled slot, every operand, record, string, branch and
// block inside the image, a terminating End, item indices below the item
// count) and then decodes it into instructions with ready-made operands:
// push lists become counted values, strings interned, records decoded. The
// interpreter runs the decoded form; unresolving gives the references back
// in the order they were taken. A stream that fails the check is refused
// as a whole and nothing of it is converted.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexActionRecords.h"
#include "ui/vex/VexValue.h"

// A register operand of a push list (kind 4).
class VexRegister final : public VexValueNoGC {
public:
    explicit VexRegister(int number) : VexValueNoGC(kVexKindRegister), mNumber(number) {}
    int GetNumber() const { return mNumber; }

private:
    int mNumber;
};

// A constant-pool reference of a push list (kind 8).
class VexLookup final : public VexValueNoGC {
public:
    explicit VexLookup(int index) : VexValueNoGC(kVexKindLookup), mIndex(index) {}
    int GetIndex() const { return mIndex; }

private:
    int mIndex;
};

// A block of bytes handed over by the host.
struct VexImageView {
    const unsigned char* data = nullptr;
    uint32_t size = 0;
};

// How the interpreter pushes an item of a push list.
enum class VexItemKind : uint8_t {
    Plain,      // the value itself, counted inline (numbers, booleans, strings)
    Uncounted,  // the value itself, which counting does not change (undefined)
    Register,   // the register's value
    Lookup,     // the constant-pool entry
    Other,      // the value itself, counted its own way
};

struct VexItemList {
    int32_t count = 0;
    VexValue** values = nullptr;
    const VexItemKind* kinds = nullptr;  // one per value
};

struct VexTryBlock {
    int32_t tryStart = 0;  // instruction indices
    int32_t catchStart = 0;
    int32_t finallyStart = 0;
    int32_t trySize = 0;  // bytes
    int32_t catchSize = 0;
    int32_t finallySize = 0;
    uint8_t flags = 0;
    uint8_t catchRegister = 0;
    JXStringC catchName;
};

struct VexInstruction {
    uint8_t op = 0;
    // The interpreter's own number for how it runs `op` (VexFastCaseOf).
    uint8_t fastCase = 0;
    uint32_t offset = 0;  // of the opcode byte, from the stream start
    // Word operand, sign-extended literal, float bits, pool index, or for
    // branches, With, function definitions and Try the index of the
    // instruction where the cursor goes next.
    int32_t arg = 0;
    // The member-table slot where this instruction's name read or write
    // found its key last time; only a hint, checked on every use.
    mutable int32_t slot = -1;
    const JXStringC* text = nullptr;
    const JXStringC* text2 = nullptr;
    const VexItemList* items = nullptr;
    const VexAction_DefineFunction* function = nullptr;
    const VexAction_DefineFunction2* function2 = nullptr;
    const VexTryBlock* tryBlock = nullptr;
    // The number a literal push stands for (PushByte, PushWord, PushDWord,
    // PushFloat), made once when the stream is decoded and held by it, so
    // running the push is a reference increment.
    VexValue* literal = nullptr;
    // The interpreter's note of the last block run from this instruction:
    // its byte budget and the index of the first instruction past it.
    mutable int32_t blockBudget = -1;
    mutable int32_t blockEnd = 0;
};

class VexResolvedStream {
public:
    const unsigned char* Begin() const { return mBegin; }
    // The byte after the terminating End.
    const unsigned char* EndOfStream() const { return mBegin + mLength; }
    uint32_t Length() const { return mLength; }
    const std::vector<VexInstruction>& Instructions() const { return mInstructions; }
    // The instruction starting at `p`, -1 when none starts there.
    int32_t InstructionAt(const unsigned char* p) const;
    // True when an instruction that calls a method lies at or after
    // instruction `first` with an offset below `endOffset`.
    bool CallsMethodBefore(int32_t first, uint64_t endOffset) const;

private:
    friend class VexByteCodeDecoder;
    const unsigned char* mBegin = nullptr;
    uint32_t mLength = 0;
    std::vector<VexInstruction> mInstructions;
    std::vector<int32_t> mInstructionAt;  // per byte of the stream
    // Per instruction (and one past the last) the first method call at or
    // after it, the instruction count when none follows.
    std::vector<int32_t> mNextMethodCall;
    std::deque<JXStringC> mTexts;
    std::deque<VexItemList> mItemLists;
    std::deque<std::vector<VexValue*>> mItemValues;
    std::deque<std::vector<VexItemKind>> mItemKinds;
    std::deque<VexAction_DefineFunction> mFunctions;
    std::deque<VexAction_DefineFunction2> mFunctions2;
    std::deque<std::vector<JXStringC>> mParamNames;
    std::deque<std::vector<VexFunctionParameter>> mParams;
    std::deque<VexTryBlock> mTryBlocks;
};

// How the interpreter runs an opcode, noted on each decoded instruction
// (VexActionInterpreter.cpp).
uint8_t VexFastCaseOf(uint8_t op);

// Checks and decodes the stream at `streamOffset` of `image`, taking item
// values from `constants` (a constant image whose item table starts at its
// word 28) and counting items into `itemCounter`. Returns null and converts
// nothing when the stream is invalid; `error` then says why.
VexResolvedStream* VexResolveStream(VexImageView image, uint32_t streamOffset,
                                    VexImageView constants, int* itemCounter,
                                    std::string* error = nullptr);
// Gives back every reference the stream took, in walk order, and frees it.
void VexUnresolveStream(VexResolvedStream* stream, int* itemCounter);

// The decoded stream that contains `p` (a stream start or a function body).
const VexResolvedStream* VexFindResolvedStream(const unsigned char* p);

// Called at every flush of the end-of-frame release list during a walk:
// with the item number before an item, with -1 after an opcode. Tests
// watch the walk's order through it.
extern void (*gVexWalkFlushProbe)(int item);
