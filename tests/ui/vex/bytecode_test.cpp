/*
 * Streams written as assembly text are assembled into an image, resolved into instruction lists,
 * inspected, then unresolved, to check that the round trip gives back its allocations and leaves
 * the image bytes as they were. Malformed streams must be refused before anything is converted.
 * The fixture routes the walk's flush calls into one global list, so a test can compare their
 * exact order. One item counter is passed to both resolving and unresolving and runs on from one
 * to the other. The opcode table and the assembler's own round trip are tested without the
 * fixture, as they need no runtime.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexOpcodes.h"
#include "vexasm.h"

namespace {

// Global because the probe is a plain function pointer and can carry no state of its own. An
// item's index is recorded for a flush before that item, -1 for the other flushes.
std::vector<int> gFlushes;

void RecordFlush(int item) {
    gFlushes.push_back(item);
}

// The runtime member is built before SetUp and destroyed after TearDown, so the probe is installed
// only while the runtime exists. TearDown clears the probe so that later tests in the process do
// not record into the list.
class VexByteCodeTest : public testing::Test {
protected:
    void SetUp() override {
        gFlushes.clear();
        gVexWalkFlushProbe = RecordFlush;
    }
    void TearDown() override { gVexWalkFlushProbe = nullptr; }

    // Null means the stream was refused, with the reason in error when the caller gives one. Each
    // stream that does resolve is handed back through VexUnresolveStream with the same counter.
    VexResolvedStream* Resolve(const vexasm::Assembly& a, int* counter, std::string* error) {
        return VexResolveStream({a.image.data(), uint32_t(a.image.size())}, a.streamOffset,
                                {a.constants.data(), uint32_t(a.constants.size())}, counter, error);
    }

    // A helper that returns a value cannot use ASSERT_TRUE, so a text that fails to assemble marks
    // the test failed but the caller still runs on with what was assembled.
    vexasm::Assembly Assemble(const std::string& text) {
        vexasm::Assembly a;
        std::string error;
        EXPECT_TRUE(vexasm::Assemble(text, a, &error)) << error;
        return a;
    }

    support::VexTestRuntime runtime;
};

// Used only to compare an image with itself later. The multiplier is odd, so each step is
// reversible modulo 2^64 and a change to a single byte always changes the result.
uint64_t Hash(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

TEST(VexOpcodeTable, FillsTheSlotsOfTheFormat) {
    int filled = 0;
    // The index is an int, narrowed only for the call, so the loop ends even if the slot count is
    // 256.
    for (int op = 0; op < kVexOpcodeSlots; ++op) {
        filled += VexOpcode(uint8_t(op)).operand != VexOperand::Empty ? 1 : 0;
    }
    EXPECT_EQ(filled, 131);
    EXPECT_EQ(VexOpcode(0x47).name, "Add2");
    EXPECT_EQ(VexOpcode(0x8E).operand, VexOperand::DefineFunc2);
    EXPECT_EQ(VexOpcode(0xB5).operand, VexOperand::SignedByte);
    EXPECT_EQ(VexOpcode(0x01).operand, VexOperand::Empty);
    EXPECT_EQ(VexOpcode(0xC0).operand, VexOperand::Empty) << "past the table";
}

TEST_F(VexByteCodeTest, EmptyStreamConvertsNothing) {
    const vexasm::Assembly a = Assemble("End");
    int counter = 0;
    VexResolvedStream* stream = Resolve(a, &counter, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(counter, 0);
    // End counts as an instruction of its own: one instruction, one byte.
    EXPECT_EQ(stream->Instructions().size(), 1u);
    EXPECT_EQ(stream->Length(), 1u);
    VexUnresolveStream(stream, &counter);
    EXPECT_EQ(counter, 0);
}

// Seventeen items is the shortest list that reaches a second flush: indexes 0 and 16 are multiples
// of sixteen. Values are three times the index, so item 16 reads 48 and cannot be mistaken for its
// position.
TEST_F(VexByteCodeTest, PushListFlushesBeforeEverySixteenthItemAndAfterTheOpcode) {
    std::string items;
    for (int i = 0; i < 17; ++i) {
        items += (i == 0 ? "" : ", ") + std::to_string(i * 3);
    }
    const vexasm::Assembly a = Assemble("Push " + items + "\nEnd");
    int counter = 0;
    VexResolvedStream* stream = Resolve(a, &counter, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(counter, 17);
    // Start, before items 0 and 16, after Push, after End.
    EXPECT_EQ(gFlushes, (std::vector<int>{-1, 0, 16, -1, -1}));
    const VexItemList* list = stream->Instructions()[0].items;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 17);
    EXPECT_EQ(list->values[16]->toInteger(), 48);
    EXPECT_EQ(list->values[16]->getRefCount(), 1) << "each resolved item holds one reference";
    gFlushes.clear();
    VexUnresolveStream(stream, &counter);
    EXPECT_EQ(counter, 34) << "the counter runs on in walk order";
    EXPECT_EQ(gFlushes, (std::vector<int>{-1, 0, 16, -1, -1}));
}

// Every record kind and every item type in one stream.
const char* const kFullStream = R"(
  DefineDictionary "alpha", "beta", "gamma"
  Push "s", 1, -2.5, true, false, undefined, r:2, pool:1
  DefineFunction "f" (a, b) fEnd
  Push 1
  Return
fEnd:
  DefineFunction2 "g" 0x0105 (1:x, 0:y) gEnd
  Push r:1
  Return
gEnd:
  Try 0x03 err catchL finL endL
  Push "boom"
  Throw
catchL:
  PushString "c"
  Pop
finL:
  Push 7
  Pop
endL:
  Push "obj"
  GetVariable
  With wEnd
  PushStringGetVar "m"
  Pop
wEnd:
  BranchIfFalse fEnd
  PushFloat 1.25
  PushByte -3
  PushWord -300
  PushDWord 70000
  PushStringDictByte 2
  PushStringDictWord 1
  StoreRegister 3
  GotoFrame 4
  GetUrl "u" "t"
  End
)";

// The 16 items are the dictionary's 3, the long Push's 8, and one each from f's body, g's body,
// "boom", 7 and "obj". PushString and the other single-operand pushes add none. Unresolving walks
// the same 16 again, hence 32.
TEST_F(VexByteCodeTest, ResolveThenUnresolveLeavesImageAndAllocationsAsTheyWere) {
    const vexasm::Assembly a = Assemble(kFullStream);
    const uint64_t imageHash = Hash(a.image);
    // Taken once the runtime is up, so the fixture's own blocks are in the baseline and the final
    // comparison sees only what resolving allocated.
    const int blocksBefore = support::VexLiveHostBlocks();
    int counter = 0;
    std::string error;
    VexResolvedStream* stream = Resolve(a, &counter, &error);
    ASSERT_NE(stream, nullptr) << error;
    EXPECT_EQ(counter, 16) << "every item of every list, function bodies included";
    EXPECT_GT(support::VexLiveHostBlocks(), blocksBefore - 1);
    const auto& in = stream->Instructions();
    // The function record: name, parameters and body decoded.
    const VexInstruction* define = nullptr;
    // These pointers lead into the stream, so everything read through them is checked before the
    // stream is unresolved.
    for (const VexInstruction& i : in) {
        if (i.op == vex_op::DefineFunction2) {
            ASSERT_NE(i.function2, nullptr);
            EXPECT_STREQ(i.function2->name.c_str(), "g");
            EXPECT_EQ(i.function2->flags, 0x0105);
            ASSERT_EQ(i.function2->numParams, 2);
            EXPECT_EQ(i.function2->params[0].registerNumber, 1);
            EXPECT_STREQ(i.function2->params[1].name.c_str(), "y");
        }
        if (i.op == vex_op::DefineFunction) {
            define = &i;
        }
    }
    ASSERT_NE(define, nullptr);
    // Push (3 bytes of padding and the 8-byte list), then Return.
    EXPECT_EQ(define->function->bodySize, 13);
    EXPECT_STREQ(define->function->paramNames[1].c_str(), "b");
    VexUnresolveStream(stream, &counter);
    EXPECT_EQ(counter, 32);
    EXPECT_EQ(Hash(a.image), imageHash) << "the stored image is never written";
    EXPECT_EQ(support::VexLiveHostBlocks(), blocksBefore);
    // The pool words of both records still hold their stored fillers.
    uint32_t fillers = 0;
    // A record's pool count and pool pointer are adjacent words, so a pair of fillers marks one
    // record; the stream defines two functions. Adding 8 to i, not subtracting it from the size,
    // keeps a short image from wrapping the unsigned bound.
    for (size_t i = 0; i + 8 <= a.image.size(); i += 4) {
        if (JX::Endian::big_get(&a.image[i], 4) == kVexPoolCountFiller &&
            JX::Endian::big_get(&a.image[i + 4], 4) == kVexPoolPointerFiller) {
            ++fillers;
        }
    }
    EXPECT_EQ(fillers, 2u);
}

TEST_F(VexByteCodeTest, WithOfSizeZeroEndsRightAfterItsOperand) {
    const vexasm::Assembly a = Assemble("Push undefined\nWith after\nafter:\nEnd");
    int counter = 0;
    VexResolvedStream* stream = Resolve(a, &counter, nullptr);
    ASSERT_NE(stream, nullptr);
    const auto& in = stream->Instructions();
    ASSERT_EQ(in.size(), 3u);
    // The argument is an instruction index, not a byte offset: Push is 0, With is 1, End is 2.
    EXPECT_EQ(in[1].arg, 2) << "the block end is the next instruction";
    VexUnresolveStream(stream, &counter);
}

TEST_F(VexByteCodeTest, TryWithRegisterFlagLeavesItsNameWordAlone) {
    vexasm::Assembly a = Assemble("Try 0x05 r:3 c f e\nc:\nf:\ne:\nEnd");
    // A name word that would fail the check if it were read as a string.
    const uint32_t nameWord = a.streamOffset + 4 + 16;
    JX::Endian::big_put(&a.image[nameWord], 0xFFFFFFF0u, 4);
    const uint64_t hash = Hash(a.image);
    int counter = 0;
    std::string error;
    VexResolvedStream* stream = Resolve(a, &counter, &error);
    ASSERT_NE(stream, nullptr) << error;
    EXPECT_EQ(stream->Instructions()[0].tryBlock->catchRegister, 3);
    VexUnresolveStream(stream, &counter);
    EXPECT_EQ(Hash(a.image), hash);
    // Without the register flag the same word is a string offset outside
    // the image, and the stream is refused.
    a.image[a.streamOffset + 4 + 12] = 0x01;
    EXPECT_EQ(Resolve(a, &counter, &error), nullptr);
}

// The text must assemble; the fault is either in the text itself or patched into the bytes
// afterwards, for what the assembler's labels cannot express.
struct HostileCase {
    const char* what;
    const char* text;
    int patchAt;  // byte of the stream to overwrite, -1 for none
    uint8_t patchWith;
};

TEST_F(VexByteCodeTest, InvalidStreamsAreRefusedWithoutConverting) {
    const std::vector<HostileCase> cases = {
        // Four bytes of code end the image exactly: no End anywhere.
        {"unterminated", "PushByte 5\nPushByte 6", -1, 0},
        {"empty slot 0x01", ".byte 0x01\nEnd", -1, 0},
        {"opcode past the table", ".byte 0xC0\nEnd", -1, 0},
        {"branch out of its stream", "BranchAlways far\nEnd\nfar:\nEnd", -1, 0},
        {"branch into an operand", "BranchAlways mid\nPushDWord 5\nmid:\nEnd", 7, 2},
        {"item index past the table", "Push 1\nEnd", -1, 0},
        {"body past the end", "DefineFunction \"f\" () end\nend:\nEnd", 19, 0x40},
        {"operand past the image", "PushByte 1\nPushByte 2\n.byte 0xB7", -1, 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        vexasm::Assembly a = Assemble(c.text);
        if (c.patchAt >= 0) {
            a.image[a.streamOffset + uint32_t(c.patchAt)] = c.patchWith;
        }
        if (std::string(c.what) == "item index past the table") {
            // The list's array names item 9 of a one-item table.
            const uint32_t array = JX::Endian::big_get(&a.image[a.streamOffset + 8], 4);
            JX::Endian::big_put(&a.image[array], 9, 4);
        }
        int counter = 0;
        std::string error;
        gFlushes.clear();
        EXPECT_EQ(Resolve(a, &counter, &error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(counter, 0) << "nothing was converted";
        // Even the -1 that opens a walk is absent, so the whole stream is checked before the
        // converting walk starts.
        EXPECT_TRUE(gFlushes.empty());
    }
}

// Bytes are compared, not text, so the disassembler is free to choose its own label names.
TEST(VexAssembler, DisassemblyAssemblesBackToTheSameBytes) {
    vexasm::Assembly first;
    std::string error;
    ASSERT_TRUE(vexasm::Assemble(kFullStream, first, &error)) << error;
    std::string text;
    ASSERT_TRUE(vexasm::Disassemble(first.image, first.streamOffset, first.constants, text, &error))
        << error;
    vexasm::Assembly second;
    ASSERT_TRUE(vexasm::Assemble(text, second, &error)) << error << "\n" << text;
    EXPECT_EQ(first.image, second.image) << text;
    EXPECT_EQ(first.constants, second.constants);
    EXPECT_NE(text.find("Push \"s\", 1, -2.5, true, false, undefined, r:2, pool:1"),
              std::string::npos)
        << text;
    // An unknown mnemonic is reported with its line, and a branch to an undefined label fails the
    // assembly.
    EXPECT_FALSE(vexasm::Assemble("Bogus 1", second, &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    EXPECT_FALSE(vexasm::Assemble("BranchAlways nowhere\nEnd", second, &error));
}

}  // namespace
