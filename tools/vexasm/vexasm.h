#pragma once

// Action streams from text and back.
//
// One instruction a line: a mnemonic of the opcode table, then its operand.
//   label:                      a position
//   Push "text", 12, -1.5, true, false, undefined, r:3, pool:2
//   DefineDictionary "a", "b"
//   PushString "x"  PushByte -3  PushWord 300  PushDWord 70000  PushFloat 1.5
//   PushStringDictByte 2  StoreRegister 1  GotoFrame 3
//   BranchIfFalse label   With label (the block ends at label)
//   DefineFunction name (a, b) label            (body up to label; "" anonymous)
//   DefineFunction2 name 0x0004 (1:a, 0:b) label (flags, register:name entries)
//   Try 0x03 e catchLabel finallyLabel endLabel  (catch name e, or r:N)
//   .byte 1 2 3                 raw bytes (for streams that must fail the check)
// ';' starts a comment. Item indices are numbered in the order the loader
// walks them, from `firstItem`.

#include <cstdint>
#include <string>
#include <vector>

namespace vexasm {

struct Assembly {
    std::vector<uint8_t> image;      // movie image: header, stream, data
    std::vector<uint8_t> constants;  // constant image: header, item table, texts
    uint32_t streamOffset = 0;
    int itemCount = 0;
};

// False with a message naming the line when the text does not assemble.
// `streamOffset` places the stream at that (4-aligned) image offset; the
// bytes before it are zero and left for the caller's own records.
bool Assemble(const std::string& text, Assembly& out, std::string* error = nullptr, int version = 6,
              int firstItem = 0, uint32_t streamOffset = 16);

// The text of the stream at `streamOffset`; labels are named L<offset>.
// False when the stream cannot be read (it ends or leaves the image).
bool Disassemble(const std::vector<uint8_t>& image, uint32_t streamOffset,
                 const std::vector<uint8_t>& constants, std::string& text,
                 std::string* error = nullptr);

}  // namespace vexasm
