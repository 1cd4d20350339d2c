#include "input_map_print.h"

#include <cstdio>

namespace inputmaptool {

namespace {

using Parser = cInputMapParser;

const char* ModifierSuffix(eButtonModifiers modifier) {
    switch (modifier) {
        case kModifierValue:
            return ".value";
        case kModifierHeld:
            return ".held";
        case kModifierPressed:
            return ".pressed";
        case kModifierReleased:
            return ".released";
        case kModifierRepeat:
            return ".repeat";
        default:
            return "";
    }
}

const char* NodeName(Parser::eNodeType kind) {
    static constexpr const char* kNames[] = {
        "none", "ref", "button", "config", "const", "cond",  "or",       "and", "gt",
        "ge",   "lt",  "le",     "eq",     "ne",    "add",   "sub",      "mul", "div",
        "neg",  "not", "max",    "min",    "pow",   "atan2", "atan",     "sin", "cos",
        "exp",  "log", "floor",  "ceil",   "abs",   "sqrt",  "minradian"};
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index <= Parser::kNodeMinradian ? kNames[index] : "?";
}

std::string ConfigName(int32_t index) {
    char text[32];
    if (index == 0) {
        return "padtype";
    }
    if (index <= 8) {
        std::snprintf(text, sizeof(text), "arg%d", static_cast<int>(index - 1));
    } else {
        std::snprintf(text, sizeof(text), "config%d", static_cast<int>(index - 9));
    }
    return text;
}

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace

std::string DescribeTree(const Parser& parser, const Parser::tParseNode* node) {
    if (node == nullptr) {
        return "null";
    }
    switch (node->kind) {
        case Parser::kNodeConstant:
            return Number(node->value);
        case Parser::kNodeButton:
            return "button" + std::to_string(node->index) + ModifierSuffix(node->modifier);
        case Parser::kNodeConfig:
            return ConfigName(node->index);
        case Parser::kNodeReference:
            return std::string("ref(") + parser.statement(node->index).name + ")" +
                   ModifierSuffix(node->modifier);
        default:
            break;
    }
    std::string text = std::string(NodeName(node->kind)) + "(";
    for (int32_t i = 0; i < 3 && node->operand[i] != nullptr; ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += DescribeTree(parser, node->operand[i]);
    }
    return text + ")";
}

const char* OpcodeName(int32_t op) {
    static constexpr const char* kNames[] = {"OP_LOAD_CONST", "OP_MOVE",  "OP_BRANCH_IF_ZERO",
                                             "OP_JUMP",       "OP_OR",    "OP_AND",
                                             "OP_GT",         "OP_GE",    "OP_LT",
                                             "OP_LE",         "OP_EQ",    "OP_NE",
                                             "OP_ADD",        "OP_SUB",   "OP_MUL",
                                             "OP_DIV",        "OP_MAX",   "OP_MIN",
                                             "OP_POW",        "OP_ATAN2", "OP_ATAN",
                                             "OP_SIN",        "OP_COS",   "OP_EXP",
                                             "OP_LOG",        "OP_FLOOR", "OP_CEIL",
                                             "OP_ABS",        "OP_SQRT",  "OP_MINRADIAN",
                                             "OP_NEG",        "OP_NOT",   "OP_END"};
    return op >= 0 && op <= OP_END ? kNames[op] : "OP_UNKNOWN";
}

std::string Disassemble(const tInputOpCode* code, int32_t words) {
    using namespace inputcode;
    std::string text;
    char line[96];
    for (int32_t at = 0; at < words; ++at) {
        const tInputOpCode word = code[at];
        const int32_t op = opcodeOf(word);
        if (op == OP_LOAD_CONST && at + 1 < words) {
            std::snprintf(line, sizeof(line), "%4d  %s %d <- %s\n", static_cast<int>(at),
                          OpcodeName(op), static_cast<int>(destOf(word)),
                          Number(floatOf(code[at + 1])).c_str());
            at += 1;
        } else if (op == OP_BRANCH_IF_ZERO) {
            std::snprintf(line, sizeof(line), "%4d  %s %d skip %u\n", static_cast<int>(at),
                          OpcodeName(op), static_cast<int>(jumpRegOf(word)), skipOf(word));
        } else if (op == OP_JUMP) {
            std::snprintf(line, sizeof(line), "%4d  %s skip %u\n", static_cast<int>(at),
                          OpcodeName(op), skipOf(word));
        } else if (op == OP_END || op > OP_END) {
            std::snprintf(line, sizeof(line), "%4d  %s\n", static_cast<int>(at), OpcodeName(op));
        } else if (op >= OP_ATAN || op == OP_MOVE) {
            std::snprintf(line, sizeof(line), "%4d  %s %d <- %d\n", static_cast<int>(at),
                          OpcodeName(op), static_cast<int>(destOf(word)),
                          static_cast<int>(regAOf(word)));
        } else {
            std::snprintf(line, sizeof(line), "%4d  %s %d <- %d, %d\n", static_cast<int>(at),
                          OpcodeName(op), static_cast<int>(destOf(word)),
                          static_cast<int>(regAOf(word)), static_cast<int>(regBOf(word)));
        }
        text += line;
        if (op == OP_END) {
            break;
        }
    }
    return text;
}

}  // namespace inputmaptool
