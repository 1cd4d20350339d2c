#pragma once

// Readable forms of a parsed statement's tree and of compiled code, for
// encore-tool and the tests.

#include <cstdint>
#include <string>

#include "dance/input/InputMapParser.h"
#include "dance/input/InputOpCodes.h"

namespace inputmaptool {

// "add(2, button3.pressed)", "cond(button1, 1, 0)", "ref(p).held", ...
std::string DescribeTree(const cInputMapParser& parser, const cInputMapParser::tParseNode* node);

// One line per instruction ("OP_ADD 0 <- 107, 113"), up to and including the
// end instruction or `words` words, whichever comes first.
std::string Disassemble(const tInputOpCode* code, int32_t words);

const char* OpcodeName(int32_t op);

}  // namespace inputmaptool
