/*
 * Turns a short list of opcode ranges into an array indexed by opcode, entirely at compile time,
 * and answers how to step over the bytes behind an opcode. MakeTable splits the names in kRows
 * into the slots of kTable, and VexOpcode reads a slot back. A caller takes the slot's operand
 * kind, asks VexOperandIsAligned whether to skip padding, then adds VexOperandSize. The constants
 * in vex_op repeat the numbering by hand, and nothing here compares them with kRows, so a new
 * opcode has to be entered in both.
 */
#pragma once

// The action opcode table: one slot per opcode 0x00-0xB8 with its name and
// operand layout. The byte-code reader, the interpreter's dispatch and the
// stream assembler all read this one table, so format and tools agree.

#include <cstdint>
#include <string_view>

// Empty must stay the first enumerator: a value-initialised slot then reads as Empty before any
// row is applied. Empty and None differ in meaning although both have size 0, since None belongs
// to a real opcode that simply has no operand.
enum class VexOperand : uint8_t {
    Empty,        // no opcode in this slot
    None,         // no operand
    Word,         // aligned 32-bit word (frame, register, play flag)
    Branch,       // aligned signed 32-bit offset from the end of the word
    String,       // aligned string offset
    TwoStrings,   // two aligned string offsets
    ItemList,     // aligned count and offset of item indices
    DefineFunc,   // aligned 24-byte record, then the body
    DefineFunc2,  // aligned 28-byte record with 8-byte parameter entries
    TryRecord,    // aligned 20-byte record, then the three blocks
    WithSize,     // aligned block size
    Byte,         // unaligned u8 (constant-pool index)
    Short,        // unaligned u16 (constant-pool index)
    SignedByte,   // unaligned s8
    SignedShort,  // unaligned s16
    Float4,       // unaligned IEEE single
    Int4,         // unaligned s32
};

struct VexOpcodeInfo {
    std::string_view name;
    VexOperand operand;
};

// The highest opcode plus one: 0xB8 is 184, so 185 slots. A row for a higher opcode needs this
// raised first.
constexpr int kVexOpcodeSlots = 185;

constexpr int kVexDefineFunctionRecordSize = 24;
constexpr int kVexDefineFunction2RecordSize = 28;
// VexOperandSize does not include these entries, so code that walks a DefineFunction2 has to
// account for them itself: three parameters take 3 * 8 = 24 bytes besides the 28 of the record.
constexpr int kVexDefineFunction2ParamSize = 8;
constexpr int kVexTryRecordSize = 20;
constexpr uint32_t kVexPoolCountFiller = 0x98765432u;
constexpr uint32_t kVexPoolPointerFiller = 0x12345678u;

enum VexTryFlags : uint8_t {
    // The flags are separate bits and can be combined: 0x03 has both a catch and a finally, 0x05 a
    // catch together with kVexTryCatchInRegister.
    kVexTryHasCatch = 0x01,
    kVexTryHasFinally = 0x02,
    kVexTryCatchInRegister = 0x04,
};

// Item types of the constant image's item table.
enum VexItemType : uint32_t {
    // The numbering has gaps (0 and 2 have no name here), so code that switches on a type read
    // from data needs a path for values outside the list.
    kVexItemString = 1,
    kVexItemUndefined = 3,
    kVexItemRegister = 4,
    kVexItemBoolean = 5,
    kVexItemFloat = 6,
    kVexItemInteger = 7,
    kVexItemLookup = 8,
};

namespace vex_op {
// An enumerator without a value is one more than its predecessor, so each gap in the numbering
// restarts with an explicit value. Inserting or removing a name in the middle of a run shifts the
// rest of that run: Delete at 0x3A counts through 29 names to PushThis at 0x56.
enum : uint8_t {
    End = 0x00,
    NextFrame = 0x04,
    PrevFrame,
    Play,
    Stop,
    ToggleQuality,
    StopSounds,
    Add = 0x0A,
    Subtract,
    Multiply,
    Divide,
    Equals,
    LessThan,
    And,
    Or,
    Not,
    StringEquals,
    StringLength,
    SubString,
    Pop = 0x17,
    ToInteger,
    GetVariable = 0x1C,
    SetVariable,
    SetTarget2 = 0x20,
    StringAdd,
    GetProperty,
    SetProperty,
    CloneSprite,
    RemoveSprite,
    Trace,
    StartDragMovie,
    StopDragMovie,
    StringLessThan,
    Throw,
    CastOp,
    ImplementsOp,
    Random = 0x30,
    MBLength,
    CharToAscii,
    AsciiToChar,
    GetTimer,
    MBSubString,
    MBCharToAscii,
    MBAsciiToChar,
    Delete = 0x3A,
    Delete2,
    DefineLocal,
    CallFunction,
    Return,
    Modulo,
    NewObject,
    DefineLocal2,
    InitArray,
    InitObject,
    TypeOf,
    TargetPath,
    Enumerate,
    Add2,
    LessThan2,
    Equals2,
    ToNumber,
    ToString,
    PushDuplicate,
    StackSwap,
    GetMember,
    SetMember,
    Increment,
    Decrement,
    CallMethod,
    NewMethod,
    InstanceOf,
    Enumerate2,
    PushThis,
    PushGlobal = 0x58,
    Push0,
    Push1,
    CallFuncAndPop,
    CallFuncSetVar,
    CallMethodPop,
    CallMethodSetVar,
    BitAnd = 0x60,
    BitOr,
    BitXor,
    BitLShift,
    BitRShift,
    BitURShift,
    StrictEquals,
    Greater,
    Extends = 0x69,
    PushThisVariable = 0x70,
    PushGlobalVariable,
    PushZeroSetVar,
    PushTrue,
    PushFalse,
    PushNULL,
    PushUndefined,
    GotoFrame = 0x81,
    GetUrl = 0x83,
    StoreRegister = 0x87,
    DefineDictionary,
    WaitForFrame = 0x8A,
    SetTarget,
    GotoLabel,
    DefineFunction2 = 0x8E,
    Try,
    With = 0x94,
    Push = 0x96,
    BranchAlways = 0x99,
    GetUrl2,
    DefineFunction,
    BranchIfTrue = 0x9D,
    CallFrame,
    GotoFrame2,
    PushString = 0xA1,
    PushStringDictByte,
    PushStringDictWord,
    PushStringGetVar,
    PushStringGetMember,
    PushStringSetVar,
    PushStringSetMember,
    // Restarts after the unused codes 0xA8 to 0xAD; the run then counts on to BranchIfFalse at
    // 0xB8, the last slot of the table.
    StringDictByteGetVar = 0xAE,
    StringDictByteGetMember,
    DictCallFuncPop,
    DictCallFuncSetVar,
    DictCallMethodPop,
    DictCallMethodSetVar,
    PushFloat,
    PushByte,
    PushWord,
    PushDWord,
    BranchIfFalse,
};
}  // namespace vex_op

namespace vex_opcode_detail {

// Both ends of the range are included, so names must hold last - first + 1 entries: 0x0A to 0x15
// needs twelve. One operand kind applies to the whole range, which is why neighbours with
// different layouts, such as 0x87 and 0x88, sit in separate rows.
struct Row {
    int first;
    int last;
    VexOperand operand;
    const char* names;  // space-separated, one per opcode of the range
};

// Names must be parted by exactly one space, and a literal continued on the next line needs its
// trailing space, or two names fuse and the later ones move down one opcode. The order of the rows
// does not matter, but ranges must not overlap: a later row would overwrite the slot and count it
// a second time.
constexpr Row kRows[] = {
    {0x00, 0x00, VexOperand::None, "End"},
    {0x04, 0x09, VexOperand::None, "NextFrame PrevFrame Play Stop ToggleQuality StopSounds"},
    {0x0A, 0x15, VexOperand::None,
     "Add Subtract Multiply Divide Equals LessThan And Or Not StringEquals StringLength SubString"},
    {0x17, 0x18, VexOperand::None, "Pop ToInteger"},
    {0x1C, 0x1D, VexOperand::None, "GetVariable SetVariable"},
    {0x20, 0x2C, VexOperand::None,
     "SetTarget2 StringAdd GetProperty SetProperty CloneSprite RemoveSprite Trace StartDragMovie "
     "StopDragMovie StringLessThan Throw CastOp ImplementsOp"},
    {0x30, 0x37, VexOperand::None,
     "Random MBLength CharToAscii AsciiToChar GetTimer MBSubString MBCharToAscii MBAsciiToChar"},
    {0x3A, 0x56, VexOperand::None,
     "Delete Delete2 DefineLocal CallFunction Return Modulo NewObject DefineLocal2 InitArray "
     "InitObject TypeOf TargetPath Enumerate Add2 LessThan2 Equals2 ToNumber ToString "
     "PushDuplicate StackSwap GetMember SetMember Increment Decrement CallMethod NewMethod "
     "InstanceOf Enumerate2 PushThis"},
    {0x58, 0x5E, VexOperand::None,
     "PushGlobal Push0 Push1 CallFuncAndPop CallFuncSetVar CallMethodPop CallMethodSetVar"},
    {0x60, 0x67, VexOperand::None,
     "BitAnd BitOr BitXor BitLShift BitRShift BitURShift StrictEquals Greater"},
    {0x69, 0x69, VexOperand::None, "Extends"},
    {0x70, 0x76, VexOperand::None,
     "PushThisVariable PushGlobalVariable PushZeroSetVar PushTrue PushFalse PushNULL "
     "PushUndefined"},
    {0x81, 0x81, VexOperand::Word, "GotoFrame"},
    {0x83, 0x83, VexOperand::TwoStrings, "GetUrl"},
    {0x87, 0x87, VexOperand::Word, "StoreRegister"},
    {0x88, 0x88, VexOperand::ItemList, "DefineDictionary"},
    {0x8A, 0x8A, VexOperand::None, "WaitForFrame"},
    {0x8B, 0x8C, VexOperand::String, "SetTarget GotoLabel"},
    {0x8E, 0x8E, VexOperand::DefineFunc2, "DefineFunction2"},
    {0x8F, 0x8F, VexOperand::TryRecord, "Try"},
    {0x94, 0x94, VexOperand::WithSize, "With"},
    {0x96, 0x96, VexOperand::ItemList, "Push"},
    {0x99, 0x99, VexOperand::Branch, "BranchAlways"},
    {0x9A, 0x9A, VexOperand::None, "GetUrl2"},
    {0x9B, 0x9B, VexOperand::DefineFunc, "DefineFunction"},
    {0x9D, 0x9D, VexOperand::Branch, "BranchIfTrue"},
    {0x9E, 0x9E, VexOperand::None, "CallFrame"},
    {0x9F, 0x9F, VexOperand::Word, "GotoFrame2"},
    {0xA1, 0xA1, VexOperand::String, "PushString"},
    {0xA2, 0xA2, VexOperand::Byte, "PushStringDictByte"},
    {0xA3, 0xA3, VexOperand::Short, "PushStringDictWord"},
    {0xA4, 0xA7, VexOperand::String,
     "PushStringGetVar PushStringGetMember PushStringSetVar PushStringSetMember"},
    {0xAE, 0xB3, VexOperand::Byte,
     "StringDictByteGetVar StringDictByteGetMember DictCallFuncPop DictCallFuncSetVar "
     "DictCallMethodPop DictCallMethodSetVar"},
    {0xB4, 0xB4, VexOperand::Float4, "PushFloat"},
    {0xB5, 0xB5, VexOperand::SignedByte, "PushByte"},
    {0xB6, 0xB6, VexOperand::SignedShort, "PushWord"},
    {0xB7, 0xB7, VexOperand::Int4, "PushDWord"},
    {0xB8, 0xB8, VexOperand::Branch, "BranchIfFalse"},
};

struct Table {
    VexOpcodeInfo slots[kVexOpcodeSlots]{};
    // Counts the opcodes covered by the ranges, not the names found, and exists for the
    // static_assert below.
    int filled = 0;
};

// The slots keep views into the string literals of kRows. Those live as long as the program, so
// nothing is copied and the views never dangle.
constexpr Table MakeTable() {
    Table table;
    for (const Row& row : kRows) {
        std::string_view names(row.names);
        for (int op = row.first; op <= row.last; ++op) {
            // For "Pop ToInteger" at 0x17 the space is at 3, so the slot gets "Pop" and
            // "ToInteger" is left for 0x18. There find returns npos, and substr(0, npos) takes the
            // whole rest.
            const size_t space = names.find(' ');
            table.slots[op] = {names.substr(0, space), row.operand};
            ++table.filled;
            // The npos test is needed because npos + 1 wraps to 0: substr(0) would hand the last
            // name out again instead of leaving nothing.
            names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
        }
    }
    // Ties the operand to the name: a slot that got no name reads as Empty even when its row set
    // an operand kind, so testing either field gives the same answer.
    for (VexOpcodeInfo& slot : table.slots) {
        if (slot.name.empty()) {
            slot.operand = VexOperand::Empty;
        }
    }
    return table;
}

// Being constexpr, the table is built by the compiler, and a row reaching past the last slot stops
// the build, because writing outside an array is not allowed in a constant expression.
inline constexpr Table kTable = MakeTable();
static_assert(kTable.filled == 131, "the table fills 131 of its 185 slots");

}  // namespace vex_opcode_detail

// The slot of an opcode; an opcode past the table reads as an empty slot.
constexpr VexOpcodeInfo VexOpcode(uint8_t opcode) {
    // A uint8_t reaches 255, so 0xB9 to 0xFF need this test to stay inside the array.
    return opcode < kVexOpcodeSlots ? vex_opcode_detail::kTable.slots[opcode]
                                    : VexOpcodeInfo{{}, VexOperand::Empty};
}

// Opcodes whose 32-bit operands start at the next 4-byte boundary.
constexpr bool VexOperandIsAligned(VexOperand operand) {
    // Alignment cannot be derived from the size: Float4 and Int4 are also four bytes but follow
    // the opcode directly. With the opcode at offset 4, a Word operand starts at 8 after three
    // bytes of padding, while a Float4 starts at 5.
    switch (operand) {
        case VexOperand::Word:
        case VexOperand::Branch:
        case VexOperand::String:
        case VexOperand::TwoStrings:
        case VexOperand::ItemList:
        case VexOperand::DefineFunc:
        case VexOperand::DefineFunc2:
        case VexOperand::TryRecord:
        case VexOperand::WithSize:
            return true;
        default:
            return false;
    }
}

// Bytes of operand after alignment (records without their bodies).
constexpr uint32_t VexOperandSize(VexOperand operand) {
    switch (operand) {
        case VexOperand::Word:
        case VexOperand::Branch:
        case VexOperand::String:
        case VexOperand::WithSize:
        case VexOperand::Float4:
        case VexOperand::Int4:
            return 4;
        case VexOperand::TwoStrings:
        // Covers just the two words in the stream, the count and the offset; the items themselves
        // are not part of this size.
        case VexOperand::ItemList:
            return 8;
        case VexOperand::DefineFunc:
            return kVexDefineFunctionRecordSize;
        case VexOperand::DefineFunc2:
            return kVexDefineFunction2RecordSize;
        case VexOperand::TryRecord:
            return kVexTryRecordSize;
        case VexOperand::Byte:
        case VexOperand::SignedByte:
            return 1;
        case VexOperand::Short:
        case VexOperand::SignedShort:
            return 2;
        // None and Empty both give 0, so a size of 0 does not show that an opcode exists; compare
        // the operand with Empty for that.
        default:
            return 0;
    }
}
