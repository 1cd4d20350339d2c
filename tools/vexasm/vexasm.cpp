/*
 * Turns assembler text into a big-endian movie image plus its constant image, and turns such a
 * stream back into text. Assembling takes two passes: the first reads the text line by line,
 * appending opcodes to a code buffer, texts and arrays to a data buffer and Push-style literals to
 * an item list, with zero words left wherever a label or data address is not yet known. The second
 * fills in those words and joins header, code and data, then lays out the item table.
 * Disassembling decodes straight through from the stream's offset to the first zero opcode,
 * collecting jump targets on the way so that label lines can be placed at the end.
 */
#include "vexasm.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "core/files/ByteOrder.h"
#include "ui/vex/VexOpcodes.h"

namespace vexasm {

namespace {

// The lowest offset at which a stream may start; the image header is written in the bytes before
// it.
constexpr uint32_t kStreamStart = 16;
// Item texts start right after this header, and its last word, at byte 28, holds the offset of the
// item table.
constexpr uint32_t kConstHeader = 32;

// One entry of the constant image's item table. For a string `value` stays 0 here, because the
// text's offset is settled only when the constant image is laid out.
struct Item {
    uint32_t type;
    uint32_t value;
    std::string text;  // for strings
};

// The default kind is End with empty text, so a missing operand reads as an empty token and not as
// an error; callers that need an operand have to check the kind.
struct Token {
    enum Kind { Word, String, Number, Punct, End } kind = End;
    std::string text;
};

// Splits one source line into tokens. It keeps a reference to the line, so the string must outlive
// the lexer.
class Lexer {
public:
    explicit Lexer(const std::string& line) : mLine(line) {}

    Token Next() {
        while (mPos < mLine.size() && std::isspace(uint8_t(mLine[mPos]))) {
            ++mPos;
        }
        Token token;
        // A semicolon ends the line only between tokens. One inside quotes is consumed by the
        // string branch below and stays part of the text.
        if (mPos >= mLine.size() || mLine[mPos] == ';') {
            return token;
        }
        const char c = mLine[mPos];
        if (c == '"') {
            token.kind = Token::String;
            ++mPos;
            while (mPos < mLine.size() && mLine[mPos] != '"') {
                char ch = mLine[mPos++];
                if (ch == '\\' && mPos < mLine.size()) {
                    const char e = mLine[mPos++];
                    ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                token.text += ch;
            }
            if (mPos >= mLine.size()) {
                mBad = true;
            }
            ++mPos;
            return token;
        }
        if (c == ',' || c == '(' || c == ')') {
            token.kind = Token::Punct;
            token.text = std::string(1, c);
            ++mPos;
            return token;
        }
        const size_t start = mPos;
        while (mPos < mLine.size() && !std::isspace(uint8_t(mLine[mPos])) &&
               std::strchr(",()\";", mLine[mPos]) == nullptr) {
            ++mPos;
        }
        token.text = mLine.substr(start, mPos - start);
        // The first character alone decides the kind, so "12x" is a Number and is left for the
        // conversion to reject. A parameter such as "1:a" is a Number too, which is why the
        // parameter list goes by the token's text and not by its kind.
        token.kind =
            (std::isdigit(uint8_t(c)) || c == '-' || c == '+') ? Token::Number : Token::Word;
        return token;
    }

    bool Bad() const { return mBad; }

private:
    const std::string& mLine;
    size_t mPos = 0;
    bool mBad = false;
};

// Holds the state of a single assembly. The buffers, labels and line number are never reset, so
// each run needs a fresh object.
class Assembler {
public:
    bool Run(const std::string& text, Assembly& out, std::string* error, int version, int firstItem,
             uint32_t streamOffset);

private:
    enum class FixKind { Branch, Size, Body, TrySizes };
    // A word in the code that depends on labels. It is written as zero and filled in after the
    // last line, so that a label may be used before it is defined. Only a Try record uses the
    // second and third label.
    struct Fix {
        FixKind kind;
        uint32_t at;    // code position of the word
        uint32_t from;  // position the size or offset counts from
        std::string label;
        std::string label2;
        std::string label3;
        int line;
    };
    // A word that must hold the image offset of something in the data area. The data follows the
    // code, so its start is unknown until the code is complete; until then only the offset within
    // the data is kept.
    struct DataFix {
        uint32_t at;  // code or data position of the word
        bool inData;
        uint32_t dataOffset;
    };

    bool Fail(const std::string& what) {
        mError = "line " + std::to_string(mLineNumber) + ": " + what;
        return false;
    }
    void Byte(uint8_t b) { mCode.push_back(b); }
    // Pads by image offset, not by buffer position. The base is itself a multiple of 4, so the
    // reader finds the same padding by rounding its own offset up.
    void Align() {
        while ((mBase + mCode.size()) % 4 != 0) {
            mCode.push_back(0);
        }
    }
    // Appends without padding, so word operands call Align() first. It returns a position and not
    // a pointer, because later appends may move the buffer.
    uint32_t Word(uint32_t w) {
        const uint32_t at = uint32_t(mCode.size());
        mCode.resize(mCode.size() + 4);
        JX::Endian::big_put(&mCode[at], w, 4);
        return at;
    }
    // A zero-terminated text in the data area; the word at `at` points to it.
    void StringRef(uint32_t at, bool inData, const std::string& text) {
        const uint32_t offset = uint32_t(mData.size());
        mData.insert(mData.end(), text.begin(), text.end());
        mData.push_back(0);
        mDataFixes.push_back({at, inData, offset});
    }
    uint32_t DataWord(uint32_t w) {
        const uint32_t at = uint32_t(mData.size());
        mData.resize(mData.size() + 4);
        JX::Endian::big_put(&mData[at], w, 4);
        return at;
    }
    // Texts leave the data at odd lengths, so arrays pad first. The data area starts at a
    // 4-aligned image offset, which makes alignment within the buffer enough.
    void AlignData() {
        while (mData.size() % 4 != 0) {
            mData.push_back(0);
        }
    }
    bool ItemLiteral(const Token& token, Item& item);
    bool ItemList(Lexer& lex);
    bool Line(const std::string& line);
    bool Label(const std::string& name, uint32_t& position);

    std::vector<uint8_t> mCode;
    std::vector<uint8_t> mData;
    std::vector<Item> mItems;
    std::map<std::string, uint32_t> mLabels;
    std::vector<Fix> mFixes;
    std::vector<DataFix> mDataFixes;
    std::string mError;
    int mLineNumber = 0;
    uint32_t mFirstItem = 0;
    uint32_t mBase = kStreamStart;
};

// Turns one token into an item, or returns false without setting an error; the caller words the
// message.
bool Assembler::ItemLiteral(const Token& token, Item& item) {
    if (token.kind == Token::String) {
        item = {kVexItemString, 0, token.text};
        return true;
    }
    if (token.kind == Token::Number) {
        const std::string& t = token.text;
        char* end = nullptr;
        // A point or an exponent letter makes the literal a float, stored as its bit pattern: -1.5
        // becomes 0xBFC00000. Plain digits become an integer.
        if (t.find_first_of(".eE") != std::string::npos) {
            const float f = std::strtof(t.c_str(), &end);
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            item = {kVexItemFloat, bits, {}};
        } else {
            // Base 0 accepts decimal, 0x hex and octal with a leading 0. The result keeps its low
            // 32 bits, so -1 is stored as 0xFFFFFFFF.
            const long long v = std::strtoll(t.c_str(), &end, 0);
            item = {kVexItemInteger, uint32_t(v), {}};
        }
        // The whole token must have been used up, so "12x" fails here.
        return *end == 0;
    }
    if (token.kind != Token::Word) {
        return false;
    }
    const std::string& t = token.text;
    if (t == "true" || t == "false") {
        item = {kVexItemBoolean, t == "true" ? 1u : 0u, {}};
        return true;
    }
    if (t == "undefined") {
        item = {kVexItemUndefined, 0, {}};
        return true;
    }
    if (t.rfind("r:", 0) == 0 || t.rfind("pool:", 0) == 0) {
        const bool reg = t[0] == 'r';
        item = {reg ? kVexItemRegister : kVexItemLookup,
                uint32_t(std::strtoul(t.c_str() + (reg ? 2 : 5), nullptr, 0)),
                {}};
        return true;
    }
    return false;
}

// Writes a count word and a pointer word into the code, and an array of item numbers into the
// data. The literals themselves go to the constant image. Commas are skipped as separators, so
// they are optional.
bool Assembler::ItemList(Lexer& lex) {
    std::vector<uint32_t> indices;
    for (Token token = lex.Next(); token.kind != Token::End; token = lex.Next()) {
        if (token.kind == Token::Punct && token.text == ",") {
            continue;
        }
        Item item;
        if (!ItemLiteral(token, item)) {
            return Fail("bad item '" + token.text + "'");
        }
        indices.push_back(uint32_t(mItems.size()));
        // Equal literals are not merged: each occurrence gets its own number, in source order.
        mItems.push_back(item);
    }
    Align();
    Word(uint32_t(indices.size()));
    const uint32_t pointer = Word(0);
    AlignData();
    const uint32_t array = uint32_t(mData.size());
    for (uint32_t index : indices) {
        // Item numbers are global to the movie. With `firstItem` 5, the second literal of the
        // stream is stored as 6.
        DataWord(mFirstItem + index);
    }
    mDataFixes.push_back({pointer, false, array});
    return true;
}

// Assembles one line: nothing, a label, raw bytes or an instruction. Each false return has gone
// through Fail(), so the message is set.
bool Assembler::Line(const std::string& raw) {
    Lexer lex(raw);
    Token first = lex.Next();
    if (first.kind == Token::End) {
        return true;
    }
    if (first.kind == Token::Word && first.text.back() == ':') {
        const std::string name = first.text.substr(0, first.text.size() - 1);
        if (mLabels.count(name) != 0) {
            return Fail("label '" + name + "' defined twice");
        }
        // Labels are code positions without the base. Offsets are differences between two such
        // positions, so the base cancels out.
        mLabels[name] = uint32_t(mCode.size());
        // The rest of the line is assembled as a line of its own, so an instruction or another
        // label may follow on the same line.
        return Line(raw.substr(raw.find(':') + 1));
    }
    // Raw bytes bypass the opcode table and are not padded. Each number keeps its low 8 bits, and
    // tokens of another kind are skipped.
    if (first.text == ".byte") {
        for (Token t = lex.Next(); t.kind != Token::End; t = lex.Next()) {
            if (t.kind == Token::Number) {
                Byte(uint8_t(std::strtoul(t.text.c_str(), nullptr, 0)));
            }
        }
        return true;
    }
    int op = -1;
    // Slots with an Empty operand are unassigned and must not match. If two slots shared a name,
    // the lower one would be used.
    for (int i = 0; i < kVexOpcodeSlots; ++i) {
        const VexOpcodeInfo info = VexOpcode(uint8_t(i));
        if (info.operand != VexOperand::Empty && info.name == first.text) {
            op = i;
            break;
        }
    }
    if (op < 0) {
        return Fail("unknown mnemonic '" + first.text + "'");
    }
    // The opcode goes out before any Align(), so the padding falls between opcode and operand,
    // where the reader skips it.
    Byte(uint8_t(op));
    const VexOperand operand = VexOpcode(uint8_t(op)).operand;
    // Reads a whole integer token; "1.5" fails because the conversion stops at the point.
    auto number = [&](long long& value) {
        Token t = lex.Next();
        if (t.kind != Token::Number) {
            return false;
        }
        char* end = nullptr;
        value = std::strtoll(t.text.c_str(), &end, 0);
        return *end == 0;
    };
    long long value = 0;
    switch (operand) {
        case VexOperand::None:
        case VexOperand::Empty:
            return true;
        case VexOperand::Word:
            if (!number(value)) {
                return Fail("number expected");
            }
            Align();
            Word(uint32_t(value));
            return true;
        case VexOperand::Branch:
        case VexOperand::WithSize: {
            Token t = lex.Next();
            Align();
            const uint32_t at = Word(0);
            // The distance counts from the end of the operand word. With the word at position 4
            // and the label at 20, the stored value is 20 - 8 = 12. The label's name is looked up
            // only when the fixes are applied.
            mFixes.push_back({operand == VexOperand::Branch ? FixKind::Branch : FixKind::Size,
                              at,
                              at + 4,
                              t.text,
                              {},
                              {},
                              mLineNumber});
            return true;
        }
        case VexOperand::String:
        case VexOperand::TwoStrings: {
            Align();
            for (int i = 0; i < (operand == VexOperand::String ? 1 : 2); ++i) {
                Token t = lex.Next();
                if (t.kind != Token::String) {
                    return Fail("text expected");
                }
                // The word is reserved first and its position handed to StringRef. Only the data
                // buffer grows there, so the two pointers of a TwoStrings operand stay adjacent.
                StringRef(Word(0), false, t.text);
            }
            return true;
        }
        case VexOperand::ItemList:
            return ItemList(lex);
        case VexOperand::Byte:
        case VexOperand::SignedByte:
            if (!number(value)) {
                return Fail("number expected");
            }
            Byte(uint8_t(value));
            return true;
        case VexOperand::Short:
        case VexOperand::SignedShort:
            if (!number(value)) {
                return Fail("number expected");
            }
            // High byte first and without padding: 300 is written as 01 2C.
            Byte(uint8_t(uint32_t(value) >> 8));
            Byte(uint8_t(value));
            return true;
        case VexOperand::Int4:
        case VexOperand::Float4: {
            Token t = lex.Next();
            uint32_t bits = 0;
            if (operand == VexOperand::Float4) {
                const float f = std::strtof(t.text.c_str(), nullptr);
                std::memcpy(&bits, &f, 4);
            } else {
                bits = uint32_t(std::strtoll(t.text.c_str(), nullptr, 0));
            }
            // Four single bytes, high byte first, because this operand is not aligned: 70000 is
            // written as 00 01 11 70.
            for (int shift = 24; shift >= 0; shift -= 8) {
                Byte(uint8_t(bits >> shift));
            }
            return true;
        }
        case VexOperand::DefineFunc:
        // The record is name pointer, parameter count, array pointer, body size and two filler
        // words, 24 bytes in all. The second form puts four more bytes after the count, which
        // makes 28. Walk() reads these fields at fixed offsets, so both must change together.
        case VexOperand::DefineFunc2: {
            const bool two = operand == VexOperand::DefineFunc2;
            Token name = lex.Next();
            long long flags = 0;
            // The short circuit matters: the plain form has no flags, and reading a number there
            // would swallow the opening parenthesis.
            if (two && !number(flags)) {
                return Fail("flags expected");
            }
            Token open = lex.Next();
            if (open.text != "(") {
                return Fail("'(' expected");
            }
            std::vector<std::pair<uint32_t, std::string>> params;
            for (Token t = lex.Next(); t.text != ")"; t = lex.Next()) {
                // The end of the line has to be caught here, since the lexer would return End
                // tokens forever without a closing parenthesis.
                if (t.kind == Token::End) {
                    return Fail("')' expected");
                }
                if (t.text == ",") {
                    continue;
                }
                const size_t colon = t.text.find(':');
                if (two && colon != std::string::npos) {
                    // The conversion stops at the colon, so "1:a" gives register 1 and name "a".
                    // An entry without a colon gets register 0.
                    params.push_back({uint32_t(std::strtoul(t.text.c_str(), nullptr, 0)),
                                      t.text.substr(colon + 1)});
                } else {
                    params.push_back({0, t.text});
                }
            }
            Token end = lex.Next();
            Align();
            const std::string fname = name.text == "\"\"" ? std::string() : name.text;
            StringRef(Word(0), false, name.kind == Token::String ? name.text : fname);
            Word(uint32_t(params.size()));
            if (two) {
                Byte(0);
                // Parameter count plus 4, so two parameters give 6.
                Byte(uint8_t(params.size() + 4));
                Byte(uint8_t(uint32_t(flags) >> 8));
                Byte(uint8_t(flags));
            }
            const uint32_t arrayWord = Word(0);
            AlignData();
            const uint32_t array = uint32_t(mData.size());
            // The entries stay contiguous; their texts follow the array.
            std::vector<uint32_t> nameWords;
            for (const auto& p : params) {
                if (two) {
                    DataWord(p.first);
                }
                // The name's word comes last in an entry: entries are 8 bytes (register, name) in
                // the second form and 4 bytes (name) in the plain one.
                nameWords.push_back(DataWord(0));
            }
            for (size_t i = 0; i < params.size(); ++i) {
                StringRef(nameWords[i], true, params[i].second);
            }
            // Without parameters there is no array, and the pointer stays zero.
            if (!params.empty()) {
                mDataFixes.push_back({arrayWord, false, array});
            }
            const uint32_t body = Word(0);
            Word(kVexPoolCountFiller);
            Word(kVexPoolPointerFiller);
            // The fix is recorded after the filler words, so the body size counts from the end of
            // the whole record, where the body's first instruction begins.
            mFixes.push_back(
                {FixKind::Body, body, uint32_t(mCode.size()), end.text, {}, {}, mLineNumber});
            return true;
        }
        // The record is 20 bytes: three size words, a flags byte, two zero bytes, a register byte
        // and the name pointer. The catch variable is either a register, written r:N, or a name;
        // the flag decides which field is filled, and the other stays zero.
        case VexOperand::TryRecord: {
            if (!number(value)) {
                return Fail("flags expected");
            }
            Token name = lex.Next();
            Token l1 = lex.Next();
            Token l2 = lex.Next();
            Token l3 = lex.Next();
            Align();
            const uint32_t at = Word(0);
            Word(0);
            Word(0);
            const bool reg = (value & kVexTryCatchInRegister) != 0;
            Byte(uint8_t(value));
            Byte(0);
            Byte(0);
            Byte(reg ? uint8_t(std::strtoul(name.text.c_str() + 2, nullptr, 0)) : 0);
            const uint32_t nameWord = Word(0);
            if (!reg) {
                StringRef(nameWord, false, name.text);
            }
            mFixes.push_back({FixKind::TrySizes, at, uint32_t(mCode.size()), l1.text, l2.text,
                              l3.text, mLineNumber});
            return true;
        }
    }
    return true;
}

bool Assembler::Label(const std::string& name, uint32_t& position) {
    auto it = mLabels.find(name);
    if (it == mLabels.end()) {
        return Fail("unknown label '" + name + "'");
    }
    position = it->second;
    return true;
}

// Nothing is written to `out` until all lines and labels have been resolved, so a failed run
// leaves it as it was.
bool Assembler::Run(const std::string& text, Assembly& out, std::string* error, int version,
                    int firstItem, uint32_t streamOffset) {
    mFirstItem = uint32_t(firstItem < 0 ? 0 : firstItem);
    // Rounds the offset up to a multiple of 4 with 16 as the minimum: 5 becomes 16, and 18 becomes
    // 20.
    mBase = streamOffset < kStreamStart ? kStreamStart : (streamOffset + 3u) & ~3u;
    std::istringstream lines(text);
    std::string line;
    bool ok = true;
    while (ok && std::getline(lines, line)) {
        ++mLineNumber;
        ok = Line(line);
    }
    for (size_t i = 0; ok && i < mFixes.size(); ++i) {
        const Fix& fix = mFixes[i];
        // Puts back the line that used the label, so that an unknown label is reported there and
        // not at the last line of the text.
        mLineNumber = fix.line;
        uint32_t a = 0;
        ok = Label(fix.label, a);
        if (!ok) {
            break;
        }
        switch (fix.kind) {
            case FixKind::Branch:
            case FixKind::Size:
            case FixKind::Body:
                // The difference is taken as signed, so a backward branch works: label 0 counted
                // from 8 gives -8, stored as 0xFFFFFFF8.
                JX::Endian::big_put(&mCode[fix.at], uint32_t(int64_t(a) - int64_t(fix.from)), 4);
                break;
            case FixKind::TrySizes: {
                uint32_t b = 0;
                uint32_t c = 0;
                ok = Label(fix.label2, b) && Label(fix.label3, c);
                // Each size counts from where the previous block ended. With the record ending at
                // 24 and labels at 40, 52 and 60, the words are 16, 12 and 8. The sizes are
                // unsigned, so the labels need to follow one another in the stream.
                JX::Endian::big_put(&mCode[fix.at], a - fix.from, 4);
                JX::Endian::big_put(&mCode[fix.at + 4], b - a, 4);
                JX::Endian::big_put(&mCode[fix.at + 8], c - b, 4);
                break;
            }
        }
    }
    if (!ok) {
        if (error != nullptr) {
            *error = mError;
        }
        return false;
    }
    // The image: header, stream, data.
    out.image.assign(mBase, 0);
    // The base is at least 16, so the ten header bytes fit before the stream. The version is kept
    // as a single digit, its last one.
    std::memcpy(out.image.data(), "VEXIMAGE", 8);
    out.image[8] = ':';
    out.image[9] = uint8_t('0' + (version % 10));
    out.image.insert(out.image.end(), mCode.begin(), mCode.end());
    while (out.image.size() % 4 != 0) {
        out.image.push_back(0);
    }
    // With the stream at 16 and 10 bytes of code, the image is padded from 26 to 28 and the data
    // starts there; a text at data offset 4 is then addressed as 32.
    const uint32_t dataStart = uint32_t(out.image.size());
    // Item arrays hold item numbers counted from `firstItem`.
    for (const DataFix& fix : mDataFixes) {
        std::vector<uint8_t>& target = fix.inData ? mData : out.image;
        // Words inside the data are patched before it is appended, and words inside the code after
        // it was copied into the image, hence the two ways of finding the position.
        const uint32_t at = fix.inData ? fix.at : mBase + fix.at;
        JX::Endian::big_put(&target[at], dataStart + fix.dataOffset, 4);
    }
    out.image.insert(out.image.end(), mData.begin(), mData.end());
    out.streamOffset = mBase;
    out.itemCount = int(mItems.size());

    // The constant image: header, texts, item table.
    out.constants.assign(kConstHeader, 0);
    // Offsets count from the start of the constant image. A string "ab" takes bytes 32 to 34, and
    // padding then puts the table at 36.
    std::vector<uint32_t> textOffsets(mItems.size(), 0);
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i].type == kVexItemString) {
            textOffsets[i] = uint32_t(out.constants.size());
            out.constants.insert(out.constants.end(), mItems[i].text.begin(), mItems[i].text.end());
            out.constants.push_back(0);
        }
    }
    while (out.constants.size() % 4 != 0) {
        out.constants.push_back(0);
    }
    const uint32_t table = uint32_t(out.constants.size());
    JX::Endian::big_put(&out.constants[28], table, 4);
    // The table also has room for the items before `firstItem`, left zero, so that the movie-wide
    // numbers stored in the code index it directly.
    out.constants.resize(table + (size_t(mFirstItem) + mItems.size()) * 8);
    for (size_t i = 0; i < mItems.size(); ++i) {
        uint8_t* entry = &out.constants[table + (size_t(mFirstItem) + i) * 8];
        JX::Endian::big_put(entry, mItems[i].type, 4);
        JX::Endian::big_put(entry + 4,
                            mItems[i].type == kVexItemString ? textOffsets[i] : mItems[i].value, 4);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Disassembly

class Reader {
public:
    Reader(const std::vector<uint8_t>& image, const std::vector<uint8_t>& constants)
        : mImage(image), mConstants(constants) {}

    bool Walk(uint32_t start, std::string& text, std::string& error);

private:
    // Compares by subtraction because `at + n` could wrap around in 32 bits: 0xFFFFFFFC plus 8
    // would look like 4.
    bool Has(uint32_t at, uint32_t n) const {
        return at <= mImage.size() && n <= mImage.size() - at;
    }
    // Does no range check; the caller must have passed the position through Has() first.
    uint32_t W(uint32_t at) const { return JX::Endian::big_get(&mImage[at], 4); }
    std::string Str(uint32_t offset) const;
    std::string Quote(const std::string& s) const;
    std::string ItemText(uint32_t index) const;

    const std::vector<uint8_t>& mImage;
    const std::vector<uint8_t>& mConstants;
};

// Offset 0 reads as an empty text, and a text without a terminator stops at the end of the image.
std::string Reader::Str(uint32_t offset) const {
    std::string s;
    for (uint32_t i = offset; offset != 0 && i < mImage.size() && mImage[i] != 0; ++i) {
        s += char(mImage[i]);
    }
    return s;
}

// The inverse of the lexer's string branch. A newline must be escaped, because the assembler reads
// one instruction a line.
std::string Reader::Quote(const std::string& s) const {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
        }
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        q += c;
    }
    return q + "\"";
}

// A missing table or an index beyond it prints as undefined, just like a real undefined item, and
// does not stop the disassembly.
std::string Reader::ItemText(uint32_t index) const {
    if (mConstants.size() < kConstHeader) {
        return "undefined";
    }
    const uint32_t table = JX::Endian::big_get(&mConstants[28], 4);
    // Computed in 64 bits so that a large index cannot wrap back into the table.
    const uint64_t at = uint64_t(table) + uint64_t(index) * 8;
    if (at + 8 > mConstants.size()) {
        return "undefined";
    }
    const uint32_t type = JX::Endian::big_get(&mConstants[at], 4);
    const uint32_t value = JX::Endian::big_get(&mConstants[at + 4], 4);
    switch (type) {
        case kVexItemString: {
            std::string s;
            for (uint32_t i = value; i < mConstants.size() && mConstants[i] != 0; ++i) {
                s += char(mConstants[i]);
            }
            return Quote(s);
        }
        case kVexItemRegister:
            return "r:" + std::to_string(value);
        case kVexItemBoolean:
            // The test is signed, so 0xFFFFFFFF prints as false.
            return int32_t(value) > 0 ? "true" : "false";
        case kVexItemFloat: {
            float f = 0;
            std::memcpy(&f, &value, 4);
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.9g", double(f));
            std::string s = buffer;
            // Nine digits are enough to restore a float exactly, but 2.0 prints as "2" and would
            // be read back as an integer; the suffix keeps it a float. The letter n leaves nan and
            // inf without one.
            if (s.find_first_of(".eEn") == std::string::npos) {
                s += ".0";
            }
            return s;
        }
        case kVexItemInteger:
            return std::to_string(int32_t(value));
        case kVexItemLookup:
            return "pool:" + std::to_string(value);
        default:
            return "undefined";
    }
}

// Decodes instructions one after another without jumping over function, with or try bodies, so
// those appear inline. `text` is replaced only on success.
bool Reader::Walk(uint32_t start, std::string& text, std::string& error) {
    struct Line {
        uint32_t at;
        std::string text;
    };
    std::vector<Line> lines;
    std::set<uint32_t> labels;
    // Records the target and returns its name, which is made from the image offset.
    auto label = [&](int64_t target) {
        labels.insert(uint32_t(target));
        return "L" + std::to_string(target);
    };
    uint32_t at = start;
    for (;;) {
        if (at >= mImage.size()) {
            error = "stream runs off the image";
            return false;
        }
        const uint8_t op = mImage[at];
        const VexOpcodeInfo info = VexOpcode(op);
        if (info.operand == VexOperand::Empty) {
            error = "unknown opcode at " + std::to_string(at);
            return false;
        }
        std::string line(info.name);
        uint32_t p = at + 1;
        if (VexOperandIsAligned(info.operand)) {
            p = (p + 3u) & ~3u;
        }
        const uint32_t size = VexOperandSize(info.operand);
        // This one check covers the fixed fields read in the switch. Arrays lie elsewhere in the
        // image and are checked separately.
        if (!Has(p, size)) {
            error = "operand outside the image";
            return false;
        }
        uint32_t next = p + size;
        switch (info.operand) {
            case VexOperand::Word:
                line += " " + std::to_string(int32_t(W(p)));
                break;
            case VexOperand::Branch:
                // Branch distances are signed: with `next` at 28, the word 0xFFFFFFF8 leads to
                // L20. The block sizes of the other cases are added as unsigned values.
                line += " " + label(int64_t(next) + int32_t(W(p)));
                break;
            case VexOperand::WithSize:
                line += " " + label(int64_t(next) + W(p));
                break;
            case VexOperand::String:
                line += " " + Quote(Str(W(p)));
                break;
            case VexOperand::TwoStrings:
                line += " " + Quote(Str(W(p))) + " " + Quote(Str(W(p + 4)));
                break;
            case VexOperand::ItemList: {
                const uint32_t count = W(p);
                const uint32_t array = W(p + 4);
                if (count > 0 && !Has(array, count * 4)) {
                    error = "item array outside the image";
                    return false;
                }
                for (uint32_t i = 0; i < count; ++i) {
                    line += (i == 0 ? " " : ", ") + ItemText(W(array + i * 4));
                }
                break;
            }
            case VexOperand::Byte:
                line += " " + std::to_string(mImage[p]);
                break;
            case VexOperand::SignedByte:
                line += " " + std::to_string(int8_t(mImage[p]));
                break;
            case VexOperand::Short:
                line += " " + std::to_string(JX::Endian::big_get(&mImage[p], 2));
                break;
            case VexOperand::SignedShort:
                line += " " + std::to_string(int16_t(JX::Endian::big_get(&mImage[p], 2)));
                break;
            case VexOperand::Int4:
                line += " " + std::to_string(int32_t(W(p)));
                break;
            case VexOperand::Float4: {
                const uint32_t bits = W(p);
                float f = 0;
                std::memcpy(&f, &bits, 4);
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%.9g", double(f));
                line += std::string(" ") + buffer;
                break;
            }
            case VexOperand::DefineFunc:
            case VexOperand::DefineFunc2: {
                const bool two = info.operand == VexOperand::DefineFunc2;
                const uint32_t count = W(p + 4);
                const uint32_t entry = two ? 8 : 4;
                // The four extra bytes of the second form move the array pointer from 8 to 12 and
                // the body size from 12 to 16.
                const uint32_t array = W(p + (two ? 12 : 8));
                if (count > 0 && !Has(array, count * entry)) {
                    error = "parameters outside the image";
                    return false;
                }
                line += " " + Quote(Str(W(p)));
                if (two) {
                    line += " " + std::to_string(JX::Endian::big_get(&mImage[p + 10], 2));
                }
                line += " (";
                for (uint32_t i = 0; i < count; ++i) {
                    line += i == 0 ? "" : ", ";
                    if (two) {
                        line += std::to_string(W(array + i * 8)) + ":" + Str(W(array + i * 8 + 4));
                    } else {
                        line += Str(W(array + i * 4));
                    }
                }
                line += ") " + label(int64_t(next) + W(p + (two ? 16 : 12)));
                break;
            }
            case VexOperand::TryRecord: {
                const uint8_t flags = mImage[p + 12];
                line += " " + std::to_string(flags) + " ";
                line += (flags & kVexTryCatchInRegister) != 0
                            ? "r:" + std::to_string(mImage[p + 15])
                            : Str(W(p + 16));
                // The sizes are chained as the assembler wrote them: each block starts where the
                // one before it ended.
                const int64_t a = int64_t(next) + W(p);
                const int64_t b = a + W(p + 4);
                const int64_t c = b + W(p + 8);
                line += " " + label(a) + " " + label(b) + " " + label(c);
                break;
            }
            default:
                break;
        }
        lines.push_back({at, line});
        // Opcode zero ends the stream; it is kept as the last line of the text.
        if (op == 0) {
            break;
        }
        at = next;
    }
    text.clear();
    // Labels are placed only now because a backward branch names a line that was decoded before
    // it. A target gets a label line when an instruction starts at exactly that offset.
    for (const Line& l : lines) {
        if (labels.count(l.at) != 0) {
            text += "L" + std::to_string(l.at) + ":\n";
        }
        text += "  " + l.text + "\n";
    }
    return true;
}

}  // namespace

bool Assemble(const std::string& text, Assembly& out, std::string* error, int version,
              int firstItem, uint32_t streamOffset) {
    Assembler assembler;
    return assembler.Run(text, out, error, version, firstItem, streamOffset);
}

bool Disassemble(const std::vector<uint8_t>& image, uint32_t streamOffset,
                 const std::vector<uint8_t>& constants, std::string& text, std::string* error) {
    Reader reader(image, constants);
    std::string message;
    const bool ok = reader.Walk(streamOffset, text, message);
    if (!ok && error != nullptr) {
        *error = message;
    }
    return ok;
}

}  // namespace vexasm
