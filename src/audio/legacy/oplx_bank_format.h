#pragma once

// The layout of a sound-module bank (".abk"): header fields, class records,
// the load-only tables, the instance header, the operation numbers and the
// fixed parts of each operation's state. Shared by the loader, the
// interpreter and the bank assembler. Every field is big-endian.

#include <cstdint>

namespace oplx {

// Bank header.
constexpr uint32_t kHeaderMagic = 0;  // "OPLX", then a u16 format version
constexpr uint32_t kHeaderVersion = 4;
constexpr uint32_t kHeaderClassCount = 10;
constexpr uint32_t kHeaderBankSize = 20;
constexpr uint32_t kHeaderResidentSize = 24;
constexpr uint32_t kHeaderFirstClass = 28;
constexpr uint32_t kHeaderSampleBlock = 32;
constexpr uint32_t kHeaderSampleBlockSize = 36;
constexpr uint32_t kHeaderFixups = 48;
constexpr uint32_t kHeaderRelocations = 52;
constexpr uint32_t kHeaderBindings = 56;
constexpr uint32_t kHeaderHandle = 60;
constexpr uint32_t kHeaderSampleAddress = 64;
constexpr uint32_t kHeaderRemovalPending = 68;
constexpr uint32_t kHeaderStreamPath = 72;
constexpr uint32_t kHeaderStreamBase = 76;
constexpr uint32_t kHeaderBytes = 88;
constexpr uint32_t kMagicWord = 0x4F504C58u;  // "OPLX"
constexpr uint16_t kFormatVersion = 1;

// Module-class record.
constexpr uint32_t kRecordClassHandle = 4;
constexpr uint32_t kRecordLiveCount = 28;
constexpr uint32_t kRecordMaxInstances = 30;
constexpr uint32_t kRecordGlobalStates = 32;
constexpr uint32_t kRecordFunctionStates = 34;
constexpr uint32_t kRecordPlayerStates = 36;
constexpr uint32_t kRecordDestructorFlag = 37;
constexpr uint32_t kRecordDataFlag = 38;
constexpr uint32_t kRecordControlStates = 39;
constexpr uint32_t kRecordProgram = 40;
constexpr uint32_t kRecordTemplate = 44;
constexpr uint32_t kRecordInstanceSize = 48;
constexpr uint32_t kRecordDestroyBlock = 52;
constexpr uint32_t kRecordStateOffsets = 60;

// Interface-binding entries and their kinds.
constexpr uint32_t kBindingBytes = 12;
constexpr uint8_t kBindGlobalVariable = 0;
constexpr uint8_t kBindClass = 1;
constexpr uint8_t kBindFunction = 2;  // any other value binds a function

// Sample-header block: the sample count, 8 bytes not read, then one offset a
// sample from the block start.
constexpr uint32_t kSampleBlockHeaderBytes = 12;

// Instance: two list nodes and the program and state addresses precede the
// module states; here the nodes live beside the instance and these words
// stay as the template has them.
constexpr uint32_t kInstanceFirstState = 24;
constexpr uint32_t kDestroyBlockBytes = 16;
constexpr uint32_t kDestroyTrigger = 12;

// Subscription states.
constexpr uint32_t kDestructorStateBytes = 20;
constexpr uint32_t kGlobalStateBytes = 28;
constexpr uint32_t kDataStateBytes = 20;      // + 4 a member
constexpr uint32_t kFunctionStateBytes = 28;  // + 4 an argument

// Instruction: opcode, copy count, 2 bytes, copies of 8 bytes, step.
constexpr uint8_t kEndOfProgram = 255;
constexpr uint32_t kInstructionHeaderBytes = 4;
constexpr uint32_t kCopyBytes = 8;
constexpr int32_t kCopyResult = -1;

enum Opcode : uint8_t {
    kOpClassDestructor = 0,
    kOpClassData = 1,
    kOpGlobalVariable = 2,
    kOpCreate = 3,
    kOpDestroy = 4,
    kOpCallFunction = 5,
    kOpCounter = 6,
    kOpRandom = 7,
    kOpRandomShuffle = 8,
    kOpRandomWeighted = 9,
    kOpRangeTrigger = 10,
    kOpDelayTrigger = 11,
    kOpStateGenerator = 12,
    kOpMerge = 13,
    kOpEnvelope = 14,
    kOpTable = 15,
    kOpDelayLine = 16,
    kOpMultiplexer = 17,
    kOpDemultiplexer = 18,
    kOpMin = 19,
    kOpMax = 20,
    kOpScale = 21,
    kOpAdd = 22,
    kOpSubtract = 23,
    kOpMultiply = 24,
    kOpDivide = 25,
    kOpModulo = 26,
    kOpPlayer = 27,
    kOpOscillator = 28,
    kOpRamp = 29,
    kOpAddMax = 30,
    kOpSubtractMin = 31,
    kOpMultiplyMax = 32,
    kOpMin2 = 33,
    kOpMax2 = 34,
    kOpScale2 = 35,
    kOpAdd2 = 36,
    kOpFunction = 37,
    kOpControlClass = 38,
    kOpSetGlobalVariable = 39,
    kOperationCount = 40,
};

// Player state.
constexpr uint32_t kPlayerSampleTable = 4;
constexpr uint32_t kPlayerState = 12;
constexpr uint32_t kPlayerPreviousState = 13;
constexpr uint32_t kPlayerInputCount = 14;
constexpr uint32_t kPlayerPositionFlag = 15;
constexpr uint32_t kPlayerExtraFlag = 17;
constexpr uint32_t kPlayerSelection = 20;
constexpr uint32_t kPlayerPlayInput = 24;
constexpr uint32_t kPlayerInputs = 28;
constexpr uint32_t kPlayerInputBytes = 12;
constexpr uint32_t kSampleEntryBytes = 12;

// Control-class state: handle, instance, clip flag, member count, ranges.
constexpr uint32_t kControlHeaderBytes = 16;

// The bytes an operation's state takes, read from the state's own counts
// (`state` reads a byte or word at an offset from the state, 0 past its
// end). Operations whose state is only as large as its fixed fields give
// that size.
uint32_t StateBytes(uint8_t opcode,
                    uint32_t (*read)(const void* context, uint32_t offset, uint32_t width),
                    const void* context);

// The name of an operation (for the assembler and the dump); null above 39.
const char* OperationName(uint8_t opcode);

}  // namespace oplx
