/*
 * Turns a text of "name = expression;" statements into expression trees by recursive descent,
 * folding constants while it parses. The constructor sets up the node pool and the name table and
 * then runs the whole parse; control goes from parseStatement through one method per precedence
 * level down to parseTerm. Each of these starts with mToken on its first token and leaves it on
 * the first token behind its construct. A null tree means that the error has been reported and the
 * nodes built so far are back in the pool, after which parseStatement skips past the next
 * semicolon.
 */
#include "dance/input/InputMapParser.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "dance/input/input_functions.h"

namespace {

unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// FNV-1a over the name's letters in lower case, as sameNameNoCase compares.
uint32_t nameHash(const char* name) {
    uint32_t hash = 2166136261u;
    for (; *name != '\0'; ++name) {
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on.
        hash = (hash ^ lowerAscii(static_cast<unsigned char>(*name))) * 16777619u;
    }
    return hash;
}

bool sameNameNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lowerAscii(static_cast<unsigned char>(*a)) !=
            lowerAscii(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop ends at the first terminator, so the names are equal only if both end there: "left"
    // and "left2" leave '\0' against '2'.
    return *a == *b;
}

using Node = cInputMapParser::tParseNode;

bool isConstant(const Node* node) {
    return node->kind == cInputMapParser::kNodeConstant;
}

// Uses the inputfn functions and not the C library directly. The default stands for atan2, so a
// new two-argument function needs its own case or its constants would be folded as atan2.
float foldBinary(cInputMapParser::eNodeType kind, float a, float b) {
    switch (kind) {
        case cInputMapParser::kNodeMax:
            return inputfn::max(a, b);
        case cInputMapParser::kNodeMin:
            return inputfn::min(a, b);
        case cInputMapParser::kNodePow:
            return inputfn::pow(a, b);
        default:
            return inputfn::atan2(a, b);
    }
}

// As in foldBinary, the last kind is the default, here minradian; a new one-argument function has
// to be added above it.
float foldUnary(cInputMapParser::eNodeType kind, float a) {
    switch (kind) {
        case cInputMapParser::kNodeAtan:
            return inputfn::atan(a);
        case cInputMapParser::kNodeSin:
            return inputfn::sin(a);
        case cInputMapParser::kNodeCos:
            return inputfn::cos(a);
        case cInputMapParser::kNodeExp:
            return inputfn::exp(a);
        case cInputMapParser::kNodeLog:
            return inputfn::log(a);
        case cInputMapParser::kNodeFloor:
            return inputfn::floor(a);
        case cInputMapParser::kNodeCeil:
            return inputfn::ceil(a);
        case cInputMapParser::kNodeAbs:
            return inputfn::abs(a);
        case cInputMapParser::kNodeSqrt:
            return inputfn::sqrt(a);
        default:
            return inputfn::minradian(a);
    }
}

// The default is "not equal". Comparison is exact, and by the float rules a NaN operand makes each
// of these false except "!=".
bool compare(cInputMapParser::eNodeType kind, float a, float b) {
    switch (kind) {
        case cInputMapParser::kNodeGreater:
            return a > b;
        case cInputMapParser::kNodeGreaterEqual:
            return a >= b;
        case cInputMapParser::kNodeLess:
            return a < b;
        case cInputMapParser::kNodeLessEqual:
            return a <= b;
        case cInputMapParser::kNodeEqual:
            return a == b;
        default:
            return a != b;
    }
}

// Counts nesting for the time of one parse call.
class NestingGuard {
public:
    // Raising the counter here and lowering it in the destructor keeps it balanced on every early
    // return of parseExpression and parseTerm. Copying is ruled out because a copy would lower it
    // twice.
    explicit NestingGuard(int32_t& depth) : mDepth(depth) { ++mDepth; }
    ~NestingGuard() { --mDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int32_t& mDepth;
};

}  // namespace

// A null text or a length of zero or less becomes an empty input, which parses to no statements.
// Parsing is finished when the constructor returns; what remains are the trees, the names and the
// failure flag.
cInputMapParser::cInputMapParser(const char* text, int32_t length, tInputMapMessages messages)
    : mText(reinterpret_cast<const unsigned char*>(text)),
      mLength(text != nullptr && length > 0 ? length : 0),
      mMessages(messages) {
    // Chains the pool into the free list. The loop stops before the last node, whose own nextFree
    // has to be null to end the list.
    for (int32_t i = 0; i < kNumParseNodes - 1; ++i) {
        mNodes[i].nextFree = &mNodes[i + 1];
    }
    mFreeNodes = &mNodes[0];
    // -1 marks an empty slot. This must be done before parseFile, because lookups stop on a
    // negative entry.
    std::fill(std::begin(mNameSlots), std::end(mNameSlots), static_cast<int16_t>(-1));
    resetTemps();
    parseFile();
    // The text belongs to the caller and is freed right after parsing.
    mText = nullptr;
    mLength = 0;
    mPosition = 0;
}

// Walks the free list, so the cost grows with the number of free nodes.
int32_t cInputMapParser::freeNodeCount() const {
    int32_t count = 0;
    for (const tParseNode* node = mFreeNodes; node != nullptr; node = node->nextFree) {
        ++count;
    }
    return count;
}

cInputMapParser::tParseNode* cInputMapParser::newParseNode() {
    tParseNode* node = mFreeNodes;
    if (node == nullptr) {
        error("Out of parse nodes (%d).", static_cast<int>(kNumParseNodes));
        return nullptr;
    }
    // The link has to be read before the next line resets the node. That reset clears operands
    // left from an earlier use, which freeParseNode would otherwise follow.
    mFreeNodes = node->nextFree;
    *node = tParseNode{};
    return node;
}

// Gives back a whole tree, operands first; null is accepted. The caller must not touch the tree
// afterwards or free it twice, as the nodes may be handed out again at once. References hold a
// statement's index and not its tree, so freeing one leaves the named statement intact.
void cInputMapParser::freeParseNode(tParseNode* node) {
    if (node == nullptr) {
        return;
    }
    for (tParseNode* operand : node->operand) {
        freeParseNode(operand);
    }
    node->kind = kNodeNone;
    node->nextFree = mFreeNodes;
    mFreeNodes = node;
}

// Sends "file(line): message" and marks the parse as failed, but doesn't stop it, so one run can
// report several errors. The line is that of the token just read: for "a = 1" with "b = 2;" on the
// next line, the missing semicolon is reported on the line of b.
void cInputMapParser::error(const char* format, ...) {
    char text[1024];
    int used = std::snprintf(text, sizeof(text), "%s(%d): ", mFileName, static_cast<int>(mLine));
    // If the prefix failed or filled the buffer, it is given up and the message starts at the
    // front. A message that is too long is cut off by vsnprintf.
    if (used < 0 || used >= static_cast<int>(sizeof(text))) {
        used = 0;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text + used, sizeof(text) - static_cast<size_t>(used), format, arguments);
    va_end(arguments);
    mFailed = true;
    mMessages.send(text);
}

// Hashes the name and steps through the slots, wrapping at the end, until it meets the name or an
// empty slot, whose -1 is returned as "not found". A full table would make the search for an
// unknown name endless, so kNameSlots must be larger than kMaxStatements.
int32_t cInputMapParser::lookupIdentifierName(const char* text) const {
    for (uint32_t slot = nameHash(text) % kNameSlots;; slot = (slot + 1) % kNameSlots) {
        const int32_t index = mNameSlots[slot];
        if (index < 0 || sameNameNoCase(mStatements[index].name, text)) {
            return index;
        }
    }
}

// Probes in the same order as lookupIdentifierName, which is what makes the entry findable.
// Duplicates aren't checked here; parseStatement has done so. The index is stored in 16 bits, so
// kMaxStatements has to fit in them.
void cInputMapParser::addIdentifierName(int32_t index) {
    uint32_t slot = nameHash(mStatements[index].name) % kNameSlots;
    while (mNameSlots[slot] >= 0) {
        slot = (slot + 1) % kNameSlots;
    }
    mNameSlots[slot] = static_cast<int16_t>(index);
}

// Finds statements that parsed completely, in any letter case, and gives null for other names. The
// pointer leads into the parser's own array and is valid as long as the parser.
const cInputMapParser::tStatement* cInputMapParser::findStatement(const char* name) const {
    const int32_t index = lookupIdentifierName(name);
    return index < 0 ? nullptr : &mStatements[index];
}

// Takes over both operands, also on failure: if the pool is empty they are freed here, so callers
// must not free them again. `right` is null for operators with one operand.
cInputMapParser::tParseNode* cInputMapParser::makeNode(eNodeType kind, tParseNode* left,
                                                       tParseNode* right) {
    tParseNode* node = newParseNode();
    if (node == nullptr) {
        freeParseNode(left);
        freeParseNode(right);
        return nullptr;
    }
    node->kind = kind;
    node->operand[0] = left;
    node->operand[1] = right;
    return node;
}

cInputMapParser::tParseNode* cInputMapParser::makeConstant(float value) {
    tParseNode* node = newParseNode();
    if (node != nullptr) {
        node->kind = kNodeConstant;
        node->value = value;
    }
    return node;
}

// The first readToken loads the lookahead that parseStatement expects. The loop ends because each
// call of parseStatement consumes at least one token, by success or by skipPastSemicolon.
void cInputMapParser::parseFile() {
    readToken();
    while (mToken != kTokenEnd) {
        parseStatement();
    }
}

// Recovery after an error. If a semicolon is missing, this also swallows the following statement:
// after "a = 1 b = 2;" neither a nor b exists, and later uses of b are reported as well.
void cInputMapParser::skipPastSemicolon() {
    while (mToken != kTokenSemicolon && mToken != kTokenEnd) {
        readToken();
    }
    if (mToken == kTokenSemicolon) {
        readToken();
    }
}

// Checks the name, then parses the right side. The statement is entered in the table and counted
// only after its tree is complete, so "a = a + 1;" fails on an unknown name, and a reference can
// point only to an earlier statement. This rules out cycles. A failed statement leaves the count
// alone and its record is used again by the next one.
void cInputMapParser::parseStatement() {
    int32_t index = 0;
    if (mToken != kTokenIdentifier) {
        error("Expected identifier in statement.");
    } else if (lookupButtonName(mTokenText, &index)) {
        error("Button name used as identifier '%s'", mTokenText);
    } else if (lookupConfigName(mTokenText, &index)) {
        error("Config name used as identifier '%s'", mTokenText);
    } else if (lookupIdentifierName(mTokenText) >= 0) {
        error("Duplicate identifier name '%s'", mTokenText);
    } else if (mStatementCount >= kMaxStatements) {
        error("Too many statements (at most %d).", static_cast<int>(kMaxStatements));
    } else {
        tStatement* record = &mStatements[mStatementCount];
        mCurrentStatement = record;
        // The name must be copied before readToken overwrites mTokenText.
        std::memcpy(record->name, mTokenText, sizeof(record->name));
        record->tree = nullptr;
        readToken();
        if (mToken != kTokenAssign) {
            error("Expected '=' in statement.");
        } else {
            readToken();
            tParseNode* tree = parseExpression();
            // A null tree has been reported already; asking for the semicolon then would add a
            // second message about the same fault.
            if (tree != nullptr && mToken != kTokenSemicolon) {
                error("Expected ';' to end statement.");
                freeParseNode(tree);
                tree = nullptr;
            }
            if (tree != nullptr) {
                record->tree = tree;
                readToken();
                addIdentifierName(mStatementCount);
                mStatementCount += 1;
                mCurrentStatement = nullptr;
                return;
            }
        }
        mCurrentStatement = nullptr;
    }
    skipPastSemicolon();
}

// Parses an optional "condition ? x : y" on top of parseOr. Both branches call this method again,
// so "a ? b : c ? d : e" groups as "a ? b : (c ? d : e)".
cInputMapParser::tParseNode* cInputMapParser::parseExpression() {
    NestingGuard guard(mNesting);
    // Bounds the recursion, and with it the stack. parseTerm counts in the same counter, so each
    // pair of parentheses costs two levels: "(1)" reaches depth 4.
    if (mNesting > kMaxNesting) {
        error("Expression nested too deeply.");
        return nullptr;
    }
    tParseNode* condition = parseOr();
    if (condition == nullptr || mToken != kTokenQuestion) {
        return condition;
    }
    readToken();
    tParseNode* whenTrue = parseExpression();
    if (whenTrue == nullptr) {
        freeParseNode(condition);
        return nullptr;
    }
    if (mToken != kTokenColon) {
        error("Expected ':' in expression\n");
        freeParseNode(condition);
        freeParseNode(whenTrue);
        return nullptr;
    }
    readToken();
    tParseNode* whenFalse = parseExpression();
    if (whenFalse == nullptr) {
        freeParseNode(condition);
        freeParseNode(whenTrue);
        return nullptr;
    }
    // Both branches have been parsed by now, so errors in the dropped one still count. "1 ?
    // button0 : 2" comes out as the plain button0 node. The value is read before the condition
    // goes back to the pool.
    if (isConstant(condition)) {
        const bool first = condition->value != 0.0f;
        freeParseNode(condition);
        freeParseNode(first ? whenFalse : whenTrue);
        return first ? whenTrue : whenFalse;
    }
    tParseNode* node = makeNode(kNodeConditional, condition, whenTrue);
    // makeNode has freed the condition and `whenTrue`, which leaves `whenFalse` to free here.
    if (node == nullptr) {
        freeParseNode(whenFalse);
        return nullptr;
    }
    node->operand[2] = whenFalse;
    return node;
}

cInputMapParser::tParseNode* cInputMapParser::parseOr() {
    tParseNode* chain = parseAnd();
    if (chain == nullptr) {
        return nullptr;
    }
    // While this is set, `chain` is a single nonzero constant and the result is settled. Further
    // operands are still parsed, so their errors are reported, and then dropped.
    bool knownTrue = isConstant(chain) && chain->value != 0.0f;
    while (mToken == kTokenOr) {
        readToken();
        tParseNode* operand = parseAnd();
        if (operand == nullptr) {
            freeParseNode(chain);
            return nullptr;
        }
        if (knownTrue) {
            freeParseNode(operand);
            chain->value = 1.0f;
        } else if (isConstant(operand)) {
            // A nonzero constant decides the whole chain: "button0 || 2" becomes the constant 1,
            // and button0 is freed. A zero changes nothing, so "button0 || 0" stays button0.
            if (operand->value != 0.0f) {
                freeParseNode(chain);
                chain = operand;
                chain->value = 1.0f;
                knownTrue = true;
            } else {
                freeParseNode(operand);
            }
        } else if (isConstant(chain)) {
            // With `knownTrue` unset, a constant chain can only be zero, so the operand takes its
            // place.
            freeParseNode(chain);
            chain = operand;
        } else {
            chain = makeNode(kNodeOr, chain, operand);
            if (chain == nullptr) {
                return nullptr;
            }
        }
    }
    return chain;
}

// Mirrors parseOr with zero as the deciding value: "button0 && 0" becomes 0, while a nonzero
// constant drops out. Two nonzero constants give 1, so "2 && 3" is 1 and not 2 or 3.
cInputMapParser::tParseNode* cInputMapParser::parseAnd() {
    tParseNode* chain = parseCompare();
    if (chain == nullptr) {
        return nullptr;
    }
    bool knownFalse = isConstant(chain) && chain->value == 0.0f;
    while (mToken == kTokenAnd) {
        readToken();
        tParseNode* operand = parseCompare();
        if (operand == nullptr) {
            freeParseNode(chain);
            return nullptr;
        }
        if (knownFalse) {
            freeParseNode(operand);
        } else if (isConstant(operand)) {
            if (operand->value == 0.0f) {
                freeParseNode(chain);
                chain = operand;
                knownFalse = true;
            } else {
                freeParseNode(operand);
                if (isConstant(chain)) {
                    chain->value = 1.0f;
                }
            }
        } else if (isConstant(chain)) {
            // The constant must be nonzero here, as `knownFalse` is unset, so "1 && button0"
            // shrinks to button0.
            freeParseNode(chain);
            chain = operand;
        } else {
            chain = makeNode(kNodeAnd, chain, operand);
            if (chain == nullptr) {
                return nullptr;
            }
        }
    }
    return chain;
}

// The six comparisons share one precedence level and group from the left: "3 > 2 > 1" first gives
// 1, then tests 1 > 1 and ends as 0. The loop returns at the first token that isn't a comparison.
cInputMapParser::tParseNode* cInputMapParser::parseCompare() {
    tParseNode* chain = parseSum();
    if (chain == nullptr) {
        return nullptr;
    }
    for (;;) {
        eNodeType kind;
        switch (mToken) {
            case kTokenGreater:
                kind = kNodeGreater;
                break;
            case kTokenGreaterEqual:
                kind = kNodeGreaterEqual;
                break;
            case kTokenLess:
                kind = kNodeLess;
                break;
            case kTokenLessEqual:
                kind = kNodeLessEqual;
                break;
            case kTokenEqual:
                kind = kNodeEqual;
                break;
            case kTokenNotEqual:
                kind = kNodeNotEqual;
                break;
            default:
                return chain;
        }
        readToken();
        tParseNode* right = parseSum();
        if (right == nullptr) {
            freeParseNode(chain);
            return nullptr;
        }
        if (isConstant(chain) && isConstant(right)) {
            chain->value = compare(kind, chain->value, right->value) ? 1.0f : 0.0f;
            freeParseNode(right);
        } else {
            chain = makeNode(kind, chain, right);
            if (chain == nullptr) {
                return nullptr;
            }
        }
    }
}

cInputMapParser::tParseNode* cInputMapParser::parseSum() {
    return parseFoldedChain(eChain::kSum);
}

cInputMapParser::tParseNode* cInputMapParser::parseProduct() {
    return parseFoldedChain(eChain::kProduct);
}

// Sums and products keep at most one constant: the first constant of the
// chain becomes its factor (joined with "+" or "*", after a "-" negated and
// after a "/" inverted), and every later constant is folded into it.
cInputMapParser::tParseNode* cInputMapParser::parseFoldedChain(eChain chainKind) {
    const bool sum = chainKind == eChain::kSum;
    // This choice sets the precedence: a sum is built from products and a product from terms.
    const auto parseOperand = [&] { return sum ? parseProduct() : parseTerm(); };
    const eTokenType plainToken = sum ? kTokenPlus : kTokenMultiply;
    const eTokenType inverseToken = sum ? kTokenMinus : kTokenDivide;
    tParseNode* chain = parseOperand();
    if (chain == nullptr) {
        return nullptr;
    }
    // Points to the chain's one constant, a node inside the tree that `chain` owns, so it is
    // changed in place and not freed separately. In "2 + button0 + 3" the leading 2 becomes 5 and
    // no further node is needed.
    tParseNode* factor = isConstant(chain) ? chain : nullptr;
    while (mToken == plainToken || mToken == inverseToken) {
        const bool inverse = mToken == inverseToken;
        readToken();
        tParseNode* term = parseOperand();
        if (term == nullptr) {
            freeParseNode(chain);
            return nullptr;
        }
        if (!isConstant(term)) {
            const eNodeType kind = sum ? (inverse ? kNodeSubtract : kNodeAdd)
                                       : (inverse ? kNodeDivide : kNodeMultiply);
            chain = makeNode(kind, chain, term);
        } else if (factor == nullptr) {
            // Storing the constant negated or inverted lets it join by "+" or "*", so later
            // constants apply to it directly. "button0 - 2 + 5" goes from button0 + (-2) to
            // button0 + 3, and "button0 / 4 * 2" from button0 * 0.25 to button0 * 0.5.
            if (inverse) {
                term->value = sum ? -term->value : inputfn::divide(1.0f, term->value);
            }
            factor = term;
            chain = makeNode(sum ? kNodeAdd : kNodeMultiply, chain, term);
        } else {
            const float value = term->value;
            if (sum) {
                factor->value = inverse ? factor->value - value : factor->value + value;
            } else {
                factor->value =
                    inverse ? inputfn::divide(factor->value, value) : factor->value * value;
            }
            freeParseNode(term);
        }
        // makeNode has already freed the old chain and the term, and `factor` with them.
        if (chain == nullptr) {
            return nullptr;
        }
    }
    return chain;
}

// Reads an optional ".name". Without a dot it succeeds with kModifierUnspecified, which keeps
// "button0" distinct from "button0.value". `illegalFormat` must contain exactly one %s, for the
// rejected name.
bool cInputMapParser::parseModifier(eButtonModifiers* modifier, const char* illegalFormat) {
    *modifier = kModifierUnspecified;
    if (mToken != kTokenDot) {
        return true;
    }
    readToken();
    if (mToken != kTokenIdentifier) {
        error("Expected modifier after button.");
        return false;
    }
    *modifier = lookupModifierName(mTokenText);
    if (*modifier == kModifierIllegal) {
        error(illegalFormat, mTokenText);
        return false;
    }
    readToken();
    return true;
}

// Parses one operand: a name, a number, a parenthesised expression, a function call or a signed
// term. Signs and "!" bind tighter than the binary operators because they take just one further
// term: "-a * b" is "(-a) * b".
cInputMapParser::tParseNode* cInputMapParser::parseTerm() {
    NestingGuard guard(mNesting);
    if (mNesting > kMaxNesting) {
        error("Expression nested too deeply.");
        return nullptr;
    }
    switch (mToken) {
        case kTokenIdentifier: {
            int32_t index = 0;
            eButtonModifiers modifier = kModifierUnspecified;
            if (lookupButtonName(mTokenText, &index)) {
                readToken();
                if (!parseModifier(&modifier, "Illegal modifier on button: %s.")) {
                    return nullptr;
                }
                tParseNode* node = newParseNode();
                if (node != nullptr) {
                    node->kind = kNodeButton;
                    node->index = index;
                    node->modifier = modifier;
                }
                return node;
            }
            // A config name takes no modifier. In "padtype.held" the dot is left as the current
            // token and the caller rejects it.
            if (lookupConfigName(mTokenText, &index)) {
                readToken();
                tParseNode* node = newParseNode();
                if (node != nullptr) {
                    node->kind = kNodeConfig;
                    node->index = index;
                }
                return node;
            }
            index = lookupIdentifierName(mTokenText);
            if (index < 0) {
                error("Unexpected identifier: '%s'", mTokenText);
                return nullptr;
            }
            readToken();
            if (!parseModifier(&modifier, "Illegal modifier on reference: %s.")) {
                return nullptr;
            }
            // The tree isn't null, as only completed statements are in the name table. A statement
            // that folded to a constant is replaced by a fresh node with its value; a modifier on
            // it is checked for spelling and then has no effect.
            const tParseNode* tree = mStatements[index].tree;
            if (isConstant(tree)) {
                return makeConstant(tree->value);
            }
            tParseNode* node = newParseNode();
            if (node != nullptr) {
                node->kind = kNodeReference;
                node->index = index;
                node->modifier = modifier;
            }
            return node;
        }
        case kTokenNumber: {
            // Copied first, because reading the next token may replace mNumber.
            const float value = mNumber;
            readToken();
            return makeConstant(value);
        }
        case kTokenOpen: {
            readToken();
            tParseNode* inner = parseExpression();
            if (inner == nullptr) {
                return nullptr;
            }
            if (mToken != kTokenClose) {
                error("Expected ')' in expression");
                freeParseNode(inner);
                return nullptr;
            }
            readToken();
            return inner;
        }
        // A unary plus leaves no node behind, yet it still counts as a nesting level.
        case kTokenPlus:
            readToken();
            return parseTerm();
        case kTokenMinus:
        case kTokenNot: {
            const bool negate = mToken == kTokenMinus;
            readToken();
            tParseNode* operand = parseTerm();
            if (operand == nullptr) {
                return nullptr;
            }
            // Reuses the operand's node, so "-2" becomes the constant -2 and "!0" the constant 1.
            if (isConstant(operand)) {
                operand->value = negate ? -operand->value : (operand->value == 0.0f ? 1.0f : 0.0f);
                return operand;
            }
            return makeNode(negate ? kNodeNegate : kNodeNot, operand, nullptr);
        }
        case kTokenMax:
            return parseBinaryFunc(kNodeMax);
        case kTokenMin:
            return parseBinaryFunc(kNodeMin);
        case kTokenPow:
            return parseBinaryFunc(kNodePow);
        case kTokenAtan2:
            return parseBinaryFunc(kNodeAtan2);
        case kTokenAtan:
            return parseUnaryFunc(kNodeAtan);
        case kTokenSin:
            return parseUnaryFunc(kNodeSin);
        case kTokenCos:
            return parseUnaryFunc(kNodeCos);
        case kTokenExp:
            return parseUnaryFunc(kNodeExp);
        case kTokenLog:
            return parseUnaryFunc(kNodeLog);
        case kTokenFloor:
            return parseUnaryFunc(kNodeFloor);
        case kTokenCeil:
            return parseUnaryFunc(kNodeCeil);
        case kTokenAbs:
            return parseUnaryFunc(kNodeAbs);
        case kTokenSqrt:
            return parseUnaryFunc(kNodeSqrt);
        case kTokenMinradian:
            return parseUnaryFunc(kNodeMinradian);
        default:
            error("Expected term in expression");
            return nullptr;
    }
}

// Entered with mToken on the function's name. The arguments are full expressions, so they may
// contain "?:" without extra parentheses. Each failure frees the arguments parsed so far.
cInputMapParser::tParseNode* cInputMapParser::parseBinaryFunc(eNodeType kind) {
    readToken();
    if (mToken != kTokenOpen) {
        error("Expected '(' in expression");
        return nullptr;
    }
    readToken();
    tParseNode* first = parseExpression();
    if (first == nullptr) {
        return nullptr;
    }
    if (mToken != kTokenComma) {
        error("Expected ',' in expression");
        freeParseNode(first);
        return nullptr;
    }
    readToken();
    tParseNode* second = parseExpression();
    if (second == nullptr) {
        freeParseNode(first);
        return nullptr;
    }
    if (mToken != kTokenClose) {
        error("Expected ')' in expression");
        freeParseNode(first);
        freeParseNode(second);
        return nullptr;
    }
    readToken();
    // Folding needs both values known; the first node takes the result and the second returns to
    // the pool. With a single constant the call stays in the tree.
    if (isConstant(first) && isConstant(second)) {
        first->value = foldBinary(kind, first->value, second->value);
        freeParseNode(second);
        return first;
    }
    return makeNode(kind, first, second);
}

// The one-argument form of parseBinaryFunc, with the same entry and exit tokens. A constant
// argument is overwritten with the result, so this folding can't run out of nodes.
cInputMapParser::tParseNode* cInputMapParser::parseUnaryFunc(eNodeType kind) {
    readToken();
    if (mToken != kTokenOpen) {
        error("Expected '(' in expression");
        return nullptr;
    }
    readToken();
    tParseNode* argument = parseExpression();
    if (argument == nullptr) {
        return nullptr;
    }
    if (mToken != kTokenClose) {
        error("Expected ')' in expression");
        freeParseNode(argument);
        return nullptr;
    }
    readToken();
    if (isConstant(argument)) {
        argument->value = foldUnary(kind, argument->value);
        return argument;
    }
    return makeNode(kind, argument, nullptr);
}
