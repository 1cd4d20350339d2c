#pragma once

// Turns the preprocessed input-map text into one expression tree per named
// statement, folding constant sub-expressions as it goes, and compiles the
// tree of a statement by name into instructions for the executor. The whole
// text is parsed in the constructor; parsing and compiling allocate nothing
// (nodes come from a fixed pool, statements from a fixed table).

#include <cstdint>

#include "dance/input/InputOpCodes.h"
#include "dance/input/input_map_io.h"

class cInputMapParser {
public:
    static constexpr int32_t kNumParseNodes = 2048;
    static constexpr int32_t kMaxStatements = 512;
    static constexpr int32_t kTokenSize = 64;  // 63 characters and the terminator
    static constexpr int32_t kFileNameSize = 128;
    static constexpr int32_t kNumFreeTemps = 63;
    // Deeper nesting of brackets, signs, functions or conditionals is
    // reported instead of exhausting the stack.
    static constexpr int32_t kMaxNesting = 200;

    enum eNodeType : int32_t {
        kNodeNone = 0,
        kNodeReference = 1,
        kNodeButton,
        kNodeConfig,
        kNodeConstant,
        kNodeConditional,
        kNodeOr,
        kNodeAnd,
        kNodeGreater,
        kNodeGreaterEqual,
        kNodeLess,
        kNodeLessEqual,
        kNodeEqual,
        kNodeNotEqual,
        kNodeAdd,
        kNodeSubtract,
        kNodeMultiply,
        kNodeDivide,
        kNodeNegate,
        kNodeNot,
        kNodeMax,
        kNodeMin,
        kNodePow,
        kNodeAtan2,
        kNodeAtan,
        kNodeSin,
        kNodeCos,
        kNodeExp,
        kNodeLog,
        kNodeFloor,
        kNodeCeil,
        kNodeAbs,
        kNodeSqrt,
        kNodeMinradian,  // 33
    };

    enum eTokenType : int32_t {
        kTokenEnd = 0,
        kTokenError,
        kTokenIdentifier,
        kTokenAssign,
        kTokenDot,
        kTokenSemicolon,
        kTokenQuestion,
        kTokenColon,
        kTokenComma,
        kTokenOpen,
        kTokenClose,
        kTokenNumber,
        kTokenOr,
        kTokenAnd,
        kTokenGreater,
        kTokenGreaterEqual,
        kTokenLess,
        kTokenLessEqual,
        kTokenEqual,
        kTokenNotEqual,
        kTokenPlus,
        kTokenMinus,
        kTokenMultiply,
        kTokenDivide,
        kTokenNot,
        kTokenMax,
        kTokenMin,
        kTokenPow,
        kTokenAtan2,
        kTokenAtan,
        kTokenSin,
        kTokenCos,
        kTokenExp,
        kTokenLog,
        kTokenFloor,
        kTokenCeil,
        kTokenAbs,
        kTokenSqrt,
        kTokenMinradian,
    };

    // One node of a statement's tree. The operands are typed: child nodes,
    // a statement, button or configuration index with its modifier, or a
    // constant's value.
    struct tParseNode {
        eNodeType kind = kNodeNone;
        tParseNode* operand[3] = {nullptr, nullptr, nullptr};
        int32_t index = 0;  // statement, button or configuration index
        eButtonModifiers modifier = kModifierValue;
        float value = 0.0f;
        tParseNode* nextFree = nullptr;
    };

    struct tStatement {
        char name[kTokenSize] = {};
        tParseNode* tree = nullptr;
    };

    cInputMapParser(const char* text, int32_t length, tInputMapMessages messages = {});
    cInputMapParser(const cInputMapParser&) = delete;
    cInputMapParser& operator=(const cInputMapParser&) = delete;

    // Writes the code of the statement `name` (any letter case) into `out`,
    // at most `space` words; the words written, the end included, or -1.
    int32_t compileStatement(const char* name, tInputOpCode* out, int32_t space,
                             eButtonModifiers modifier);

    // Read access for the content tools and the tests.
    int32_t statementCount() const { return mStatementCount; }
    const tStatement& statement(int32_t index) const { return mStatements[index]; }
    const tStatement* findStatement(const char* name) const;
    bool failed() const { return mFailed; }
    int32_t freeNodeCount() const;

    // Name classes, ignoring ASCII letter case. Each answers false (or
    // the illegal modifier) when the text is not of its class.
    static bool lookupButtonName(const char* text, int32_t* button);
    static bool lookupConfigName(const char* text, int32_t* index);
    static eButtonModifiers lookupModifierName(const char* text);

private:
    // Lexer.
    int32_t currentChar() const;
    void advance();
    void readToken();
    void readLineMarker();
    void readNumber();
    void readIdentifier();

    // Grammar.
    void parseFile();
    void parseStatement();
    tParseNode* parseExpression();
    tParseNode* parseOr();
    tParseNode* parseAnd();
    tParseNode* parseCompare();
    tParseNode* parseSum();
    tParseNode* parseProduct();
    enum class eChain { kSum, kProduct };
    tParseNode* parseFoldedChain(eChain chainKind);
    tParseNode* parseTerm();
    tParseNode* parseBinaryFunc(eNodeType kind);
    tParseNode* parseUnaryFunc(eNodeType kind);
    bool parseModifier(eButtonModifiers* modifier, const char* illegalFormat);
    void skipPastSemicolon();
    tParseNode* makeNode(eNodeType kind, tParseNode* left, tParseNode* right);
    tParseNode* makeConstant(float value);

    // The statement named `text` (letter case aside), or -1: a look-up in
    // the name table, so that a map's statements and references parse in
    // time linear in their number.
    int32_t lookupIdentifierName(const char* text) const;
    void addIdentifierName(int32_t index);

    tParseNode* newParseNode();
    void freeParseNode(tParseNode* node);

    // Compiler.
    int32_t compileParseNode(const tParseNode* node, int32_t& reg, tInputOpCode* out, int32_t space,
                             eButtonModifiers modifier);
    int32_t compileBinaryNode(const tParseNode* node, int32_t& reg, tInputOpCode* out,
                              int32_t space, eInputOpCodes op, eButtonModifiers modifier);
    int32_t compileUnaryNode(const tParseNode* node, int32_t& reg, tInputOpCode* out, int32_t space,
                             eInputOpCodes op, eButtonModifiers modifier);
    int32_t compileConditional(const tParseNode* node, int32_t& reg, tInputOpCode* out,
                               int32_t space, eButtonModifiers modifier);
    bool takeTemp(int32_t& reg);
    void returnTemp(int32_t reg);
    void resetTemps();

    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const unsigned char* mText;
    int32_t mLength;
    int32_t mPosition = 0;
    char mFileName[kFileNameSize] = {};
    int32_t mLine = 1;
    bool mAtLineStart = true;
    bool mFailed = false;
    eTokenType mToken = kTokenEnd;
    char mTokenText[kTokenSize] = {};
    float mNumber = 0.0f;
    int32_t mNesting = 0;
    tInputMapMessages mMessages;

    tParseNode* mFreeNodes = nullptr;
    tParseNode mNodes[kNumParseNodes];
    int32_t mStatementCount = 0;
    tStatement mStatements[kMaxStatements];
    // Open addressing over the statements' names: each slot holds a
    // statement's index or -1; twice as many slots as statements keeps the
    // probes short.
    static constexpr int32_t kNameSlots = 2 * kMaxStatements;
    int16_t mNameSlots[kNameSlots];
    tStatement* mCurrentStatement = nullptr;

    int32_t mFreeTemps[kNumFreeTemps] = {};
    int32_t mFreeTempDepth = 0;
};
