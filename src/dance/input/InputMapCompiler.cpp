// The compiler half of the input-map parser: a statement's tree becomes
// instruction words, with temporaries handed out from a small free stack.

#include "dance/input/InputMapParser.h"

namespace {

using Node = cInputMapParser::tParseNode;

// False for button and configuration registers and for -1, the mark of a register not chosen yet.
bool isTemp(int32_t reg) {
    return reg >= 0 && reg < inputcode::kNumTempRegisters;
}

// Node kinds of two-operand operations, in the order of their opcodes.
eInputOpCodes binaryOpcode(cInputMapParser::eNodeType kind) {
    switch (kind) {
        case cInputMapParser::kNodeOr:
            return OP_OR;
        case cInputMapParser::kNodeAnd:
            return OP_AND;
        case cInputMapParser::kNodeGreater:
            return OP_GT;
        case cInputMapParser::kNodeGreaterEqual:
            return OP_GE;
        case cInputMapParser::kNodeLess:
            return OP_LT;
        case cInputMapParser::kNodeLessEqual:
            return OP_LE;
        case cInputMapParser::kNodeEqual:
            return OP_EQ;
        case cInputMapParser::kNodeNotEqual:
            return OP_NE;
        case cInputMapParser::kNodeAdd:
            return OP_ADD;
        case cInputMapParser::kNodeSubtract:
            return OP_SUB;
        case cInputMapParser::kNodeMultiply:
            return OP_MUL;
        case cInputMapParser::kNodeDivide:
            return OP_DIV;
        case cInputMapParser::kNodeMax:
            return OP_MAX;
        case cInputMapParser::kNodeMin:
            return OP_MIN;
        case cInputMapParser::kNodePow:
            return OP_POW;
        case cInputMapParser::kNodeAtan2:
            return OP_ATAN2;
        default:
            // OP_END means "not a binary operation" and sends compileParseNode on to the unary
            // kinds.
            return OP_END;
    }
}

eInputOpCodes unaryOpcode(cInputMapParser::eNodeType kind) {
    if (kind >= cInputMapParser::kNodeAtan && kind <= cInputMapParser::kNodeMinradian) {
        // Relies on the node kinds from kNodeAtan to kNodeMinradian standing in the same order as
        // the opcodes from OP_ATAN; reordering one enum alone would emit the wrong function.
        return static_cast<eInputOpCodes>(OP_ATAN + (kind - cInputMapParser::kNodeAtan));
    }
    if (kind == cInputMapParser::kNodeNegate) {
        return OP_NEG;
    }
    if (kind == cInputMapParser::kNodeNot) {
        return OP_NOT;
    }
    return OP_END;
}

}  // namespace

// Temporary 0 stays off the stack because it is reserved for the statement's result.
void cInputMapParser::resetTemps() {
    // 63 at the bottom, 1 on top: temporaries are handed out 1, 2, 3, ...
    for (int32_t i = 0; i < kNumFreeTemps; ++i) {
        mFreeTemps[i] = kNumFreeTemps - i;
    }
    mFreeTempDepth = kNumFreeTemps;
}

bool cInputMapParser::takeTemp(int32_t& reg) {
    if (mFreeTempDepth == 0) {
        error("failed to allocate temporary register");
        return false;
    }
    mFreeTempDepth -= 1;
    reg = mFreeTemps[mFreeTempDepth];
    return true;
}

// Callers pass whatever register an operand ended up in: button and configuration registers and
// temporary 0 are ignored. A temporary must be returned only once, since a duplicate is not
// detected and would be handed out twice.
void cInputMapParser::returnTemp(int32_t reg) {
    if (isTemp(reg) && reg != 0 && mFreeTempDepth < kNumFreeTemps) {
        mFreeTemps[mFreeTempDepth] = reg;
        mFreeTempDepth += 1;
    }
}

int32_t cInputMapParser::compileStatement(const char* name, tInputOpCode* out, int32_t space,
                                          eButtonModifiers modifier) {
    const tStatement* record = findStatement(name);
    if (record == nullptr) {
        error("unknown identifier '%s'\n", name);
        return -1;
    }
    // A failed compilation may leave temporaries out of the stack; each
    // statement starts from the full stack so one failure stays one failure.
    resetTemps();
    // The tree is compiled straight into temporary 0, where cInputExec::execute looks for the
    // answer.
    int32_t reg = 0;
    const int32_t words = compileParseNode(record->tree, reg, out, space, modifier);
    if (words < 0) {
        return -1;
    }
    // One word must remain for the end instruction: with a space of 10, a tree of 9 words fits and
    // 10 is answered, while a tree of 10 words fails.
    if (words >= space) {
        error("opcode buffer overflow");
        return -1;
    }
    out[words] = inputcode::makeEnd();
    return words + 1;
}

// On entry reg is a fixed destination, or -1 to let the node choose. A choosing node either names
// an existing register and emits nothing, or takes a temporary that the caller must return. The
// answer is the number of words written, where 0 is a success, or -1 on failure.
int32_t cInputMapParser::compileParseNode(const tParseNode* node, int32_t& reg, tInputOpCode* out,
                                          int32_t space, eButtonModifiers modifier) {
    switch (node->kind) {
        case kNodeReference: {
            // The referenced statement is expanded in place, so each use repeats its code. A
            // modifier on the reference replaces the inherited one, and reaches only nodes below
            // that leave theirs unspecified.
            const eButtonModifiers inForce =
                node->modifier == kModifierUnspecified ? modifier : node->modifier;
            return compileParseNode(mStatements[node->index].tree, reg, out, space, inForce);
        }
        case kNodeButton:
        case kNodeConfig: {
            int32_t source;
            if (node->kind == kNodeButton) {
                const eButtonModifiers used =
                    node->modifier == kModifierUnspecified ? modifier : node->modifier;
                source = inputcode::buttonToRegister(node->index, used);
            } else {
                source = inputcode::configToRegister(node->index);
            }
            // With a free choice the button or configuration register itself becomes the operand,
            // which costs no instruction.
            if (reg == -1) {
                reg = source;
                return 0;
            }
            if (space < 1) {
                error("opcode buffer overflow");
                return -1;
            }
            out[0] = inputcode::makeOp(OP_MOVE, reg, source, 0);
            return 1;
        }
        case kNodeConstant:
            // A constant has no register of its own, so a free choice takes a temporary here.
            if (reg == -1 && !takeTemp(reg)) {
                return -1;
            }
            if (space < 2) {
                error("opcode buffer overflow");
                return -1;
            }
            out[0] = inputcode::makeOp(OP_LOAD_CONST, reg, 0, 0);
            out[1] = inputcode::constantWord(node->value);
            return 2;
        case kNodeConditional:
            return compileConditional(node, reg, out, space, modifier);
        default:
            break;
    }
    const eInputOpCodes binary = binaryOpcode(node->kind);
    if (binary != OP_END) {
        return compileBinaryNode(node, reg, out, space, binary, modifier);
    }
    const eInputOpCodes unary = unaryOpcode(node->kind);
    if (unary != OP_END) {
        return compileUnaryNode(node, reg, out, space, unary, modifier);
    }
    error("internal error: parse node of kind %d", static_cast<int>(node->kind));
    return -1;
}

// Lays out condition, branch, first arm, jump, second arm. The branch and jump words are reserved
// on the way and filled in last, because their skips depend on the lengths of the arms.
int32_t cInputMapParser::compileConditional(const tParseNode* node, int32_t& reg, tInputOpCode* out,
                                            int32_t space, eButtonModifiers modifier) {
    int32_t condition = -1;
    const int32_t conditionWords =
        compileParseNode(node->operand[0], condition, out, space, modifier);
    if (conditionWords < 0) {
        return -1;
    }
    if (space - conditionWords < 1) {
        error("opcode buffer overflow");
        return -1;
    }
    const int32_t branchAt = conditionWords;
    // The branch reads the condition before either arm runs, so its temporary can already serve
    // for the result or inside the arms.
    returnTemp(condition);
    // The destination is settled before the arms are compiled, so both write the same register;
    // left at -1, each arm could choose a different one.
    if (reg == -1 && !takeTemp(reg)) {
        return -1;
    }
    int32_t used = branchAt + 1;
    const int32_t firstWords =
        compileParseNode(node->operand[1], reg, out + used, space - used, modifier);
    if (firstWords < 0) {
        return -1;
    }
    used += firstWords;
    if (space - used < 1) {
        error("opcode buffer overflow");
        return -1;
    }
    const int32_t jumpAt = used;
    used += 1;
    const int32_t secondWords =
        compileParseNode(node->operand[2], reg, out + used, space - used, modifier);
    if (secondWords < 0) {
        return -1;
    }
    used += secondWords;
    // The extra 1 covers the jump word. With arms of 3 and 2 words, the branch skips 4 to reach
    // the second arm, and the jump skips 2 to pass it.
    const int64_t branchSkip = static_cast<int64_t>(firstWords) + 1;
    if (branchSkip > inputcode::kMaxSkip ||
        secondWords > static_cast<int32_t>(inputcode::kMaxSkip)) {
        error("branch offset overflow");
        return -1;
    }
    out[branchAt] =
        inputcode::makeJump(OP_BRANCH_IF_ZERO, condition, static_cast<uint32_t>(branchSkip));
    out[jumpAt] = inputcode::makeJump(OP_JUMP, 0, static_cast<uint32_t>(secondWords));
    return used;
}

// Both operands choose their own registers, and reg is written only by the final instruction. The
// left temporary stays taken while the right side is compiled, so the right side cannot overwrite
// it.
int32_t cInputMapParser::compileBinaryNode(const tParseNode* node, int32_t& reg, tInputOpCode* out,
                                           int32_t space, eInputOpCodes op,
                                           eButtonModifiers modifier) {
    int32_t left = -1;
    const int32_t leftWords = compileParseNode(node->operand[0], left, out, space, modifier);
    if (leftWords < 0) {
        return -1;
    }
    int32_t right = -1;
    const int32_t rightWords =
        compileParseNode(node->operand[1], right, out + leftWords, space - leftWords, modifier);
    if (rightWords < 0) {
        return -1;
    }
    // Returning the left last puts it on top of the stack, ready for the result. When (a + b) * (c
    // + d) over buttons is itself the first operand of a larger expression, the sums go to
    // temporaries 1 and 2 and the product back into 1.
    returnTemp(right);
    returnTemp(left);
    if (reg == -1 && !takeTemp(reg)) {
        return -1;
    }
    const int32_t used = leftWords + rightWords;
    if (space - used < 1) {
        error("opcode buffer overflow");
        return -1;
    }
    out[used] = inputcode::makeOp(op, reg, left, right);
    return used + 1;
}

int32_t cInputMapParser::compileUnaryNode(const tParseNode* node, int32_t& reg, tInputOpCode* out,
                                          int32_t space, eInputOpCodes op,
                                          eButtonModifiers modifier) {
    int32_t operand = -1;
    const int32_t words = compileParseNode(node->operand[0], operand, out, space, modifier);
    if (words < 0) {
        return -1;
    }
    // Released before the result register is taken, so nested calls share one temporary: for an
    // abs inside a sqrt, both may write temporary 1.
    returnTemp(operand);
    if (reg == -1 && !takeTemp(reg)) {
        return -1;
    }
    if (space - words < 1) {
        error("opcode buffer overflow");
        return -1;
    }
    out[words] = inputcode::makeOp(op, reg, operand, 0);
    return words + 1;
}
